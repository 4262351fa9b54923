/*
 * Shows a finished game and leads on to its review, statistics, editing and sharing. The held
 * game, shots, end scores and teams are turned into _data by _compute, and rebuild creates the
 * sections from _data, so a change to the held lists needs both calls in that order. _reload
 * replaces the held data from the store. The review, edit and share actions are coroutines that
 * can resume after the screen is gone, so they check a QPointer before touching members again. A
 * practice game gets no reload, export, share or edit.
 */
#include "screens/match_summary/match_summary_screen.h"

#include "l10n/app_locale.h"
#include "platform/share_service.h"
#include "models/dm_power_play.h"
#include "storage/game_store.h"
#include "screens/match_summary/core/summary_snapshot.h"
#include "screens/match_summary/match_summary_sections.h"
#include "openers/screen_openers.h"
#include "widgets/stats_language.h"
#include "ui/app_navigator.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace brumora {

namespace {

struct ScreenStyle {
  int maxContentWidth = 720;
  int sectionSpacing = 16;
  int iconSize = 24;
};
constexpr ScreenStyle kScreenStyle;

// An error text that is empty or only spaces becomes "?", so the message doesn't end at its colon.
QString reasonOf(const std::exception& error) {
  const QString reason = QString::fromUtf8(error.what()).trimmed();
  return reason.isEmpty() ? QStringLiteral("?") : reason;
}

}  // namespace

MatchSummaryScreen::MatchSummaryScreen(MatchSummaryInputs inputs, MatchSummaryEnv env,
                                       QWidget* parent)
    : StatsPage(QString(), parent),
      _isSandbox(inputs.isSandbox),
      _discipline(std::move(inputs.discipline)),
      _reviewBuilder(std::move(inputs.reviewBuilder)),
      _env(std::move(env)),
      _game(std::move(inputs.game)),
      _shots(std::make_shared<std::vector<ShotRecord>>(std::move(inputs.shots))),
      _teams(std::move(inputs.teams)),
      _endScores(std::move(inputs.endScores)) {
  QFont titleFont = titleLabel()->font();
  titleFont.setWeight(QFont::Bold);
  titleLabel()->setFont(titleFont);
  _editAction = new QToolButton(this);
  _editAction->setIcon(materialIcon(QStringLiteral("edit"), &ColorRoles::onSurface));
  _editAction->setIconSize({kScreenStyle.iconSize, kScreenStyle.iconSize});
  _editAction->setCursor(Qt::PointingHandCursor);
  connect(_editAction, &QToolButton::clicked, this, [this] { (void)_editGame(); });
  addAction(_editAction);

  _compute();
  // One empty list is enough to read everything again, while the figures computed above serve as
  // the fallback if that fails. This has to come before rebuild, because it sets the flag that
  // makes the first build show the progress indicator.
  if (!_isSandbox && (_shots->empty() || _endScores.empty() || _teams.empty())) {
    _loadMissingData();
  }
  rebuild();
  // The sections take their texts when they are built, so a new language needs new sections.
  onLanguageChange(this, [this] { rebuild(); });
}

std::unique_ptr<PageRoute> MatchSummaryScreen::route(MatchSummaryInputs inputs,
                                                     MatchSummaryEnv env) {
  return std::make_unique<PageRoute>(new MatchSummaryScreen(std::move(inputs), std::move(env)),
                                     QString::fromLatin1(kRoute));
}

RouteFuture<Game> MatchSummaryScreen::open(MatchSummaryInputs inputs, MatchSummaryEnv env) {
  if (env.navigator == nullptr) throw std::logic_error("the match summary needs a navigator");
  // Taken out before env is moved into the route, so the push doesn't depend on what the move
  // leaves behind.
  AppNavigator& navigator = *env.navigator;
  return navigator.push<Game>(route(std::move(inputs), std::move(env)));
}

// Throws rather than returning null, so callers may dereference the result. In _reload the call
// sits inside the try, and a missing store is reported as a failed load.
std::shared_ptr<GameStore> MatchSummaryScreen::store() const {
  if (!_discipline.store()) throw std::logic_error("the match summary has no game store");
  return _discipline.store();
}

// Refreshes _data alone. What is on screen keeps the earlier figures until rebuild runs.
void MatchSummaryScreen::_compute() {
  _data = MatchSummaryData::compute(_discipline.rules().blankTransfersHammer, _endScores, _game,
                                    *_shots);
}

void MatchSummaryScreen::_loadMissingData() {
  _loading = true;
  // After the first frame, so the page opens on its progress indicator.
  QTimer::singleShot(0, this, [this] { _reload(_teams); });
}

void MatchSummaryScreen::_reload(const std::vector<Team>& teams) {
  try {
    // The snapshot is complete before the first member changes, so a read that throws leaves the
    // held data as it was.
    SummarySnapshot snapshot = SummarySnapshot::load(*store(), _game, teams);
    _game = std::move(snapshot.game);
    // A new list instead of new contents in the old one: an open review keeps the list it was
    // given, and _openReview notices the swap by comparing pointers.
    _shots = std::make_shared<std::vector<ShotRecord>>(std::move(snapshot.shots));
    _endScores = std::move(snapshot.endScores);
    _teams = std::move(snapshot.teams);
    _compute();
  } catch (const std::exception& e) {
    _showError(AppLocale::s().summaryLoadFailed(), e);
  }
  // Reached after a failure too, so the page goes on to show what it holds instead of staying on
  // the progress indicator.
  _loading = false;
  rebuild();
}

void MatchSummaryScreen::rebuild() {
  const AppStrings& s = AppLocale::s();
  setTitle(s.matchSummary());
  _editAction->setToolTip(s.editGame());

  // Keep the reader's place when the figures change under them.
  int scrolled = 0;
  // Has to be read before setColumnBody puts a new body in place.
  if (auto* old = qobject_cast<QScrollArea*>(body())) scrolled = old->verticalScrollBar()->value();

  QVBoxLayout* column = setColumnBody();
  // These pointers refer to the earlier body. They are cleared before the loading branch can
  // return, since _shareSummary tests _actions for null to learn whether there are buttons to
  // update.
  _header = nullptr;
  _scoreboard = nullptr;
  _teamStats = nullptr;
  _actions = nullptr;
  _progress = nullptr;
  if (_loading) {
    column->addStretch(1);
    _progress = new BusyIndicator;
    column->addWidget(_progress, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return;
  }

  auto* centred = new QHBoxLayout;
  centred->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  content->setMaximumWidth(kScreenStyle.maxContentWidth);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* sections = new QVBoxLayout(content);
  sections->setContentsMargins(0, 0, 0, 0);
  sections->setSpacing(kScreenStyle.sectionSpacing);
  _header = new VictoryHeader(_data);
  _scoreboard = new ScoreboardSection(_data, _endScores, dmPowerPlayEnds(*_shots));
  _teamStats = new TeamStatsSection(_data);
  // Passing _sharing on keeps the new share button busy when a rebuild, for example after a
  // language change, falls in the middle of a share.
  _actions = new BottomActions({.onReview = [this] { (void)_openReview(); },
                                .onStats = [this] { _openStats(); },
                                .onShare = [this] { (void)_shareSummary(); },
                                .onFinish = [this] { _finishAndExit(); },
                                .onEdit = [this] { (void)_editGame(); }},
                               _sharing);
  sections->addWidget(_header);
  sections->addWidget(_scoreboard);
  sections->addWidget(_teamStats);
  sections->addWidget(_actions);
  // The content takes the full width up to its maximum of 720; beyond that the two stretches
  // divide the rest, so a width of 1000 leaves 140 on either side.
  centred->addStretch(0);
  centred->addWidget(content, 1);
  centred->addStretch(0);
  column->addLayout(centred);
  column->addStretch(1);

  if (scrolled > 0) {
    auto* scroll = qobject_cast<QScrollArea*>(body());
    // Waits one turn of the event loop for the new content to be laid out: until then the scroll
    // bar lacks its full range and would clamp the value. If the page has become shorter, the
    // value is clamped to its new bottom.
    QTimer::singleShot(0, scroll,
                       [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
  }
}

// Returns null when the snack bars or the opener are lacking; _openReview then leaves without
// pushing a page.
QWidget* MatchSummaryScreen::gameReview(const SummaryReviewArgs& args) const {
  if (_env.snackBars == nullptr || _env.openers == nullptr || !_env.openers->reviewPage) return nullptr;
  return _env.openers->reviewPage({.inputs = {.storage = args.storageFns,
                                              .discipline = _discipline.kind(),
                                              .game = _game,
                                              .shots = args.shots,
                                              .teams = args.teams,
                                              .targetBoardBottom = args.targetBoardBottom},
                                   .snackBars = _env.snackBars});
}

QCoro::Task<> MatchSummaryScreen::_openReview() {
  if (_env.navigator == nullptr) co_return;
  QPointer<MatchSummaryScreen> self(this);
  // This copy keeps the list alive while the review is open, even if a reload gives _shots another
  // one.
  const std::shared_ptr<std::vector<ShotRecord>> shots = _shots;
  const SummaryReviewArgs args{
      .shots = shots, .teams = _teams, .targetBoardBottom = 0, .storageFns = store()};
  QWidget* review = _reviewBuilder ? _reviewBuilder(args) : gameReview(args);
  if (review == nullptr) co_return;
  RouteFuture<std::any> closed =
      _env.navigator->push(std::make_unique<PageRoute>(review, QString::fromLatin1(kReviewRoute)));
  co_await std::move(closed);
  // The review edits the shared list in place: the figures follow it (a reload meanwhile gave
  // the summary a list of its own, which then stays).
  if (!self || _shots != shots) co_return;
  _compute();
  rebuild();
}

void MatchSummaryScreen::_openStats() {
  if (_env.navigator == nullptr || _env.snackBars == nullptr) return;
  if (_env.openers == nullptr || !_env.openers->stats) return;
  StatsMenuInputs inputs{
      .endScores = _isSandbox ? std::optional(_endScores) : std::nullopt,
      .shots = *_shots,
      .teams = _teams,
      .games = {_game},
      .redTeamName = _game.redTeamName,
      .yellowTeamName = _game.yellowTeamName,
      .title = _game.redTeamName + QStringLiteral(" vs ") + _game.yellowTeamName,
      .trackedTeamName = std::nullopt,
      .blankTransfersHammer = _discipline.rules().blankTransfersHammer,
      .trackedTeamOnly = false,
      .tournamentShots = std::nullopt,
      .gameScoresById = {},
  };
  // Coach analytics reads the end scores of the game's own store (none in a practice game).
  CoachAnalyticsDeps coach;
  StatsMenuSource source;
  // store() throws when there is none, so it isn't called for a practice game.
  if (!_isSandbox) {
    coach = coachDepsOver(*store());
    source.store = store();
  }
  (void)_env.openers->stats(*_env.navigator, {.inputs = std::move(inputs),
                                              .snackBars = _env.snackBars,
                                              .coach = std::move(coach),
                                              .source = std::move(source)});
}

QCoro::Task<> MatchSummaryScreen::_shareSummary() {
  if (_isSandbox) {
    _showUnavailable();
    co_return;
  }
  // The flag, not just the disabled button, stops a second share while one is under way.
  if (_sharing) co_return;
  QPointer<MatchSummaryScreen> self(this);
  _sharing = true;
  if (_actions != nullptr) _actions->setSharing(true);

  const AppStrings& s = AppLocale::s();
  // The share uses the figures and end scores held now, whatever a reload does meanwhile.
  const QString text = _data.buildShareText(_endScores, s);
  const QString subject = s.matchSummary() + QStringLiteral(" — ") + _game.redTeamName +
                          QStringLiteral(" vs ") + _game.yellowTeamName;
  std::optional<QString> file;
  // A failed export is shown but doesn't end the share: file stays empty and the text goes out on
  // its own.
  if (_env.exportSingleGame) {
    try {
      file = _env.exportSingleGame(_game.id, _discipline.isMixedDoubles());
    } catch (const std::exception& e) {
      _showError(s.exportError(), e);
    }
  }
  try {
    // Thrown so that a missing share service ends in the same message and the same clean-up as a
    // share that fails.
    if (_env.share == nullptr) throw std::runtime_error("no share sheet");
    ShareService* share = _env.share;
    if (file && QFileInfo::exists(*file)) {
      ShareFileRequest request{.path = *file,
                               .mimeType = QStringLiteral("application/json"),
                               .subject = subject,
                               .text = text};
      co_await share->shareFile(std::move(request));
    } else {
      ShareTextRequest request{.text = text, .subject = subject};
      co_await share->shareText(std::move(request));
    }
  } catch (const std::exception& e) {
    if (self) _showError(AppLocale::s().summaryShareFailed(), e);
  }
  if (!self) co_return;
  _sharing = false;
  // _actions may be a different widget than at the start, because a rebuild replaces it, or null
  // while the page is loading.
  if (_actions != nullptr) _actions->setSharing(false);
}

QCoro::Task<> MatchSummaryScreen::_editGame() {
  if (_isSandbox) {
    _showUnavailable();
    co_return;
  }
  QPointer<MatchSummaryScreen> self(this);
  // Without a live opener the method goes straight to the reload.
  if (_env.openLive) {
    SummaryEditRequest request{.game = _game,
                               .teams = _teams,
                               .fromSummary = true};
    QCoro::Task<> live = _env.openLive(std::move(request));
    co_await std::move(live);
    if (!self) co_return;
  }
  // Everything is read again; the figures shown stay until the new ones are there.
  _reload({});
}

void MatchSummaryScreen::_finishAndExit() {
  // Completes the future returned by open with the game as held now, including what a reload
  // brought in. On a screen that isn't part of a route nothing happens.
  if (Route* route = Route::of(this)) route->close(_game);
}

void MatchSummaryScreen::_showUnavailable() {
  if (_env.snackBars != nullptr) {
    _env.snackBars->showSnackBar({.message = AppLocale::s().sandboxUnavailable()});
  }
}

void MatchSummaryScreen::_showError(const QString& what, const std::exception& error) {
  if (_env.snackBars != nullptr) {
    _env.snackBars->showSnackBar({.message = what + QStringLiteral(": ") + reasonOf(error)});
  }
}

}  // namespace brumora
