#pragma once

#include "models/dm_team.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace brumora {

class AppNavigator;
class DialogRoute;
class LabeledField;

// Creates or edits one mixed-doubles pair: a name, the lead and the second. It only asks: the
// answer is the new `DmTeam`, or nothing when cancelled or dismissed.
class DmTeamDialog : public QWidget {
  Q_OBJECT

 public:
  // True when another pair holds the typed (trimmed) name; asked at each submit.
  using NameTaken = std::function<bool(const QString& name)>;

  explicit DmTeamDialog(std::optional<DmTeam> initial, NameTaken nameTaken = {}, QWidget* parent = nullptr);
  void setSubmitHandler(std::function<void(DmTeam)> onSubmit) { _onSubmit = std::move(onSubmit); }

  [[nodiscard]] LabeledField* nameField() const { return _name; }
  [[nodiscard]] LabeledField* leadFirst() const { return _p1First; }
  [[nodiscard]] LabeledField* leadLast() const { return _p1Last; }
  [[nodiscard]] LabeledField* secondFirst() const { return _p2First; }
  [[nodiscard]] LabeledField* secondLast() const { return _p2Last; }
  [[nodiscard]] QString nameError() const;

 private:
  // The route's submit button runs `_submit`.
  friend std::unique_ptr<DialogRoute> makeDmTeamDialogRoute(std::optional<DmTeam> initial,
                                                            DmTeamDialog::NameTaken nameTaken);

  // Checks the name and answers through `onSubmit`; a blank name, or one another pair holds,
  // shows its error instead.
  void _submit();

  std::optional<DmTeam> _initial;
  NameTaken _nameTaken;
  std::function<void(DmTeam)> _onSubmit;
  LabeledField* _name;
  LabeledField* _p1First;
  LabeledField* _p1Last;
  LabeledField* _p2First;
  LabeledField* _p2Last;
};

// The dialog as a popup route over the current page; completes with the team or nothing.
[[nodiscard]] std::unique_ptr<DialogRoute> makeDmTeamDialogRoute(std::optional<DmTeam> initial,
                                                                DmTeamDialog::NameTaken nameTaken = {});

// Opens the dialog and gives its answer. The navigator is used only before the first suspension.
QCoro::Task<std::optional<DmTeam>> showDmTeamDialog(AppNavigator& navigator,
                                                    std::optional<DmTeam> initial = std::nullopt,
                                                    DmTeamDialog::NameTaken nameTaken = {});

}  // namespace brumora
