#pragma once

#include "tutorial/tutorial_anchor.h"

#include <QObject>

class QWidget;

namespace brumora {

struct TutorialTargetFlags {
  // The rectangle shown is that of the card or dialog surface around the control.
  bool highlightCard = false;
  // The bubble must also keep that card uncovered.
  bool keepCardFree = false;
};

// Marks a control that lessons may point at: registered under its anchor for as long as the
// control exists. Owned by the control (a child object), so it goes away with it.
class TutorialTarget : public QObject {
  Q_OBJECT

 public:
  static TutorialTarget* mark(QWidget* control, TutorialAnchor anchor,
                              TutorialTargetFlags flags = {});
  ~TutorialTarget() override;

  [[nodiscard]] QWidget* control() const;
  [[nodiscard]] TutorialAnchor anchor() const { return _anchor; }
  [[nodiscard]] const TutorialTargetFlags& flags() const { return _flags; }
  // Re-registers under the new anchor or flags.
  void update(TutorialAnchor anchor, TutorialTargetFlags flags);

 private:
  TutorialTarget(QWidget* control, TutorialAnchor anchor, TutorialTargetFlags flags);
  TutorialAnchor _anchor;
  TutorialTargetFlags _flags;
};

}  // namespace brumora
