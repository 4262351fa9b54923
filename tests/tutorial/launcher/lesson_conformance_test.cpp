// Every lesson run to its done card on the real application root: each step's control is found
// on screen, or the real control is driven to fire the step's event. Nothing reaches the data
// folder.
#include "launcher_fixture.h"

#include "l10n/app_locale.h"
#include "board/shot_details_dialog.h"
#include "board/shot_details_parts.h"
#include "services/theme_service.h"
#include "tutorial/launcher/tutorial_hub_screen.h"
#include "tutorial/tutorial_progress.h"
#include "tutorial/overlay/tutorial_pill.h"
#include "tutorial/tutorial_anchors.h"

#include <QDir>
#include <QDirIterator>
#include <QScrollArea>
#include <QScrollBar>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <QGuiApplication>
#include <QStyleHints>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <map>

namespace brumora::testing {
namespace {

// Maps the relative path of each readable file under root, hidden ones and subfolders included, to
// its bytes. A file added, removed or rewritten between two calls makes the maps differ; empty
// folders and files that cannot be opened leave no entry.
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

// Turns a step's anchor and event into mouse and key input on the real widgets. Most helpers do
// nothing when their widget is not found, so a step that could not be driven shows up as a run
// that did not advance, which the tests assert.
class LessonDriver : public LauncherFixture {
 protected:
  void SetUp() override {
    // A board tap is reported once the double-click interval has passed: none here, so the
    // tap arrives with the next events handled.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    // A press on the review's shot row held across one round of events is a long press.
    reviewLongPress = std::chrono::milliseconds(0);
    // Comes after reviewLongPress is set, because startApp passes that value to the launcher when
    // it installs it; a later change would not be passed on.
    LauncherFixture::SetUp();
  }
  // The deepest widget under a point of the anchor's rectangle, with the point in its coordinates.
  std::pair<QWidget*, QPoint> widgetAt(TutorialAnchor anchor, QPointF fraction) {
    const std::optional<QRectF> rect = anchors().rectOf(anchor);
    if (!rect) return {nullptr, {}};
    // The rectangle is in the root's coordinates. For one at (10, 20) sized 200 x 100, the
    // fraction {0.5, 0.3} gives the point (110, 50).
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
    // QTest expects a position local to the widget that gets the event, so the root's point is
    // mapped into it.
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
    // The movement is split into four equal parts, so the widget sees moves and not just a jump:
    // for by = {0, -120} they land 30, 60, 90 and 120 pixels above the press. The release then
    // repeats the last point.
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(widget, point + by * i / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point + by);
  }

  [[nodiscard]] QWidget* topView() const { return nav().currentRoute()->view(); }

  // The dialog on top's default button (its confirming action).
  void pressDefault() {
    // Takes the first button that is both visible and default, and presses nothing if there is
    // none. The dialog must already be on top, so settle after the click that opens it.
    for (QPushButton* b : topView()->findChildren<QPushButton*>()) {
      if (b->isVisible() && b->isDefault()) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
  }

  // Matches the whole text of any kind of button, in the current language, and presses the first
  // visible one. Without a match nothing is pressed.
  void pressButtonText(const QString& text) {
    for (QAbstractButton* b : topView()->findChildren<QAbstractButton*>()) {
      if (b->isVisible() && b->text() == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
  }

  // Picks the second choice of a row of the shot dialog.
  void setRow(ShotDetailsDialog::Row row) {
    auto* dialog = topView()->findChild<ShotDetailsDialog*>();
    if (dialog == nullptr) return;
    const auto& segments = dialog->row(row)->segments();
    // The segment at index 1 is the one clicked, so a row with fewer than two segments stays as it
    // is.
    if (segments.size() > 1) QTest::mouseClick(segments[1], Qt::LeftButton);
  }

  // Rates the shot (and writes a comment), then presses Done.
  void saveShot(bool comment) {
    auto* dialog = topView()->findChild<ShotDetailsDialog*>();
    if (dialog == nullptr) return;
    for (auto row : {ShotDetailsDialog::Row::shotType, ShotDetailsDialog::Row::difficulty,
                     ShotDetailsDialog::Row::percent, ShotDetailsDialog::Row::turn}) {
      // A selectedIndex below 0 means that nothing is chosen yet. Only such rows are filled in, so
      // a choice made by an earlier step of the lesson is kept.
      if (dialog->row(row)->selectedIndex() < 0) setRow(row);
    }
    if (comment) {
      auto* note = dialog->findChild<QPlainTextEdit*>();
      if (note != nullptr) {
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("Note"));
      }
    }
    click(TutorialAnchor::shotDialogDone);
  }

  void longPress(TutorialAnchor anchor) {
    auto [widget, point] = widgetAt(anchor, {0.1, 0.5});
    if (widget == nullptr) return;
    QTest::mousePress(widget, Qt::LeftButton, {}, point);
    // The button is still down while events are handled, which gives the zero-length interval from
    // SetUp its chance to expire. Releasing first would make this an ordinary click.
    settle();
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
  }

  // Completes the current step as a user would: its event driven on the real control, or Next.
  void completeStep() {
    // The run is dereferenced unchecked, so callers must make sure one exists.
    const TutorialStep& step = *ctrl().run()->currentStep();
    if (step.event) {
      drive(step);
    } else if (QPushButton* next = cardButton(AppLocale::s().tutorialNext())) {
      QTest::mouseClick(next, Qt::LeftButton);
    } else {
      // With no visible Next button the controller moves the run on itself. The conformance test
      // does not use this way out: there a missing button is a failure.
      ctrl().next();
    }
    settle(12);
  }

  // Maps the step's event to the input that should fire it. The event must be set, as it is
  // dereferenced at once, and a step without an anchor is driven on the board.
  void drive(const TutorialStep& step) {
    const TutorialAnchor anchor = step.anchor.value_or(TutorialAnchor::board);
    using Row = ShotDetailsDialog::Row;
    switch (*step.event) {
      case TutorialEvent::broomSet: click(anchor, {0.5, 0.3}); break;
      case TutorialEvent::targetSet: click(anchor, {0.45, 0.35}); break;
      case TutorialEvent::activeStoneMoved: drag(anchor, {0, -120}); break;
      case TutorialEvent::reviewShotChanged: drag(anchor, {-200, 0}); break;
      case TutorialEvent::shotTypeSet: setRow(Row::shotType); break;
      case TutorialEvent::difficultySet: setRow(Row::difficulty); break;
      case TutorialEvent::percentSet: setRow(Row::percent); break;
      case TutorialEvent::turnSet: setRow(Row::turn); break;
      case TutorialEvent::shotSaved: saveShot(false); break;
      case TutorialEvent::shotSavedWithComment: saveShot(true); break;
      case TutorialEvent::shotUndone:
        // The click only brings up a question. It has to be on top before pressDefault looks for
        // its confirming button, hence the settle between the two.
        click(anchor);
        settle();
        pressDefault();
        break;
      case TutorialEvent::gameFinished:
      // No anchor is used here: the default button of whatever view is on top gets pressed, so an
      // earlier step must have opened the right dialog.
      case TutorialEvent::endScoreSaved: pressDefault(); break;
      case TutorialEvent::powerPlayAnswered: {
        // The anchor's context widget holds the possible answers. Any answer will do, so the first
        // button that is visible and enabled is pressed; a null context gives an empty list and no
        // click.
        QWidget* content = anchors().contextOf(anchor);
        for (QAbstractButton* b : content != nullptr ? content->findChildren<QAbstractButton*>()
                                                     : QList<QAbstractButton*>()) {
          if (b->isVisible() && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton);
            break;
          }
        }
        break;
      }
      case TutorialEvent::statsMenuOpened: pressButtonText(AppLocale::s().fullStatistics()); break;
      case TutorialEvent::tabletNoteTyped: {
        click(anchor);
        settle();
        QWidget* panel = anchors().contextOf(anchor);
        QWidget* editor = nullptr;
        // The loop does not stop at a match, so the last visible editor in the panel wins. If the
        // panel is null or has none, the text goes to the widget that has the focus after the
        // click above.
        for (QWidget* w : panel != nullptr ? panel->findChildren<QWidget*>() : QList<QWidget*>()) {
          if (w->isVisible() && (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                                 qobject_cast<QLineEdit*>(w)))
            editor = w;
        }
        if (editor == nullptr) editor = QApplication::focusWidget();
        if (editor != nullptr) QTest::keyClicks(editor, QStringLiteral("Note"));
        break;
      }
      case TutorialEvent::reviewEditOpened: longPress(anchor); break;
      // Events without a case of their own are expected to follow from a plain click in the middle
      // of the anchor.
      default: click(anchor); break;
    }
  }
};

// The parameter is the lesson's number, counted from 1.
class LessonConformance : public LessonDriver, public ::testing::WithParamInterface<int> {};

TEST_P(LessonConformance, RunsToTheDoneCard) {
  const TutorialLesson& lesson = *tutorialLessonByNumber(GetParam());
  // Taken once the application has started but before the launch, so files written during start-up
  // are not blamed on the lesson.
  const auto before = snapshot(env.dir.path());
  launch(lesson.number);
  ASSERT_TRUE(ctrl().run()) << "lesson " << lesson.number << " did not start";
  int guard = 0;
  // The pre-increment allows at most 39 passes. A lesson still unfinished then leaves the loop and
  // fails the expectation after it, so the test does not spin forever.
  while (ctrl().run() && !ctrl().run()->finished && ++guard < 40) {
    const TutorialRun& run = *ctrl().run();
    const TutorialStep& step = *run.currentStep();
    // The index and the message text are copied before the step is driven. Afterwards the run may
    // have advanced, changed its lesson or ended, so neither could be read from it reliably.
    const int index = run.index;
    const QString where = QString::fromLatin1(top()->metaObject()->className());
    const QString anchorName = step.anchor ? tutorialAnchorName(*step.anchor) : QStringLiteral("-");
    const std::string context = QStringLiteral("lesson %1 step %2 (anchor %3, event %4) on %5")
                                    .arg(lesson.number)
                                    .arg(index + 1)
                                    .arg(anchorName, step.event ? tutorialEventName(*step.event) : QStringLiteral("-"),
                                         where)
                                    .toStdString();
    // A step with an event has to be completed by its control. Any other step must have its anchor
    // present, if it names one, and is completed with the Next button.
    if (step.event) {
      drive(step);
    } else {
      if (step.anchor) {
        ASSERT_TRUE(anchors().isPresent(*step.anchor)) << context;
      }
      QPushButton* next = cardButton(AppLocale::s().tutorialNext());
      if (next == nullptr) {
        // Collapsed over a dialog: the pill opens the bubble again.
        if (auto* pill = root().findChild<TutorialPill*>(); pill != nullptr && pill->isVisible()) {
          QTest::mouseClick(pill, Qt::LeftButton);
          settle();
          next = cardButton(AppLocale::s().tutorialNext());
        }
      }
      ASSERT_NE(next, nullptr) << context << ": no Next button";
      QTest::mouseClick(next, Qt::LeftButton);
    }
    settle(12);
    ASSERT_TRUE(ctrl().run()) << context << ": the run ended";
    // Three outcomes count as progress: the run finished, it moved to another lesson, or its index
    // grew, for example from 2 to 3. The lesson is compared by address, because an index from
    // another lesson says nothing about this one.
    ASSERT_TRUE(ctrl().run()->finished || ctrl().run()->lesson != &lesson || ctrl().run()->index > index)
        << context << ": the step could not be completed";
    // The follow-on lesson is not played here, since it has its own instance of this test.
    if (ctrl().run()->lesson != &lesson) break;  // went on into the follow-on lesson
  }
  // Also fails when the loop stopped because its passes ran out.
  EXPECT_TRUE(ctrl().run() && (ctrl().run()->finished || ctrl().run()->lesson != &lesson));
  EXPECT_EQ(snapshot(env.dir.path()), before) << "the lesson wrote to the data folder";
}

// One step of a few lessons with the layer over the real screens, in both themes:
// build/tests/tutorial/launcher/screens/lesson<N>_step<K>_{light,dark}.png
struct Look {
  // Used both as the ending of the image files and as the suffix of the test's name.
  const char* name;
  ThemeMode mode;
};

class LessonScreenshots : public LessonDriver, public ::testing::WithParamInterface<Look> {
 protected:
  void SetUp() override {
    LessonDriver::SetUp();
    // The theme is switched on the running application, so the settle after it lets the screens
    // take the new look before anything is captured.
    context->theme().set(GetParam().mode);
    settle();
  }
  void TearDown() override {
    context->theme().set(ThemeMode::light);
    settle();
    LessonDriver::TearDown();
  }
  void save(const QString& name) {
    settle(12);
    // Relative to the working directory of the test process, so the place of the images depends on
    // where the test is started.
    const QString dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/%1_%2.png").arg(name, QLatin1String(GetParam().name));
    // A failed write fails the test without stopping it, so the remaining images are still
    // attempted.
    EXPECT_TRUE(window->window.grab().save(file)) << file.toStdString();
  }
};

TEST_P(LessonScreenshots, OneStepOfLessonsOneFiveEightTwelveFifteen) {
  // Pairs of lesson and step, both counted from 1, whereas the run's index counts from 0.
  const std::pair<int, int> shots[] = {{1, 2}, {5, 4}, {8, 4}, {12, 5}, {15, 2}};
  for (const auto& [lesson, step] : shots) {
    SCOPED_TRACE(lesson);
    launch(lesson);
    ASSERT_TRUE(ctrl().run());
    while (ctrl().run() && ctrl().run()->index + 1 < step) completeStep();
    ASSERT_TRUE(ctrl().run());
    // For {8, 4} the loop completes three steps and stops at index 3. The check catches a step
    // that moved the run further than one place, which would put the wrong picture under this
    // name.
    ASSERT_EQ(ctrl().run()->index + 1, step);
    save(QStringLiteral("lesson%1_step%2").arg(lesson).arg(step));
    (void)ctrl().exit();
    // Lets the ended lesson's pages go before the next pass launches another one.
    settle(12);
  }
}

TEST_P(LessonScreenshots, HubWithMarksAndTheOffer) {
  for (const char* id : {"intro", "teams", "new_game", "stones", "review"})
    launcher().progress()->markDone(QString::fromLatin1(id));
  (void)TutorialHubScreen::open(nav());
  save(QStringLiteral("hub"));
  // The hub scrolled to its end: the advanced lessons and the reset button.
  if (auto* scroll = top()->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  save(QStringLiteral("hub_end"));
  // The offer is not made while something covers the shell, so the hub has to be closed and the
  // closing handled first.
  nav().popUntilRoot();
  settle();
  (void)TutorialOffer::maybeShow(
      shell(), []() -> QCoro::Task<> { return QCoro::sleepFor(std::chrono::milliseconds(0)); });
  settle(12);
  save(QStringLiteral("offer"));
}

INSTANTIATE_TEST_SUITE_P(Themes, LessonScreenshots,
                         ::testing::Values(Look{"light", ThemeMode::light}, Look{"dark", ThemeMode::dark}),
                         [](const auto& info) { return std::string(info.param.name); });

// Range leaves out its end value, so the + 1 is what brings in the last lesson.
INSTANTIATE_TEST_SUITE_P(EveryLesson, LessonConformance, ::testing::Range(1, kTutorialLessonCount + 1),
                         [](const auto& info) { return "Lesson" + std::to_string(info.param); });

}  // namespace
}  // namespace brumora::testing
