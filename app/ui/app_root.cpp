#include "ui/app_root.h"

#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/focus_ring.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace brumora {

AppRoot::AppRoot(Clock& clock, QWidget* parent)
    : QWidget(parent),
      _navigator(new AppNavigator(this)),
      _snackBars(new SnackBarLayer(clock, this)),
      _focusRing(new FocusRingLayer(this)) {
  setAutoFillBackground(true);
  qApp->installEventFilter(this);
  // A new top route may bring or take away what snack bars float above.
  connect(_navigator, &AppNavigator::stackChanged, this, [this] {
    _snackBars->placeIn(rect());
    _focusRing->refresh();
  });
}

AppRoot::~AppRoot() { qApp->removeEventFilter(this); }

void AppRoot::setOverlay(QWidget* overlay) {
  if (_overlay == overlay) return;
  if (_overlay) _overlay->deleteLater();
  _overlay = overlay;
  if (_overlay) {
    _overlay->setParent(this);
    _overlay->show();
  }
  layoutLayers();
}

bool AppRoot::handleBack() {
  if (_navigator->maybePop()) return true;
  Q_EMIT backUnhandled();
  return false;
}

void AppRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLayers();
}

void AppRoot::layoutLayers() {
  _navigator->setGeometry(rect());
  // A snack bar lies over the focus ring of the control it covers.
  _focusRing->setGeometry(rect());
  _focusRing->raise();
  _snackBars->placeIn(rect());
  _snackBars->raise();
  if (_overlay) {
    _overlay->setGeometry(rect());
    _overlay->raise();
  }
}

bool AppRoot::ownsEventTarget(QObject* watched) const {
  // Any widget of this window: with the focus widget destroyed, keys go to the window itself.
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget != nullptr && widget->window() == window();
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event) {
  // Seen before the target widget, so no widget can eat the back action. Only this window's own
  // widgets: menus, combo lists and native dialogs are windows of their own and keep their Esc.
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
          ownsEventTarget(watched)) {
        handleBack();
        return true;
      }
      // Qt's buttons outside a QDialog take only Space; a desktop user presses Enter as well.
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
          watched == QApplication::focusWidget() && ownsEventTarget(watched)) {
        if (auto* button = qobject_cast<QAbstractButton*>(watched);
            button != nullptr && button->isEnabled() && button->isVisible()) {
          // A stray Enter never removes data: such a button takes a click or Space only.
          if (!key->isAutoRepeat() && !removesData(button)) button->click();
          return true;
        }
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::BackButton && ownsEventTarget(watched)) {
        handleBack();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace brumora
