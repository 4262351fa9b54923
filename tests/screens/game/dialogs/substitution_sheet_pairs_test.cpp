/*
 * Checks the sheet that swaps lead and second within the two pairs of a game. PairSwapSheetTest
 * opens it with fixed red and yellow pairs and an apply callback that appends what it was given,
 * and whether the sheet was still open, to applied. Tests click a side's toggle, confirm or
 * dismiss, await the task and then look at applied. Confirming calls apply once, before the sheet
 * closes, while dismissing leaves applied empty.
 */
#include "screens/game/dialogs/substitution_sheet.h"

#include "game_dialog_fixture.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "support/event_loop.h"
#include <chrono>

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

// Splits full names at the space: "Anna Orlova" becomes first name Anna and last name Orlova.
// QStringList::value() gives an empty string for a missing part instead of failing, and a third
// word would be dropped.
DmTeam pair(const char* name, const char* lead, const char* second) {
  const auto player = [](const char* full) {
    const QStringList parts = QString::fromUtf8(full).split(QLatin1Char(' '));
    return DmPlayer{parts.value(0), parts.value(1)};
  };
  return {.storedId = std::nullopt, .name = QString::fromUtf8(name), .lead = player(lead),
          .second = player(second)};
}

// One call of apply. The teams are copies, so they can be checked after the sheet is gone;
// sheetOpen has to be taken during the call.
struct Applied {
  DmTeam red;
  DmTeam yellow;
  bool immediate;
  bool sheetOpen;
};

class PairSwapSheetTest : public GameDialogFixture {
 protected:
  QCoro::Task<std::optional<ClassicLineups>> open(bool midEnd = false) {
    return SubstitutionSheet::show(
        root.navigator(),
        PairSwapOptions{
            .red = red,
            .yellow = yellow,
            .isMidEnd = midEnd,
            .apply = [this](const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
              applied.push_back({newRed, newYellow, immediate, root.navigator().canPop()});
            }});
  }
  SubstitutionSheet* sheet() const { return find<SubstitutionSheet>({}); }
  // Reads a name off one side's tile: "red" and "leadName" give the leadName label under tile_red.
  // The sheet must be open.
  QString shown(const char* side, const char* which) const {
    QWidget* tile = find<QWidget>(QStringLiteral("tile_") + QLatin1String(side));
    return tile->findChild<DialogElidedLabel*>(QLatin1String(which))->fullText();
  }

  const DmTeam red = pair("Polar Bears", "Anna Orlova", "Ivan Petrov");
  const DmTeam yellow = pair("Ice Foxes", "Eva Lis", "Tom Berg");
  std::vector<Applied> applied;
};

TEST_F(PairSwapSheetTest, ConfirmIsOffUntilASideIsToggledAndOffAgainAfterTwo) {
  useLanguage("en");
  auto task = open();
  ASSERT_NE(sheet(), nullptr);
  QPushButton* confirm = sheet()->confirmButton();
  EXPECT_EQ(confirm->text(), QStringLiteral("Apply substitution"));
  EXPECT_FALSE(confirm->isEnabled());
  click(confirm);
  EXPECT_TRUE(applied.empty());
  click(sheet()->pairs()->swapToggle(QStringLiteral("red")));
  EXPECT_TRUE(confirm->isEnabled());
  EXPECT_EQ(shown("red", "leadName"), QStringLiteral("Petrov I."));
  // A second toggle restores the first order, so there is nothing to apply and confirm is off
  // again: the button follows the lineup, not the number of clicks.
  click(sheet()->pairs()->swapToggle(QStringLiteral("red")));
  EXPECT_FALSE(confirm->isEnabled());
  EXPECT_EQ(shown("red", "leadName"), QStringLiteral("Orlova A."));
  EXPECT_EQ(shown("red", "secondName"), QStringLiteral("Petrov I."));
  clickButton(QStringLiteral("Cancel"));
  QCoro::waitFor(task);
  EXPECT_TRUE(applied.empty());
}

// Between ends the swap applies at once; during an end it is scheduled, so immediate is the
// opposite of midEnd.
struct ConfirmCase {
  const char* name;
  bool midEnd;
  const char* label;
  bool immediate;
};

class PairSwapConfirmTest : public PairSwapSheetTest,
                                  public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(PairSwapConfirmTest, PassesBothSidesThenCloses) {
  useLanguage("en");
  auto task = open(GetParam().midEnd);
  EXPECT_EQ(sheet()->confirmButton()->text(), QString::fromUtf8(GetParam().label));
  // Comparing the two booleans checks that the notice is there mid-end and also that it is absent
  // between ends.
  EXPECT_EQ(find<QWidget>(QStringLiteral("midEndNotice")) != nullptr, GetParam().midEnd);
  click(sheet()->pairs()->swapToggle(QStringLiteral("red")));
  click(sheet()->confirmButton());
  QCoro::waitFor(task);
  ASSERT_EQ(applied.size(), 1u);
  const Applied& a = applied.front();
  EXPECT_EQ(a.immediate, GetParam().immediate);
  EXPECT_TRUE(a.sheetOpen);  // applied first, then closed
  EXPECT_FALSE(root.navigator().canPop());
  EXPECT_EQ(a.red.lead.lastName, QStringLiteral("Petrov"));
  EXPECT_EQ(a.red.second.lastName, QStringLiteral("Orlova"));
  // The swap changes who plays which role; the pair keeps its name and id.
  EXPECT_EQ(a.red.name, red.name);
  EXPECT_EQ(a.red.id(), red.id());
  EXPECT_EQ(a.yellow.lead.lastName, QStringLiteral("Lis"));
  EXPECT_EQ(a.yellow.second.lastName, QStringLiteral("Berg"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairSwapConfirmTest,
    ::testing::Values(ConfirmCase{"betweenEnds", false, "Apply substitution", true},
                      ConfirmCase{"midEnd", true, "Schedule substitution", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PairSwapSheetTest, ShowsItsTextsInRussian) {
  auto task = open(true);
  EXPECT_EQ(find<QLabel>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Замена игроков"));
  EXPECT_EQ(find<QLabel>(QStringLiteral("midEndNoticeText"))->text(),
            QStringLiteral("Изменения вступят в силу после завершения текущего энда"));
  EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Запланировать замену"));
  EXPECT_EQ(sheet()->pairs()->swapToggle(QStringLiteral("yellow"))->toolTip(), QStringLiteral("Первый ↔ Второй"));
  EXPECT_NE(button(QStringLiteral("Отмена")), nullptr);
  click(sheet()->pairs()->swapToggle(QStringLiteral("yellow")));
  click(sheet()->confirmButton());
  QCoro::waitFor(task);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_FALSE(applied.front().immediate);
  EXPECT_EQ(applied.front().yellow.lead.lastName, QStringLiteral("Berg"));
  EXPECT_EQ(applied.front().red.lead.lastName, QStringLiteral("Orlova"));
}

TEST_F(PairSwapSheetTest, TilesKeepTheFixedSideColours) {
  // The sheet takes no stone colours: a game with blue and green stones shows the same tiles.
  auto task = open();
  // The dot is looked up inside the side's tile, since both tiles have a child named tileDot.
  const auto dot = [this](const char* side) {
    return find<QWidget>(QStringLiteral("tile_") + QLatin1String(side))
        ->findChild<DialogColorDot*>(QStringLiteral("tileDot"))
        ->color();
  };
  EXPECT_EQ(dot("red"), QColor(0xE1, 0x53, 0x5E));
  EXPECT_EQ(dot("yellow"), QColor(0xF2, 0xCB, 0x49));
  // The arrow has another colour until the side is swapped, and takes the side's own colour with
  // the click.
  SwapToggle* toggle = sheet()->pairs()->swapToggle(QStringLiteral("yellow"));
  EXPECT_NE(toggle->arrowColor(), QColor(0xF2, 0xCB, 0x49));
  click(toggle);
  EXPECT_EQ(toggle->arrowColor(), QColor(0xF2, 0xCB, 0x49));
  EXPECT_EQ(toggle->rotation(), 180.0);  // animations are off: at once
  // The second click turns back to 0 instead of going on to 360.
  click(toggle);
  EXPECT_EQ(toggle->rotation(), 0.0);
  root.navigator().pop();
  QCoro::waitFor(task);
}

TEST_F(PairSwapSheetTest, TheToggleTurnsOverTimeWhenAnimationsAreOn) {
  motion::setAnimationsEnabled(true);
  SwapToggle toggle(QColor(0xE1535E));
  toggle.click();
  EXPECT_LT(toggle.rotation(), 180.0);
  EXPECT_TRUE(::brumora::test::waitUntil([&] { return toggle.rotation() == 180.0; }, std::chrono::milliseconds(5000)));
  // Put back because the tile test above reads the rotation right after a click and expects the
  // end value at once.
  motion::setAnimationsEnabled(false);
}

struct DismissCase {
  const char* name;
  void (*dismiss)(PairSwapSheetTest&);
};

class PairSwapDismissTest : public PairSwapSheetTest,
                                  public ::testing::WithParamInterface<DismissCase> {
 public:
  using GameDialogFixture::clickButton;
  using GameDialogFixture::pressEscape;
  using GameDialogFixture::tapOutside;
};

TEST_P(PairSwapDismissTest, CallsNothing) {
  auto task = open();
  // A side is swapped first, so there is a change that could be applied; an empty applied then
  // shows that dismissing drops it.
  click(sheet()->pairs()->swapToggle(QStringLiteral("red")));
  GetParam().dismiss(*this);
  QCoro::waitFor(task);
  EXPECT_TRUE(applied.empty());
  EXPECT_FALSE(root.navigator().canPop());
}

// The lambdas take the base fixture and cast to PairSwapDismissTest, where the helpers are public;
// the table is instantiated for that class alone. The cancel label is Russian, as this test sets
// no language.
INSTANTIATE_TEST_SUITE_P(
    Ways, PairSwapDismissTest,
    ::testing::Values(
        DismissCase{"cancel", [](PairSwapSheetTest& t) { static_cast<PairSwapDismissTest&>(t).clickButton(QStringLiteral("Отмена")); }},
        DismissCase{"tapOutside", [](PairSwapSheetTest& t) { static_cast<PairSwapDismissTest&>(t).tapOutside(); }},
        DismissCase{"escape", [](PairSwapSheetTest& t) { static_cast<PairSwapDismissTest&>(t).pressEscape(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
