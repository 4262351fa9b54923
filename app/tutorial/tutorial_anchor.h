#pragma once

#include <QString>

namespace brumora {

// The controls a lesson step can point at; each is marked by the screen that shows it.
enum class TutorialAnchor {
  navTactics,
  navTeams,
  navSettings,
  homeDisciplinePill,
  homeNewGameBanner,
  homeSavedGames,
  homeTournaments,
  newGameTeam1,
  newGameTeam2,
  newGameSwap,
  newGameHammer,
  newGameNext,
  newGameEnds,
  newGameButtonSize,
  newGameStart,
  gameInfoBar,
  board,
  activeStone,
  tabletTacticPanel,
  tabletTeamPanel,
  nextShotButton,
  previewButton,
  resetShotCallButton,
  rotateBoardButton,
  undoButton,
  scoreboardButton,
  substitutionButton,
  finishGameFlag,
  scoreboardTable,
  finishGameConfirm,
  endScoreDialog,
  shotDialogType,
  shotDialogDifficulty,
  shotDialogPercent,
  shotDialogTurn,
  shotDialogComment,
  shotDialogDone,
  substitutionSheet,
  powerPlayDialog,
  reviewEndRow,
  reviewShotRow,
  reviewPlay,
  reviewMarkupToggle,
  reviewPrevNext,
  reviewBoard,
  summaryButtons,
  teamsCreateButton,
  teamBuilderName,
  teamBuilderPlayers,
  teamBuilderAddAlternate,
  teamBuilderSave,
  statsModuleGame,
  statsModuleDifficulty,
  statsModuleTurn,
  statsModuleCoach,
  tacticsBoard,
  tacticsDrawMode,
  tacticsSave,
  tacticsSaved,
  tacticsReset,
  settingsAccount,
};

inline constexpr int kTutorialAnchorCount = static_cast<int>(TutorialAnchor::settingsAccount) + 1;

// The user actions a lesson step can wait for; each is reported by one screen.
enum class TutorialEvent {
  broomSet,
  targetSet,
  previewPressed,
  activeStoneMoved,
  shotDialogOpened,
  shotSaved,
  shotSavedWithComment,
  shotTypeSet,
  difficultySet,
  percentSet,
  turnSet,
  shotUndone,
  shotCallReset,
  boardRotated,
  scoreboardOpened,
  finishGameAsked,
  gameFinished,
  endScoreSaved,
  tabletNoteTyped,
  substitutionOpened,
  powerPlayAnswered,
  reviewShotChanged,
  reviewPlayed,
  reviewEditOpened,
  teamsCreatePressed,
  newGameStartPressed,
  statsMenuOpened,
};

inline constexpr int kTutorialEventCount = static_cast<int>(TutorialEvent::statsMenuOpened) + 1;

// What hides a control: nothing, a dialog or sheet over it, or another page over its screen.
enum class TutorialCover { none, popup, page };

// The value's name ("navTactics", "broomSet"), for diagnostics and the lesson catalogue.
[[nodiscard]] QString tutorialAnchorName(TutorialAnchor anchor);
[[nodiscard]] QString tutorialEventName(TutorialEvent event);

}  // namespace brumora
