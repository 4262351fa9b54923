// The live screen's questions, opened over the navigator with the game's dialogs.

#include "screens/game/game_screen_env.h"

#include "screens/game/dialogs/end_score_dialog.h"
#include "screens/game/dialogs/game_dialogs.h"
#include "screens/game/dialogs/power_play_dialog.h"
#include "board/shot_details_dialog.h"
#include "screens/game/dialogs/stone_out_sheet.h"
#include "screens/game/dialogs/substitution_sheet.h"
#include "ui/app_navigator.h"

#include <QPointer>

#include <memory>

namespace brumora {
namespace {

// Each takes its arguments by value and builds what it awaits before the co_await.

QCoro::Task<std::optional<ShotRecord>> askShot(QPointer<AppNavigator> navigator,
                                               ShotDialogRequest r) {
  // The pointer is checked once, at the start, because the stored question can be called after the
  // navigator is destroyed. No navigator gives the empty answer, so the caller gets no shot to
  // store.
  if (!navigator) co_return std::nullopt;
  // Designated initializers must follow the member order of the options type, so a reordered or
  // inserted field there has to be matched here. existingShot is passed empty, so the dialog gets
  // no earlier record, only the notes and target from the request.
  ShotDetailsDialogOptions options{.gameId = r.gameId,
                                   .endNumber = r.endNumber,
                                   .shotNumber = r.shotNumber,
                                   .team = r.team,
                                   .targetX = r.targetX,
                                   .targetY = r.targetY,
                                   .playerLine = r.playerName,
                                   .existingShot = std::nullopt,
                                   .initialTacticNote = r.tacticNote,
                                   .initialTeamNote = r.teamNote};
  // The navigator is dereferenced only here, before the coroutine suspends; nothing after the
  // await touches it, so it may be destroyed while the question is open.
  QCoro::Task<std::optional<ShotRecord>> shown =
      showShotDetailsDialog(*navigator, std::move(options));
  co_return co_await shown;
}

QCoro::Task<std::optional<EndScore>> askEndScore(QPointer<AppNavigator> navigator,
                                                 EndScoreRequest r) {
  if (!navigator) co_return std::nullopt;
  // The order of the colors and names follows the options type, not EndScoreRequest; matching is
  // by name, so red and yellow cannot be swapped by position.
  EndScoreDialogOptions options{.endNumber = r.endNumber,
                                .storedScore = r.storedScore,
                                .gameId = r.gameId,
                                .redName = r.redName,
                                .redColor = r.redColor,
                                .yellowColor = r.yellowColor,
                                .yellowName = r.yellowName};
  QCoro::Task<std::optional<EndScore>> shown = showEditScoreDialog(*navigator, std::move(options));
  co_return co_await shown;
}

QCoro::Task<bool> askUndo(QPointer<AppNavigator> navigator, UndoRequest r) {
  // false reads as "not confirmed", so without a navigator no undo is approved.
  if (!navigator) co_return false;
  QCoro::Task<bool> shown = showUndoShotDialog(
      *navigator,
      {.endNumber = r.endNumber, .shotNumber = r.shotNumber, .withEndScore = r.withEndScore});
  co_return co_await shown;
}

QCoro::Task<bool> askExit(QPointer<AppNavigator> navigator) {
  if (!navigator) co_return false;
  QCoro::Task<bool> shown = showExitGameDialog(*navigator);
  co_return co_await shown;
}

// The sheet's task carries no value, so the answer travels through a shared variable that the two
// callbacks overwrite. Choosing undo sets it to undo; closing the sheet without either action
// leaves the initial out.
QCoro::Task<StoneOutChoice> askStoneOut(QPointer<AppNavigator> navigator, StoneOutRequest r) {
  if (!navigator) co_return StoneOutChoice::out;
  // The sheet runs its actions once it has closed; they only note the answer here.
  auto answer = std::make_shared<StoneOutChoice>(StoneOutChoice::out);
  // Both callbacks capture the shared pointer by value, so the variable lives as long as either
  // callback does, even if this coroutine's frame is gone first.
  StoneOutSheetOptions options{
      .onKeepInPlay = [answer] { *answer = StoneOutChoice::keepInPlay; },
      .onUndo = [answer] { *answer = StoneOutChoice::undo; },
      .stoneColor = r.stoneColor,
      .stoneNumber = r.stoneNumber,
      .teamName = r.teamName,
      .isStatic = r.isStatic};
  QCoro::Task<> shown = StoneOutSheet::show(*navigator, std::move(options));
  co_await shown;
  // Read only after the await: any earlier and it would still hold out.
  co_return *answer;
}

// In _checkAfterEndCompleted, true lets play continue and false leads on to finishing the game, so
// the fallback here is the opposite of the other yes/no questions.
QCoro::Task<bool> askExtraEnd(QPointer<AppNavigator> navigator) {
  // Without a navigator nothing can be asked; play goes on rather than closing a tied game.
  if (!navigator) co_return true;
  QCoro::Task<bool> shown = showTiedAfterEndsDialog(*navigator);
  co_return co_await shown;
}

QCoro::Task<bool> askFinish(QPointer<AppNavigator> navigator) {
  // _onEndGamePressed returns on false before it sets _recording, so the game stays open and
  // unchanged.
  if (!navigator) co_return false;
  QCoro::Task<bool> shown = showFinishGameDialog(*navigator);
  co_return co_await shown;
}

QCoro::Task<std::optional<ClassicLineups>> askSubstitution(QPointer<AppNavigator> navigator,
                                                           SubstitutionDialogOptions options) {
  if (!navigator) co_return std::nullopt;
  // The type of the options selects this form of the sheet; the pairs screen calls the same show
  // with PairSwapOptions. An empty result makes _openSubstitution return without changing the
  // lineups.
  QCoro::Task<std::optional<ClassicLineups>> shown =
      SubstitutionSheet::show(*navigator, std::move(options));
  co_return co_await shown;
}

QCoro::Task<std::optional<PowerPlaySettlement>> askPowerPlayConflict(
    QPointer<AppNavigator> navigator, PowerPlayConflictDialogOptions options) {
  if (!navigator) co_return std::nullopt;
  QCoro::Task<std::optional<PowerPlaySettlement>> shown =
      showPowerPlayConflictDialog(*navigator, std::move(options));
  co_return co_await shown;
}

}  // namespace

GameScreenDialogs GameScreenDialogs::standard(AppNavigator& navigator) {
  // Each lambda below copies this guarded pointer, so the returned set holds no plain reference to
  // the navigator and may outlive it.
  QPointer<AppNavigator> nav(&navigator);
  // The lambdas are not coroutines themselves: they pass copies to the functions above, whose
  // frames own them. A coroutine lambda would read its captures from the closure, which could be
  // destroyed while a dialog is still open.
  return {.shotDetails = [nav](ShotDialogRequest r) { return askShot(nav, std::move(r)); },
          .endScore = [nav](EndScoreRequest r) { return askEndScore(nav, std::move(r)); },
          .confirmUndo = [nav](UndoRequest r) { return askUndo(nav, r); },
          .confirmExit = [nav] { return askExit(nav); },
          .stoneOut = [nav](StoneOutRequest r) { return askStoneOut(nav, std::move(r)); },
          .playExtraEnd = [nav] { return askExtraEnd(nav); },
          .confirmFinish = [nav] { return askFinish(nav); },
          .substitution = [nav](SubstitutionDialogOptions o) {
            return askSubstitution(nav, std::move(o));
          },
          .powerPlayConflict = [nav](PowerPlayConflictDialogOptions o) {
            return askPowerPlayConflict(nav, std::move(o));
          }};
}

}  // namespace brumora
