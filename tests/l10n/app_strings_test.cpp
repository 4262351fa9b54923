/*
 * Checks the table of interface texts and the AppStrings members that read it. The expected keys
 * are listed here by hand, in table order, and compared with AppStrings::rows(); the keys written
 * for this program are kept in a list of their own. Further tests cover the fallback to built-in
 * English for keys a table lacks, the link between each member without arguments and its key, the
 * placeholders in texts with arguments, and the choice of table by language code. Adding a text
 * therefore means updating the lists and counts here too.
 */
#include "l10n/app_locale.h"
#include "l10n/app_strings.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace brumora {
namespace {

// The keys the screens read, in table order.
const char kScreenKeys[] =
    "cancel save delete create stay exit confirm ok share finish undo all done close back "
    "refresh edit loading pressAgainToExit appTitle home tactics tournaments savedGames "
    "newTournament newGame myTeam deleteTournament deleteGame deleteTournamentContent "
    "tooltipTeams tooltipExport tooltipExportCsv tooltipImport exportSaved csvSaved "
    "noShotsToExport importError fileEmpty noNewData endsCount ends winner draw teamRed "
    "teamYellow selectBothTeams teamsMustDiffer tournamentName location myTeamForStats "
    "needTwoTeams needTwoDmTeams hammerTeam classic greetingHello noSavedGames startFirstGame "
    "noTournaments noDmTournaments createFirstTournament dmTournaments tournamentTeams "
    "noTournamentGames noShotsShort gamesCountLabel winsLossesLabel gamesInTournament noGamesYet "
    "createGameInTournament createFirstGameInTournament newTournamentGame trackedTeam record "
    "games shotAccuracy win loss completed ongoing replay stats endLabel extraEndLabel gameLabel "
    "tiedAfterEnds tiedAfterEndsContent playExtraEnd finishAsDraw shotLabel nextShot exitGame "
    "exitGameContent undoShot undoShotContent undoShotWithEnd cancelUndoShot scoreboard endScore "
    "blankEnd points finishGame finishGameContent player preview resetShotCall reviewTitle "
    "firstThrow secondThrow pause playShot scrubPrevShot scrubNextShot hideOverlay showOverlay "
    "exportMatch preparingExport exportError exportGameNotFound activeStoneNotMovedHint "
    "keepInPlay staticStoneOut matchSummary matchWinner matchDraw teamStats overallAccuracy "
    "drawAccuracy takeoutAccuracy hammerConversion stolenEnds reviewShots fullStatistics "
    "shareSummary finishAndExit editGame matchSummaryBtn totalScore powerPlay powerPlayContent "
    "choosePowerPlaySide leftSide rightSide skip playerSubstitution substitutionDone "
    "substitutionMidEndHint scheduleSubstitution applySubstitution substitutionAlreadyUsed "
    "outOfPlay out shotType difficulty executionPercent turnLabel noteOptional teamInteraction "
    "tacticNoteOptional teamNoteOptional noTacticNote noTeamNote leadPlayer secondPlayer "
    "guardPlacement guardPlacementSubtitle guardAbovePoint guardBelowPoint powerPlayOffset "
    "teamBuilder teamName players reorderHint addPlayer saveTeam enterPlayerName enterTeamName "
    "noTeamsYet noDmTeamsYet twoPlayersPerTeam editTeam newDmTeam roleSkip roleVice roleSecond "
    "roleLead roleAlternate playerFullName drawingMode pen arrow eraser clearBoard saveSituation "
    "situationNameHint savedSituations noSavedSituations situationSaved situationUntitled "
    "statistics chooseStatsModule gameStats gameStatsSubtitle difficultyStats difficultySubtitle "
    "turnStats turnSubtitle coachAnalytics coachSubtitle paceOfPlay comingSoon moduleComingSoon "
    "noShots noTeamShots noTeamData noShotsFiltered endsLabel metricLabel endsPerformance "
    "avgByEnd gamesPerformance tournamentGamesSection avgByGame hammerRate hammerEndsLabel "
    "hammerPointsLabel avgPointsWithHammer forceRateLabel multiPointRateLabel "
    "blankRateHammerLabel stealsLabel stealPointsLabel stealRateLabel settings language "
    "languageRu languageEn aboutApp privacyPolicy dataSharingTitle dataSharingBody "
    "dataSharingCrashes dataSharingLogs dataSharingGames dataSharingFootnote dataSharingAllow "
    "dataSharingDeny privacySection dataSharingSwitch termsOfUse pdConsentTitle cannotOpenLink "
    "methodologyTitle methodologySubtitle appearance themeSystem themeLight themeDark account "
    "signInPrompt signInWithTelegram signedInWithApple signedInWithTelegram signInWithVk "
    "orViaTelegram pdConsentPrefix pdConsentLink vkWaitBrowser vkConfirmCode vkConfirmHint "
    "signedInWithVk vkErrorNetwork vkErrorExpired vkErrorAlreadyUsed vkErrorGeneric linkVk "
    "linkVkHint vkLinkedLabel defaultUser signOut signOutPrompt deleteAccount "
    "deleteAccountPrompt deleteAccountConfirmTitle deleteAccountConfirmContent deleteForever "
    "deletingAccount accountDeleted cloudSync notSyncedYet syncNow syncingInProgress "
    "allDataSynced syncDone accountSwitchTitle accountSwitchBody accountSwitchBodyCurrent "
    "accountSwitchTransfer accountSwitchKeepApart accountSwitchSignOut accountSwitchUnsent "
    "syncAwaitingDecision sessionReplacedTitle sessionReplacedBody deviceIos deviceAndroid "
    "deviceWindows deviceUnknown signInEndsOtherSession syncTooLarge syncNeedsLogin adminDeleted "
    "adminShowDeleted syncOffline syncLocalDataError adminInspector rotateBoard firstName "
    "lastName tournamentDeleted sessionExpiredRetry cannotConnectServer deleteAccountFailed "
    "welcomeUser importedDetails authTitle authSubtitle authStep1 authStep2 authStep3 "
    "openTelegramBot enterCodeTitle enterCodeSubtitle resendCode networkError serverError "
    "cannotOpenTelegram enterFullCode invalidCode onbSkip onbNext onbStart onbTitle1 onbBody1 "
    "onbTitle2 onbBody2 onbTitle3 onbBody3 onbTitle4 onbBody4 step1Of2 step2Of2 nextToParameters "
    "buttonRadius buttonRadius1_0 buttonRadius1_6 buttonRadius2_0 stoneColor sameColorError "
    "matchParams startGame eightEndsDefault tenEnds swapTeams defaultIceSettings "
    "createTournamentAction housePreview selectTeamFirst searchTeams recentTeams allTeams "
    "noTeamsFound noTeamsFoundDesc opponentBadge skipLabel playersLabel leadLabel secondLabel "
    "shotDraw shotGuard shotTap shotHit turnInLabel turnOutLabel overallLabel shotsByDifficulty "
    "difficultyShort shotTypeShort hammerTab playerByShotTab dmTeamsTitle doubleMixedShort "
    "swapLeadSecond noTrackedTeam enterTournamentName resetBoardTitle resetBoardContent "
    "resetLabel deleteSituationTitle deleteSituationContent tooltipResetBoard trackedTeamNotSet "
    "deleteTeamContent onbTitle5 onbBody5 tutorialStepOf tutorialNext tutorialBack tutorialExit "
    "tutorialDoIt tutorialSkipStep tutorialStepDone tutorialCollapse tutorialExpand "
    "tutorialCoveredPage tutorialCoveredPopup tutorialLessonDone tutorialToList "
    "tutorialNextLesson sandboxUnavailable tutorialTitle tutorialHubSubtitle tutorialBasic "
    "tutorialAdvanced tutorialMinutes tutorialResetProgress tutorialResetConfirm "
    "tutorialOfferTitle tutorialOfferBody tutorialLater tutorialStart tutorialHelpTooltip "
    "tutorialTileSubtitle";

// English has no table entry for these two, which is why its table is expected to hold 431 screen
// keys where the Russian one holds 433. Their members return the built-in text instead.
const QSet<QString> kEnglishTableLacks = {QStringLiteral("onbTitle5"), QStringLiteral("onbBody5")};

// Texts of our own beside the screens' keys, written by us in both languages (start-up pages for
// stored data that cannot be opened, failed reads and writes, a power play left without its
// hammer), in table order. A new one goes here.
const QStringList kOwnKeys = {
    QStringLiteral("storageUnavailableTitle"),
    QStringLiteral("storageUnavailableBody"),
    QStringLiteral("storageRetry"),
    QStringLiteral("storageQuit"),
    QStringLiteral("preferencesDamagedTitle"),
    QStringLiteral("preferencesDamagedBody"),
    QStringLiteral("storageContinue"),
    QStringLiteral("dataFolderReadOnlyTitle"),
    QStringLiteral("dataFolderReadOnlyBody"),
    QStringLiteral("alreadyRunning"),
    QStringLiteral("coordsMigrationTitle"),
    QStringLiteral("coordsMigrationBody"),
    QStringLiteral("coordsMigrationProgress"),
    QStringLiteral("importFileTooLarge"),
    QStringLiteral("importNotAnExport"),
    QStringLiteral("importDamagedAt"),
    QStringLiteral("importNothingImported"),
    QStringLiteral("importNotAFile"),
    QStringLiteral("importTooDeep"),
    QStringLiteral("tournamentNotFound"),
    QStringLiteral("summaryLoadFailed"),
    QStringLiteral("summaryShareFailed"),
    QStringLiteral("powerPlayHammerLost"),
    QStringLiteral("removePowerPlay"),
    QStringLiteral("movePowerPlay"),
    QStringLiteral("teamNameTaken"),
    QStringLiteral("saveFailed"),
    QStringLiteral("deleteFailed"),
    QStringLiteral("deletingGame"),
    QStringLiteral("deletingTournament"),
    QStringLiteral("importingData"),
    QStringLiteral("dataChangeBusy"),
    QStringLiteral("loadFailed"),
    QStringLiteral("playerNameExample"),
    QStringLiteral("endsWithCount"),
    QStringLiteral("sessionNotRemembered"),
    QStringLiteral("playersWithCount"),
    QStringLiteral("coachEndScoresUnreadable"),
    QStringLiteral("vkAuthSubtitle"),
    QStringLiteral("lastSyncedAt"),
    QStringLiteral("emptyTournamentsTitle"),
    QStringLiteral("emptyTournamentsHint"),
    QStringLiteral("emptyGamesHint"),
    QStringLiteral("tacticPanelLetter"),
    QStringLiteral("teamPanelLetter"),
    QStringLiteral("textFilesFilter"),
    QStringLiteral("importNoNewRecords"),
    QStringLiteral("importSkipped"),
    QStringLiteral("importTeamsCount"),
    QStringLiteral("importGamesCount"),
    QStringLiteral("importShotsCount"),
    QStringLiteral("importStonesCount"),
    QStringLiteral("importEndScoresCount"),
    QStringLiteral("importTournamentsCount"),
    QStringLiteral("importLineupsCount"),
    QStringLiteral("importSkippedRepeats"),
    QStringLiteral("importSkippedRecordedAgain"),
    QStringLiteral("importSkippedWithoutGame"),
    QStringLiteral("importSkippedUnreadable"),
    QStringLiteral("importSkippedOtherDiscipline"),
    QStringLiteral("teamRemovedElsewhere"),
    QStringLiteral("tournamentRemovedElsewhere"),
    QStringLiteral("gameRemovedElsewhere"),
    QStringLiteral("shotRemovedElsewhere"),
};
// Taken from the list, so that a new key of our own moves the expected table sizes by itself. It
// must stay below kOwnKeys, because variables of one source file are initialised in the order they
// are written.
const qsizetype kOwnCount = kOwnKeys.size();
// Those of our own texts that take arguments, so have no read-only member.
const qsizetype kOwnArgumentCount = 18;

// The keys are plain ASCII identifiers, so Latin-1 conversion gives them back unchanged.
QString keyOf(const AppStringsRow &row) { return QString::fromLatin1(row.key); }

// Compares the rows with the two hand-written lists, so a key that is missing, added, repeated or
// moved within its group makes the test fail.
TEST(AppStringsTable, HoldsEveryScreenKeyOnceInTableOrder)
{
    QStringList keys;
    QStringList own;
    // Sorts the rows into two lists that each keep the row order. Our own keys may therefore stand
    // anywhere among the screens' keys in the table, as long as the order within each group holds.
    for (const AppStringsRow &row : AppStrings::rows())
        (kOwnKeys.contains(keyOf(row)) ? own : keys).append(keyOf(row));
    // The split is on single spaces, so each piece of the kScreenKeys literal but the last must
    // end in one; without it the last key of a piece would fuse with the first of the next.
    EXPECT_EQ(keys, QString::fromLatin1(kScreenKeys).split(u' '));
    // The list comparison alone would accept a key repeated in both places; the size of the set
    // shows that the 433 keys are distinct.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 433);
    EXPECT_EQ(own, kOwnKeys);
}

TEST(AppStringsTable, EveryKeyHasTextInBothLanguagesExceptTheTwoEnglishGaps)
{
    const auto &english = AppStrings::english().texts();
    const auto &russian = AppStrings::russian().texts();
    // With the 64 keys now in kOwnKeys this expects 497 Russian texts, and 495 English ones on the
    // next line.
    EXPECT_EQ(russian.size(), 433 + kOwnCount);
    EXPECT_EQ(english.size(), 431 + kOwnCount);
    for (const AppStringsRow &row : AppStrings::rows()) {
        const QString key = keyOf(row);
        // Adds the key to the message of a failure inside this pass of the loop, which would
        // otherwise not say which row was at fault.
        SCOPED_TRACE(key.toStdString());
        // QHash and QMap return an empty string from value() for an absent key, so a missing entry
        // fails here in the same way as a blank one.
        EXPECT_FALSE(russian.value(key).trimmed().isEmpty());
        if (kEnglishTableLacks.contains(key))
            EXPECT_FALSE(english.contains(key));
        else
            EXPECT_FALSE(english.value(key).trimmed().isEmpty());
        // The built-in text is required for all rows, the two English gaps included, since it is
        // what remains when a table has no entry.
        EXPECT_FALSE(QString::fromUtf8(row.builtIn).trimmed().isEmpty());
    }
}

TEST(AppStringsTable, EnglishFallsBackToBuiltInTextsForTheFifthSlide)
{
    // The English table lacks both keys, so these expected texts are the built-in ones, while
    // Russian has an entry of its own.
    const AppStrings &en = AppStrings::english();
    EXPECT_EQ(en.onbTitle5(), QStringLiteral("Export & import"));
    EXPECT_EQ(en.onbBody5(), QStringLiteral("Export shots to CSV for Excel or share a full JSON "
                                            "backup. Transfer between devices in two taps."));
    EXPECT_EQ(AppStrings::russian().onbTitle5(), QStringLiteral("Экспорт и обмен"));
}

TEST(AppStringsTable, MissingKeyGivesBuiltInEnglishText)
{
    // With no entries at all, each read below has to come from the built-in English text.
    const AppStrings empty{AppStrings::Table{}};
    EXPECT_EQ(empty.forceRateLabel(), QStringLiteral("Force rate"));
    EXPECT_EQ(empty.cancel(), QStringLiteral("Cancel"));
    // The member has a trailing underscore because delete is a reserved word in C++; the key
    // itself is "delete".
    EXPECT_EQ(empty.delete_(), QStringLiteral("Delete"));
    // The fallback also covers texts with arguments: the placeholder in the built-in text is still
    // replaced, here by 3.
    EXPECT_EQ(empty.gamesCountLabel(3), QStringLiteral("games: 3"));
    // The four different numbers show which argument lands where: games, teams, tournaments and
    // tactics, in that order.
    EXPECT_EQ(empty.accountSwitchBody(1, 2, 3, 4, QString()),
              QStringLiteral("This device has another account's data: games: 1, teams: 2, "
                             "tournaments: 3, tactics: 4. Transfer it to the current account?"));
}

// Every read-only member reads the key it is named after.
struct MemberCase {
    const char *key;
    // The type admits only const members without parameters that return QString, so texts with
    // arguments cannot be listed in this way.
    QString (AppStrings::*member)() const;
};

// The table file is included with its macros defined to yield one initialiser per text, so the
// array follows the table without a second list. The plain forms turn the member name into the key
// string. BRUMORA_TEXT_NAMED takes the key separately, for a member such as delete_ whose key
// differs from its name. The last two forms expand to nothing, which leaves out the texts that
// have no member of this type. The macros are undefined afterwards so that they do not leak into
// the code below.
const MemberCase kMembers[] = {
#define BRUMORA_TEXT(key, en, ru, ours) {#key, &AppStrings::key},
#define BRUMORA_TEXT_BUILTIN(key, en, ru, ours, builtIn) {#key, &AppStrings::key},
#define BRUMORA_TEXT_NAMED(member, key, en, ru, ours) {key, &AppStrings::member},
#define BRUMORA_TEXT_ARGS(key, en, ru, ours)
#define BRUMORA_TEXT_KEY(key, en, ru, ours)
#include "l10n/app_strings_table.inc"
#undef BRUMORA_TEXT
#undef BRUMORA_TEXT_BUILTIN
#undef BRUMORA_TEXT_NAMED
#undef BRUMORA_TEXT_ARGS
#undef BRUMORA_TEXT_KEY
};

// Fills a table in which each text is its own key in angle brackets, so that home must return
// "<home>". A member that read a different key, or fell back to its built-in text, would show at
// once.
TEST(AppStringsTable, EachReadOnlyMemberReadsItsOwnKey)
{
    AppStrings::Table table;
    for (const AppStringsRow &row : AppStrings::rows())
        table.insert(keyOf(row), QStringLiteral("<") + keyOf(row) + QStringLiteral(">"));
    const AppStrings strings(table);
    // Of the 433 screen keys, 17 take arguments, which leaves 416. With 64 keys of our own, 18 of
    // them without a read-only member, the array should hold 416 + 46 = 462 entries. The count
    // guards against a text given the wrong macro, which would drop out of the loop below
    // unnoticed.
    EXPECT_EQ(std::size(kMembers), 416u + static_cast<size_t>(kOwnCount - kOwnArgumentCount));
    // The parentheses around strings.*c.member are needed, because a call binds more tightly than
    // the member-pointer operator.
    for (const MemberCase &c : kMembers)
        EXPECT_EQ((strings.*c.member)(), QStringLiteral("<%1>").arg(QLatin1String(c.key)));
}

struct ArgumentMember {
    const char *key;
    // An initializer_list only refers to its elements. Here they live as long as the
    // namespace-scope array below, but a list filled from a temporary inside a function would be
    // left dangling.
    std::initializer_list<const char *> placeholders;
};

// Texts that take arguments, with the marks that must be present in them. Marks come in two
// styles, a percent sign with a letter or a name in braces, and the spelling here must match the
// table exactly. The same mark can mean different things in different texts: %s takes part in
// importedDetails beside three others, but stands alone in welcomeUser. A new text with arguments
// needs a row here to have its marks checked.
const ArgumentMember kArgumentMembers[] = {
    {"sessionReplacedBody", {"%d"}},
    {"importedDetails", {"%t", "%g", "%s", "%r"}},
    {"deleteTournamentContent", {"%s"}},
    {"deleteTeamContent", {"%s"}},
    {"welcomeUser", {"%s"}},
    {"syncTooLarge", {"%n"}},
    {"syncDone", {"%p", "%r"}},
    {"vkConfirmCode", {"{code}"}},
    {"deleteSituationContent", {"%s"}},
    {"powerPlayContent", {"%s"}},
    {"avgByGame", {"%s"}},
    {"winsLossesLabel", {"{w}", "{l}"}},
    {"gamesCountLabel", {"{n}"}},
    {"tutorialStepOf", {"{n}", "{m}"}},
    {"tutorialMinutes", {"{n}"}},
    {"endsWithCount", {"{n}"}},
    {"playersWithCount", {"{n}"}},
    {"accountSwitchBody", {"%g", "%t", "%r", "%c", "%a"}},
    {"accountSwitchBodyCurrent", {"%g", "%t", "%r", "%c"}},
    {"importDamagedAt", {"{line}", "{column}"}},
    {"coordsMigrationProgress", {"{n}", "{m}"}},
    {"importTeamsCount", {"{n}"}},
    {"importGamesCount", {"{n}"}},
    {"importShotsCount", {"{n}"}},
    {"importStonesCount", {"{n}"}},
    {"importEndScoresCount", {"{n}"}},
    {"importTournamentsCount", {"{n}"}},
    {"importLineupsCount", {"{n}"}},
    {"importSkippedRepeats", {"{records}"}},
    {"importSkippedRecordedAgain", {"{records}"}},
    {"importSkippedWithoutGame", {"{records}"}},
    {"importSkippedUnreadable", {"{records}"}},
    {"importSkippedOtherDiscipline", {"{records}"}},
};

// A mark dropped or altered in one translation would leave its value out of the shown text in that
// language alone, so both tables are checked.
TEST(AppStringsTable, ArgumentTextsHoldTheirPlaceholdersInBothLanguages)
{
    for (const ArgumentMember &member : kArgumentMembers) {
        const QString key = QString::fromLatin1(member.key);
        for (const AppStrings *strings : {&AppStrings::english(), &AppStrings::russian()}) {
            // Reads the raw table text, before any replacement, so the marks are still in it. An
            // absent key gives an empty text and fails on its first mark.
            const QString text = strings->texts().value(key);
            for (const char *placeholder : member.placeholders)
                EXPECT_TRUE(text.contains(QLatin1String(placeholder)))
                    << member.key << " lacks " << placeholder << ": " << text.toStdString();
        }
    }
    // The variant for the current account has no %a, unlike accountSwitchBody. The loop above only
    // tests that marks are present, so the absence needs a check of its own.
    EXPECT_FALSE(AppStrings::russian().texts().value(QStringLiteral("accountSwitchBodyCurrent"))
                     .contains(QLatin1String("%a")));
}

// Pins down which English texts are marked as our own, so that marking another row, or unmarking
// one of these, has to be a deliberate change here as well.
TEST(AppStringsTable, EnglishTextsWrittenByUsAreTheThreeWithoutAnyTextAndTheCountForms)
{
    QStringList oursEnglish;
    for (const AppStringsRow &row : AppStrings::rows()) {
        if (kOwnKeys.contains(keyOf(row))) {
            // Keys of our own must be marked for both languages. They are then skipped, so that
            // the list below holds only screen keys.
            EXPECT_EQ(row.ours, Ours::both) << row.key;
            continue;
        }
        // Rows marked for Russian alone are left out, as the list concerns the English side.
        if (row.ours == Ours::en || row.ours == Ours::both)
            oursEnglish.append(keyOf(row));
    }
    // The order matters, because the keys were gathered in row order. The extra parentheses keep
    // the preprocessor from taking the commas inside the braces as separate macro arguments.
    EXPECT_EQ(oursEnglish, (QStringList{QStringLiteral("noTacticNote"),
                                        QStringLiteral("noTeamNote"),
                                        QStringLiteral("orViaTelegram"),
                                        QStringLiteral("importedDetails")}));
}

struct TableChoiceCase {
    // Also becomes part of the test's name, where GoogleTest allows only letters, digits and
    // underscores; hence "enWithSpace" for the code "en ".
    const char *name;
    QString code;
    bool english;
};

void PrintTo(const TableChoiceCase &c, std::ostream *os) { *os << c.name; }

class TableChoice : public ::testing::TestWithParam<TableChoiceCase> {};

// Anything but the exact code "en" selects Russian, while the locale still reports the code it was
// given: "de" stays "de" with Russian texts.
TEST_P(TableChoice, OnlyExactlyEnGivesEnglish)
{
    const TableChoiceCase &c = GetParam();
    const AppLocale locale = AppLocale::forCode(c.code);
    EXPECT_EQ(locale.localeCode, c.code);
    EXPECT_EQ(locale.strings.cancel(), c.english ? QStringLiteral("Cancel") : QStringLiteral("Отмена"));
    // Compares addresses, not contents: forLocale must return a reference to one of the two shared
    // tables and not build a new one.
    EXPECT_EQ(&AppStrings::forLocale(c.code),
              c.english ? &AppStrings::english() : &AppStrings::russian());
}

// "EN" and "en " are expected to give Russian, which fixes that the code is neither case-folded
// nor trimmed before it is compared.
INSTANTIATE_TEST_SUITE_P(Codes, TableChoice,
                         ::testing::Values(TableChoiceCase{"en", QStringLiteral("en"), true},
                                           TableChoiceCase{"ru", QStringLiteral("ru"), false},
                                           TableChoiceCase{"upperEN", QStringLiteral("EN"), false},
                                           TableChoiceCase{"empty", QString(), false},
                                           TableChoiceCase{"de", QStringLiteral("de"), false},
                                           TableChoiceCase{"enWithSpace", QStringLiteral("en "), false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace brumora
