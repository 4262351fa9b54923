/*
 * Keeps one widget per tab, stacked in the same rectangle, and shows the current one. Tabs come
 * from a factory; a switch or a full refresh ends the running fade, replaces widgets and then
 * shows the current tab, fading it in only on a switch. The tab's widget owns its opacity effect
 * and deletes it, so the plain pointer kept here must be cleared whenever the effect is removed or
 * its tab replaced.
 */
#include "screens/shell/animated_tab_body.h"

#include "ui/motion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace brumora {

AnimatedTabBody::AnimatedTabBody(int tabCount, TabFactory factory, int current, QWidget* parent)
    : QWidget(parent), _factory(std::move(factory)), _current(current), _fade(new QVariantAnimation(this)) {
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  _fade->setDuration(kFadeMs);
  _fade->setEasingCurve(QEasingCurve::InOutCubic);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (_effect) _effect->setOpacity(v.toDouble());
  });
  connect(_fade, &QVariantAnimation::finished, this, [this] {
    // A finished fade leaves no effect behind: painting through one costs on every frame.
    if (QWidget* t = tab(_current)) t->setGraphicsEffect(nullptr);
    _effect = nullptr;
  });
  // The slots must exist first, because creating a tab reads the old widget from its slot.
  for (int i = 0; i < tabCount; ++i) _tabs.append(nullptr);
  for (int i = 0; i < tabCount; ++i) create(i);
  showCurrent(false);
}

void AnimatedTabBody::create(int index) {
  QWidget* old = _tabs[index];
  // The effect dies with the old tab; a later fade step would otherwise write to a deleted object.
  if (old != nullptr && old->graphicsEffect() == _effect) _effect = nullptr;
  QWidget* fresh = _factory(index);
  fresh->setParent(this);
  fresh->setGeometry(rect());
  fresh->hide();
  _tabs[index] = fresh;
  delete old;
  Q_EMIT tabCreated(index, fresh);
}

void AnimatedTabBody::setCurrentIndex(int index) {
  if (index < 0 || index >= _tabs.size() || index == _current) return;
  const int low = std::min(index, _current);
  const int high = std::max(index, _current);
  // Stopping a fade halfway does not emit finished, so the effect is taken off by hand here.
  _fade->stop();
  if (QWidget* t = tab(_current)) t->setGraphicsEffect(nullptr);
  _effect = nullptr;
  // Set before the tabs are created, so a listener to tabCreated reads the new index. Going from
  // tab 1 to tab 3 creates 1, 2 and 3 afresh and keeps tab 0.
  _current = index;
  for (int i = low; i <= high; ++i) create(i);
  showCurrent(true);
}

void AnimatedTabBody::recreateAll() {
  _fade->stop();
  if (QWidget* t = tab(_current)) t->setGraphicsEffect(nullptr);
  _effect = nullptr;
  for (int i = 0; i < _tabs.size(); ++i) create(i);
  showCurrent(false);
}

void AnimatedTabBody::showCurrent(bool animate) {
  for (int i = 0; i < _tabs.size(); ++i) {
    if (i != _current) _tabs[i]->hide();
  }
  QWidget* current = _tabs[_current];
  // The focus went with a re-created or hidden tab, or rests on the page around the tabs: it moves
  // to the new tab. Focus elsewhere in the window (the navigation bar, a dialog) stays there.
  QWidget* focused = QApplication::focusWidget();
  const bool focusLost = focused == nullptr || focused->window() != window() || isAncestorOf(focused) ||
                         focused->isAncestorOf(this);
  auto moveFocus = [current, focusLost] {
    if (focusLost) current->setFocus(Qt::OtherFocusReason);
  };
  current->setGeometry(rect());
  if (animate && motion::animationsEnabled()) {
    _effect = new QGraphicsOpacityEffect(current);
    // Made transparent before the tab is shown, so it does not flash at full strength ahead of the
    // first step.
    _effect->setOpacity(0.0);
    current->setGraphicsEffect(_effect);
    current->show();
    current->raise();
    moveFocus();
    _fade->start();
  } else {
    current->show();
    current->raise();
    moveFocus();
  }
}

// Without a running fade the current tab counts as fully shown, hence 1.0.
double AnimatedTabBody::fadeValue() const {
  return _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toDouble() : 1.0;
}

void AnimatedTabBody::resizeEvent(QResizeEvent*) {
  for (QWidget* t : _tabs) {
    if (t) t->setGeometry(rect());
  }
}

}  // namespace brumora
