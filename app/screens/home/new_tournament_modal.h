#pragma once

#include "models/dm_team.h"
#include "models/team.h"
#include "screens/home/home_deps.h"
#include "screens/home/new_tournament_model.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace brumora {

class AppNavigator;

struct NewTournamentModalArgs {
  std::vector<Team> availableTeams{};
  std::optional<std::vector<DmTeam>> dmTeams{};
  PickTeamHook pickTeam{};
};

// The sheet's scrolling column, as tall as its content wants when there is room.
class SheetColumnScroll : public QScrollArea {
  Q_OBJECT

 public:
  explicit SheetColumnScroll(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
};

// A stone colour to tap: a filled circle, ringed and ticked when it is the side's colour.
class TournamentColorDot : public QAbstractButton {
  Q_OBJECT

 public:
  TournamentColorDot(QString color, QWidget* parent = nullptr);
  [[nodiscard]] const QString& color() const { return _color; }
  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return _selected; }
  [[nodiscard]] QSize sizeHint() const override { return {26, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _color;
  bool _selected = false;
};

// The tracked-team box: a shield, the caption and the chosen team (or "no team").
class TrackedTeamBox : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TrackedTeamBox(QWidget* parent = nullptr);
  void setTeam(const std::optional<QString>& team);
  [[nodiscard]] QToolButton* clearButton() const { return _clear; }
  [[nodiscard]] QString valueText() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<QString> _team;
  QToolButton* _clear;
};

// The sheet in which a new tournament is described; it creates nothing itself.
class NewTournamentModal : public QWidget {
  Q_OBJECT

 public:
  explicit NewTournamentModal(NewTournamentModalArgs args, QWidget* parent = nullptr);

  // Completes with the result of Create, or none when the sheet is closed otherwise.
  static QCoro::Task<std::optional<NewTournamentResult>> show(AppNavigator& navigator,
                                                              NewTournamentModalArgs args);

  [[nodiscard]] const NewTournamentForm& form() const { return _form; }
  [[nodiscard]] QLineEdit* nameField() const { return _name; }
  [[nodiscard]] QLineEdit* locationField() const { return _location; }
  [[nodiscard]] QLabel* nameErrorLabel() const { return _nameError; }
  [[nodiscard]] TrackedTeamBox* teamBox() const { return _teamBox; }
  [[nodiscard]] QPushButton* iceHeader() const { return _iceHeader; }
  [[nodiscard]] QWidget* iceBox() const { return _iceBox; }
  [[nodiscard]] QList<QAbstractButton*> radiusSegments() const;
  [[nodiscard]] QList<TournamentColorDot*> colorDots(NewTournamentForm::Side side) const;
  [[nodiscard]] QPushButton* createButton() const { return _create; }

 Q_SIGNALS:
  void submitted(const brumora::NewTournamentResult& result);

 private:
  void _submit();
  QCoro::Task<> _chooseTrackedTeam();
  void refresh();

  NewTournamentModalArgs _args;
  NewTournamentForm _form;
  QLineEdit* _name;
  QLineEdit* _location;
  QLabel* _nameError;
  TrackedTeamBox* _teamBox;
  QPushButton* _iceHeader;
  QWidget* _iceBox;
  QButtonGroup* _radius;
  QList<TournamentColorDot*> _dots1;
  QList<TournamentColorDot*> _dots2;
  QPushButton* _create;
  SheetColumnScroll* _scroll;
};

}  // namespace brumora
