/*
 * Finds where an anchor is on screen by searching the widget tree under the root afresh at each
 * question. Candidates are ranked by serial number, and a control must pass boxRect (laid out and
 * shown within its route) and then the cover check. A computed rectangle mark is tried before the
 * marked controls. Since no result is kept, answers follow the widgets as they move, hide or are
 * destroyed.
 */
#include "tutorial/tutorial_anchors.h"

#include "tutorial/tutorial_routes.h"
#include "tutorial/tutorial_target.h"
#include "ui/card.h"
#include "ui/route.h"

#include <QWidget>

#include <algorithm>

namespace brumora {

TutorialAnchors::TutorialAnchors(QWidget* root, const TutorialRoutes* routes) : _root(root), _routes(routes) {}

void TutorialAnchors::setRoot(QWidget* root) { _root = root; }

QWidget* TutorialAnchors::root() const { return _root; }

QList<const TutorialTarget*> TutorialAnchors::targetsOf(TutorialAnchor anchor) const {
  QList<const TutorialTarget*> targets;
  if (!_root) return targets;
  for (const TutorialTarget* target : _root->findChildren<TutorialTarget*>()) {
    if (target->anchor() == anchor) targets.append(target);
  }
  // A higher serial is a newer mark, so callers that take the first fitting target get the newest.
  std::ranges::sort(targets, [](const TutorialTarget* a, const TutorialTarget* b) { return a->serial() > b->serial(); });
  return targets;
}

// Gives only the newest mark; if that one has no usable rectangle, older marks are not tried.
const TutorialRectMark* TutorialAnchors::rectMarkOf(TutorialAnchor anchor) const {
  const TutorialRectMark* newest = nullptr;
  if (!_root) return newest;
  for (const TutorialRectMark* mark : _root->findChildren<TutorialRectMark*>()) {
    if (mark->anchor() == anchor && (newest == nullptr || mark->serial() > newest->serial())) newest = mark;
  }
  return newest;
}

std::optional<QRectF> TutorialAnchors::boxRect(const QWidget* widget) const {
  if (widget == nullptr || widget->width() <= 0 || widget->height() <= 0) return std::nullopt;
  QWidget* root = _root;
  if (root == nullptr) return std::nullopt;
  // mapTo below needs the root to be an ancestor of the widget, so a widget not yet in this tree
  // has to leave here.
  if (widget != root && !root->isAncestorOf(widget)) return std::nullopt;
  // Shown within its route: a page further back is hidden as a whole by the navigator but keeps
  // its layout; a control hidden inside its page (an offstage tab) has no rectangle.
  const Route* route = Route::of(widget);
  const QWidget* scope = route != nullptr && route->view() != nullptr ? route->view() : root;
  // The route's view is exempt because the navigator may have hidden it; isVisibleTo checks only
  // what lies between the widget and that view.
  if (widget != scope && !widget->isVisibleTo(scope)) return std::nullopt;
  const QPoint topLeft = widget->mapTo(root, QPoint(0, 0));
  return QRectF(topLeft, QSizeF(widget->size()));
}

TutorialCover TutorialAnchors::coverOfWidget(const QWidget* widget) const {
  if (widget == nullptr) return TutorialCover::none;
  const Route* route = Route::of(widget);
  if (route == nullptr || _routes == nullptr) return TutorialCover::none;
  return _routes->coverOf(route);
}

// Passes over targets whose control is gone, not laid out or covered, so an older target can stand
// in for a newer hidden one.
const TutorialTarget* TutorialAnchors::visibleTarget(TutorialAnchor anchor) const {
  for (const TutorialTarget* target : targetsOf(anchor)) {
    if (target->control() == nullptr) continue;
    if (!boxRect(target->control())) continue;
    if (coverOfWidget(target->control()) != TutorialCover::none) continue;
    return target;
  }
  return nullptr;
}

std::optional<QRectF> TutorialAnchors::rectOf(TutorialAnchor anchor) const {
  if (const TutorialRectMark* mark = rectMarkOf(anchor)) {
    if (auto rect = mark->rect(*this)) {
      if (coverOfWidget(mark->context()) == TutorialCover::none) return rect;
    }
  }
  const TutorialTarget* target = visibleTarget(anchor);
  if (target == nullptr) return std::nullopt;
  QWidget* control = target->control();
  // highlightCard only widens the rectangle to the card around the control; the visibility tests
  // were made on the control itself.
  return boxRect(target->flags().highlightCard ? enclosingCard(control) : control);
}

QWidget* TutorialAnchors::contextOf(TutorialAnchor anchor) const {
  for (const TutorialTarget* target : targetsOf(anchor)) {
    if (target->control() != nullptr) return target->control();
  }
  return nullptr;
}

// Answers none both when the anchor can be shown and when nothing of it is laid out; rectOf tells
// the two apart. Otherwise it reports the cover of the mark's context, or of the newest live
// target if that context has no box.
TutorialCover TutorialAnchors::coverOf(TutorialAnchor anchor) const {
  if (rectOf(anchor)) return TutorialCover::none;
  const TutorialRectMark* mark = rectMarkOf(anchor);
  QWidget* element = mark != nullptr ? mark->context() : nullptr;
  if (!boxRect(element)) element = contextOf(anchor);
  if (!boxRect(element)) return TutorialCover::none;
  return coverOfWidget(element);
}

std::optional<QRectF> TutorialAnchors::keepFreeOf(TutorialAnchor anchor) const {
  const TutorialTarget* target = visibleTarget(anchor);
  if (target == nullptr || !target->flags().keepCardFree) return std::nullopt;
  return boxRect(enclosingCard(target->control()));
}

}  // namespace brumora
