/*
 * Creates the marks that tie a tutorial anchor to a control or to a rectangle computed on request.
 * Both kinds are children of their widget and take serials from one counter, so a control mark and
 * a rectangle mark can be ordered against each other as well.
 */
#include "tutorial/tutorial_target.h"

#include <QWidget>

namespace brumora {

namespace {

// Orders marks by when they were made or last changed; only compared, never shown.
quint64 nextSerial() {
  // Counts from 1 without a lock, so marks must be made and changed on one thread, as widgets
  // require anyway.
  static quint64 serial = 0;
  return ++serial;
}

}  // namespace

TutorialTarget* TutorialTarget::mark(QWidget* control, TutorialAnchor anchor,
                                     TutorialTargetFlags flags) {
  return new TutorialTarget(control, anchor, flags);
}

TutorialTarget::TutorialTarget(QWidget* control, TutorialAnchor anchor, TutorialTargetFlags flags)
    : QObject(control), _anchor(anchor), _flags(flags), _serial(nextSerial()) {}

QWidget* TutorialTarget::control() const { return qobject_cast<QWidget*>(parent()); }

void TutorialTarget::update(TutorialAnchor anchor, TutorialTargetFlags flags) {
  // An unchanged mark keeps its serial; otherwise repeating the same call would lift it above
  // newer marks of its anchor.
  if (anchor == _anchor && flags.highlightCard == _flags.highlightCard &&
      flags.keepCardFree == _flags.keepCardFree) {
    return;
  }
  _anchor = anchor;
  _flags = flags;
  _serial = nextSerial();
}

TutorialRectMark* TutorialRectMark::mark(QWidget* context, TutorialAnchor anchor, RectOf rect) {
  return new TutorialRectMark(context, anchor, std::move(rect));
}

TutorialRectMark::TutorialRectMark(QWidget* context, TutorialAnchor anchor, RectOf rect)
    : QObject(context), _anchor(anchor), _rect(std::move(rect)), _serial(nextSerial()) {}

QWidget* TutorialRectMark::context() const { return qobject_cast<QWidget*>(parent()); }

// Runs the stored function at each request, so the result follows the current layout; an empty
// function gives no rectangle.
std::optional<QRectF> TutorialRectMark::rect(const TutorialAnchors& anchors) const {
  return _rect ? _rect(anchors) : std::nullopt;
}

}  // namespace brumora
