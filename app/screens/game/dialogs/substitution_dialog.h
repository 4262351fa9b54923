#pragma once

#include "l10n/app_strings.h"
#include "screens/game/dialogs/substitution_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;

namespace brumora {

class AppNavigator;
class AppStrings;
class DialogElidedLabel;

// Lets the user change who plays which position for a classic team: bring a reserve in or let
// two players change places. Reports `substitutionOpened` to lessons, then shows the sheet;
// completes with both working lineups ({"red", "yellow"}, changed or not) from its button, or
// with nothing when the sheet is dismissed (tap outside, dragged away, Esc). Stores nothing:
// the caller decides which side counts as substituted and when the change applies.
QCoro::Task<std::optional<ClassicLineups>> showSubstitutionDialog(
    AppNavigator& navigator, SubstitutionDialogOptions options);

// The sheet's content: header, notices, the red/yellow switch, the lineup card and the button.
class SubstitutionSheet : public QWidget {
  Q_OBJECT

 public:
  SubstitutionSheet(const SubstitutionDialogOptions& options, const AppStrings& strings,
                    QWidget* parent = nullptr);

  [[nodiscard]] const SubstitutionModel& model() const { return _model; }
  // Teams' parts of the switch; none when it is not shown.
  [[nodiscard]] QAbstractButton* teamSwitch(const QString& side) const;
  [[nodiscard]] QComboBox* positionBox(int positionIndex) const { return _boxes.value(positionIndex); }
  [[nodiscard]] QWidget* reserveChip() const;
  [[nodiscard]] QString reserveChipText() const;
  [[nodiscard]] QWidget* lockNotice() const { return _lockNotice; }
  [[nodiscard]] QWidget* midEndNotice() const { return _midEndNotice; }
  [[nodiscard]] QPushButton* confirmButton() const { return _confirm; }
  [[nodiscard]] QString shownTeamName() const;

 Q_SIGNALS:
  void confirmed();

 private:
  void refresh();
  void onPositionChosen(int positionIndex, int entryIndex);

  AppStrings _strings;  // a copy: the sheet may outlive the call that made it
  SubstitutionModel _model;
  QWidget* _midEndNotice = nullptr;
  QList<QAbstractButton*> _switchParts;
  QWidget* _lockNotice = nullptr;
  DialogElidedLabel* _teamName = nullptr;
  DialogElidedLabel* _chip = nullptr;
  QList<QComboBox*> _boxes;
  QList<QList<Player>> _entries;
  QPushButton* _confirm = nullptr;
};

}  // namespace brumora
