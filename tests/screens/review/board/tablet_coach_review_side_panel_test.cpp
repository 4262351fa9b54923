/*
 * Drives the coach's note panel inside a real, shown host widget, using mouse clicks and option
 * changes. Two states are followed separately: whether the panel is visible, which depends on
 * there being a note, and whether it is expanded or closed to a circle. Each test calls show
 * first, then changes the panel through setOptions, often with a copy of its current options made
 * by with.
 */
#include "board/tablet_coach_note_panel.h"

#include "ui/motion.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace brumora {
namespace {

class ReviewPanelTest : public ::testing::Test {
 protected:
  // The switch is global, so TearDown has to turn it back on for later tests. With animations off,
  // the checks can read the panel's state and size right after a click or an option change.
  void SetUp() override { motion::setAnimationsEnabled(false); }
  void TearDown() override {
    // Destroying the host also deletes the panel, its Qt child, while animations are still off.
    host.reset();
    motion::setAnimationsEnabled(true);
  }

  // The assertion at the end leaves only this helper when it fails; the calling test carries on.
  void show(TabletCoachNotePanelOptions options) {
    host = std::make_unique<QWidget>();
    host->resize(600, 400);
    panel = new TabletCoachNotePanel(std::move(options), host.get());
    panel->setAnchor(QPointF(8, 12), Qt::TopLeftCorner);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }

  // Copies the options now in force and replaces the text alone, so a test changes one thing at a
  // time. It reads panel, so show must have run before.
  [[nodiscard]] TabletCoachNotePanelOptions with(std::optional<QString> text) const {
    TabletCoachNotePanelOptions o = panel->options();
    o.text = std::move(text);
    return o;
  }

  std::unique_ptr<QWidget> host;
  // Not owned here: the host deletes it, so the pointer dangles once host is reset.
  TabletCoachNotePanel* panel = nullptr;
};

// The letter is a Cyrillic one, unlike the Latin T that begins the title, so the fallback test can
// tell a given letter from one taken from the title.
TabletCoachNotePanelOptions tactics(std::optional<QString> text) {
  return {.title = QStringLiteral("Tactics"),
          .color = QColor(0x05, 0x96, 0x69),
          .text = std::move(text),
          .letter = QStringLiteral("Т"),
          .width = 200,
          .height = 125};
}

struct BlankCase {
  const char* name;
  std::optional<QString> text;
};

class ReviewPanelBlankTest : public ReviewPanelTest,
                             public ::testing::WithParamInterface<BlankCase> {};

// The host is already shown, so an invisible panel here is hidden by its own doing. A first real
// note must both show and expand it.
TEST_P(ReviewPanelBlankTest, NoNoteNoPanel) {
  show(tactics(GetParam().text));
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(panel->hasNote());
  panel->setOptions(with(QStringLiteral("Guard first.")));
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->isExpanded());
}

INSTANTIATE_TEST_SUITE_P(, ReviewPanelBlankTest,
                         ::testing::Values(BlankCase{"none", std::nullopt},
                                           BlankCase{"empty", QString()},
                                           BlankCase{"spaces", QStringLiteral("  \n ")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviewPanelTest, OpensExpandedClosesAndReopensOnANewNoteOnly) {
  show(tactics(QStringLiteral("Guard first.")));
  EXPECT_TRUE(panel->isExpanded());
  EXPECT_EQ(panel->noteView()->toPlainText(), "Guard first.");
  EXPECT_EQ(panel->editButton(), nullptr);  // no edit action handed in
  QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(panel->isExpanded());
  EXPECT_NEAR(panel->panelRect().width(), 38, 1e-9);

  // Setting the same text again is no new note, so a panel the user closed stays closed.
  panel->setOptions(with(QStringLiteral("Guard first.")));
  EXPECT_FALSE(panel->isExpanded());
  // Blank text hides the panel without expanding it; the different note that follows brings it
  // back open.
  panel->setOptions(with(QStringLiteral("   ")));
  EXPECT_FALSE(panel->isExpanded());
  EXPECT_FALSE(panel->isVisible());
  panel->setOptions(with(QStringLiteral("Come around the guard.")));
  EXPECT_TRUE(panel->isExpanded());
  EXPECT_TRUE(panel->isVisible());

  // A tap on the closed circle opens it.
  QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
  // The closed circle may be smaller than the widget, so the click is aimed at the centre of
  // panelRect.
  QTest::mouseClick(panel, Qt::LeftButton, {}, panel->panelRect().center().toPoint());
  EXPECT_TRUE(panel->isExpanded());
}

TEST_F(ReviewPanelTest, PencilRunsTheEditAndTheLetterFallsBack) {
  int edits = 0;
  TabletCoachNotePanelOptions options = tactics(QStringLiteral("Note"));
  options.onEdit = [&edits] { ++edits; };
  show(options);
  ASSERT_NE(panel->editButton(), nullptr);
  QTest::mouseClick(panel->editButton(), Qt::LeftButton);
  EXPECT_EQ(edits, 1);

  // With no letter given, "Tactics" supplies "T"; once the title is empty too, the panel shows
  // "?".
  options.letter.clear();
  panel->setOptions(options);
  EXPECT_EQ(panel->displayLetter(), "T");
  options.title.clear();
  panel->setOptions(options);
  EXPECT_EQ(panel->displayLetter(), "?");
}

}  // namespace
}  // namespace brumora
