/*
 * Checks how placeholders in translated texts are filled, first through the AppStrings members and
 * then on PlaceholderText directly. Each parameterized case builds an AppStrings from a throwaway
 * table, calls one member through a lambda and compares the filled text. The later tests chain
 * replacements on a bare template and read the built-in English and Russian tables, so a change of
 * wording in those tables must be repeated here.
 */
#include "l10n/app_strings.h"
#include "l10n/placeholder_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace brumora {
namespace {

// The members take different numbers and types of arguments, so each case wraps its call in a
// lambda and the test body stays the same for all of them. The name also becomes part of the test
// name.
struct FillCase {
    const char *name;
    QString templateText;
    std::function<QString(const AppStrings &)> fill;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure; a type
// it can't print is shown as raw bytes.
void PrintTo(const FillCase &c, std::ostream *os) { *os << c.name; }

class PlaceholderFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(PlaceholderFill, FillsTheTemplateOfItsKey)
{
    const FillCase &c = GetParam();
    // Each member reads its own key; giving every argument member the same template lets one
    // table serve all cases.
    AppStrings::Table table;
    // A case can only call a member whose key is listed here, because the member would not find
    // the case's template otherwise.
    for (const char *key : {"importedDetails", "tutorialStepOf", "avgByGame", "vkConfirmCode",
                            "deleteTeamContent", "sessionReplacedBody", "syncDone",
                            "winsLossesLabel", "gamesCountLabel", "tutorialMinutes",
                            "syncTooLarge", "welcomeUser", "accountSwitchBody",
                            "accountSwitchBodyCurrent", "avgByEnd"})
        table.insert(QString::fromLatin1(key), c.templateText);
    EXPECT_EQ(c.fill(AppStrings(table)), c.expected);
}

// Percent placeholders are filled once: with "%t and %t, %g" the first %t takes 5, the second
// stays and %g takes 6, while 7 and 8 have no place and are dropped. Brace placeholders are filled
// wherever they occur. A percent sign that starts no placeholder of the called member is plain
// text. Inserted values are final: a name "%g%t" stays as it is while the template's own %g and %t
// take 1 and 2.
const FillCase kFillCases[] = {
    {"PercentPlaceholderReplacedOnlyOnce", "%t and %t, %g",
     [](const AppStrings &s) { return s.importedDetails(5, 6, 7, 8); }, "5 and %t, 6"},
    {"BracePlaceholderReplacedEverywhere", "{n}/{n} of {m} ({m})",
     [](const AppStrings &s) { return s.tutorialStepOf(2, 7); }, "2/2 of 7 (7)"},
    {"BarePercentLeftAlone", "%s average % by game",
     [](const AppStrings &s) { return s.avgByGame(QStringLiteral("Север")); },
     "Север average % by game"},
    {"PercentWithoutPlaceholderLetterIsPlainText", "100% %x %s",
     [](const AppStrings &s) { return s.welcomeUser(QStringLiteral("ann")); }, "100% %x ann"},
    {"MemberWithoutArgumentsReplacesNothing", "Average team % by end %s {n}",
     [](const AppStrings &s) { return s.avgByEnd(); }, "Average team % by end %s {n}"},
    {"ArgumentHoldingPercentPlaceholderInsertedUnchanged", "Team «%s» %s",
     [](const AppStrings &s) { return s.deleteTeamContent(QStringLiteral("A%sB")); },
     "Team «A%sB» %s"},
    {"ArgumentHoldingBracePlaceholderInsertedUnchanged", "Code: {code} / {code}",
     [](const AppStrings &s) { return s.vkConfirmCode(QStringLiteral("{code}1")); },
     "Code: {code}1 / {code}1"},
    {"InsertedNameNotScannedByLaterPlaceholders", "%a: %g %t %r %c",
     [](const AppStrings &s) { return s.accountSwitchBody(1, 2, 3, 4, QStringLiteral("%g%t")); },
     "%g%t: 1 2 3 4"},
    {"MissingPlaceholderLeavesTextUnchanged", "Synced",
     [](const AppStrings &s) { return s.syncDone(3, 4); }, "Synced"},
    {"NumbersWithoutGrouping", "%p/%r",
     [](const AppStrings &s) { return s.syncDone(1234567, -5); }, "1234567/-5"},
    {"BracesReplacedInTheirOrder", "{w}-{l} {w}",
     [](const AppStrings &s) { return s.winsLossesLabel(10, 2); }, "10-2 10"},
    {"DeviceNameInsertedOnce", "(%d) (%d)",
     [](const AppStrings &s) { return s.sessionReplacedBody(QStringLiteral("Android")); },
     "(Android) (%d)"},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, PlaceholderFill, ::testing::ValuesIn(kFillCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlaceholderText, ValueInsertedForOnePlaceholderIsNotFilledByTheNext)
{
    // The first call turns %a into the text "%b". The second must pass over that inserted text and
    // fill the template's own %b, where a plain first-match search would give "X %b".
    EXPECT_EQ(PlaceholderText(QStringLiteral("%a %b"))
                  .replaceFirst(u"%a", QStringLiteral("%b"))
                  .replaceFirst(u"%b", QStringLiteral("X"))
                  .toString(),
              QStringLiteral("%b X"));
    // The same rule for replaceAll: both {n} become "{m}", and only the {m} of the template
    // becomes 7. Plain chained replacing would give "7 7 7".
    EXPECT_EQ(PlaceholderText(QStringLiteral("{n} {m} {n}"))
                  .replaceAll(u"{n}", QStringLiteral("{m}"))
                  .replaceAll(u"{m}", QStringLiteral("7"))
                  .toString(),
              QStringLiteral("{m} 7 {m}"));
}

TEST(PlaceholderText, FirstOccurrenceIsFoundAcrossEarlierInsertions)
{
    // The second call has to search the template text behind the inserted "1" as well, so the
    // later %a takes "2".
    EXPECT_EQ(PlaceholderText(QStringLiteral("x%ay%a"))
                  .replaceFirst(u"%a", QStringLiteral("1"))
                  .replaceFirst(u"%a", QStringLiteral("2"))
                  .toString(),
              QStringLiteral("x1y2"));
}

TEST(AppStringsArguments, AccountSwitchBodyChoosesTextByAccountName)
{
    // A null account name selects the sentence about the current account, and a given name is put
    // into the other one. The four different counts would reveal two swapped arguments.
    const AppStrings &en = AppStrings::english();
    EXPECT_EQ(en.accountSwitchBody(3, 2, 1, 0, QStringLiteral("coach")),
              QStringLiteral("This device has another account's data: games: 3, teams: 2, "
                             "tournaments: 1, tactics: 0. Transfer it to the account coach?"));
    EXPECT_EQ(en.accountSwitchBody(3, 2, 1, 0, QString()),
              QStringLiteral("This device has another account's data: games: 3, teams: 2, "
                             "tournaments: 1, tactics: 0. Transfer it to the current account?"));
    EXPECT_EQ(AppStrings::russian().accountSwitchBody(1, 1, 1, 1, QString()),
              QStringLiteral("На этом устройстве есть данные другого аккаунта: игры: 1, команды: "
                             "1, турниры: 1, тактика: 1. Перенести их в текущий аккаунт?"));
}

TEST(AppStringsArguments, BuiltInTablesFillTheirTexts)
{
    // The inserted team name is not translated, and the lone percent sign of the built-in text
    // survives the filling.
    EXPECT_EQ(AppStrings::english().avgByGame(QStringLiteral("Север")),
              QStringLiteral("Север average % by game"));
    EXPECT_EQ(AppStrings::russian().importedDetails(1, 2, 3, 4),
              QStringLiteral("Импортировано: команд 1, игр 2, бросков 3, турниров 4"));
    EXPECT_EQ(AppStrings::english().deleteTournamentContent(QStringLiteral("Cup")),
              QStringLiteral("Delete tournament \"Cup\" and all its games?"));
    EXPECT_EQ(AppStrings::russian().tutorialStepOf(2, 9), QStringLiteral("Шаг 2 из 9"));
    EXPECT_EQ(AppStrings::english().powerPlayContent(QStringLiteral("Red")),
              QStringLiteral("Red has the hammer and may call Power Play — once per game.\n"
                             "The in-house stone moves to the 8-foot circle, the guard shifts to "
                             "the same side."));
}

} // namespace
} // namespace brumora
