#pragma once

#include "tutorial/tutorial_anchor.h"

#include <QObject>

class QWidget;

namespace brumora {

// The number of guarded popups shown, announced at every change.
class TutorialPopupCount : public QObject {
  Q_OBJECT

 public:
  [[nodiscard]] int value() const { return _value; }
  void add(int delta);

 Q_SIGNALS:
  void openChanged(int open);

 private:
  int _value = 0;
};

// Counts the popups that open over a screen without being routes (a suggestions list). While
// the count is above zero the overlay treats the current control as covered by a popup.
class TutorialPopupGuard : public QObject {
  Q_OBJECT

 public:
  // Guards `popup` while it is shown; owned by it.
  static TutorialPopupGuard* guard(QWidget* popup);
  ~TutorialPopupGuard() override;

  // The number of guarded popups currently shown.
  [[nodiscard]] static int open();
  // Emits openChanged whenever the count changes.
  [[nodiscard]] static TutorialPopupCount* notifier();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TutorialPopupGuard(QWidget* popup);
  void setShown(bool shown);
  bool _shown = false;
};

// Reports `event` once, after the first frame in which `widget` is shown (the statistics menu).
void tutorialEmitOnShow(QWidget* widget, TutorialEvent event);

}  // namespace brumora
