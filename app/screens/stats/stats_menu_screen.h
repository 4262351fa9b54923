#pragma once

// The single entry to the statistics of a game or of a tournament team: five modules to choose
// from, each handed the data the menu was opened with. It keeps no state and loads nothing.

#include "screens/stats/core/stats_inputs.h"
#include "stats/shot_table_build.h"
#include "widgets/stats_page.h"
#include "tutorial/tutorial_anchor.h"
#include "ui/route_future.h"

#include <QList>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace brumora {

class AppNavigator;
class Route;
class ShotIndex;
class SnackBars;
class StoreChangeBatch;
class StoreWatcher;
class TutorialHelpButton;

// One module: a card that reacts to a tap over its whole area (and to Enter or Space), with the
// icon on a small accent tile, the title in bold over the muted subtitle, and a chevron.
class StatsMenuItem : public QWidget {
  Q_OBJECT

 public:
  StatsMenuItem(std::optional<TutorialAnchor> anchor, const QString& icon, const QString& title,
                const QString& subtitle, std::function<void()> action, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<TutorialAnchor> anchor() const { return _anchor; }
  [[nodiscard]] QString title() const { return _title; }
  [[nodiscard]] QString subtitle() const { return _subtitle; }
  void activate();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::optional<TutorialAnchor> _anchor;
  QString _title;
  QString _subtitle;
  std::function<void()> _action;
  bool _hovered = false;
  bool _pressed = false;
};

class StatsMenuScreen : public StatsPage {
  Q_OBJECT

 public:
  // `snackBars` must outlive the screen. What each opener passes:
  // - live game screen, match summary: the game's shots, teams and the game alone, its team
  //   names, title "<red> vs <yellow>", end scores only in a practice game, the hammer rule
  //   (the summary: true for mixed doubles);
  // - tournament screens, one game: its stored shots, teams, the game alone, names, the title
  //   (mixed doubles: blankTransfersHammer);
  // - tournament team statistics: the team's shots and games, empty names, the tournament's
  //   name as title, trackedTeamName, trackedTeamOnly, tournamentShots and gameScoresById.
  // `coach` is how coach analytics reads the stored end scores when the inputs hold none (the
  // opener's store). With a `source` store (the one the opener has just read the inputs from) the
  // menu reads its data from it again after every write that may concern its games, so a module
  // opened later shows what is stored then, names, title and the games' totals included (see
  // rereadStatsInputs); the shots' table is then put together from the store's index where it
  // has one.
  StatsMenuScreen(StatsMenuInputs inputs, SnackBars& snackBars, CoachAnalyticsDeps coach = {},
                  StatsMenuSource source = {}, QWidget* parent = nullptr);
  ~StatsMenuScreen() override;

  // Pushes the menu as a new page of `navigator`; it returns nothing.
  static RouteFuture<std::any> open(AppNavigator& navigator, StatsMenuInputs inputs,
                                    SnackBars& snackBars, CoachAnalyticsDeps coach = {},
                                    StatsMenuSource source = {});

  [[nodiscard]] const StatsMenuInputs& inputs() const { return *_inputs; }
  // The five items, top to bottom.
  [[nodiscard]] const QList<StatsMenuItem*>& items() const { return _items; }
  [[nodiscard]] TutorialHelpButton* helpButton() const { return _help; }
  // The compact table of the menu's shots as the modules get it (waits for what is left of its
  // build, which started off the window's thread when the data was read).
  [[nodiscard]] std::shared_ptr<const ShotTable> shotTable();

 Q_SIGNALS:
  // The data was read again from the source store after a write.
  void inputsChanged();

 public:
  // The route names of the pages the menu pushes.
  static constexpr const char* kGameRoute = "stats/game";
  static constexpr const char* kTournamentRoute = "stats/tournament";
  static constexpr const char* kDifficultyRoute = "stats/difficulty";
  static constexpr const char* kTurnRoute = "stats/turn";
  static constexpr const char* kCoachRoute = "stats/coach";

 private:
  void rebuild();
  void pushPage(QWidget* page, const char* name);
  void openGameStats();
  void openDifficultyStats();
  void openTurnStats();
  void openCoachAnalytics();
  void showPaceOfPlay();
  // Reads the data from the source store again (keeping what it had when that fails) and starts
  // the build of its table.
  void reread();
  void storeChanged(const StoreChangeBatch& batch);
  // The build's step after the table: the rows the game, difficulty and turn modules start from.
  [[nodiscard]] ShotTableBuild::Then rowsStep() const;
  [[nodiscard]] std::shared_ptr<const QList<PlayerGameStatsRow>> moduleRows();

  // Shared with the build of their shots' table, which may outlive the menu.
  std::shared_ptr<const StatsMenuInputs> _inputs;
  const CoachAnalyticsDeps _coach;
  const StatsMenuSource _source;
  std::shared_ptr<const ShotIndex> _index;  // the source store's, when it has one
  StoreWatcher* _watcher = nullptr;
  // Started whenever the data is read, off the window's thread.
  std::unique_ptr<ShotTableBuild> _tableBuild;
  std::shared_ptr<const ShotTable> _shotTable;
  std::shared_ptr<const QList<PlayerGameStatsRow>> _moduleRows;
  SnackBars& _snackBars;
  TutorialHelpButton* _help;
  QList<StatsMenuItem*> _items;
};

}  // namespace brumora
