#pragma once

#include "tutorial/tutorial_anchor.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace brumora {

class TutorialTarget;

// A computed rectangle registered for an anchor (the board, the active stone, the review board),
// with the widget the rectangle belongs to.
struct TutorialRectTarget {
  std::function<std::optional<QRectF>()> rect;
  std::function<QWidget*()> context;
};
using TutorialRectHandle = std::shared_ptr<const TutorialRectTarget>;

// Turns an anchor into a rectangle on screen, in the coordinates of the root widget (the
// application root, under which every route and the tutorial layer lie). Controls register
// through TutorialTarget; hooks register computed rectangles. With no lesson running nothing
// reads it, and registrations simply stay current.
class TutorialAnchors {
 public:
  [[nodiscard]] static TutorialAnchors& instance();

  // The widget whose coordinates rectangles are given in; without one, each widget's window.
  void setRoot(QWidget* root);
  [[nodiscard]] QWidget* root() const { return _root; }

  void registerTarget(TutorialAnchor anchor, TutorialTarget* target);
  // Removes every registration of `target` under `anchor`.
  void unregisterTarget(TutorialAnchor anchor, TutorialTarget* target);

  // Replaces the anchor's rect target and returns it.
  TutorialRectHandle registerRect(TutorialAnchor anchor, TutorialRectTarget target);
  // Removes the anchor's rect target only if it is `handle` (a replaced hook leaves the newer
  // one in place).
  void unregisterRect(TutorialAnchor anchor, const TutorialRectHandle& handle);

  [[nodiscard]] std::optional<QRectF> rectOf(TutorialAnchor anchor) const;
  [[nodiscard]] TutorialCover coverOf(TutorialAnchor anchor) const;
  [[nodiscard]] std::optional<QRectF> keepFreeOf(TutorialAnchor anchor) const;
  [[nodiscard]] bool isPresent(TutorialAnchor anchor) const { return rectOf(anchor).has_value(); }
  // The widget of the newest target of the anchor that still exists, or none.
  [[nodiscard]] QWidget* contextOf(TutorialAnchor anchor) const;

  // The rectangle of a widget that is laid out and shown within its route (a page further back
  // still has one; a hidden tab does not), in root coordinates.
  [[nodiscard]] std::optional<QRectF> boxRect(const QWidget* widget) const;
  // What hides the widget's route: none when it is outside any route.
  [[nodiscard]] TutorialCover coverOfWidget(const QWidget* widget) const;

  // Drops every registration (tests).
  void clear();

 private:
  TutorialAnchors() = default;
  [[nodiscard]] const TutorialTarget* visibleTarget(TutorialAnchor anchor) const;

  struct Slot {
    QList<QPointer<TutorialTarget>> targets;  // registration order
    TutorialRectHandle rect;
  };
  std::array<Slot, kTutorialAnchorCount> _slots;
  QPointer<QWidget> _root;
};

}  // namespace brumora
