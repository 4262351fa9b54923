/*
 * Shows a surface over a scrim, fades or slides it in and out, and keeps input from what lies
 * below. _progress, from 0 to 1, drives the transition: setProgress() updates the fade, places the
 * surface through relayout() and repaints the scrim. Resizes, drags and the surface's layout
 * requests go through relayout() too. Once playExitAndDelete() has set _leaving, Enter presses no
 * button and outside taps are not reported, and the view deletes itself when the exit ends.
 */
#include "ui/popup_view.h"

#include "ui/card.h"
#include "ui/dialog.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace brumora {

PopupView::PopupView(Surface* surface) : _surface(surface) {
  _surface->setParent(this);
  _surface->installEventFilter(this);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
}

QPushButton* PopupView::defaultButton() const {
  const QList<QPushButton*> buttons = _surface->findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    // isVisibleTo(this) asks about visibility within the view, so the answer does not depend on
    // the view itself being shown. The first match wins; with none, Enter goes on to the base
    // class.
    if (button->isDefault() && button->isVisibleTo(this) && button->isEnabled() &&
        button->property("variant").toString() != QLatin1String("danger") && !removesData(button)) {
      return button;
    }
  }
  return nullptr;
}

void PopupView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, so that one is masked out; Shift+Enter and the like
  // still fall through.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !_leaving) {
    if (QPushButton* button = defaultButton()) {
      button->click();
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

PopupView::~PopupView() {
  if (_onGoingAway) _onGoingAway();
}

void PopupView::setPlacement(Placement placement) {
  _placement = std::move(placement);
  relayout();
}

void PopupView::setBarrierOpacity(qreal opacity) {
  _barrierOpacity = opacity;
  update();
}

void PopupView::setTransition(Transition transition, std::chrono::milliseconds enter,
                              std::chrono::milliseconds exit) {
  _transition = transition;
  _enter = enter;
  _exit = exit;
}

void PopupView::playEnter() {
  if (!motion::animationsEnabled()) {
    setProgress(1.0);
    return;
  }
  setProgress(0.0);
  animateTo(1.0, _enter, {});
}

void PopupView::playExitAndDelete() {
  _leaving = true;
  // Clicks pass to the widgets beneath while the exit plays.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (!motion::animationsEnabled() || !isVisible()) {
    hide();
    deleteLater();
    return;
  }
  animateTo(0.0, _exit, [this] {
    hide();
    deleteLater();
  });
}

void PopupView::animateTo(qreal target, std::chrono::milliseconds duration,
                          std::function<void()> done) {
  if (_animation != nullptr) _animation->stop();
  else _animation = new QVariantAnimation(this);
  // The one animation object is reused: without this, each run would add another valueChanged
  // handler, and an old `done` could run again.
  _animation->disconnect(this);
  // Starting from the current progress lets a close during the entrance, say at 0.4, run from 0.4
  // to 0 without a jump.
  _animation->setStartValue(_progress);
  _animation->setEndValue(target);
  _animation->setDuration(static_cast<int>(duration.count()));
  _animation->setEasingCurve(target > _progress ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  connect(_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setProgress(v.toReal()); });
  if (done) connect(_animation, &QVariantAnimation::finished, this, std::move(done));
  _animation->start();
}

void PopupView::setProgress(qreal progress) {
  _progress = progress;
  if (_transition == Transition::fade) {
    // The effect exists only below full progress; at 1.0 the surface paints directly again.
    if (progress < 1.0) {
      if (_fade == nullptr) {
        _fade = new QGraphicsOpacityEffect(_surface);
        _surface->setGraphicsEffect(_fade);
      }
      _fade->setOpacity(progress);
    } else if (_fade != nullptr) {
      _surface->setGraphicsEffect(nullptr);  // deletes the effect
      _fade = nullptr;
    }
  }
  relayout();
  update();
}

void PopupView::setDragOffset(qreal offset) {
  _dragOffset = qMax<qreal>(0.0, offset);
  relayout();
}

void PopupView::relayout() {
  if (!_placement) return;
  QRect r = _placement(rect());
  if (_transition == Transition::slideUp) {
    // At progress 0.25, a sheet 400 high and dragged by 30 sits 300 + 30 = 330 pixels below its
    // place.
    const int hidden = qRound((1.0 - _progress) * r.height() + _dragOffset);
    r.translate(0, hidden);
  }
  _surface->setGeometry(r);
}

void PopupView::paintEvent(QPaintEvent*) {
  if (_barrierOpacity <= 0.0) return;
  QPainter p(this);
  p.fillRect(rect(), themeColor(this, &ColorRoles::scrim, _barrierOpacity * _progress));
}

void PopupView::mousePressEvent(QMouseEvent* event) {
  _pressedOutside = !_surface->geometry().contains(event->position().toPoint());
  event->accept();
}

void PopupView::mouseReleaseEvent(QMouseEvent* event) {
  const bool outside = !_surface->geometry().contains(event->position().toPoint());
  event->accept();
  // A tap has to start and end outside, so a drag that begins on the surface and leaves it does
  // not count.
  if (_pressedOutside && outside && !_leaving && _onOutsideTap) _onOutsideTap();
  _pressedOutside = false;
}

void PopupView::wheelEvent(QWheelEvent* event) { event->accept(); }

void PopupView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool PopupView::eventFilter(QObject* watched, QEvent* event) {
  // The layout was invalidated before this request was posted: the placement reads the new
  // content height.
  if (watched == _surface && event->type() == QEvent::LayoutRequest) relayout();
  return QWidget::eventFilter(watched, event);
}

}  // namespace brumora
