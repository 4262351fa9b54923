#pragma once

#include "l10n/app_strings.h"
#include "models/dm_team.h"
#include "screens/game/dialogs/substitution_model.h"

#include <QAbstractButton>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

class QBoxLayout;
class QComboBox;
class QPushButton;

namespace brumora {

class AppNavigator;
class DialogElidedLabel;
class SwapToggle;
class TeamSwapTile;

// The pairs: for either side the lead and the second exchange roles.
struct PairSwapOptions {
  DmTeam red{};
  DmTeam yellow{};
  // A delivery of this end is recorded: the exchange takes effect from the next end.
  bool isMidEnd = false;
  // Called on confirm with both sides, changed or not, before the sheet closes; `immediate` is
  // not `isMidEnd`.
  std::function<void(const DmTeam& newRed, const DmTeam& newYellow, bool immediate)> apply{};
};

// What the sheet changes, as the discipline makes its sides: a classic team's positions and
// reserves, or the pairs' roles.
using SubstitutionSheetOptions = std::variant<SubstitutionDialogOptions, PairSwapOptions>;

// What a body of the sheet answers the sheet's buttons with.
class SubstitutionBody : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // The confirm button is enabled.
  [[nodiscard]] virtual bool canConfirm() const = 0;
  // The confirm button was pressed: the lineups the sheet closes with, or none when the body
  // has handed its change on itself.
  virtual std::optional<ClassicLineups> confirm() = 0;

 Q_SIGNALS:
  void changed();
};

// A classic side: the red/yellow switch, the lock notice and the lineup card.
class LineupBody : public SubstitutionBody {
  Q_OBJECT

 public:
  LineupBody(const SubstitutionDialogOptions& options, const AppStrings& strings,
             QWidget* parent = nullptr);

  [[nodiscard]] bool canConfirm() const override { return true; }
  std::optional<ClassicLineups> confirm() override { return _model.result(); }

  [[nodiscard]] const SubstitutionModel& model() const { return _model; }
  // Teams' parts of the switch; none when it is not shown.
  [[nodiscard]] QAbstractButton* teamSwitch(const QString& side) const;
  [[nodiscard]] QComboBox* positionBox(int positionIndex) const { return _boxes.value(positionIndex); }
  [[nodiscard]] QWidget* reserveChip() const;
  [[nodiscard]] QString reserveChipText() const;
  [[nodiscard]] QWidget* lockNotice() const { return _lockNotice; }
  [[nodiscard]] QString shownTeamName() const;

 private:
  void addTeamSwitch(QBoxLayout* column, const SubstitutionDialogOptions& options);
  [[nodiscard]] QWidget* makeLineupCard();
  [[nodiscard]] QWidget* makePositionRow(int positionIndex, const QString& role);
  void refresh();
  void onPositionChosen(int positionIndex, int entryIndex);

  AppStrings _strings;  // a copy: the sheet may outlive the call that made it
  SubstitutionModel _model;
  QList<QAbstractButton*> _switchParts;
  QWidget* _lockNotice = nullptr;
  DialogElidedLabel* _teamName = nullptr;
  DialogElidedLabel* _chip = nullptr;
  QList<QComboBox*> _boxes;
  QList<QList<Player>> _entries;
};

// The pairs: a tile a side with its lead and second as they would play and the swap arrows. The
// confirm button is enabled only while a side is toggled; it calls `apply`.
class PairSwapBody : public SubstitutionBody {
  Q_OBJECT

 public:
  PairSwapBody(PairSwapOptions options, const AppStrings& strings, QWidget* parent = nullptr);

  [[nodiscard]] bool canConfirm() const override { return hasChanges(); }
  std::optional<ClassicLineups> confirm() override;

  [[nodiscard]] DmTeam effectiveRed() const;
  [[nodiscard]] DmTeam effectiveYellow() const;
  [[nodiscard]] bool hasChanges() const { return _redSwapped || _yellowSwapped; }
  // "red" or "yellow".
  [[nodiscard]] SwapToggle* swapToggle(const QString& side) const;

 private:
  void refresh();

  PairSwapOptions _options;
  bool _redSwapped = false;
  bool _yellowSwapped = false;
  TeamSwapTile* _redTile = nullptr;
  TeamSwapTile* _yellowTile = nullptr;
};

// The substitution sheet of the live game: the header, the mid-end notice, the body the sides
// need and the buttons. Its button hands the body's change on and closes the sheet; a tap outside,
// dragging it away, Esc and the pairs' cancel close it without a change.
class SubstitutionSheet : public QWidget {
  Q_OBJECT

 public:
  SubstitutionSheet(SubstitutionSheetOptions options, const AppStrings& strings,
                    QWidget* parent = nullptr);

  // Reports `substitutionOpened` to lessons, then shows the sheet as a bottom sheet. Completes
  // with a classic side's working lineups ({"red", "yellow"}, changed or not) from its button,
  // and with nothing when the sheet is dismissed or the pairs' change was applied. Stores
  // nothing: the caller decides which side counts as substituted and when the change applies.
  static QCoro::Task<std::optional<ClassicLineups>> show(AppNavigator& navigator,
                                                         SubstitutionSheetOptions options);

  // The body of a classic side; none for the pairs.
  [[nodiscard]] LineupBody* lineups() const;
  // The pairs' body; none for a classic side.
  [[nodiscard]] PairSwapBody* pairs() const;
  [[nodiscard]] QWidget* midEndNotice() const { return _midEndNotice; }
  [[nodiscard]] QPushButton* confirmButton() const { return _confirm; }
  // None for a classic side.
  [[nodiscard]] QPushButton* cancelButton() const { return _cancel; }
  // What the sheet closed with: set by its button, none otherwise.
  [[nodiscard]] const std::optional<ClassicLineups>& result() const { return _result; }

 Q_SIGNALS:
  void closeRequested();

 private:
  void confirm();

  QString _route;
  SubstitutionBody* _body = nullptr;
  QWidget* _midEndNotice = nullptr;
  QPushButton* _confirm = nullptr;
  QPushButton* _cancel = nullptr;
  std::optional<ClassicLineups> _result;
};

// The swap arrows of a pair's tile: turned half a turn in the side's colour while set, with a
// short overshoot (at once when animations are off); muted at rest.
class SwapToggle : public QAbstractButton {
  Q_OBJECT

 public:
  SwapToggle(const QColor& activeColor, QWidget* parent = nullptr);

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
