/*
 * Keeps a window's count of shown popups through event filters on Show and Hide, and reports a
 * tutorial event once when a widget shows. A guard looks up the window's scope at show time and
 * remembers the count it raised, so the later hide or destruction lowers that same count.
 * Listeners hear of each change through openChanged.
 */
#include "tutorial/tutorial_popup_guard.h"

#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace brumora {

namespace {

class EmitOnShow : public QObject {
 public:
  EmitOnShow(QWidget* widget, TutorialEvent event) : QObject(widget), _event(event) {
    widget->installEventFilter(this);
    if (widget->isVisible()) scheduleEmit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) scheduleEmit();
    return false;
  }

 private:
  void scheduleEmit() {
    // The flag is never cleared, so a widget shown, hidden and shown again still reports once.
    if (_scheduled) return;
    _scheduled = true;
    const TutorialEvent reported = _event;
    QPointer<QObject> self(this);
    QTimer::singleShot(0, this, [self, reported] {
      if (self) TutorialEvents::emit(qobject_cast<QWidget*>(self->parent()), reported);
    });
  }
  TutorialEvent _event;
  bool _scheduled = false;
};

}  // namespace

void TutorialPopupCount::add(int delta) {
  _value += delta;
  Q_EMIT openChanged(_value);
}

void TutorialPopupCount::removeDestroyed() {
  // The value drops at once and only the signal waits. Two popups destroyed in a row at a count of
  // 2 send 0 twice, as the lambda reads the value when it runs.
  --_value;
  // A listener told now would walk the window's children through the half-destroyed popup.
  QMetaObject::invokeMethod(this, [this] { Q_EMIT openChanged(_value); }, Qt::QueuedConnection);
}

TutorialPopupGuard* TutorialPopupGuard::guard(QWidget* popup) { return new TutorialPopupGuard(popup); }

TutorialPopupGuard::TutorialPopupGuard(QWidget* popup) : QObject(popup) {
  popup->installEventFilter(this);
  // A popup that is already visible sends no Show event now, so it is counted here.
  setShown(popup->isVisible());
}

TutorialPopupGuard::~TutorialPopupGuard() {
  // The popup is being destroyed around its guard.
  if (TutorialPopupCount* counted = std::exchange(_counted, nullptr)) counted->removeDestroyed();
}

int TutorialPopupGuard::open(const QWidget* widget) {
  const TutorialScope* scope = TutorialScope::of(widget);
  return scope != nullptr ? scope->popups().value() : 0;
}

bool TutorialPopupGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent()) {
    if (event->type() == QEvent::Show) setShown(true);
    if (event->type() == QEvent::Hide) setShown(false);
  }
  return false;
}

// `_counted` doubles as the "already counted" flag, so a repeated Show or Hide changes nothing.
void TutorialPopupGuard::setShown(bool shown) {
  if (!shown) {
    if (TutorialPopupCount* counted = std::exchange(_counted, nullptr)) counted->add(-1);
    return;
  }
  if (_counted) return;
  TutorialScope* scope = TutorialScope::of(qobject_cast<QWidget*>(parent()));
  if (scope == nullptr) return;
  // This pointer turns null if the window's scope is destroyed first; the later hide then lowers
  // nothing.
  _counted = &scope->popups();
  _counted->add(1);
}

void tutorialEmitOnShow(QWidget* widget, TutorialEvent event) { new EmitOnShow(widget, event); }

}  // namespace brumora
