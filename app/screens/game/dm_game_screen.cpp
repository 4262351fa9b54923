/*
 * Runs a live double mixed game around a GameScreen, adding the exchange of roles within the pairs
 * and the power play. The constructor shows a progress page and queues the restoring of the pairs,
 * which then builds the live screen. From there position changes drive _onEndChanged, whose
 * deferred steps put scheduled pairs into play and ask for the power play. The pairs, the pending
 * pairs and the power play state are members that the live screen's callbacks read when called, so
 * a change to them is followed by _refresh. Changes to the pairs and power play answers go to the
 * store first and to the members after.
 */
#include "screens/game/dm_game_screen.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "screens/game/dialogs/dm_substitution_sheet.h"
#include "screens/game/dialogs/power_play_dialog.h"
#include "screens/game/dm_board_container.h"
#include "screens/game/game_screen.h"
#include "screens/game/live_board.h"
#include "models/dm_power_play.h"
#include "screens/game/core/dm_lineups.h"
#include "storage/game_store.h"
#include "screens/game/widgets/compact_top_bar.h"
#include "board/dm_board_widget.h"
#include "screens/game/widgets/game_info_bar.h"
#include "screens/review/review_screen.h"
#include "tutorial/tutorial_controller.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/busy_indicator.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QDebug>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace brumora {
namespace {

const QString kRed = QStringLiteral("red");

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// The pairs are read from _params because the argument has been moved from by then; this needs
// _params declared ahead of _red and _yellow.
DmGameScreen::DmGameScreen(DmGameScreenParams params, GameScreenEnv env, QWidget* parent)
    : QWidget(parent),
      _params(std::move(params)),
      _env(std::move(env)),
      _red(_params.redTeam),
      _yellow(_params.yellowTeam) {
  // The store is used without a null check from here on, so a screen without one must not come
  // into being.
  if (!_params.storage) throw std::logic_error("DmGameScreen: no game store");
  setObjectName(QStringLiteral("dmGameScreen"));
  _store = _params.storage;

  _pages = new QStackedLayout(this);
  _loading = new QWidget();
  _loading->setObjectName(QStringLiteral("dmGameLoading"));
  auto* column = new QVBoxLayout(_loading);
  column->addStretch(1);
  column->addWidget(new BusyIndicator(), 0, Qt::AlignCenter);
  column->addStretch(1);
  _pages->addWidget(_loading);

  // The pairs are read once the page is shown; until then only the progress indicator.
  QPointer<DmGameScreen> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) (void)self->_restoreLineup();
      },
      Qt::QueuedConnection);
}

DmGameScreen::~DmGameScreen() {
  // The live screen's hooks reach into this screen: it goes first.
  delete _game.data();
}

DmGameScreen* DmGameScreen::push(AppNavigator& navigator, DmGameScreenParams params,
                                 GameScreenEnv env) {
  env.navigator = &navigator;
  std::unique_ptr<PageRoute> page = route(std::move(params), std::move(env));
  // Fetched before the route is handed to the navigator, as `page` is empty after the move.
  auto* screen = qobject_cast<DmGameScreen*>(page->view());
  (void)navigator.push(std::move(page));
  return screen;
}

std::unique_ptr<PageRoute> DmGameScreen::route(DmGameScreenParams params, GameScreenEnv env) {
  auto* screen = new DmGameScreen(std::move(params), std::move(env));
  auto route = std::make_unique<PageRoute>(screen, QStringLiteral("dmGame"));
  // The handler is stored in the route it points at, so a plain pointer serves; the screen is
  // watched through a QPointer instead.
  Route* r = route.get();
  QPointer<DmGameScreen> guard(screen);
  // The back action never pops the page directly: the live screen's exit flow decides.
  route->setBackHandler([guard, r] {
    // Until the pairs are restored there is no live screen to ask, and going back just closes the
    // route.
    if (guard && guard->_game) {
      (void)guard->_game->goBack();
    } else {
      r->close();
    }
    return true;
  });
  return route;
}

// Null until the pairs are restored and the live screen is built, so callers must check.
DmBoardWidget* DmGameScreen::board() const {
  DmBoardContainer* container = boardContainer();
  return container != nullptr ? container->board() : nullptr;
}

DmBoardContainer* DmGameScreen::boardContainer() const {
  return _game ? _game->liveBoard().dmContainer() : nullptr;
}

// ---- Lineups ----

QCoro::Task<> DmGameScreen::_restoreLineup() {
  // The fallback: if loading throws, the assignment below never happens and the game opens with
  // the card's pairs and nothing pending.
  DmActiveLineup lineup{.red = _params.redTeam, .yellow = _params.yellowTeam};
  try {
    lineup = _loadLineup();
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("DM lineup restore failed: ") + errorText(e);
  }
  _applyLineup(lineup);
  co_return;
}

// The shots are read only when the stored lineup is absent or does not fit the card. Even then the
// stored one is passed on to the resolver along with them.
DmActiveLineup DmGameScreen::_loadLineup() {
  const QString& id = _params.game.id;
  const std::optional<DmActiveLineup> stored = _store->loadDmActiveLineup(id);
  if (stored && dmStoredLineupMatchesCard(stored, _params.redTeam, _params.yellowTeam)) {
    return *stored;
  }
  const std::vector<ShotRecord> shots = _store->loadShotsOfGames({id});
  return resolveInitialDmLineup(shots, _params.redTeam, stored, _params.yellowTeam);
}

void DmGameScreen::_applyLineup(const DmActiveLineup& lineup) {
  _red = lineup.red;
  _yellow = lineup.yellow;
  _pendingRed = lineup.pendingRed;
  _pendingYellow = lineup.pendingYellow;
  _lineupReady = true;
  // The first call builds the live screen, later ones only refresh it. The members above must be
  // set by now, since the build copies the pairs into the screen's teams.
  if (_game) {
    _refresh();
  } else {
    _buildGameScreen();
  }
}

QCoro::Task<> DmGameScreen::_openSubstitutionSheet(bool midEnd) {
  // Goes out even when there is no navigator and so no sheet.
  TutorialEvents::emit(TutorialEvent::substitutionOpened);
  if (_env.navigator == nullptr) co_return;
  QPointer<DmGameScreen> self(this);
  DmSubstitutionSheetOptions options{
      .red = _red,
      .yellow = _yellow,
      .isMidEnd = midEnd,
      .apply = [self](const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
        if (self) self->_applyExchange(newRed, newYellow, immediate);
      }};
  // The change comes back through `apply`, not through the awaited task, so no member is touched
  // after the wait, when this screen may be gone.
  QCoro::Task<> shown = DmSubstitutionSheet::show(*_env.navigator, std::move(options));
  co_await shown;
}

void DmGameScreen::_applyExchange(const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
  // The exchange is worked out on a copy, and the members take it over only once the store has
  // accepted it.
  DmActiveLineup lineup{
      .red = _red, .yellow = _yellow, .pendingRed = _pendingRed, .pendingYellow = _pendingYellow};
  applyDmExchange(lineup, newRed, newYellow, immediate);
  if (!_persistLineup(lineup)) return;
  _red = lineup.red;
  _yellow = lineup.yellow;
  _pendingRed = lineup.pendingRed;
  _pendingYellow = lineup.pendingYellow;
  _refresh();
  // A scheduled exchange gets no message here; _endChangeStep shows it when the pairs come into
  // play. The wait for a frame lets the refresh above be drawn first.
  if (immediate) {
    QPointer<DmGameScreen> self(this);
    afterNextFrame(this, [self] {
      if (self) self->_showSubstitutionSnackbar();
    });
  }
}

// Reports a failure to the user itself, so a caller only has to leave its state alone on false.
bool DmGameScreen::_persistLineup(const DmActiveLineup& lineup) {
  try {
    _store->saveDmActiveLineup(_params.game.id, lineup);
    return true;
  } catch (const std::exception& e) {
    // The pairs stay as they were: what is shown is what is stored.
    _showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + errorText(e));
    return false;
  }
}

// The pairs in play are held against the card's pairs, not against those before the latest
// exchange. No names means no message.
void DmGameScreen::_showSubstitutionSnackbar() {
  const QStringList names =
      dmSwappedTeamNames(_red, _params.redTeam, _yellow, _params.yellowTeam);
  if (names.isEmpty()) return;
  _showSnack(AppLocale::s().substitutionDone() + QStringLiteral(": ") +
                 names.join(QStringLiteral(", ")),
             3000);
}

// ---- The live screen ----

QColor DmGameScreen::_redColor() const {
  return QColor::fromRgba(
      CurlingStoneColors::getColor(_params.game.team1Color, CurlingStoneColors::kRed));
}

QColor DmGameScreen::_yellowColor() const {
  return QColor::fromRgba(
      CurlingStoneColors::getColor(_params.game.team2Color, CurlingStoneColors::kYellow));
}

void DmGameScreen::_buildGameScreen() {
  const Game& game = _params.game;
  GameScreenParams p;
  // The callbacks hold a plain `this`, which works because the destructor deletes the live screen
  // before the members go.
  p.onShotsLoaded = [this](const std::vector<ShotRecord>& shots) { _onShotsLoaded(shots); };
  p.powerPlayEnds = _powerPlayByEnd;
  p.isSandbox = _params.isSandbox;
  p.fromSummary = _params.fromSummary;
  p.game = game;
  // A copy made once, at build time. Names for shots come from playerName below, which looks at
  // the pairs in play at each call.
  p.teams = {_red.toClassic(), _yellow.toClassic()};
  p.discipline = Discipline::of(GameDiscipline::doubleMixed, _store);
  p.playerName = [this](const QString& team, std::int64_t shot) {
    return dmPlayerNameForShot(team == kRed ? _red : _yellow, shot);
  };
  p.infoBarBuilder = [this](const GameInfoBarArgs& a, QWidget* existing) -> QWidget* {
    DmGameInfoBarValues values{.currentEnd = static_cast<int>(a.currentEnd),
                               .totalEnds = static_cast<int>(a.totalEnds),
                               .currentShot = static_cast<int>(a.currentShot),
                               .currentTeam = a.currentTeam,
                               .redTeam = _red,
                               .yellowTeam = _yellow,
                               .hammerTeamName = a.hammerTeamName,
                               .hammerStoneColor = a.hammerStoneColor,
                               .redColor = _redColor(),
                               .yellowColor = _yellowColor(),
                               .isExtraEnd = a.isExtraEnd,
                               .extraEndNumber = static_cast<int>(a.extraEndNumber)};
    // The cast gives null for a missing widget as well as for one of another type, so either case
    // builds a new bar; otherwise the existing one is updated in place.
    if (auto* bar = qobject_cast<DmGameInfoBar*>(existing)) {
      bar->setValues(std::move(values));
      return bar;
    }
    return new DmGameInfoBar(std::move(values));
  };
  p.topBarBuilder = [this](const GameTopBarArgs& a, QWidget* existing) -> QWidget* {
    QPointer<DmGameScreen> self(this);
    CompactTopBarValues values{.onBack = a.onBack,
                               .onStats = a.onStats,
                               .onReview = a.onReview,
                               .onScoreboard = a.onScoreboard,
                               .onSubstitution =
                                   [self] {
                                     // Asked at the tap, not when the bar was filled, because the
                                     // end may have started in between. The answer decides whether
                                     // the exchange is immediate or waits.
                                     if (self) (void)self->_openSubstitutionSheet(self->_ends.endStarted());
                                   },
                               .substitutionPending = _pendingRed || _pendingYellow,
                               .redScore = static_cast<int>(a.redScore),
                               .yellowScore = static_cast<int>(a.yellowScore),
                               .currentEnd = static_cast<int>(a.currentEnd),
                               .redColor = _redColor(),
                               .yellowColor = _yellowColor()};
    if (auto* bar = qobject_cast<CompactTopBar*>(existing)) {
      bar->setValues(std::move(values));
      return bar;
    }
    return new CompactTopBar(std::move(values));
  };
  // The summary keeps this builder after the live screen has gone, so it holds its own copies.
  p.reviewBuilder = [game = _params.game,
                     snackBars = _env.snackBars](const GameReviewBuilderArgs& a) -> QWidget* {
    // The shots are copied into a vector of the review's own, as the builder's arguments are only
    // lent for the call.
    GameReviewInputs inputs{.storage = a.storageFns,
                            .game = game,
                            .shots = std::make_shared<std::vector<ShotRecord>>(a.shots),
                            .teams = a.teams,
                            .targetBoardBottom = a.targetBoardBottom,
                            .positions = std::nullopt,
                            .readOnly = false,
                            .openAtLastShot = a.openAtLastShot};
    return new DmGameReviewScreen(std::move(inputs), {.snackBars = snackBars});
  };
  // The environment is copied, not moved: this screen still needs its navigator and snack bars.
  _game = new GameScreen(std::move(p), _env);
  _pages->addWidget(_game);
  _pages->setCurrentWidget(_game);
  connect(_game, &GameScreen::livePositionChanged, this,
          [this](std::int64_t end, std::int64_t shot) { _onEndChanged(end, shot); });
  // The shots were read while the live screen was built.
  _refresh();
  // The signal was connected only after construction, so the position the screen opened at is
  // passed on by hand.
  _onEndChanged(_game->state().currentEnd, _game->state().currentShotNumber);
}

void DmGameScreen::_refresh() {
  // Shots can be reported while the GameScreen constructor still runs, before _game is assigned.
  // Nothing is lost by returning, as _buildGameScreen refreshes again afterwards.
  if (!_game) return;
  _game->setPowerPlaySide(_powerPlaySide);
  _game->setPowerPlayEnds(_powerPlayByEnd);
  _game->refresh();
}

void DmGameScreen::_onShotsLoaded(const std::vector<ShotRecord>& shots) {
  // The map is replaced whole, so an end whose marker is gone drops out. With end 5 tracked and
  // only end 3 in the new map, the side is cleared below.
  _powerPlayByEnd = dmPowerPlayEnds(shots);
  // An undo took the marker of the end in play away: the stones stand as in a normal end.
  if (_powerPlaySide && !_powerPlayByEnd.contains(_ends.trackedEnd())) _powerPlaySide.reset();
  _refresh();
}

// ---- Ends ----

void DmGameScreen::_onEndChanged(std::int64_t end, std::int64_t shot) {
  QPointer<DmGameScreen> self(this);
  const DmEndSteps steps = _ends.onPosition(end, shot);
  // The side belonged to the end left; the stored positions now place the stones.
  if (steps.tookOver && _powerPlaySide) {
    _powerPlaySide.reset();
    _refresh();
  }
  // At most one step is queued per position, and an end change wins over marking the end as
  // started. Both run after the next frame, with `end` and `shot` kept as they were at the signal.
  if (steps.endChange) {
    afterNextFrame(this, [self, end, shot] {
      if (self) self->_endChangeStep(end, shot);
    });
  } else if (steps.markStarted) {
    afterNextFrame(this, [self] {
      if (!self) return;
      self->_ends.markStarted();
      self->_refresh();
    });
  }
}

void DmGameScreen::_endChangeStep(std::int64_t end, std::int64_t shot) {
  // Two changes before the first step ran: the end has begun already.
  if (!_ends.beginEnd(end)) return;
  DmActiveLineup lineup{
      .red = _red, .yellow = _yellow, .pendingRed = _pendingRed, .pendingYellow = _pendingYellow};
  // The pairs are changed in a local copy. The store is written only if a pending pair was
  // applied, because `&&` below stops at false.
  const bool applied = applyPendingDmPairs(lineup);
  // Cleared whether or not pairs were pending: the side chosen for one end must not place the
  // stones of the next.
  _powerPlaySide.reset();
  // A failed save leaves the pairs scheduled: the next end tries again.
  if (applied && _persistLineup(lineup)) {
    _red = lineup.red;
    _yellow = lineup.yellow;
    _pendingRed.reset();
    _pendingYellow.reset();
    QPointer<DmGameScreen> self(this);
    afterNextFrame(this, [self] {
      if (self) self->_showSubstitutionSnackbar();
    });
  }
  // Needed even when no pair changed, as the side was cleared above. It also brings the board up
  // to date before the question reads the hammer from it.
  _refresh();
  (void)_maybeShowPowerPlay(end, shot);
}

QCoro::Task<> DmGameScreen::_maybeShowPowerPlay(std::int64_t end, std::int64_t shot) {
  // The question is put only at the first shot; a game reopened in the middle of an end does not
  // ask.
  if (shot != 1 || _env.navigator == nullptr) co_return;
  QPointer<DmGameScreen> self(this);
  const Game& game = _params.game;
  // The side the board was last shown with the hammer.
  const QString hammer = _game ? _game->liveBoard().shown().hammerTeam : game.hammerTeamColor;
  // Held by value, since the texts are still used after the wait for the answer.
  const AppStrings s = AppLocale::s();
  std::vector<ShotRecord> shots;
  try {
    shots = _store->loadShotsOfGames({game.id});
  } catch (const std::exception& e) {
    _showSnack(s.summaryLoadFailed() + QStringLiteral(": ") + errorText(e));
    co_return;
  }
  if (!dmPowerPlayAvailable(end, shots, hammer, game.ends)) co_return;

  PowerPlayDialogOptions options{.teamName = hammer == kRed ? _red.name : _yellow.name};
  QCoro::Task<std::optional<QString>> asked = showPowerPlayDialog(*_env.navigator, options);
  const std::optional<QString> answer = co_await asked;
  TutorialEvents::emit(TutorialEvent::powerPlayAnswered);
  // The dialog may outlast this screen, so members may be used only after this check. The event
  // above needs none of them and goes out regardless.
  if (!self) co_return;
  // The question belongs to its end: an undo or a delivery meanwhile made it stale.
  if (end != _ends.trackedEnd()) co_return;

  const QString& id = _params.game.id;
  // No answer means no power play in this end, so a marker already stored for it has to go. The
  // check uses the shots read before the question.
  if (!answer) {
    const bool stored = std::any_of(shots.begin(), shots.end(), [end](const ShotRecord& r) {
      return isDmPowerPlayMarker(r) && r.endNumber == end;
    });
    if (stored) {
      try {
        // The store comes first: if this throws, the map and the side keep their values and still
        // agree with the stored marker.
        _store->deletePowerPlayMarker(id, end);
      } catch (const std::exception& e) {
        _showSnack(s.deleteFailed() + QStringLiteral(": ") + errorText(e));
        co_return;
      }
      _powerPlayByEnd.erase(end);
    }
    _powerPlaySide.reset();
    _refresh();
    co_return;
  }
  try {
    // The choice is kept as a marker record among the shots, from which _onShotsLoaded later
    // rebuilds the map. The members below change only after it is stored.
    _store->addShot(dmPowerPlayMarker(id, end, hammer));
  } catch (const std::exception& e) {
    _showSnack(s.saveFailed() + QStringLiteral(": ") + errorText(e));
    co_return;
  }
  // An answer other than kPowerPlayLeft counts as right.
  _powerPlaySide = *answer == QLatin1String(kPowerPlayLeft) ? DmPowerPlaySide::left
                                                            : DmPowerPlaySide::right;
  // The entry and the side belong together: _onShotsLoaded drops the side once the tracked end has
  // no entry. For end 5 with the red hammer, the map holds "red" under 5.
  _powerPlayByEnd[end] = hammer;
  _refresh();
}

void DmGameScreen::_showSnack(const QString& message, int milliseconds) {
  // Without a snack bar host the message is dropped, so error paths must not rely on it having
  // been seen.
  if (_env.snackBars == nullptr) return;
  _env.snackBars->showSnackBar(
      {.message = message, .duration = std::chrono::milliseconds(milliseconds)});
}

}  // namespace brumora
