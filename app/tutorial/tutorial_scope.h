#pragma once

#include "tutorial/tutorial_anchor.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_popup_guard.h"
#include "tutorial/tutorial_routes.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace brumora {

class AppNavigator;
class TutorialController;

// The tutorial of one window: the routes registry that follows the window's navigator, the
// anchors looked up under the window's root, and the controller whose lessons run there (not
// owned: the application context or the test owns it). A child of the root widget, so it goes
// with the window; every widget under the root reaches it with `of`. Attaching makes it the
// controller's window: the launcher opens lessons on its navigator.
class TutorialScope : public QObject {
  Q_OBJECT

 public:
  // `navigator`: the window's navigator, followed for what covers a control; none: nothing does.
  TutorialScope(QWidget& root, TutorialController& controller, AppNavigator* navigator = nullptr);
  ~TutorialScope() override;

  // The scope of the window `widget` lies in (following parents, also out of popups), or none.
  [[nodiscard]] static TutorialScope* of(const QWidget* widget);
  // The controller of that window, or none.
  [[nodiscard]] static TutorialController* controllerOf(const QWidget* widget);

  [[nodiscard]] QWidget* root() const;
  [[nodiscard]] TutorialController* controller() const { return _controller; }
  [[nodiscard]] TutorialRoutes& routes() { return _routes; }
  [[nodiscard]] const TutorialRoutes& routes() const { return _routes; }
  [[nodiscard]] const TutorialAnchors& anchors() const { return _anchors; }
  [[nodiscard]] AppNavigator* navigator() const { return _routes.navigator(); }
  // The guarded popups shown over this window.
  [[nodiscard]] TutorialPopupCount& popups() { return _popups; }
  [[nodiscard]] const TutorialPopupCount& popups() const { return _popups; }

 private:
  QPointer<TutorialController> _controller;
  TutorialRoutes _routes;
  TutorialAnchors _anchors;
  TutorialPopupCount _popups;
};

}  // namespace brumora
