#include "tutorial/tutorial_target.h"

#include "tutorial/tutorial_anchors.h"

#include <QWidget>

namespace brumora {

TutorialTarget* TutorialTarget::mark(QWidget* control, TutorialAnchor anchor,
                                     TutorialTargetFlags flags) {
  return new TutorialTarget(control, anchor, flags);
}

TutorialTarget::TutorialTarget(QWidget* control, TutorialAnchor anchor, TutorialTargetFlags flags)
    : QObject(control), _anchor(anchor), _flags(flags) {
  TutorialAnchors::instance().registerTarget(_anchor, this);
}

TutorialTarget::~TutorialTarget() { TutorialAnchors::instance().unregisterTarget(_anchor, this); }

QWidget* TutorialTarget::control() const { return qobject_cast<QWidget*>(parent()); }

void TutorialTarget::update(TutorialAnchor anchor, TutorialTargetFlags flags) {
  if (anchor == _anchor && flags.highlightCard == _flags.highlightCard &&
      flags.keepCardFree == _flags.keepCardFree) {
    return;
  }
  TutorialAnchors::instance().unregisterTarget(_anchor, this);
  _anchor = anchor;
  _flags = flags;
  TutorialAnchors::instance().registerTarget(_anchor, this);
}

}  // namespace brumora
