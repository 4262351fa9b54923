#pragma once

#include "tutorial/tutorial_anchor.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>

class QWidget;

namespace brumora {

class TutorialAnchors;

struct TutorialTargetFlags {
  // The rectangle shown is that of the card or dialog surface around the control.
  bool highlightCard = false;
  // The bubble must also keep that card uncovered.
  bool keepCardFree = false;
};

// Marks a control that lessons may point at, for as long as the control exists. Owned by the
// control (a child object), so it goes away with it; the anchors of the control's window find
// it there, whenever the control joined that window.
class TutorialTarget : public QObject {
  Q_OBJECT

 public:
  static TutorialTarget* mark(QWidget* control, TutorialAnchor anchor,
                              TutorialTargetFlags flags = {});

  [[nodiscard]] QWidget* control() const;
  [[nodiscard]] TutorialAnchor anchor() const { return _anchor; }
  [[nodiscard]] const TutorialTargetFlags& flags() const { return _flags; }
  // Grows with every mark and change: the newest mark of an anchor is the one shown.
  [[nodiscard]] quint64 serial() const { return _serial; }
  // Moves the mark to the new anchor or flags, as the newest of its anchor.
  void update(TutorialAnchor anchor, TutorialTargetFlags flags);

 private:
  TutorialTarget(QWidget* control, TutorialAnchor anchor, TutorialTargetFlags flags);
  TutorialAnchor _anchor;
  TutorialTargetFlags _flags;
  quint64 _serial;
};

// Marks a computed rectangle for an anchor (the board, the active stone, the review board) on the
// widget it is computed from. Owned by that widget; the newest mark of an anchor wins, and
// deleting a mark leaves the others in place.
class TutorialRectMark : public QObject {
  Q_OBJECT

 public:
  // The rectangle in root coordinates, worked out with the anchors that ask; none: not shown.
  using RectOf = std::function<std::optional<QRectF>(const TutorialAnchors& anchors)>;

  static TutorialRectMark* mark(QWidget* context, TutorialAnchor anchor, RectOf rect);

  [[nodiscard]] QWidget* context() const;
  [[nodiscard]] TutorialAnchor anchor() const { return _anchor; }
  [[nodiscard]] quint64 serial() const { return _serial; }
  [[nodiscard]] std::optional<QRectF> rect(const TutorialAnchors& anchors) const;

 private:
  TutorialRectMark(QWidget* context, TutorialAnchor anchor, RectOf rect);
  TutorialAnchor _anchor;
  RectOf _rect;
  quint64 _serial;
};

}  // namespace brumora
