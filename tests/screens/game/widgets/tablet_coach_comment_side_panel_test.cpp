/*
 * Checks the collapsible coach note panel, first alone and then as the tactic and team pair placed
 * over a board. The fixture tests play the host: they feed text in with setOptions and collect
 * what onChanged reports, so an edit becomes a note only once the test passes it back. Sizes and
 * visibility are mostly read straight after a state change, which works because animations are
 * switched off; the one test of the animation switches them on and polls instead. The later tests
 * build panels with createTabletCoachPanel, place them with placeTabletCoachPanel and read the
 * geometry, and the parameterised one saves a picture for each case.
 */
#include "board/tablet_coach_note_panel.h"

#include "l10n/app_strings.h"
#include "board/core/board_model.h"
#include "board/board_widget.h"
#include "board/tablet_coach_panels.h"
#include "tutorial/tutorial_anchors.h"
#include "ui/motion.h"
#include "support/test_theme.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>
#include <chrono>

namespace brumora {
namespace {

const QColor kAccent(0x05, 0x96, 0x69);

// Counts the presses that reach the panel's parent.
class PressCounter : public QWidget {
 public:
  // Qt passes a mouse press that a child ignores on to its parent, so a count above zero means the
  // panel let a press through.
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    QWidget::mousePressEvent(event);
  }
};

class TabletPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { motion::setAnimationsEnabled(false); }
  void TearDown() override {
    // Members are destroyed in reverse order, so without this reset `changes` would go before the
    // panel whose callback writes to it.
    host.reset();
    motion::setAnimationsEnabled(true);
  }

  // Replaces any onChanged in the options with the recorder, so a test reads edits from `changes`
  // and cannot pass a callback of its own.
  void show(TabletCoachNotePanelOptions options) {
    options.onChanged = [this](const QString& text) { changes.push_back(text); };
    host = std::make_unique<PressCounter>();
    host->resize(600, 400);
    // The host owns the panel as its Qt parent; `panel` is a plain pointer that is valid only
    // until the host is reset.
    panel = new TabletCoachNotePanel(std::move(options), host.get());
    panel->setAnchor(QPointF(8, 12), Qt::TopLeftCorner);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }

  // Starts from the panel's current options, so the title, size, letter and recorder survive and
  // only the text differs. A fresh tactics() would drop the recorder.
  [[nodiscard]] TabletCoachNotePanelOptions optionsWith(QString text) const {
    TabletCoachNotePanelOptions o = panel->options();
    o.text = std::move(text);
    return o;
  }

  // panelRect() is in the panel widget's own coordinates, which is also what QTest::mouseClick
  // expects for a position.
  [[nodiscard]] QPoint panelCentre() const { return panel->panelRect().center().toPoint(); }

  std::unique_ptr<PressCounter> host;
  TabletCoachNotePanel* panel = nullptr;
  std::vector<QString> changes;
};

// The default letter is the Cyrillic Т, which compares unequal to the Latin T that starts the
// title. That lets a test tell a letter that was given from one taken from the title.
TabletCoachNotePanelOptions tactics(QString letter = QStringLiteral("Т"),
                                           QString title = QStringLiteral("Tactics")) {
  return {.title = std::move(title),
          .hint = QStringLiteral("Tactics (comment)..."),
          .color = kAccent,
          .letter = std::move(letter),
          .width = 200,
          .height = 125};
}

TEST_F(TabletPanelTest, ShowsItsLetterOrTheTitlesFirstOrAQuestionMark) {
  show(tactics());
  EXPECT_EQ(panel->displayLetter(), QStringLiteral("Т"));
  EXPECT_EQ(panel->toolTip(), "Tactics");
  // The {} is an empty letter, not a request for the default argument, so the panel has to fall
  // back on the title's first character.
  panel->setOptions(tactics({}, QStringLiteral("Tactics")));
  EXPECT_EQ(panel->displayLetter(), "T");
  panel->setOptions(tactics({}, {}));
  EXPECT_EQ(panel->displayLetter(), "?");
}

TEST_F(TabletPanelTest, OpensOnATapOfTheCircleAndClosesWithItsButtonKeepingTheText) {
  show(tactics());
  EXPECT_FALSE(panel->isExpanded());
  // 38 by 38 is the closed circle; the same figure is the starting width in the animation test.
  EXPECT_EQ(panel->panelRect().size(), QSizeF(38, 38));
  EXPECT_FALSE(panel->field()->isVisible());

  QTest::mouseClick(panel, Qt::LeftButton, {}, panelCentre());
  EXPECT_TRUE(panel->isExpanded());
  EXPECT_EQ(panel->panelRect().size(), QSizeF(200, 125));
  EXPECT_TRUE(panel->field()->isVisible());
  // The widget's position and the panel's offset inside it are added, because the widget need not
  // begin where the visible panel does. The sum must still be the anchor given in show().
  EXPECT_EQ(panel->geometry().topLeft() + panel->panelRect().topLeft().toPoint(), QPoint(8, 12));

  // A tap on the open panel away from its controls does nothing and does not reach the board.
  QTest::mouseClick(panel, Qt::LeftButton, {}, panel->panelRect().bottomRight().toPoint() - QPoint(3, 2));
  EXPECT_TRUE(panel->isExpanded());
  EXPECT_EQ(host->presses, 0);

  panel->field()->setFocus();
  QTest::keyClicks(panel->field(), "draw");
  // Proves that the field really held the focus, so that the check after closing shows the focus
  // being given up rather than never taken.
  EXPECT_TRUE(panel->field()->hasFocus());
  QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(panel->isExpanded());
  EXPECT_FALSE(panel->field()->hasFocus());
  // The host never passed "draw" back, so the text survives in the field itself and not through
  // the options.
  EXPECT_EQ(panel->field()->toPlainText(), "draw");
  EXPECT_EQ(panel->toolTip(), "Tactics");
}

TEST_F(TabletPanelTest, EveryEditReportsTheWholeTextAndTheRingFollowsTheHostsText) {
  show(tactics());
  panel->setExpanded(true, false);
  panel->field()->setFocus();
  QTest::keyClicks(panel->field(), "ab c");
  // One report for each key, and each carries the full text. The third, "ab ", shows that a
  // trailing space is reported as typed and not trimmed.
  EXPECT_EQ(changes, (std::vector<QString>{"a", "ab", "ab ", "ab c"}));
  // The host has not passed the note back: no note yet.
  EXPECT_FALSE(panel->hasNote());
  panel->setOptions(optionsWith("ab c"));
  EXPECT_TRUE(panel->hasNote());
  EXPECT_EQ(changes.size(), 4u);  // the host's own text is no edit
  // Text made of spaces alone counts as no note, although the string is not empty.
  panel->setOptions(optionsWith("   "));
  EXPECT_FALSE(panel->hasNote());
}

TEST_F(TabletPanelTest, NewHostTextReplacesTheFieldAndAnEmptyOneClosesThePanel) {
  show(tactics());
  // The panel is still closed here: the hidden field takes the host's text too, so it is right
  // when the panel opens.
  panel->setOptions(optionsWith("guard left"));
  EXPECT_EQ(panel->field()->toPlainText(), "guard left");
  panel->setExpanded(true, false);

  panel->setOptions(optionsWith("come around"));
  EXPECT_EQ(panel->field()->toPlainText(), "come around");
  EXPECT_TRUE(panel->isExpanded());
  // Text set by the host must not come back through onChanged, or a host that stores each report
  // would answer its own update.
  EXPECT_TRUE(changes.empty());

  // The text goes from filled to empty, and that change is what closes the panel; the field is
  // emptied without a report.
  panel->setOptions(optionsWith({}));
  EXPECT_FALSE(panel->isExpanded());
  EXPECT_EQ(panel->field()->toPlainText(), "");
  EXPECT_TRUE(changes.empty());

  // Empty after empty leaves an open panel open.
  panel->setExpanded(true, false);
  panel->setOptions(optionsWith({}));
  EXPECT_TRUE(panel->isExpanded());
}

TEST_F(TabletPanelTest, TheRingOfAClosedPanelIsStrongerWithANote) {
  show(tactics());
  // Samples the closed circle's outline where it meets the left side of its rectangle, at mid
  // height. toPoint() rounds, so with a whole-number left edge the 0.9 lands on the second pixel
  // column.
  const auto ringPixel = [this] {
    const QImage image = panel->grab().toImage();
    const QRectF r = panel->panelRect();
    return image.pixelColor(QPointF(r.left() + 0.9, r.center().y()).toPoint());
  };
  const QColor without = ringPixel();
  panel->setOptions(optionsWith("hold the centre"));
  const QColor with = ringPixel();
  // Sum of the differences of the three colour channels; alpha plays no part.
  const auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  };
  // Compares the two rings with each other and not with fixed colours, so the test holds for
  // whatever lies behind the ring.
  EXPECT_LT(distance(with, kAccent), distance(without, kAccent));
}

TEST_F(TabletPanelTest, AnimatesItsSizeKeepingItsAnchoredCorner) {
  motion::setAnimationsEnabled(true);
  show(tactics());
  // Anchored by its right corner, the panel has to grow to the left: the right edge stays at 500
  // while the width changes.
  panel->setAnchor(QPointF(500, 12), Qt::TopRightCorner);
  const auto rightEdge = [this] {
    return panel->geometry().left() + panel->panelRect().right();
  };
  EXPECT_NEAR(rightEdge(), 500, 1);
  panel->setExpanded(true);
  // Held halfway through, whatever the machine's load.
  const QList<QVariantAnimation*> animations = panel->findChildren<QVariantAnimation*>();
  // The count is asserted so that the loop below holds everything that moves; an animation left
  // running would change the size while it is being measured.
  ASSERT_EQ(animations.size(), 2);
  for (QVariantAnimation* a : animations) {
    // Pausing first stops the clock from moving the value on; setCurrentTime then puts both
    // animations at the same moment.
    a->pause();
    a->setCurrentTime(110);
  }
  const QSizeF midway = panel->panelRect().size();
  // 38 + 162 * 0.5 = 119, with one pixel allowed either way. Changing the duration means changing
  // the 110 above with it, since that must remain half of the run.
  EXPECT_NEAR(midway.width(), 38 + (200 - 38) * 0.5, 1);  // ease-in-out: half at half time
  EXPECT_NEAR(rightEdge(), 500, 1);
  for (QVariantAnimation* a : animations) a->resume();
  // The rest of the run depends on the event loop and the machine, so the end size is polled for;
  // the 2000 ms are only a ceiling.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (panel->panelRect().size()) == (QSizeF(200, 125)); }, std::chrono::milliseconds(2000))) << "panel->panelRect().size() == QSizeF(200, 125)";
  EXPECT_NEAR(rightEdge(), 500, 1);
  panel->setExpanded(false);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (panel->panelRect().size()) == (QSizeF(38, 38)); }, std::chrono::milliseconds(2000))) << "panel->panelRect().size() == QSizeF(38, 38)";
  // Polled separately, so the test does not demand that the field is hidden in the same step in
  // which the size arrives.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!panel->field()->isVisible()); }, std::chrono::milliseconds(2000)));
}

TEST(TabletCoachPanels, LiveTextsColoursAndTutorialTargets) {
  QWidget area;
  area.resize(1100, 720);
  std::vector<QString> notes;
  auto* tactic = createTabletCoachPanel(TabletNoteKind::tactic, AppStrings::russian(), {},
                                        [&](const QString& t) { notes.push_back(t); }, 220, &area);
  // This one gets a text and no callback, while the tactic panel gets a callback and no text, so
  // both ways of leaving an argument out are covered.
  auto* team = createTabletCoachPanel(TabletNoteKind::team, AppStrings::english(), "x", {}, 180,
                                      &area);
  EXPECT_EQ(tactic->options().title, QStringLiteral("Тактика"));
  EXPECT_EQ(tactic->options().hint, QStringLiteral("Тактика (комментарий)..."));
  EXPECT_EQ(tactic->displayLetter(), QStringLiteral("Т"));
  EXPECT_EQ(tactic->options().color, QColor(0x05, 0x96, 0x69));
  EXPECT_EQ(team->options().title, "Team Interaction");
  EXPECT_EQ(team->displayLetter(), QStringLiteral("TI"));  // the English table's
  EXPECT_EQ(team->options().color, QColor(0x25, 0x63, 0xEB));
  EXPECT_EQ(team->options().height, 125);
  EXPECT_EQ(team->field()->toPlainText(), "x");
  // `area` has no parent, so window() returns `area` itself and the lookup starts at the widget
  // that holds both panels.
  const TutorialAnchors anchors(area.window());
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tabletTacticPanel), tactic);
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tabletTeamPanel), team);

  placeTabletCoachPanel(tactic, TabletNoteKind::tactic, QRectF(0, 0, 1100, 720));
  placeTabletCoachPanel(team, TabletNoteKind::team, QRectF(0, 0, 1100, 720));
  EXPECT_EQ(tactic->geometry().topLeft() + tactic->panelRect().topLeft().toPoint(), QPoint(8, 12));
  // The team panel mirrors the tactic one: its right edge keeps the same 8 pixels from the area's
  // right side, at 1092.
  EXPECT_EQ(team->geometry().left() + team->panelRect().right(), 1100 - 8);
}

// ---- Screens ------------------------------------------------------------------------------

struct PanelsCase {
  // Used both as the test's name suffix and in the picture's file name, so it must be unique and
  // limited to letters, digits and underscores, as GoogleTest demands.
  const char* name;
  Brightness brightness;
  bool russian;
  // Opens the tactic panel only; the team panel stays closed but gets a note, so one picture shows
  // both states.
  bool open;
  QSize area;
};

class TabletPanelsRenderTest : public ::testing::TestWithParam<PanelsCase> {
 protected:
  void SetUp() override { motion::setAnimationsEnabled(false); }
  void TearDown() override { motion::setAnimationsEnabled(true); }
};

// The longest title, "Командное взаимодействие", is whole in an open panel of the widest size
// (a little smaller where it must be), and only a narrow panel cuts it.
TEST(TabletCoachPanels, TheTeamPanelsRussianTitleIsWholeInAWidePanel) {
  motion::setAnimationsEnabled(false);
  TestTheme theme(Brightness::light);
  const QString title = AppStrings::russian().teamInteraction();
  for (const auto& [width, whole] : {std::pair{220.0, true}, std::pair{110.0, false}}) {
    QWidget area;
    area.resize(1100, 720);
    auto* team = createTabletCoachPanel(TabletNoteKind::team, AppStrings::russian(), {}, {}, width, &area);
    placeTabletCoachPanel(team, TabletNoteKind::team, QRectF(0, 0, 1100, 720));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    team->setExpanded(true, false);
    // Lets pending layout work run, since the width of the title widget is read next.
    QCoreApplication::processEvents();
    QWidget* shown = team->titleWidget();
    ASSERT_NE(shown, nullptr);
    // Works the fitted font out again from the widget's base font and width, so the two checks
    // below test the fitting function and not painted pixels.
    const QFont font = tabletPanelTitleFont(title, shown->font(), shown->width());
    // Tests both directions: at 220 the title must fit, and at 110 it must not.
    EXPECT_EQ(QFontMetricsF(font).horizontalAdvance(title) <= shown->width(), whole) << width;
    EXPECT_GE(font.pixelSize(), shown->font().pixelSize() - 3) << "never much smaller than the others";
    if (whole) {
      // build/tests/screens/game/widgets/tablet_panels_team_ru_open.png
      area.grab().save(QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("tablet_panels_team_ru_open.png")));
    }
  }
  motion::setAnimationsEnabled(true);
}

// Both panels over the upper corners of a board area, as the live screen lays them.
TEST_P(TabletPanelsRenderTest, RendersThePanelsOverTheBoard) {
  const PanelsCase& c = GetParam();
  TestTheme theme(c.brightness);
  const AppStrings& strings = c.russian ? AppStrings::russian() : AppStrings::english();
  QWidget area;
  theme.on(area);
  area.resize(c.area);
  auto* board = new BoardWidget({.activeStoneNumber = 1, .activeTeam = "red"}, &area);
  board->setGeometry(QRect(QPoint(0, 0), c.area));
  // Takes the scale from the area's size because the panel width is needed before the board is
  // shown; the check after showing confirms that the board arrived at the same scale.
  const double s = SheetGeometry::fromSize(QSizeF(c.area)).pxPerMeter;
  const double width = tabletCoachPanelWidth(c.area.width(), s);
  auto* tactic = createTabletCoachPanel(TabletNoteKind::tactic, strings, {}, {}, width, &area);
  auto* team = createTabletCoachPanel(TabletNoteKind::team, strings, {}, {}, width, &area);
  placeTabletCoachPanel(tactic, TabletNoteKind::tactic, QRectF(QPointF(0, 0), QSizeF(c.area)));
  placeTabletCoachPanel(team, TabletNoteKind::team, QRectF(QPointF(0, 0), QSizeF(c.area)));
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  EXPECT_EQ(board->model().boardLayout().geometry.pxPerMeter, s);

  if (c.open) {
    const QString note = c.russian ? QStringLiteral("Гард по центру, затем заход за него")
                                   : QStringLiteral("Centre guard, then come around it");
    TabletCoachNotePanelOptions o = tactic->options();
    o.text = note;
    tactic->setOptions(o);
    tactic->setExpanded(true, false);
    o = team->options();
    o.text = c.russian ? QStringLiteral("Свип раньше") : QStringLiteral("Sweep earlier");
    team->setOptions(o);  // closed, with a note: the stronger ring
    // With animations off the panel has its full width as soon as setExpanded returns.
    EXPECT_EQ(tactic->panelRect().width(), width);
    EXPECT_TRUE(tactic->field()->isVisible());
  }
  QCoreApplication::processEvents();
  const QImage image = area.grab().toImage();
  const QString file = QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("tablet_panels_%1.png").arg(c.name));
  ASSERT_TRUE(image.save(file)) << file.toStdString();
  // The panels stay beside the sheet, inside the area.
  EXPECT_LE(team->geometry().right(), c.area.width());
}

// Eight cases cross theme, language and open state at 1100 by 720; two more repeat open ones at
// 700 by 640, where less room is left beside the sheet.
INSTANTIATE_TEST_SUITE_P(
    , TabletPanelsRenderTest,
    ::testing::Values(
        PanelsCase{"light_en_closed", Brightness::light, false, false, QSize(1100, 720)},
        PanelsCase{"light_en_open", Brightness::light, false, true, QSize(1100, 720)},
        PanelsCase{"light_ru_closed", Brightness::light, true, false, QSize(1100, 720)},
        PanelsCase{"light_ru_open", Brightness::light, true, true, QSize(1100, 720)},
        PanelsCase{"dark_en_closed", Brightness::dark, false, false, QSize(1100, 720)},
        PanelsCase{"dark_en_open", Brightness::dark, false, true, QSize(1100, 720)},
        PanelsCase{"dark_ru_closed", Brightness::dark, true, false, QSize(1100, 720)},
        PanelsCase{"dark_ru_open", Brightness::dark, true, true, QSize(1100, 720)},
        PanelsCase{"light_en_open_narrow", Brightness::light, false, true, QSize(700, 640)},
        PanelsCase{"dark_ru_open_narrow", Brightness::dark, true, true, QSize(700, 640)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
