// Every lesson run to its done card on the real application root: each step's control is found
// on screen, or the real control is driven to fire the step's event. Nothing reaches the data
// folder.
#include "launcher_fixture.h"

#include "l10n/app_locale.h"
#include "tutorial/tutorial_anchors.h"

#include <QDirIterator>
#include <QFile>

#include <map>

namespace brumora::testing {
namespace {

std::map<QString, QByteArray> snapshot(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) files[QDir(root).relativeFilePath(path)] = file.readAll();
  }
  return files;
}

class LessonConformance : public LauncherFixture, public ::testing::WithParamInterface<int> {
 protected:
  // The deepest widget under a point of the anchor's rectangle, with the point in its coordinates.
  std::pair<QWidget*, QPoint> widgetAt(TutorialAnchor anchor, QPointF fraction) {
    const std::optional<QRectF> rect = TutorialAnchors::instance().rectOf(anchor);
    if (!rect) return {nullptr, {}};
    const QPoint at = (rect->topLeft() + QPointF(rect->width() * fraction.x(), rect->height() * fraction.y())).toPoint();
    QWidget* target = root().childAt(at);
    // The scrim lets mouse input through: look below it.
    while (target != nullptr && target->testAttribute(Qt::WA_TransparentForMouseEvents)) {
      target->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      QWidget* below = root().childAt(at);
      target->setAttribute(Qt::WA_TransparentForMouseEvents, true);
      if (below == target) break;
      target = below;
    }
    if (target == nullptr) return {nullptr, {}};
    return {target, target->mapFrom(&root(), at)};
  }

  void click(TutorialAnchor anchor, QPointF fraction = {0.5, 0.5}) {
    auto [widget, point] = widgetAt(anchor, fraction);
    if (widget != nullptr) QTest::mouseClick(widget, Qt::LeftButton, {}, point);
  }

  void drag(TutorialAnchor anchor, QPoint by) {
    auto [widget, point] = widgetAt(anchor, {0.5, 0.5});
    if (widget == nullptr) return;
    QTest::mousePress(widget, Qt::LeftButton, {}, point);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(widget, point + by * i / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point + by);
  }

  void drive(const TutorialStep& step) {
    const TutorialAnchor anchor = step.anchor.value_or(TutorialAnchor::board);
    switch (*step.event) {
      case TutorialEvent::broomSet: click(anchor, {0.5, 0.3}); break;
      case TutorialEvent::targetSet: click(anchor, {0.45, 0.35}); break;
      case TutorialEvent::activeStoneMoved: drag(anchor, {0, -120}); break;
      case TutorialEvent::reviewShotChanged: drag(anchor, {-200, 0}); break;
      default: click(anchor); break;
    }
  }
};

TEST_P(LessonConformance, RunsToTheDoneCard) {
  const TutorialLesson& lesson = *tutorialLessonByNumber(GetParam());
  const auto before = snapshot(env.dir.path());
  launch(lesson.number);
  ASSERT_TRUE(ctrl().run()) << "lesson " << lesson.number << " did not start";
  int guard = 0;
  while (ctrl().run() && !ctrl().run()->finished && ++guard < 40) {
    const TutorialRun& run = *ctrl().run();
    const TutorialStep& step = *run.currentStep();
    const int index = run.index;
    const QString where = QString::fromLatin1(top()->metaObject()->className());
    const QString anchorName = step.anchor ? tutorialAnchorName(*step.anchor) : QStringLiteral("-");
    const std::string context = QStringLiteral("lesson %1 step %2 (anchor %3, event %4) on %5")
                                    .arg(lesson.number)
                                    .arg(index + 1)
                                    .arg(anchorName, step.event ? tutorialEventName(*step.event) : QStringLiteral("-"),
                                         where)
                                    .toStdString();
    if (step.event) {
      drive(step);
    } else {
      if (step.anchor) ASSERT_TRUE(TutorialAnchors::instance().isPresent(*step.anchor)) << context;
      QPushButton* next = cardButton(AppLocale::s().tutorialNext());
      ASSERT_NE(next, nullptr) << context << ": no Next button";
      QTest::mouseClick(next, Qt::LeftButton);
    }
    settle(12);
    ASSERT_TRUE(ctrl().run()) << context << ": the run ended";
    ASSERT_TRUE(ctrl().run()->finished || ctrl().run()->lesson != &lesson || ctrl().run()->index > index)
        << context << ": the step could not be completed";
    if (ctrl().run()->lesson != &lesson) break;  // went on into the follow-on lesson
  }
  EXPECT_TRUE(ctrl().run() && (ctrl().run()->finished || ctrl().run()->lesson != &lesson));
  EXPECT_EQ(snapshot(env.dir.path()), before) << "the lesson wrote to the data folder";
}

auto lessonName = [](const auto& info) { return "Lesson" + std::to_string(info.param); };
INSTANTIATE_TEST_SUITE_P(Lessons, LessonConformance, ::testing::Values(1, 2, 3, 9, 14, 15), lessonName);
// Not yet driven to the end: the board taps and drags, the shot dialog's fields, the questions
// and the long press need drivers of their own; lesson 16 waits for the account row of the
// settings screen.
INSTANTIATE_TEST_SUITE_P(DISABLED_LessonsStillBlocked, LessonConformance,
                         ::testing::Values(4, 5, 6, 7, 8, 10, 11, 12, 13, 16), lessonName);

}  // namespace
}  // namespace brumora::testing
