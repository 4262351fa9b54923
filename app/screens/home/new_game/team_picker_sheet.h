/*
 * Shows a filterable list of teams as painted tiles and reports the chosen one by name. A caller
 * fills the options and awaits the static coroutine, while the widget reports taps and closing
 * through its two signals. Tiles and sheet both work on one team type, so the painting code needs
 * no second variant for the other discipline.
 */
#pragma once

#include "models/dm_team.h"
#include "models/team.h"
#include "screens/home/new_game/new_game_rules.h"
#include "ui/focus_ring.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace brumora {

class AppNavigator;
class Route;

struct TeamPickerOptions {
  std::vector<Team> classicTeams{};
  // Listed instead of the classic teams when not empty.
  std::vector<DmTeam> dmTeams{};
  // The current choice goes in as a name and the new one comes back as a name, so two teams with
  // equal names look the same to the caller.
  std::optional<QString> currentName{};
  QColor accent{};
  QString title{};
  std::optional<QString> opponentTeamName{};
};

// One team of the picker's list.
class TeamPickerTile : public QAbstractButton, public FocusRingShape {
  Q_OBJECT

 public:
  TeamPickerTile(PickerTeam team, PickerMark mark, QColor accent, QWidget* parent = nullptr);
  [[nodiscard]] const PickerTeam& team() const { return _team; }
  [[nodiscard]] PickerMark mark() const { return _mark; }
  [[nodiscard]] QSize sizeHint() const override;
  // The round badge with the team's first letter.
  [[nodiscard]] QRectF avatarRect() const;
  // The ring follows the whole tile, not just the badge, and shares the tile's 14 px corner
  // radius.
  [[nodiscard]] QRectF focusRingRect() const override { return QRectF(rect()); }
  [[nodiscard]] qreal focusRingRadius() const override { return kRadius; }
  static constexpr qreal kRadius = 14;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PickerTeam _team;
  PickerMark _mark;
  QColor _accent;
};

// A searchable list of teams in a bottom sheet; completes with the tapped team's name.
class TeamPickerSheet : public QWidget {
  Q_OBJECT

 public:
  explicit TeamPickerSheet(TeamPickerOptions options, QWidget* parent = nullptr);

  static QCoro::Task<std::optional<QString>> show(AppNavigator& navigator, TeamPickerOptions options);

  [[nodiscard]] QLineEdit* searchField() const { return _search; }
  [[nodiscard]] QAction* clearAction() const { return _clear; }
  [[nodiscard]] QList<TeamPickerTile*> tiles() const;
  [[nodiscard]] QStringList headers() const;
  [[nodiscard]] bool showsEmptyState() const;
  [[nodiscard]] QAbstractButton* closeButton() const { return _close; }

 Q_SIGNALS:
  void picked(const QString& name);
  void closeRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void rebuild();

  // Members are initialised in this order, so the team list can be derived from the options but
  // not the other way round.
  TeamPickerOptions _options;
  std::vector<PickerTeam> _teams;
  QLineEdit* _search;
  QAction* _clear;
  QAbstractButton* _close;
  QWidget* _scroll;
  QWidget* _list;
  QVBoxLayout* _listLayout;
  QWidget* _empty;
};

}  // namespace brumora
