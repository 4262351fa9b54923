#pragma once

#include "l10n/app_strings.h"
#include "models/dm_team.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;

namespace brumora {

class AppNavigator;
class DmSwapToggle;

struct DmSubstitutionSheetOptions {
  DmTeam red{};
  DmTeam yellow{};
  // A delivery of this end is recorded: the exchange takes effect from the next end.
  bool isMidEnd = false;
  // Called on confirm with both sides, changed or not; `immediate` is not `isMidEnd`.
  std::function<void(const DmTeam& newRed, const DmTeam& newYellow, bool immediate)> apply{};
};

// The mixed-doubles substitution: for either side the lead and the second exchange roles. The
// confirm button is enabled only while a side is toggled; it calls `apply` and then closes the
// sheet. Cancel, a tap outside, dragging it away and Esc close it without calling anything.
// The caller reports `substitutionOpened` to lessons before showing it.
class DmSubstitutionSheet : public QWidget {
  Q_OBJECT

 public:
  DmSubstitutionSheet(DmSubstitutionSheetOptions options, const AppStrings& strings,
                      QWidget* parent = nullptr);

  // Shows the sheet as a bottom sheet; completes when it has closed.
  static QCoro::Task<> show(AppNavigator& navigator, DmSubstitutionSheetOptions options);

  [[nodiscard]] DmTeam effectiveRed() const;
  [[nodiscard]] DmTeam effectiveYellow() const;
  [[nodiscard]] bool hasChanges() const { return _redSwapped || _yellowSwapped; }

  // "red" or "yellow".
  [[nodiscard]] DmSwapToggle* swapToggle(const QString& side) const;
  [[nodiscard]] QPushButton* confirmButton() const { return _confirm; }
  [[nodiscard]] QPushButton* cancelButton() const { return _cancel; }

 Q_SIGNALS:
  void closeRequested();

 private:
  void refresh();
  void confirm();

  DmSubstitutionSheetOptions _options;
  AppStrings _strings;
  bool _redSwapped = false;
  bool _yellowSwapped = false;
  QWidget* _redTile = nullptr;
  QWidget* _yellowTile = nullptr;
  QPushButton* _cancel = nullptr;
  QPushButton* _confirm = nullptr;
};

// The swap arrows of a tile: turned half a turn in the side's colour while set, with a short
// overshoot (at once when animations are off); muted at rest.
class DmSwapToggle : public QAbstractButton {
  Q_OBJECT

 public:
  DmSwapToggle(const QColor& activeColor, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  // The arrows' current angle in degrees: 0 at rest, 180 when set.
  [[nodiscard]] qreal rotation() const { return _rotation; }
  [[nodiscard]] QColor arrowColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void turnTo(qreal degrees);

  QColor _activeColor;
  qreal _rotation = 0.0;
  QVariantAnimation _turn;
  bool _hovered = false;
};

}  // namespace brumora
