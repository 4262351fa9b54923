/*
 * Looks up the names of anchors and events, using the enum value itself as the index into a
 * constant table. Nothing ties a name to its value but its position, so the tables and the enums
 * in the header must change together. The two lookups share no state and can be called in any
 * order.
 */
#include "tutorial/tutorial_anchor.h"

#include <array>

namespace brumora {

namespace {

// Must keep the order of TutorialAnchor: board is value 16, so its name stands at index 16. The
// count comes from the last enumerator; a surplus name does not compile, but a forgotten one
// leaves a null pointer at the end and shifts the names after the gap.
constexpr std::array<const char*, kTutorialAnchorCount> kAnchorNames = {
    "navTactics",
    "navTeams",
    "navSettings",
    "homeDisciplinePill",
    "homeNewGameBanner",
    "homeSavedGames",
    "homeTournaments",
    "newGameTeam1",
    "newGameTeam2",
    "newGameSwap",
    "newGameHammer",
    "newGameNext",
    "newGameEnds",
    "newGameButtonSize",
    "newGameStart",
    "gameInfoBar",
    "board",
    "activeStone",
    "tabletTacticPanel",
    "tabletTeamPanel",
    "nextShotButton",
    "previewButton",
    "resetShotCallButton",
    "rotateBoardButton",
    "undoButton",
    "scoreboardButton",
    "substitutionButton",
    "finishGameFlag",
    "scoreboardTable",
    "finishGameConfirm",
    "endScoreDialog",
    "shotDialogType",
    "shotDialogDifficulty",
    "shotDialogPercent",
    "shotDialogTurn",
    "shotDialogComment",
    "shotDialogDone",
    "substitutionSheet",
    "powerPlayDialog",
    "reviewEndRow",
    "reviewShotRow",
    "reviewPlay",
    "reviewMarkupToggle",
    "reviewPrevNext",
    "reviewBoard",
    "summaryButtons",
    "teamsCreateButton",
    "teamBuilderName",
    "teamBuilderPlayers",
    "teamBuilderAddAlternate",
    "teamBuilderSave",
    "statsModuleGame",
    "statsModuleDifficulty",
    "statsModuleTurn",
    "statsModuleCoach",
    "tacticsBoard",
    "tacticsDrawMode",
    "tacticsSave",
    "tacticsSaved",
    "tacticsReset",
    "settingsAccount",
};

// Same rule for TutorialEvent: shotSaved is value 5 and must stay the sixth name.
constexpr std::array<const char*, kTutorialEventCount> kEventNames = {
    "broomSet",
    "targetSet",
    "previewPressed",
    "activeStoneMoved",
    "shotDialogOpened",
    "shotSaved",
    "shotSavedWithComment",
    "shotTypeSet",
    "difficultySet",
    "percentSet",
    "turnSet",
    "shotUndone",
    "shotCallReset",
    "boardRotated",
    "scoreboardOpened",
    "finishGameAsked",
    "gameFinished",
    "endScoreSaved",
    "tabletNoteTyped",
    "substitutionOpened",
    "powerPlayAnswered",
    "reviewShotChanged",
    "reviewPlayed",
    "reviewEditOpened",
    "teamsCreatePressed",
    "newGameStartPressed",
    "statsMenuOpened",
};

}  // namespace

// A value outside the enum makes at() throw std::out_of_range instead of reading past the table.
QString tutorialAnchorName(TutorialAnchor anchor) {
  return QString::fromLatin1(kAnchorNames.at(static_cast<std::size_t>(anchor)));
}

QString tutorialEventName(TutorialEvent event) {
  return QString::fromLatin1(kEventNames.at(static_cast<std::size_t>(event)));
}

}  // namespace brumora
