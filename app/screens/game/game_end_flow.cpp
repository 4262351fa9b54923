/*
 * Takes the live screen out of a game and changes its classic lineups while it runs. Both ways to
 * finish, the check after a completed end and the finish flag, lead to navigateToMatchSummary,
 * which stores the finish through the session and then replaces the screen's route with a summary
 * or just closes it. After a wait the coroutines test a QPointer before touching the screen again,
 * since the screen, and this object with it, may be gone. The screen's _recording and _leaving
 * flags turn away a second press of the flag, and _leaving also bars substitutions.
 */
#include "screens/game/game_end_flow.h"

#include "l10n/app_locale.h"
#include "openers/screen_openers.h"
#include "screens/game/core/final_score.h"
#include "screens/game/game_screen.h"
#include "services/export/export_service.h"
#include "storage/game_store.h"
#include "tutorial/tutorial_controller.h"
#include "ui/app_navigator.h"
#include "ui/route.h"

#include <qcoro/qcorotimer.h>

namespace brumora {
namespace {

// Joins the action, the general save message and the detail: "Finish", "Not saved" and "disk full"
// become "Finish: Not saved (disk full)".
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

QCoro::Task<bool> GameEndFlow::checkAfterEndCompleted(std::int64_t endNumber) {
  GameScreen& screen = _screen;
  QPointer<GameScreen> self(&screen);
  // The totals come from the session's end scores, so the score of endNumber has to be stored
  // before this call, or the check would judge the game without that end.
  const AfterEndCheck check = afterEndCompleted(endNumber, screen._game().ends,
                                                ScoreTotals::of(screen._session->endScores()));
  if (check == AfterEndCheck::continuePlay) co_return false;
  // With no tie dialog set, a draw skips the question and is finished as it stands.
  if (check == AfterEndCheck::askTie && screen._env.dialogs.playExtraEnd) {
    QCoro::Task<bool> asked = screen._env.dialogs.playExtraEnd();
    const bool extraEnd = co_await asked;
    // True here means there is no screen left to play on, so the caller must not go on to the next
    // end.
    if (!self) co_return true;
    if (extraEnd) co_return false;
    // A tie dialog taken away with its page (the navigator emptied) answers as "Finish (draw)";
    // that page is retired by the time the event loop turns, and then nothing is finished.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return true;
    if (Route* route = Route::of(&screen); route != nullptr && !route->isActive()) co_return true;
  }
  QCoro::Task<bool> finished = navigateToMatchSummary();
  const bool left = co_await finished;
  co_return left;
}

QCoro::Task<> GameEndFlow::onEndGamePressed() {
  GameScreen& screen = _screen;
  // Over a game that could not be read the totals would be wrong.
  if (!screen._canRecord() || screen._recording || screen._leaving ||
      !screen._env.dialogs.confirmFinish) {
    co_return;
  }
  QPointer<GameScreen> self(&screen);
  TutorialEvents::emit(&screen, TutorialEvent::finishGameAsked);
  QCoro::Task<bool> asked = screen._env.dialogs.confirmFinish();
  const bool finish = co_await asked;
  // The flags are read a second time because a delivery or another way out may have begun while
  // the dialog was open.
  if (!self || !finish || screen._recording || screen._leaving) co_return;
  // Held across the finish so that another press is turned away. It is released below even when
  // the finish was refused, otherwise the screen could not record again.
  screen._recording = true;
  QCoro::Task<bool> finished = navigateToMatchSummary();
  co_await finished;
  if (!self) co_return;
  screen._recording = false;
  screen._rebuild();
}

QCoro::Task<bool> GameEndFlow::navigateToMatchSummary() {
  GameScreen& screen = _screen;
  QPointer<GameScreen> self(&screen);
  Game finished;
  // The finish is stored before anything else changes: on a refusal _leaving is still false and
  // the route untouched, so play can go on and the finish can be tried again.
  if (const std::optional<QString> failed = screen._session->finish(&finished)) {
    screen._showSnack(failureText(AppLocale::s().finishGame(), AppLocale::s(), *failed));
    co_return false;
  }
  TutorialEvents::emit(&screen, TutorialEvent::gameFinished);
  if (!self) co_return true;
  screen._leaving = true;
  const GameScreenParams& params = screen._params;
  const GameScreenEnv& env = screen._env;
  Route* route = Route::of(&screen);
  // Without a navigator, a route or a summary opener no summary can take the screen's place, so
  // these cases close the route too. The answer stays true because the finish is already stored.
  if (params.fromSummary || env.navigator == nullptr || route == nullptr ||
      env.openers == nullptr || !env.openers->summaryRoute) {
    // Back to the summary that opened this screen; it reads the game again.
    if (route != nullptr) route->close();
    co_return true;
  }
  SummaryReviewBuilder review;
  if (params.reviewBuilder) {
    // Adapts the screen's review builder to the summary's arguments: absent shots become an empty
    // list, and the review does not open at the last shot, as the game is over. The builder is
    // copied in, so the lambda does not need the screen.
    review = [build = params.reviewBuilder](const SummaryReviewArgs& a) {
      return build({.shots = a.shots ? *a.shots : std::vector<ShotRecord>{},
                    .teams = a.teams,
                    .targetBoardBottom = a.targetBoardBottom,
                    .storageFns = a.storageFns,
                    .openAtLastShot = false});
    };
  }
  // Gathered in full before the route is replaced. The game is the one finish() was given to fill,
  // so the summary starts from the finished record.
  MatchSummaryInputs inputs{.isSandbox = params.isSandbox,
                            .game = finished,
                            .shots = screen._session->shots(),
                            .teams = params.teams,
                            .endScores = screen._session->endScores(),
                            .discipline = params.discipline,
                            .reviewBuilder = std::move(review)};
  MatchSummaryEnv summaryEnv;
  if (env.summaryEnv) {
    summaryEnv = env.summaryEnv();
  } else {
    summaryEnv = {.navigator = env.navigator, .snackBars = env.snackBars, .share = env.share, .openers = env.openers};
    if (ExportService* service = env.exportService) {
      // Captures the service and not the screen, which the summary replaces. The service has to
      // outlive the summary.
      summaryEnv.exportSingleGame = [service](const QString& gameId, bool isMixedDoubles) {
        return service->exportSingleGame(gameId, isMixedDoubles);
      };
    }
  }
  (void)env.navigator->replace(route,
                               env.openers->summaryRoute(std::move(inputs), std::move(summaryEnv)));
  co_return true;
}

void GameEndFlow::refreshCompletedScore() {
  // The end scores are stored either way: a failure here is mended by the next way out.
  if (const std::optional<QString> failed = _screen._session->refreshCompletedScore()) {
    _screen._showSnack(failureText(AppLocale::s().finishGame(), AppLocale::s(), *failed));
  }
}

// ---- Lineups ----

bool GameEndFlow::canSubstitute() const {
  return !_screen._leaving && _screen._session->canSubstitute();
}

QCoro::Task<> GameEndFlow::openSubstitution() {
  GameScreen& screen = _screen;
  if (!canSubstitute() || !screen._env.dialogs.substitution) co_return;
  QPointer<GameScreen> self(&screen);
  const GameSession& session = *screen._session;
  // Kept from before the sheet opens, to be compared with the position once it is answered.
  const bool midEnd = session.isMidEnd();
  const LiveLineups& lineups = session.lineups();
  SubstitutionDialogOptions options{.activeRedLineup = lineups.activeRed,
                                    .activeYellowLineup = lineups.activeYellow,
                                    .sideToThrow = session.state().currentTeam,
                                    .isMidEnd = midEnd,
                                    .pendingRedLineup = lineups.pendingRed,
                                    .pendingYellowLineup = lineups.pendingYellow,
                                    .redAlreadySubstituted = lineups.redSubstituted,
                                    .redTeam = session.redTeam(),
                                    .yellowAlreadySubstituted = lineups.yellowSubstituted,
                                    .yellowTeam = session.yellowTeam()};
  QCoro::Task<std::optional<ClassicLineups>> asked =
      screen._env.dialogs.substitution(std::move(options));
  const std::optional<ClassicLineups> chosen = co_await asked;
  if (!self || !chosen || screen._leaving) co_return;
  const AppStrings s = AppLocale::s();
  // The position may have moved on while the sheet was open (a score from the scoreboard).
  const bool scheduled = midEnd && screen._session->isMidEnd();
  // Both readings must say mid-end for the change to be scheduled. Opened mid-end but confirmed
  // after the end was completed, scheduled is false, and the coach is told that the substitution
  // is done instead of seeing the mid-end hint.
  if (const std::optional<QString> failed = screen._session->substitute(*chosen, scheduled)) {
    screen._showSnack(failureText(s.playerSubstitution(), s, *failed));
    co_return;
  }
  if (scheduled) {
    screen._showSnack(s.substitutionMidEndHint(), kTimes.midEndHintMs);
  } else {
    screen._showSnack(s.substitutionDone(), kTimes.substitutionDoneMs);
  }
}

void GameEndFlow::applyPendingSubstitutionsIfAny() {
  std::optional<QString> failed;
  // There are three outcomes: applied, failed with a text, or neither. The last one shows no
  // message, so this can be called whether or not a substitution is waiting.
  if (_screen._session->applyPendingSubstitutions(&failed)) {
    _screen._showSnack(AppLocale::s().substitutionDone(), kTimes.substitutionDoneMs);
  } else if (failed) {
    _screen._showSnack(failureText(AppLocale::s().playerSubstitution(), AppLocale::s(), *failed));
  }
}

}  // namespace brumora
