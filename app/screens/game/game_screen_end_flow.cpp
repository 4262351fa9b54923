// The live screen's way to the end of a game (the check after the regular ends, the tie, the
// finish flag, the summary) and its classic lineups (substitutions now or at the next end).

#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "screens/game/core/final_score.h"
#include "storage/game_store.h"
#include "openers/screen_openers.h"
#include "services/export/export_service.h"
#include "tutorial/tutorial_controller.h"
#include "ui/app_navigator.h"
#include "ui/route.h"

#include <qcoro/qcorotimer.h>

namespace brumora {
namespace {

QString failureText(const QString& what, const AppStrings& s, const QString& error) {
  return what + QStringLiteral(": ") + s.saveFailed() + QStringLiteral(" (") + error +
         QLatin1Char(')');
}

struct EndFlowTimes {
  int midEndHintMs = 3000;
  int substitutionDoneMs = 2000;
};
constexpr EndFlowTimes kTimes;

}  // namespace

// ---- End of the game ----

QCoro::Task<bool> GameScreen::_checkAfterEndCompleted(std::int64_t endNumber) {
  QPointer<GameScreen> self(this);
  const AfterEndCheck check =
      afterEndCompleted(endNumber, _game().ends, ScoreTotals::of(_session->endScores()));
  if (check == AfterEndCheck::continuePlay) co_return false;
  if (check == AfterEndCheck::askTie && _env.dialogs.playExtraEnd) {
    QCoro::Task<bool> asked = _env.dialogs.playExtraEnd();
    const bool extraEnd = co_await asked;
    if (!self) co_return true;
    if (extraEnd) co_return false;
    // A tie dialog taken away with its page (the navigator emptied) answers as "Finish (draw)";
    // that page is retired by the time the event loop turns, and then nothing is finished.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return true;
    if (Route* route = Route::of(this); route != nullptr && !route->isActive()) co_return true;
  }
  QCoro::Task<bool> finished = _navigateToMatchSummary();
  const bool left = co_await finished;
  co_return left;
}

QCoro::Task<> GameScreen::_onEndGamePressed() {
  // Over a game that could not be read the totals would be wrong.
  if (!_canRecord() || _recording || _leaving || !_env.dialogs.confirmFinish) co_return;
  QPointer<GameScreen> self(this);
  TutorialEvents::emit(this, TutorialEvent::finishGameAsked);
  QCoro::Task<bool> asked = _env.dialogs.confirmFinish();
  const bool finish = co_await asked;
  if (!self || !finish || _recording || _leaving) co_return;
  _recording = true;
  QCoro::Task<bool> finished = _navigateToMatchSummary();
  co_await finished;
  if (!self) co_return;
  _recording = false;
  _rebuild();
}

QCoro::Task<bool> GameScreen::_navigateToMatchSummary() {
  QPointer<GameScreen> self(this);
  Game finished;
  if (const std::optional<QString> failed = _session->finish(&finished)) {
    _showSnack(failureText(AppLocale::s().finishGame(), AppLocale::s(), *failed));
    co_return false;
  }
  TutorialEvents::emit(this, TutorialEvent::gameFinished);
  if (!self) co_return true;
  _leaving = true;
  Route* route = Route::of(this);
  if (_params.fromSummary || _env.navigator == nullptr || route == nullptr || _env.openers == nullptr ||
      !_env.openers->summaryRoute) {
    // Back to the summary that opened this screen; it reads the game again.
    if (route != nullptr) route->close();
    co_return true;
  }
  SummaryReviewBuilder review;
  if (_params.reviewBuilder) {
    review = [build = _params.reviewBuilder](const SummaryReviewArgs& a) {
      return build({.shots = a.shots ? *a.shots : std::vector<ShotRecord>{},
                    .teams = a.teams,
                    .targetBoardBottom = a.targetBoardBottom,
                    .storageFns = a.storageFns,
                    .openAtLastShot = false});
    };
  }
  MatchSummaryInputs inputs{.isSandbox = _params.isSandbox,
                            .game = finished,
                            .shots = _session->shots(),
                            .teams = _params.teams,
                            .endScores = _session->endScores(),
                            .discipline = _params.discipline,
                            .reviewBuilder = std::move(review)};
  MatchSummaryEnv summaryEnv{.navigator = _env.navigator,
                             .snackBars = _env.snackBars,
                             .share = _env.share,
                             .openers = _env.openers};
  if (_env.reopenLive) {
    summaryEnv.openLive = [reopen = _env.reopenLive](SummaryEditRequest request) {
      return reopen(std::move(request.game), std::move(request.teams));
    };
  }
  if (ExportService* service = _env.exportService) {
    summaryEnv.exportSingleGame = [service](const QString& gameId, bool isMixedDoubles) {
      return service->exportSingleGame(gameId, isMixedDoubles);
    };
  }
  (void)_env.navigator->replace(route, _env.openers->summaryRoute(std::move(inputs), std::move(summaryEnv)));
  co_return true;
}

void GameScreen::_refreshCompletedScore() {
  // The end scores are stored either way: a failure here is mended by the next way out.
  if (const std::optional<QString> failed = _session->refreshCompletedScore()) {
    _showSnack(failureText(AppLocale::s().finishGame(), AppLocale::s(), *failed));
  }
}

// ---- Lineups ----

bool GameScreen::_canSubstitute() const { return !_leaving && _session->canSubstitute(); }

QCoro::Task<> GameScreen::_openSubstitution() {
  if (!_canSubstitute() || !_env.dialogs.substitution) co_return;
  QPointer<GameScreen> self(this);
  const bool midEnd = _session->isMidEnd();
  const LiveLineups& lineups = _session->lineups();
  SubstitutionDialogOptions options{.activeRedLineup = lineups.activeRed,
                                    .activeYellowLineup = lineups.activeYellow,
                                    .sideToThrow = _session->state().currentTeam,
                                    .isMidEnd = midEnd,
                                    .pendingRedLineup = lineups.pendingRed,
                                    .pendingYellowLineup = lineups.pendingYellow,
                                    .redAlreadySubstituted = lineups.redSubstituted,
                                    .redTeam = _session->redTeam(),
                                    .yellowAlreadySubstituted = lineups.yellowSubstituted,
                                    .yellowTeam = _session->yellowTeam()};
  QCoro::Task<std::optional<ClassicLineups>> asked = _env.dialogs.substitution(std::move(options));
  const std::optional<ClassicLineups> chosen = co_await asked;
  if (!self || !chosen || _leaving) co_return;
  const AppStrings s = AppLocale::s();
  // The position may have moved on while the sheet was open (a score from the scoreboard).
  const bool scheduled = midEnd && _session->isMidEnd();
  if (const std::optional<QString> failed = _session->substitute(*chosen, scheduled)) {
    _showSnack(failureText(s.playerSubstitution(), s, *failed));
    co_return;
  }
  if (scheduled) {
    _showSnack(s.substitutionMidEndHint(), kTimes.midEndHintMs);
  } else {
    _showSnack(s.substitutionDone(), kTimes.substitutionDoneMs);
  }
}

void GameScreen::_applyPendingSubstitutionsIfAny() {
  std::optional<QString> failed;
  if (_session->applyPendingSubstitutions(&failed)) {
    _showSnack(AppLocale::s().substitutionDone(), kTimes.substitutionDoneMs);
  } else if (failed) {
    _showSnack(failureText(AppLocale::s().playerSubstitution(), AppLocale::s(), *failed));
  }
}

}  // namespace brumora
