/*
 * Checks the sheet for a stone that is out of play: its header text, its layout and which callback
 * an answer leads to. The header comes from a static function and is tested without a window. The
 * other tests use StoneOutSheetTest, whose open() passes callbacks that write their name to calls
 * and note whether a route could still be popped. A test gives an answer, awaits the task and then
 * reads these members, since the action is expected after the sheet has closed.
 */
#include "screens/game/dialogs/stone_out_sheet.h"

#include "game_dialog_fixture.h"
#include "l10n/app_strings.h"
#include "screens/game/dialogs/game_dialog_parts.h"

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

struct HeaderCase {
  const char* name;
  bool english;
  std::int64_t number;
  bool isStatic;
  const char* expected;
};

class StoneOutHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(StoneOutHeaderTest, NamesTheStone) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(StoneOutSheet::headerText(c.english ? AppStrings::english() : AppStrings::russian(),
                                      QStringLiteral("Team"), c.number, c.isStatic),
            QString::fromUtf8(c.expected));
}

// The number counts just when the stone is not static: 3 gives "#3", while 5 and 1 with isStatic
// set leave no trace in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoneOutHeaderTest,
    ::testing::Values(HeaderCase{"numbered", true, 3, false, "Team · #3 out of play"},
                      HeaderCase{"numberedRussian", false, 3, false, "Team · #3 за бортом"},
                      HeaderCase{"preplacedIgnoresTheNumber", true, 5, true,
                                 "Team · Stationary stone out of play"},
                      HeaderCase{"preplacedRussian", false, 1, true,
                                 "Team · Стационарный камень за бортом"}),
    [](const auto& info) { return std::string(info.param.name); });

// Records which action ran and whether the sheet was already gone then.
class StoneOutSheetTest : public GameDialogFixture {
 protected:
  QCoro::Task<> open(bool isStatic = false) {
    // Builds the callback for one name. It captures this, so the fixture must outlive the task;
    // the test bodies await the task before they end.
    auto record = [this](const char* what) {
      return [this, what] {
        calls << QString::fromLatin1(what);
        // Once true it stays true, so a call made too early is not hidden by a later one. canPop()
        // stands for the sheet being open, as it is the route these tests push.
        sheetOpenDuringCall = sheetOpenDuringCall || root.navigator().canPop();
      };
    };
    return StoneOutSheet::show(root.navigator(), {.onKeepInPlay = record("keep"),
                                                  .onUndo = record("undo"),
                                                  .stoneColor = QColor(0x2D77B3),
                                                  .stoneNumber = 3,
                                                  .teamName = QStringLiteral("Polar Bears"),
                                                  .isStatic = isStatic});
  }

  QStringList calls;
  bool sheetOpenDuringCall = false;
};

struct StoneOutAnswerCase {
  const char* name;
  void (*answer)(StoneOutSheetTest&);
  const char* expectedCall;  // nullptr: none
};

// Makes the helpers public, so the lambdas in the case table, which are not members, can call them
// after their cast.
class StoneOutAnswerTest : public StoneOutSheetTest,
                           public ::testing::WithParamInterface<StoneOutAnswerCase> {
 public:
  using GameDialogFixture::clickButton;
  using GameDialogFixture::pressEscape;
  using GameDialogFixture::tapOutside;
};

TEST_P(StoneOutAnswerTest, RunsItsActionAfterClosing) {
  useLanguage("en");
  auto task = open();
  GetParam().answer(*this);
  // Waiting comes before the checks: the action follows the closing, so calls could be read too
  // early without it.
  QCoro::waitFor(task);
  EXPECT_FALSE(root.navigator().canPop());
  EXPECT_FALSE(sheetOpenDuringCall);
  const QStringList expected = GetParam().expectedCall == nullptr
                                   ? QStringList()
                                   : QStringList{QString::fromLatin1(GetParam().expectedCall)};
  EXPECT_EQ(calls, expected);
}

// A tap outside and Escape count as Out: the sheet closes and neither callback runs. The labels
// are English because the test sets that language.
INSTANTIATE_TEST_SUITE_P(
    Answers, StoneOutAnswerTest,
    ::testing::Values(
        StoneOutAnswerCase{"keepInPlay",
                   [](StoneOutSheetTest& t) {
                     static_cast<StoneOutAnswerTest&>(t).clickButton(QStringLiteral("Keep in play"));
                   },
                   "keep"},
        StoneOutAnswerCase{"undo",
                   [](StoneOutSheetTest& t) {
                     static_cast<StoneOutAnswerTest&>(t).clickButton(QStringLiteral("Undo"));
                   },
                   "undo"},
        StoneOutAnswerCase{"out",
                   [](StoneOutSheetTest& t) {
                     static_cast<StoneOutAnswerTest&>(t).clickButton(QStringLiteral("Out"));
                   },
                   nullptr},
        StoneOutAnswerCase{"tapOutsideIsOut",
                   [](StoneOutSheetTest& t) { static_cast<StoneOutAnswerTest&>(t).tapOutside(); },
                   nullptr},
        StoneOutAnswerCase{"escapeIsOut",
                   [](StoneOutSheetTest& t) { static_cast<StoneOutAnswerTest&>(t).pressEscape(); },
                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoneOutSheetTest, ShowsTheStoneAndItsButtons) {
  // No language is set here, so the texts are Russian. With isStatic true the header leaves out
  // the stone number 3 that open() passes.
  auto task = open(true);
  auto* header = find<DialogElidedLabel>(QStringLiteral("stoneOutHeader"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->fullText(), QStringLiteral("Polar Bears · Стационарный камень за бортом"));
  auto* dot = popup()->view()->findChild<DialogColorDot*>();
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->color(), QColor(0x2D77B3));
  QPushButton* keep = button(QStringLiteral("Оставить в игре"));
  QPushButton* undo = button(QStringLiteral("Отменить"));
  QPushButton* out = button(QStringLiteral("Аут"));
  ASSERT_TRUE(keep && undo && out);
  EXPECT_EQ(keep->property("variant").toString(), QStringLiteral("tonal"));
  EXPECT_EQ(undo->property("variant").toString(), QStringLiteral("outlined"));
  // The geometry pins the layout: keep sits above, undo and out share the line below with equal
  // widths, undo on the left.
  EXPECT_LT(keep->y(), undo->y());
  EXPECT_EQ(undo->geometry().center().y(), out->geometry().center().y());
  EXPECT_LT(undo->x(), out->x());
  EXPECT_NEAR(undo->width(), out->width(), 1);
  EXPECT_GT(keep->width(), out->width());
  click(out);
  QCoro::waitFor(task);
  EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
}  // namespace brumora
