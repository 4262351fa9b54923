// Renders the bubble and the pill over a stand-in screen, in both themes, narrow and wide:
// build/tests/tutorial/overlay/tutorial_*.png (looked at by eye; emoji are never compared).
#include "tutorial/overlay/tutorial_bubble.h"
#include "tutorial/overlay/tutorial_pill.h"
#include "tutorial/placement/tutorial_placement.h"

#include "support/test_theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// A plain screen with a few cards and one lit control, dimmed around it, with the arrow the
// placement asks for.
class Scene : public QWidget {
 public:
  // In scene coordinates. Without a target there is no lit control and no hole in the dimming.
  std::optional<QRectF> target;
  bool dim = true;
  // Bounding box of a triangle whose tip is at the middle of the bottom edge; arrowUp is the
  // mirror image. A default rect gives three equal points, so an arrow that is not set paints
  // nothing.
  QRectF arrowDown;
  QRectF arrowUp;

 protected:
  // The order matters: screen, lit control, dimming, arrows. The arrows come last so that the
  // dimming does not darken them.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), themeColor(this, &ColorRoles::surface));
    p.fillRect(QRect(0, 0, width(), 56), themeColor(this, &ColorRoles::surfaceContainer));
    // Cards are 80 high and 96 apart. In a 420-wide window card 1 is at (16, 168) and measures 388
    // by 80, which is exactly the target of the "next_back" shot.
    for (int i = 0; i < 6; ++i) {
      const QRectF card(16, 72 + i * 96, width() - 32, 80);
      p.setBrush(themeColor(this, &ColorRoles::surfaceContainerLow));
      p.setPen(themeColor(this, &ColorRoles::outlineVariant));
      p.drawRoundedRect(card, 12, 12);
    }
    if (target) {
      p.setBrush(themeColor(this, &ColorRoles::primary));
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(*target, target->height() / 2, target->height() / 2);
    }
    if (dim && target) {
      QPainterPath all;
      all.addRect(rect());
      QPainterPath hole;
      // The hole is 6 px larger than the target on each side: (150, 560, 120, 40) becomes (144,
      // 554, 132, 52).
      hole.addRoundedRect(target->adjusted(-6, -6, 6, 6), 12, 12);
      // Subtracting the hole keeps the control at full brightness; a plain fill over the whole
      // rect would dim it too.
      p.fillPath(all.subtracted(hole), QColor(0, 0, 0, 140));
      p.setPen(QPen(themeColor(this, &ColorRoles::primary), 2));
      p.setBrush(Qt::NoBrush);
      p.drawPath(hole);
    } else if (dim) {
      p.fillRect(rect(), QColor(0, 0, 0, 140));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::primary));
    p.drawPolygon(QPolygonF({arrowDown.topLeft(), arrowDown.topRight(),
                             QPointF(arrowDown.center().x(), arrowDown.bottom())}));
    p.drawPolygon(QPolygonF({arrowUp.bottomLeft(), arrowUp.bottomRight(),
                             QPointF(arrowUp.center().x(), arrowUp.top())}));
  }
};

// One picture. The defaults describe a bubble in the middle with no target, so each entry names
// only what differs.
struct Shot {
  const char* name;
  // Must be the number of an existing lesson, because the lookup result is dereferenced unchecked.
  int lesson;
  int steps;  // steps to walk on with Next / Skip
  bool tour = false;
  TutorialCover cover = TutorialCover::none;
  std::optional<QRectF> target;  // in a 420-wide window; moved to the same place from the right
  TutorialEdge edge = TutorialEdge::center;
  bool pill = false;
  bool pillShowsText = false;
  bool preferBelow = false;
};

TEST(TutorialBubbleScreens, RenderInBothThemesNarrowAndWide) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  // Eight shots in two sizes and two themes give 32 files.
  const std::vector<Shot> shots = {
      {.name = "waiting", .lesson = 4, .steps = 1, .target = QRectF(150, 560, 120, 40)},
      {.name = "next_back", .lesson = 1, .steps = 3, .target = QRectF(16, 168, 388, 80)},
      {.name = "emoji", .lesson = 5, .steps = 6, .target = QRectF(24, 300, 372, 48)},
      {.name = "covered_page", .lesson = 7, .steps = 5, .cover = TutorialCover::page,
       .edge = TutorialEdge::bottom},
      {.name = "done_next", .lesson = 5, .steps = 9},
      {.name = "done_tour", .lesson = 15, .steps = 5, .tour = true},
      {.name = "pill_counter", .lesson = 4, .steps = 1, .cover = TutorialCover::popup,
       .edge = TutorialEdge::top, .pill = true},
      {.name = "pill_text", .lesson = 7, .steps = 2, .target = QRectF(300, 610, 90, 40), .pill = true,
       .pillShowsText = true, .preferBelow = true},
  };
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    TestTheme theme(brightness);
    for (const QSize size : {QSize(420, 760), QSize(1600, 1000)}) {
      for (const Shot& shot : shots) {
        // Declared before the scene, so it is destroyed after the bubble that works with it.
        TutorialController controller;
        ASSERT_TRUE(controller.start(*tutorialLessonByNumber(shot.lesson), {.tablet = true}, shot.tour));
        // skipStep() moves on from a step whether or not it waits for an event, so a plain count
        // is enough to reach any step or the done card.
        for (int i = 0; i < shot.steps; ++i) controller.skipStep();
        ASSERT_TRUE(controller.run());

        Scene scene;
        theme.on(scene);
        scene.resize(size);
        std::optional<QRectF> target = shot.target;
        // Shifts by half of the extra width, so the target keeps its distance from the middle: at
        // 1600 the shift is 590 and x = 150 becomes 740.
        if (target && size.width() > 420) target->translate((size.width() - 420) / 2.0, 0);
        scene.target = target;
        // The pill leaves the screen bright. A bubble dims it when there is a target, or when
        // nothing covers the screen; "covered_page" has no target and a cover, so it stays bright.
        scene.dim = !shot.pill && (target || shot.cover == TutorialCover::none);
        const qreal width = std::min<qreal>(360, size.width() - 32);
        TutorialBubbleLayout layout{.target = target, .edge = shot.edge, .width = width,
                                    .preferBelow = shot.preferBelow};
        // A pill with text is pinned to the top edge and ignores the target for its placement,
        // though the scene still paints that target.
        if (shot.pill && shot.pillShowsText) layout.target.reset(), layout.edge = TutorialEdge::top;
        QWidget* card = nullptr;
        QSize measured;
        if (shot.pill) {
          auto* pill = new TutorialPill(&scene);
          pill->setMaxWidth(int(width));
          pill->setRun(*controller.run(), shot.pillShowsText);
          measured = pill->preferredSize(layout.maxBubbleSize(size));
          card = pill;
        } else {
          // The scene is the parent and deletes the card at the end of each round.
          auto* bubble = new TutorialBubble(controller, &scene);
          // The callbacks do nothing but must be there: without onNextLesson the done card has no
          // button for the next lesson.
          bubble->setActions({.onToList = [] {}, .onNextLesson = [] {}, .onCollapse = [] {}});
          bubble->setRun(*controller.run(), shot.cover, controller.canGoBack());
          // Measured after setRun(), since the size depends on the step's content; arrange() then
          // needs that size to place the card and the arrows.
          measured = bubble->preferredSize(layout.maxBubbleSize(size));
          card = bubble;
        }
        const TutorialBubbleLayout::Geometry g = layout.arrange(size, measured);
        card->setGeometry(g.bubble.toRect());
        scene.arrowDown = g.arrowDown;
        scene.arrowUp = g.arrowUp;
        scene.show();
        // Lets the pending show and layout events run before the picture is taken.
        QApplication::processEvents();
        const QString file = out + QStringLiteral("/tutorial_%1_%2_%3.png")
                                       .arg(QLatin1String(shot.name),
                                            brightness == Brightness::dark ? QStringLiteral("dark")
                                                                           : QStringLiteral("light"),
                                            size.width() > 420 ? QStringLiteral("wide") : QStringLiteral("narrow"));
        ASSERT_TRUE(scene.grab().save(file)) << file.toStdString();
      }
    }
  }
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/tutorial_done_next_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
