#pragma once

#include "tutorial/tutorial_anchor.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace brumora {

// The number of guarded popups shown over one window (its TutorialScope keeps it), announced at
// every change.
class TutorialPopupCount : public QObject {
  Q_OBJECT

 public:
  [[nodiscard]] int value() const { return _value; }
  void add(int delta);
  // Counts out a popup that is being destroyed now, and announces it once the popup has gone.
  void removeDestroyed();

 Q_SIGNALS:
  void openChanged(int open);

 private:
  int _value = 0;
};

// Counts the popups that open over a screen without being routes (a suggestions list) in the
// count of the window they open over (its TutorialScope, found when the popup shows). While that
// count is above zero the window's overlay treats the current control as covered by a popup.
class TutorialPopupGuard : public QObject {
  Q_OBJECT

 public:
  // Guards `popup` while it is shown; owned by it, so deleting a shown popup is safe.
  static TutorialPopupGuard* guard(QWidget* popup);
  ~TutorialPopupGuard() override;

  // The number of guarded popups currently shown over the window `widget` lies in; 0 outside any
  // window with a tutorial.
  [[nodiscard]] static int open(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TutorialPopupGuard(QWidget* popup);
  void setShown(bool shown);
  // The count the popup was added to while shown.
  QPointer<TutorialPopupCount> _counted;
};

// Reports `event` once, after the first frame in which `widget` is shown (the statistics menu).
void tutorialEmitOnShow(QWidget* widget, TutorialEvent event);

}  // namespace brumora
