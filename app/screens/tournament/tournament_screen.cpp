/*
 * Shows one tournament as a page: a header card with the tracked team's figures, the list of its
 * games, and a floating button for a new game. _load reads everything from the store; later store
 * changes are collected in _pending, and _applyPending has them read in part by _update or in full
 * by _load. Both end in _rebuild, which turns the members into widgets and card records. User
 * actions run as coroutines that open other pages or change the store; those that touch the page
 * after a wait first check a QPointer to it.
 */
#include "screens/tournament/tournament_screen.h"

#include "l10n/app_locale.h"
#include "openers/screen_openers.h"
#include "models/same_records.h"
#include "storage/game_store.h"
#include "storage/store_watcher.h"
#include "widgets/stats_page.h"
#include "screens/tournament/tournament_elements.h"
#include "screens/tournament/tournament_game_list.h"
#include "screens/tournament/tournament_teams_stats_screen.h"
#include "screens/tournament/tracked_team_change.h"
#include "ui/app_navigator.h"
#include "ui/busy_indicator.h"
#include "ui/dialog.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/until_destroyed.h"
#include "widgets/confirm_dialog.h"
#include "widgets/long_change_notice.h"
#include "widgets/painted_row_list.h"

#include <QBoxLayout>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

#include <stdexcept>


namespace brumora {

namespace {

constexpr int kSideMargin = 16;
constexpr int kTopMargin = 12;
// Lets the last card scroll clear of the floating button: at its minimum height of 52 plus the
// margin of 16 the button takes 68 pixels, which leaves 20.
constexpr int kBottomMargin = 88;
constexpr int kFabMargin = 16;
constexpr int kMaxContentWidth = 760;

QString reasonOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

QCoro::Task<> nothing() { co_return; }

QSet<QString> idsOf(const std::vector<Game>& games) {
  QSet<QString> ids;
  for (const Game& game : games) ids.insert(game.id);
  return ids;
}

}  // namespace

// The building order matters: _rebuild uses the widgets made by _buildContent and places _fab, so
// both must exist before it runs. Throws std::logic_error without a store, or when roster and
// store differ in discipline, before any widget is made.
TournamentScreen::TournamentScreen(Tournament tournament, DisciplineTeams roster,
                                   std::optional<std::vector<Game>> games, TournamentScreenDeps deps,
                                   QWidget* parent)
    : QWidget(parent), _roster(std::move(roster)), _deps(std::move(deps)), _tournament(std::move(tournament)) {
  if (_deps.store == nullptr) throw std::logic_error("TournamentScreen: no store");
  _discipline = Discipline::over(borrowedStore(*_deps.store));
  if (_discipline.kind() != _roster.discipline()) {
    throw std::logic_error("TournamentScreen: the roster and the store are of different disciplines");
  }
  const AppStrings& s = AppLocale::s();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  // Room for the back button's focus ring at the window edge and beside the title.
  barRow->setContentsMargins(8, 8, 8, 8);
  barRow->setSpacing(12);
  _back = new QToolButton(bar);
  _back->setIcon(materialIcon(QStringLiteral("arrow_back")));
  _back->setIconSize({24, 24});
  _back->setAutoRaise(true);
  _back->setToolTip(s.back());
  _back->setCursor(Qt::PointingHandCursor);
  connect(_back, &QToolButton::clicked, this, [this] {
    if (_deps.navigator) _deps.navigator->maybePop();
  });
  barRow->addWidget(_back);
  QFont titleFont = appFont(TextStyle::titleLarge);
  titleFont.setWeight(QFont::Bold);
  _title = new ElidedLabel(_tournament.name, titleFont, &ColorRoles::onSurface, bar);
  barRow->addWidget(_title, 1);
  _export = new QToolButton(bar);
  _export->setIcon(materialIcon(QStringLiteral("ios_share")));
  _export->setIconSize({24, 24});
  _export->setAutoRaise(true);
  _export->setToolTip(s.tooltipExport());
  _export->setCursor(Qt::PointingHandCursor);
  connect(_export, &QToolButton::clicked, this, [this] { (void)_exportTournament(); });
  barRow->addWidget(_export);
  column->addWidget(bar);

  _progress = new BusyIndicator(this);
  _scroll = new QScrollArea(this);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(_progress, 1, Qt::AlignCenter);
  column->addWidget(_scroll, 1);
  _buildContent();

  // A child of the page but in no layout, so it floats above the scroll area; _placeFab gives it
  // its position.
  _fab = new QPushButton(materialIcon(QStringLiteral("add"), &ColorRoles::onPrimaryContainer),
                         s.newTournamentGame(), this);
  _fab->setObjectName(QStringLiteral("newTournamentGame"));
  setButtonVariant(_fab, ButtonVariant::tonal);
  _fab->setCursor(Qt::PointingHandCursor);
  _fab->setMinimumHeight(52);
  connect(_fab, &QPushButton::clicked, this, [this] { (void)_createTournamentGame(); });

  // Start: the games at hand show at once; without any, the progress indicator until the load.
  std::optional<std::vector<Game>> atHand = games ? std::move(games) : _deps.store->getCachedGames();
  // Games handed in win over the store's cached ones. If either is there, even with no game of
  // this tournament, the page starts without the progress indicator.
  if (atHand) {
    _games = selectTournamentGames(*atHand, _tournament.id);
    _loading = false;
  } else {
    _loading = true;
  }
  _rebuild();
  // The load waits for the event loop, so the constructor returns before the store is read. With
  // this as context, the call is dropped if the page is destroyed before.
  QTimer::singleShot(0, this, [this] { (void)_load(); });
  auto* watcher = new StoreWatcher(
      _deps.store->changes(),
      {StoreList::games, StoreList::endScores, StoreList::shots, StoreList::tournaments}, this);
  connect(watcher, &StoreWatcher::changed, this, &TournamentScreen::_storeChanged);
}

// Sorts a batch of store changes into _pending: header when the tournament itself may have
// changed, all when parts are not enough, otherwise the keys of the changed games, end scores and
// shots. The sets grow over several batches until _applyPending takes them.
void TournamentScreen::_storeChanged(const StoreChangeBatch& batch) {
  if (batch.mayConcern(StoreList::tournaments, {_tournament.id})) {
    try {
      bool stored = false;
      for (const Tournament& t : _deps.store->loadTournaments(true)) {
        if (t.id != _tournament.id) continue;
        _tournament = t;
        stored = true;
      }
      // Read without failure but not found means the tournament was deleted: the page closes and
      // notes nothing more.
      if (!stored) {
        _leaveRemoved();
        return;
      }
    } catch (const std::exception&) {
      // Kept as shown; the next read tells.
    }
    _pending.header = true;
  }
  // Another tracked team counts other games and shots: everything is read again.
  if (_tournament.trackedTeamName != _countedFor) _pending.all = true;
  const auto note = [&](StoreList list, QSet<QString>& into) {
    if (!batch.touches(list)) return;
    if (batch.whole(list)) {
      _pending.all = true;
    } else {
      into.unite(batch.keys(list));
    }
  };
  // A game of any id may be one of this tournament's, new or moved: the games' own list tells.
  note(StoreList::games, _pending.games);
  note(StoreList::endScores, _pending.endScores);
  // Shots count only towards the tracked team's accuracy; without such a team their changes need
  // no work.
  if (isTrackedName(_tournament.trackedTeamName)) note(StoreList::shots, _pending.shots);
  // While a page lies above this one, what changed is only noted, and taken in when it shows.
  if (isVisible()) _applyPending();
}

void TournamentScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _applyPending();
}

void TournamentScreen::_applyPending() {
  // Emptied before any work, so a change noted meanwhile belongs to the next round and none is
  // handled twice.
  PendingChanges pending = std::exchange(_pending, {});
  if (pending.all) {
    (void)_load();
    return;
  }
  if (_loading) {
    // The first load is still to answer; it reads everything.
    return;
  }
  const QSet<QString> shown = idsOf(_games);
  // Game keys stay unfiltered, as a new game is not among those shown; scores and shots are kept
  // for shown games only. With a and b shown, games {c}, end scores {b, x} and shots {x} give
  // changed {c, b} and no shots.
  QSet<QString> changed = pending.games;
  QSet<QString> scoresOf = pending.endScores;
  changed.unite(scoresOf.intersect(shown));
  QSet<QString> shotsOf = pending.shots;
  shotsOf.intersect(shown);
  if (changed.isEmpty() && shotsOf.isEmpty()) {
    if (pending.header) _rebuild();
    return;
  }
  // A failure can leave _currentScores and _accuracyParts partly renewed; _load replaces both as a
  // whole.
  try {
    _update(pending.games, changed, shotsOf);
  } catch (const std::exception&) {
    // What cannot be read in part is read whole, and its failure shown.
    (void)_load();
  }
}

// Reads again only what the keys call for and merges it into the kept maps, then counts the record
// and accuracy over all of the tournament's games. gameKeys are games whose own data changed,
// changed adds those with new end scores, and shotsOf holds shown games with new shots. A store
// read may throw; _games is replaced only after the last of them.
void TournamentScreen::_update(const QSet<QString>& gameKeys, const QSet<QString>& changed,
                               QSet<QString> shotsOf) {
  std::vector<Game> selected = _games;
  // A changed game may have joined or left the tournament, so the selection is made afresh; with
  // scores or shots alone the present one holds.
  if (!gameKeys.isEmpty()) selected = selectTournamentGames(_deps.store->loadGames(), _tournament.id);
  std::vector<Game> changedGames;
  QSet<QString> selectedIds;
  for (const Game& game : selected) {
    selectedIds.insert(game.id);
    if (changed.contains(game.id)) changedGames.push_back(game);
  }
  if (!changedGames.empty()) {
    const TournamentScoreMap fresh = tournamentScores(changedGames, _deps.store->loadEndScores());
    for (const Game& game : changedGames) {
      const auto it = fresh.find(game.id);
      if (it == fresh.end()) {
        // The record below is counted from _currentScores, so an old entry must not stay there.
        _currentScores.erase(game.id);
      } else {
        _currentScores[game.id] = it->second;
        _gameScores[game.id] = it->second;
      }
    }
  }
  const bool tracked = isTrackedName(_tournament.trackedTeamName);
  if (tracked) {
    // A changed game may have another tracked side: its shots are counted again.
    for (const QString& id : gameKeys) {
      if (selectedIds.contains(id)) shotsOf.insert(id);
    }
    // Drops games that have just left the tournament, so their shots are not read.
    shotsOf.intersect(selectedIds);
    if (!shotsOf.isEmpty()) {
      std::vector<Game> counted;
      for (const Game& game : selected) {
        if (shotsOf.contains(game.id)) counted.push_back(game);
      }
      const TrackedAccuracyParts parts =
          trackedAccuracyParts(counted, _deps.store->loadShotsOfGames(shotsOf), _tournament.trackedTeamName);
      for (const QString& id : shotsOf) {
        const auto it = parts.find(id);
        if (it == parts.end()) {
          _accuracyParts.erase(id);
        } else {
          _accuracyParts[id] = it->second;
        }
      }
    }
  }
  // Games that left the tournament leave what was counted of them.
  std::erase_if(_currentScores, [&](const auto& entry) { return !selectedIds.contains(entry.first); });
  std::erase_if(_accuracyParts, [&](const auto& entry) { return !selectedIds.contains(entry.first); });
  // Counted over every selected game, not just the changed ones: _currentScores still holds the
  // earlier scores of the others.
  const TrackedRecord record = trackedRecord(selected, _currentScores, _tournament.trackedTeamName);
  _games = std::move(selected);
  _trackedWins = record.wins;
  _trackedLosses = record.losses;
  // Without a tracked team there is no percentage, even if parts counted for an earlier one
  // remain.
  _trackedAvgPercent = tracked ? accuracyOf(_accuracyParts) : std::nullopt;
  _rebuild();
}

TournamentScreen::~TournamentScreen() {
  // The list is a child widget, deleted after the members: it keeps no pointer to its model or painter.
  if (_list) {
    _list->setModel(nullptr);
    _list->setPainter(nullptr);
  }
}

QString TournamentScreen::title() const { return _title->text(); }

void TournamentScreen::_showSnack(const QString& message) {
  if (_deps.snackBars) _deps.snackBars->showSnackBar({.message = message});
}

void TournamentScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeFab();
}

// Keeps the button in the lower right corner, after a resize and after _rebuild. In a page of 800
// by 600 a button of 180 by 52 goes to x = 604, y = 532. raise puts it above its sibling widgets
// again.
void TournamentScreen::_placeFab() {
  _fab->adjustSize();
  const QSize size = _fab->sizeHint().expandedTo(QSize(0, _fab->minimumHeight()));
  _fab->setGeometry(width() - size.width() - kFabMargin, height() - size.height() - kFabMargin,
                    size.width(), size.height());
  _fab->raise();
}

// Builds the parts that last as long as the page; the header is left to _rebuild, which puts it at
// index 0 of _column. _gamePainter and _gameModel are members, and the list gets only pointers to
// them.
void TournamentScreen::_buildContent() {
  const AppStrings& s = AppLocale::s();
  auto* content = new QWidget();
  auto* outer = new QHBoxLayout(content);
  outer->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, kBottomMargin);
  auto* inner = new QWidget(content);
  inner->setMaximumWidth(kMaxContentWidth);
  _column = new QVBoxLayout(inner);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(12);
  outer->addStretch(0);
  // The stretch of 1 gives the column the width up to kMaxContentWidth; beyond that the spacers on
  // both sides keep it in the middle.
  outer->addWidget(inner, 1);
  outer->addStretch(0);

  auto* heading = new QHBoxLayout();
  heading->setContentsMargins(4, 8, 0, 0);
  auto* headingText = new QLabel(s.gamesInTournament(), inner);
  QFont headingFont = appFont(TextStyle::titleMedium);
  headingFont.setWeight(QFont::Bold);
  headingText->setFont(headingFont);
  heading->addWidget(headingText);
  QFont pillFont = appFont(TextStyle::labelMedium);
  pillFont.setWeight(QFont::Bold);
  _countPill = new TournamentPill(QString::number(_games.size()), pillFont,
                                  [this] { return themeColor(this, &ColorRoles::secondaryContainer); },
                                  [this] { return themeColor(this, &ColorRoles::onSecondaryContainer); }, inner);
  heading->addWidget(_countPill);
  heading->addStretch(1);
  _column->addLayout(heading);

  _empty = new TournamentEmptyView([this] { (void)_createTournamentGame(); }, inner);
  _column->addWidget(_empty);

  _gamePainter.rows.bind(&_gameModel);
  // The labels come before setPainter: the painter measures them to find the buttons' widths and
  // whether a row goes compact.
  _gamePainter.replayLabel = s.replay();
  _gamePainter.statsLabel = s.stats();
  _gamePainter.summaryLabel = s.matchSummaryBtn();
  _gamePainter.deleteTooltip = s.delete_();
  _list = new PaintedRowList({.rowHeight = TournamentGamePainter::kRowHeight,
                              .rowGap = TournamentGamePainter::kRowGap,
                              .focusRadius = TournamentGamePainter::kRadius},
                             inner);
  _list->setObjectName(QStringLiteral("tournamentGames"));
  _list->setPainter(&_gamePainter);
  _list->setModel(&_gameModel);
  connect(_list, &PaintedRowList::rowActivated, this, [this](int row) {
    if (_gameModel.contains(row)) (void)_openGame(_gameModel.record(static_cast<std::size_t>(row)).game);
  });
  connect(_list, &PaintedRowList::buttonClicked, this, &TournamentScreen::_gameButton);
  _column->addWidget(_list);
  _column->addStretch(1);
  _scroll->setWidget(content);
}

// button is an index into the row's own buttons, so actions must translate it: 2 means Delete on
// an ongoing game but Summary on a completed one. A row or index out of range is ignored.
void TournamentScreen::_gameButton(int row, int button) {
  if (!_gameModel.contains(row)) return;
  const QList<TournamentGameAction> actions = _gamePainter.actions(row);
  if (button < 0 || button >= actions.size()) return;
  // A copy, because deleting rebuilds the model while the game is still in use.
  const Game game = _gameModel.record(static_cast<std::size_t>(row)).game;
  switch (actions[button]) {
    case TournamentGameAction::replay:
      (void)_openGameReplay(game);
      break;
    case TournamentGameAction::stats:
      (void)_openGameStats(game);
      break;
    case TournamentGameAction::summary:
      (void)_openGameSummary(game);
      break;
    case TournamentGameAction::remove:
      (void)_deleteGame(game);
      break;
  }
}

void TournamentScreen::_rebuild() {
  const bool spinning = _loading && _games.empty();
  _progress->setVisible(spinning);
  _scroll->setVisible(!spinning);
  // The header is one card: made again with its figures. The games' rows follow the list's
  // changes, so the page keeps its place.
  auto* header = new TournamentHeroHeader(
      {.tournament = _tournament,
       .gamesCount = static_cast<std::int64_t>(_games.size()),
       .badge = _discipline.text(&DisciplineLabels::badge, AppLocale::s()),
       .wins = _trackedWins,
       .losses = _trackedLosses,
       .avgPercent = _trackedAvgPercent,
       .onOpenStats = [this] { (void)_openTournamentStats(); },
       .onChangeTrackedTeam = [this] { (void)_changeTrackedTeam(); }},
      _countPill->parentWidget());
  if (_header != nullptr) {
    // replaceWidget hands back the old layout item, which is the caller's to delete. The old
    // header itself goes later, since this can run from one of its own callbacks, and is hidden so
    // that it does not show beside the new one until then.
    delete _column->replaceWidget(_header, header);
    _header->hide();
    _header->deleteLater();
  } else {
    _column->insertWidget(0, header);
  }
  _header = header;
  _countPill->setText(QString::number(_games.size()));
  _empty->setVisible(_games.empty());
  _list->setVisible(!_games.empty());
  std::vector<TournamentGameCardParams> cards;
  cards.reserve(_games.size());
  const auto count = static_cast<std::int64_t>(_games.size());
  for (std::int64_t i = 0; i < count; ++i) {
    const Game& game = _games[static_cast<std::size_t>(i)];
    // Numbers run down from the count: of 5 games the first in the list is number 5 and the last
    // is number 1.
    TournamentGameCardParams card{.game = game, .number = count - i, .trackedTeamName = _tournament.trackedTeamName};
    // A game without an entry keeps empty scores, which the card shows as a dash.
    if (const auto it = _gameScores.find(game.id); it != _gameScores.end()) {
      card.redScore = it->second.red;
      card.yellowScore = it->second.yellow;
    }
    cards.push_back(std::move(card));
  }
  const AppStrings& s = AppLocale::s();
  _gameModel.setRecords(std::move(cards), [&s](const TournamentGameCardParams& card) {
    return tournamentGameRow(card, s);
  });
  _placeFab();
}

// Reads everything and replaces the kept state. It has no co_await, so it runs to its end within
// the call. The games and the end scores can fail separately: their reasons are gathered and shown
// in one message after the page is rebuilt.
QCoro::Task<> TournamentScreen::_load() {
  QPointer<TournamentScreen> self(this);
  const std::optional<QString> countedFor = _tournament.trackedTeamName;
  QStringList failures;
  std::vector<Game> all;
  try {
    all = _deps.store->loadGames();
  } catch (const std::exception& e) {
    failures << reasonOf(e);
  }
  std::vector<Game> selected = selectTournamentGames(all, _tournament.id);
  if (!failures.isEmpty()) selected = _games;  // keep what is shown
  std::vector<EndScore> ends;
  try {
    ends = _deps.store->loadEndScores();
  } catch (const std::exception& e) {
    failures << reasonOf(e);
  }
  TournamentScoreMap scores = tournamentScores(selected, ends);
  const TrackedRecord record = trackedRecord(selected, scores, _tournament.trackedTeamName);
  TrackedAccuracyParts parts;
  std::optional<std::int64_t> accuracy;
  if (isTrackedName(_tournament.trackedTeamName)) {
    try {
      // Counted over the stored shots as they stand: copying them costs more than the count.
      const std::shared_ptr<const std::vector<ShotRecord>> shots = _deps.store->shareShots();
      parts = trackedAccuracyParts(selected, *shots, _tournament.trackedTeamName);
      accuracy = accuracyOf(parts);
    } catch (const std::exception&) {
      // A failed accuracy count is not reported; the figure is just left out.
      parts.clear();
      accuracy = std::nullopt;
    }
  }
  if (!self) co_return;
  _games = std::move(selected);
  // New scores are merged into _gameScores, which the cards and the tournament's stats page use;
  // _currentScores is replaced, as the record must count present scores alone.
  for (const auto& [id, score] : scores) _gameScores[id] = score;
  _currentScores = std::move(scores);
  _accuracyParts = std::move(parts);
  _countedFor = countedFor;
  _trackedWins = record.wins;
  _trackedLosses = record.losses;
  _trackedAvgPercent = accuracy;
  // Also set after a failure, so the progress indicator does not stay for good.
  _loading = false;
  _rebuild();
  if (!failures.isEmpty()) {
    _showSnack(AppLocale::s().loadFailed() + QStringLiteral(": ") + failures.join(QStringLiteral("; ")));
  }
  co_return;
}

// The hook comes first, then _awaitLive. The game is taken by value, here and in the tasks below,
// so it lives on in the coroutine's frame when the row it came from is gone.
QCoro::Task<> TournamentScreen::_openGame(Game game) {
  QCoro::Task<> opening = _deps.hooks.openGame
                              ? _deps.hooks.openGame(game, _roster.launcherTeams())
                              : _awaitLive(game);
  co_await std::move(opening);
}

QCoro::Task<> TournamentScreen::_openGameSummary(Game game) {
  QCoro::Task<> opening =
      _deps.hooks.openSummary   ? _deps.hooks.openSummary(game, _roster.launcherTeams())
      : _deps.hooks.openGame    ? _deps.hooks.openGame(game, _roster.launcherTeams())
                                : _awaitLive(game);
  co_await std::move(opening);
}

// Not a coroutine itself: it hands on the task of the hook or of the opened page, or a finished
// one when nothing is opened.
QCoro::Task<> TournamentScreen::_awaitLive(Game game) {
  if (_deps.hooks.openLive) return _deps.hooks.openLive(game, _roster.launcherTeams());
  // Without the launcher only the classic live screen opens here; the pairs' needs the launcher.
  const bool throughLauncherOnly = _discipline.rules().pairs;
  if (throughLauncherOnly || !_deps.navigator || _deps.openers == nullptr || !_deps.openers->live) {
    if (throughLauncherOnly) _showSnack(AppLocale::s().moduleComingSoon());
    return nothing();
  }
  QPointer<QWidget> page =
      _deps.openers->live({.game = game,
                           .teams = _roster.launcherTeams(),
                           .discipline = _discipline,
                           .navigator = _deps.navigator,
                           .snackBars = _deps.snackBars,
                           .share = _deps.share ? _deps.share() : nullptr,
                           .exportService = _deps.exportService});
  // The task lasts until the page is destroyed, so the caller's wait spans the whole time the live
  // screen is open.
  return untilDestroyed(page.data());
}

// Reads the game's shots and stone positions first and opens the review only when both reads
// succeeded; a failure shows its reason and nothing opens.
QCoro::Task<> TournamentScreen::_openGameReplay(Game game) {
  QPointer<TournamentScreen> self(this);
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> positions;
  try {
    shots = _deps.store->loadShotsOfGames({game.id});
    positions = _deps.store->loadStonePositionsOfGame(game.id);
  } catch (const std::exception& e) {
    _showSnack(AppLocale::s().loadFailed() + QStringLiteral(": ") + reasonOf(e));
    co_return;
  }
  if (!self || !_deps.navigator || !_deps.snackBars) co_return;
  if (_deps.openers == nullptr || !_deps.openers->review) co_return;
  GameReviewInputs inputs{.storage = borrowedStore(*_deps.store),
                          .discipline = _discipline.kind(),
                          .game = game,
                          .shots = std::make_shared<std::vector<ShotRecord>>(std::move(shots)),
                          .teams = _roster.gameTeams(game),
                          .targetBoardBottom = 0,
                          .positions = std::move(positions),
                          .readOnly = false,
                          .openAtLastShot = false};
  _deps.openers->review(*_deps.navigator, {.inputs = std::move(inputs),
                                           .snackBars = _deps.snackBars});
  co_return;
}

QCoro::Task<> TournamentScreen::_openGameStats(Game game) {
  QPointer<TournamentScreen> self(this);
  std::vector<ShotRecord> shots;
  try {
    shots = _deps.store->loadShotsOfGames({game.id});
  } catch (const std::exception& e) {
    _showSnack(AppLocale::s().loadFailed() + QStringLiteral(": ") + reasonOf(e));
    co_return;
  }
  if (!self || !_deps.navigator || !_deps.snackBars) co_return;
  if (_deps.openers == nullptr || !_deps.openers->stats) co_return;
  // Covers this one game: the names and title come from the game itself, and no tracked team is
  // passed on even if the tournament has one.
  StatsMenuInputs inputs{.shots = std::move(shots),
                         .teams = _roster.gameTeams(game),
                         .games = {game},
                         .redTeamName = game.redTeamName,
                         .yellowTeamName = game.yellowTeamName,
                         .title = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName,
                         .trackedTeamName = std::nullopt,
                         .blankTransfersHammer = _discipline.rules().blankTransfersHammer,
                         .trackedTeamOnly = false,
                         .tournamentShots = std::nullopt,
                         .gameScoresById = {}};
  _deps.openers->stats(*_deps.navigator, {.inputs = std::move(inputs),
                                          .snackBars = _deps.snackBars,
                                          .coach = coachDepsOver(*_deps.store),
                                          .source = {borrowedStore(*_deps.store)}});
  co_return;
}

// Asks, then takes the card away at once and deletes on a worker thread. The busy check is made
// twice: before the question, so that no dialog opens in vain, and by begin after it, since
// another long change may have started while the dialog was open.
QCoro::Task<> TournamentScreen::_deleteGame(Game game) {
  if (!_deps.navigator) co_return;
  QPointer<TournamentScreen> self(this);
  const AppStrings& s = AppLocale::s();
  if (LongChangeNotice::refuseWhileBusy(_deps.snackBars, s.dataChangeBusy())) co_return;
  ConfirmDialogOptions question{.title = s.deleteGame(),
                                .message = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName,
                                .confirmLabel = s.delete_()};
  QCoro::Task<bool> asking = showConfirmDialog(*_deps.navigator, std::move(question));
  const bool confirmed = co_await asking;
  if (!self || !confirmed) co_return;
  // The deliveries' lists are rewritten on a worker thread; one long change at a time.
  const AppStrings& now = AppLocale::s();
  std::optional<LongChangeNotice> running =
      LongChangeNotice::begin(_deps.snackBars, {.progress = now.deletingGame(), .refused = now.dataChangeBusy()});
  if (!running) co_return;
  std::erase_if(_games, [&](const Game& g) { return g.id == game.id; });
  // Updates the cards and the count; wins, losses and accuracy are not recounted here.
  _rebuild();
  QString failure;
  GameStore* store = _deps.store;
  try {
    QCoro::Task<> deleting = store->deleteGameInBackground(game.id);
    co_await std::move(deleting);
  } catch (const std::exception& e) {
    failure = reasonOf(e);
  }
  // Ends the notice before the check for the page, so it goes away even if the page was closed
  // during the deletion.
  running.reset();
  if (!self || failure.isEmpty()) co_return;
  _showSnack(s.deleteFailed() + QStringLiteral(": ") + failure);
  // The card was removed before the deletion was known to succeed; a full read brings it back if
  // the game is still stored.
  QCoro::Task<> loading = _load();
  co_await std::move(loading);
}

// Reads the shots of all games now shown in one go and hands them over with the scores and teams;
// with no games there is a message instead of a page.
QCoro::Task<> TournamentScreen::_openTournamentStats() {
  QPointer<TournamentScreen> self(this);
  if (_games.empty()) {
    _showSnack(AppLocale::s().noTournamentGames());
    co_return;
  }
  std::vector<ShotRecord> shots;
  try {
    shots = _deps.store->loadShotsOfGames(idsOf(_games));
  } catch (const std::exception& e) {
    _showSnack(AppLocale::s().loadFailed() + QStringLiteral(": ") + reasonOf(e));
    co_return;
  }
  if (!self || !_deps.navigator || !_deps.snackBars) co_return;
  auto* page = new TournamentTeamsStatsScreen({.tournament = _tournament,
                                               .games = _games,
                                               .shots = std::move(shots),
                                               .scores = _gameScores,
                                               .teams = _roster.statsTeams(),
                                               .blankTransfersHammer = _discipline.rules().blankTransfersHammer,
                                               .coach = coachDepsOver(*_deps.store),
                                               .source = {borrowedStore(*_deps.store)},
                                               .openers = _deps.openers},
                                              *_deps.navigator, *_deps.snackBars);
  _deps.navigator->push(std::make_unique<PageRoute>(
      page, QString::fromLatin1(TournamentTeamsStatsScreen::kRouteName)));
  co_return;
}

// Three outcomes follow the dialog: no value leaves all as it was, a value without a stored
// tournament means it was removed meanwhile, and otherwise the stored one replaces _tournament. A
// thrown failure is reported and changes nothing here.
QCoro::Task<> TournamentScreen::_changeTrackedTeam() {
  if (!_deps.navigator) co_return;
  QPointer<TournamentScreen> self(this);
  const QStringList candidates = trackedTeamCandidates(_roster.names(), _games);
  std::optional<TrackedTeamChanged> changed;
  QString failure;
  try {
    QCoro::Task<std::optional<TrackedTeamChanged>> changing =
        changeTrackedTeam(*_deps.navigator, candidates, _tournament, *_deps.store);
    changed = co_await std::move(changing);
  } catch (const std::exception& e) {
    failure = reasonOf(e);
  }
  if (!self) co_return;
  if (!failure.isEmpty()) {
    _showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + failure);
    co_return;
  }
  if (!changed) co_return;
  if (!changed->stored) {
    _leaveRemoved();
    co_return;
  }
  // The tracked team's record and accuracy follow through the store's notice.
  _tournament = *changed->stored;
  _rebuild();
}

void TournamentScreen::_leaveRemoved() {
  // Both _storeChanged and _changeTrackedTeam can find the tournament gone; the flag keeps the
  // message and the closing to one time.
  if (_leaving) return;
  _leaving = true;
  qInfo().noquote() << "[TournamentScreen] the tournament is no longer stored; the page closes";
  _showSnack(AppLocale::s().tournamentRemovedElsewhere());
  if (Route* route = Route::of(this)) route->close();
}

// Collects the choices, stores the game, then opens it live. Several steps can end the run early:
// too few teams, no choice made in the sheet or for the guard, or a failed save.
QCoro::Task<> TournamentScreen::_createTournamentGame() {
  QPointer<TournamentScreen> self(this);
  if (!_deps.navigator) co_return;
  const AppStrings& s = AppLocale::s();
  if (_roster.count() < 2) {
    auto* content = new DialogContent(s.newTournamentGame());
    content->setMessage(_discipline.text(&DisciplineLabels::tooFewTeams, s));
    auto route = std::make_unique<DialogRoute>(content, PopupOptions{.name = QStringLiteral("needTwoTeams")});
    // Taken before the route is moved to the navigator, since the button's handler needs it later.
    DialogRoute* r = route.get();
    content->addAction(s.ok(), ButtonVariant::filled, [r] { r->close(true); });
    auto future = _deps.navigator->push<bool>(std::move(route));
    co_await std::move(future);
    co_return;
  }
  TournamentNewGameRequest request{.defaultButtonRadiusFeet = _tournament.defaultButtonRadiusFeet,
                                   .defaultTeam1Color = _tournament.defaultTeam1Color,
                                   .defaultTeam2Color = _tournament.defaultTeam2Color};
  request.classicTeams = _roster.classicTeams();
  request.dmTeams = _roster.pairs();
  request.discipline = _discipline;
  std::optional<TournamentNewGameChoice> choice;
  if (_deps.hooks.newGameSheet) {
    QCoro::Task<std::optional<TournamentNewGameChoice>> asking =
        _deps.hooks.newGameSheet(std::move(request));
    choice = co_await std::move(asking);
  } else {
    // Until the new-game sheet is plugged in.
    _showSnack(s.moduleComingSoon());
  }
  if (!self || !choice) co_return;
  std::optional<DmGuardPlacement> guard;
  // Only disciplines with stones placed beforehand need a guard position; without the hook
  // point2Below is taken.
  if (_discipline.looks().prePlacedStones) {
    if (_deps.hooks.chooseDmGuard) {
      QCoro::Task<std::optional<DmGuardPlacement>> asking = _deps.hooks.chooseDmGuard(choice->hammerColor);
      guard = co_await std::move(asking);
    } else {
      guard = DmGuardPlacement::point2Below;
    }
    // This check must stay inside the block: for the other disciplines an empty guard is the
    // normal case and must not stop the game.
    if (!self || !guard) co_return;
  }
  Game game;
  game.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Team 1 is stored as red and team 2 as yellow; the chosen stone colours go separately into
  // team1Color and team2Color.
  game.redTeamName = choice->team1Name;
  game.yellowTeamName = choice->team2Name;
  game.createdAt = DateTime::now();
  game.ends = _discipline.rules().endsOf(choice->ends);
  game.tournamentId = _tournament.id;
  game.status = GameStatus::ongoing;
  game.hammerTeamColor = choice->hammerColor;
  game.team1Color = choice->team1Color;
  game.team2Color = choice->team2Color;
  game.buttonRadiusFeet = choice->buttonRadiusFeet;
  if (guard) game.dmGuardPlacementIndex = static_cast<std::int64_t>(*guard);
  try {
    // Stored before the live screen opens, so a failed save ends here and no game is played that
    // the store does not know.
    _deps.store->addGame(game);
  } catch (const std::exception& e) {
    _showSnack(s.saveFailed() + QStringLiteral(": ") + reasonOf(e));
    co_return;
  }
  // The new game, and what is recorded in it, show through the store's notices.
  QCoro::Task<> live = _awaitLive(game);
  co_await std::move(live);
}

QCoro::Task<> TournamentScreen::_exportTournament() {
  TournamentExportEnv env{.snackBars = _deps.snackBars,
                          .share = _deps.share,
                          .exportService = _deps.exportService,
                          .exportTournament = _deps.exportTournament};
  // The page is passed as a QPointer, which turns null if it is closed while the export runs.
  QCoro::Task<> running = TournamentExportAction::run(QPointer<QWidget>(this), _discipline, _tournament,
                                                      std::move(env));
  co_await std::move(running);
}

// Makes the page, wraps it in a route and pushes that. deps.navigator must be set, as it is used
// here without a check; the constructor's exceptions for a bad store or roster pass through to the
// caller.
TournamentScreen* TournamentScreen::push(Tournament tournament, DisciplineTeams roster,
                                         std::optional<std::vector<Game>> games,
                                         TournamentScreenDeps deps) {
  // Read before deps is moved into the page.
  AppNavigator* navigator = deps.navigator;
  auto* screen = new TournamentScreen(std::move(tournament), std::move(roster), std::move(games), std::move(deps));
  navigator->push(std::make_unique<PageRoute>(screen, screen->_discipline.labels().tournamentRoute));
  return screen;
}

}  // namespace brumora
