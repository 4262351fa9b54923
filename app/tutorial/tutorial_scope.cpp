/*
 * Ties a window's routes, anchors and popup count to its controller while the root widget lives.
 * Being a direct child of the root, the scope is found by climbing the parents from a widget
 * below.
 */
#include "tutorial/tutorial_scope.h"

#include "tutorial/tutorial_controller.h"

#include <QWidget>

namespace brumora {

TutorialScope::TutorialScope(QWidget& root, TutorialController& controller, AppNavigator* navigator)
    : QObject(&root), _controller(&controller), _anchors(&root, &_routes) {
  _routes.attach(navigator);
  controller.setScope(this);
}

TutorialScope::~TutorialScope() {
  _routes.detach();
  // Another scope may have taken the controller over by now; its registration must stay.
  if (_controller && _controller->scope() == this) _controller->setScope(nullptr);
}

QWidget* TutorialScope::root() const { return qobject_cast<QWidget*>(parent()); }

TutorialScope* TutorialScope::of(const QWidget* widget) {
  for (const QObject* at = widget; at != nullptr; at = at->parent()) {
    // A deeper search could return the scope of some nested window instead of the nearest one
    // above the widget.
    if (auto* scope = at->findChild<TutorialScope*>(QString(), Qt::FindDirectChildrenOnly)) return scope;
  }
  return nullptr;
}

TutorialController* TutorialScope::controllerOf(const QWidget* widget) {
  TutorialScope* scope = of(widget);
  return scope != nullptr ? scope->controller() : nullptr;
}

}  // namespace brumora
