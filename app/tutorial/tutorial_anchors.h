#pragma once

#include "tutorial/tutorial_anchor.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <optional>

class QWidget;

namespace brumora {

class TutorialRectMark;
class TutorialRoutes;
class TutorialTarget;

// Turns an anchor into a rectangle on screen, in the coordinates of the root widget (the
// application root, under which every route and the tutorial layer lie). It keeps no list: it
// looks up, under its root, the controls marked with a TutorialTarget and the computed
// rectangles marked with a TutorialRectMark (the boards), the newest mark first. Marks made
// before their widget joins the window are found once it has. With no lesson running nothing
// asks it.
class TutorialAnchors {
 public:
  // `routes` tells what covers a control's route; none: nothing covers any.
  explicit TutorialAnchors(QWidget* root = nullptr, const TutorialRoutes* routes = nullptr);

  // The widget whose descendants are looked up and whose coordinates rectangles are given in.
  void setRoot(QWidget* root);
  [[nodiscard]] QWidget* root() const;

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

 private:
  // The anchor's marks under the root, newest first.
  [[nodiscard]] QList<const TutorialTarget*> targetsOf(TutorialAnchor anchor) const;
  [[nodiscard]] const TutorialRectMark* rectMarkOf(TutorialAnchor anchor) const;
  [[nodiscard]] const TutorialTarget* visibleTarget(TutorialAnchor anchor) const;

  QPointer<QWidget> _root;
  const TutorialRoutes* _routes;
};

}  // namespace brumora
