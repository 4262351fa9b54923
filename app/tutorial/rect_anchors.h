#pragma once

#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_target.h"

#include <QMarginsF>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace brumora {

// Marks a widget's own box as a computed rectangle (the review board) while attached.
class KeyRectAnchor {
 public:
  KeyRectAnchor(TutorialAnchor anchor, QWidget* key);
  ~KeyRectAnchor();
  KeyRectAnchor(const KeyRectAnchor&) = delete;
  KeyRectAnchor& operator=(const KeyRectAnchor&) = delete;

  void attach();
  void detach();

 private:
  TutorialAnchor _anchor;
  QPointer<QWidget> _key;
  QPointer<TutorialRectMark> _mark;
};

// Marks, while attached, the live game's sheet drawing (`board`) and a square around the stone being thrown
// (`activeStone`), both computed from the board widget's box.
class LiveGameAnchors {
 public:
  // `activeStonePoint` gives the centre of the stone being thrown in sheet pixels (the board box
  // less the insets), or none.
  LiveGameAnchors(QWidget* board, QMarginsF boardInsets,
                  std::function<std::optional<QPointF>()> activeStonePoint);
  ~LiveGameAnchors();
  LiveGameAnchors(const LiveGameAnchors&) = delete;
  LiveGameAnchors& operator=(const LiveGameAnchors&) = delete;

  // The insets between the game screen's board box and its sheet drawing.
  static constexpr QMarginsF kGameBoardInsets{6, 0, 6, 2};

  void attach();
  void detach();

  [[nodiscard]] std::optional<QRectF> boardRect(const TutorialAnchors& anchors) const;
  [[nodiscard]] std::optional<QRectF> stoneRect(const TutorialAnchors& anchors) const;

 private:
  QPointer<QWidget> _board;
  QMarginsF _insets;
  std::function<std::optional<QPointF>()> _activeStonePoint;
  QPointer<TutorialRectMark> _boardMark;
  QPointer<TutorialRectMark> _stoneMark;
};

}  // namespace brumora
