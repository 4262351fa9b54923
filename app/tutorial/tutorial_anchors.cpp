#include "tutorial/tutorial_anchors.h"

#include "tutorial/tutorial_routes.h"
#include "tutorial/tutorial_target.h"
#include "ui/card.h"
#include "ui/route.h"

#include <QWidget>

namespace brumora {

TutorialAnchors& TutorialAnchors::instance() {
  static TutorialAnchors anchors;
  return anchors;
}

void TutorialAnchors::setRoot(QWidget* root) { _root = root; }

void TutorialAnchors::registerTarget(TutorialAnchor anchor, TutorialTarget* target) {
  _slots[static_cast<std::size_t>(anchor)].targets.append(target);
}

void TutorialAnchors::unregisterTarget(TutorialAnchor anchor, TutorialTarget* target) {
  auto& targets = _slots[static_cast<std::size_t>(anchor)].targets;
  targets.removeIf([target](const QPointer<TutorialTarget>& t) { return t.isNull() || t == target; });
}

TutorialRectHandle TutorialAnchors::registerRect(TutorialAnchor anchor, TutorialRectTarget target) {
  auto handle = std::make_shared<const TutorialRectTarget>(std::move(target));
  _slots[static_cast<std::size_t>(anchor)].rect = handle;
  return handle;
}

void TutorialAnchors::unregisterRect(TutorialAnchor anchor, const TutorialRectHandle& handle) {
  auto& slot = _slots[static_cast<std::size_t>(anchor)];
  if (slot.rect == handle) slot.rect.reset();
}

std::optional<QRectF> TutorialAnchors::boxRect(const QWidget* widget) const {
  if (widget == nullptr || widget->width() <= 0 || widget->height() <= 0) return std::nullopt;
  QWidget* root = _root ? _root.data() : widget->window();
  if (widget != root && !root->isAncestorOf(widget)) return std::nullopt;
  // Shown within its route: a page further back is hidden as a whole by the navigator but keeps
  // its layout; a control hidden inside its page (an offstage tab) has no rectangle.
  const Route* route = Route::of(widget);
  const QWidget* scope = route != nullptr && route->view() != nullptr ? route->view() : root;
  if (widget != scope && !widget->isVisibleTo(scope)) return std::nullopt;
  const QPoint topLeft = widget->mapTo(root, QPoint(0, 0));
  return QRectF(topLeft, QSizeF(widget->size()));
}

TutorialCover TutorialAnchors::coverOfWidget(const QWidget* widget) const {
  if (widget == nullptr) return TutorialCover::none;
  const Route* route = Route::of(widget);
  if (route == nullptr) return TutorialCover::none;
  return TutorialRoutes::instance().coverOf(route);
}

const TutorialTarget* TutorialAnchors::visibleTarget(TutorialAnchor anchor) const {
  const auto& targets = _slots[static_cast<std::size_t>(anchor)].targets;
  for (qsizetype i = targets.size() - 1; i >= 0; --i) {
    const TutorialTarget* target = targets[i];
    if (target == nullptr || target->control() == nullptr) continue;
    if (!boxRect(target->control())) continue;
    if (coverOfWidget(target->control()) != TutorialCover::none) continue;
    return target;
  }
  return nullptr;
}

std::optional<QRectF> TutorialAnchors::rectOf(TutorialAnchor anchor) const {
  const auto& slot = _slots[static_cast<std::size_t>(anchor)];
  if (slot.rect && slot.rect->rect) {
    if (auto rect = slot.rect->rect()) {
      QWidget* context = slot.rect->context ? slot.rect->context() : nullptr;
      if (coverOfWidget(context) == TutorialCover::none) return rect;
    }
  }
  const TutorialTarget* target = visibleTarget(anchor);
  if (target == nullptr) return std::nullopt;
  QWidget* control = target->control();
  return boxRect(target->flags().highlightCard ? enclosingCard(control) : control);
}

QWidget* TutorialAnchors::contextOf(TutorialAnchor anchor) const {
  const auto& targets = _slots[static_cast<std::size_t>(anchor)].targets;
  for (qsizetype i = targets.size() - 1; i >= 0; --i) {
    if (targets[i] != nullptr && targets[i]->control() != nullptr) return targets[i]->control();
  }
  return nullptr;
}

TutorialCover TutorialAnchors::coverOf(TutorialAnchor anchor) const {
  if (rectOf(anchor)) return TutorialCover::none;
  const auto& slot = _slots[static_cast<std::size_t>(anchor)];
  QWidget* element = slot.rect && slot.rect->context ? slot.rect->context() : nullptr;
  if (!boxRect(element)) element = contextOf(anchor);
  if (!boxRect(element)) return TutorialCover::none;
  return coverOfWidget(element);
}

std::optional<QRectF> TutorialAnchors::keepFreeOf(TutorialAnchor anchor) const {
  const TutorialTarget* target = visibleTarget(anchor);
  if (target == nullptr || !target->flags().keepCardFree) return std::nullopt;
  return boxRect(enclosingCard(target->control()));
}

void TutorialAnchors::clear() {
  for (auto& slot : _slots) {
    slot.targets.clear();
    slot.rect.reset();
  }
}

}  // namespace brumora
