/*
 * Opens the shot details dialog over a page in an active window and drives it with mouse and key
 * events. open() hands back the pending task, dialog() finds the content of the current popup
 * route, and pressDone() clicks and then waits for the record. The helpers for rows, notes and
 * Done use dialog() unchecked, so they need the dialog open. storedShot() and written() turn JSON
 * text into a record and back.
 */
#pragma once

#include "json/json.h"
#include "l10n/app_locale_provider.h"
#include "platform/fake_clock.h"
#include "board/shot_details_dialog.h"
#include "board/shot_details_parts.h"
#include "support/event_loop.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/card.h"
#include "ui/popup_route.h"

#include <QApplication>
#include <QLabel>
#include "support/test_theme.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brumora::test {

using Row = ShotDetailsDialog::Row;

// The dialog over a page of a real window root (navigator, Esc handling), animations off, with
// a running lesson's listener recording the tutorial events.
class ShotDialogTest : public ::testing::Test {
 protected:
  ShotDialogTest() : root(clock) {
    theme.on(root);
    motion::setAnimationsEnabled(false);
    tutorialScope = new TutorialScope(root, tutorial, &root.navigator());
    // The listener captures this, so it must not outlive the fixture; the destructor removes it.
    tutorial.setLessonListener([this](TutorialEvent event) { events.push_back(event); });
    root.resize(900, 800);
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("board"))));
    root.show();
    // Focus moves only within the active window.
    root.activateWindow();
    // EXPECT and not ASSERT, because the ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
    settle();
  }
  ~ShotDialogTest() override {
    // Closes whatever a test left open while the members are still alive; locale, for one, is
    // destroyed before root.
    root.navigator().popUntilRoot();
    settle();
    tutorial.setLessonListener({});
    motion::setAnimationsEnabled(true);
  }

  // Makes the interface language `code` for the dialogs opened from now on.
  void useLanguage(const char* code) {
    // The lambda keeps its own copy, so it does not depend on how long the caller's text lives.
    const QString c = QString::fromLatin1(code);
    locale = std::make_unique<AppLocaleProvider>(
        LocaleStorageFns{.loadLocale = [c] { return c; }, .saveLocale = [](const QString&) {}});
    locale->loadLocale();
  }

  QCoro::Task<std::optional<ShotRecord>> open(ShotDetailsDialogOptions options) {
    auto task = showShotDetailsDialog(root.navigator(), std::move(options));
    // Runs pending events before returning, so a test can use the rows at once.
    settle();
    return task;
  }

  [[nodiscard]] PopupRoute* route() const {
    return qobject_cast<PopupRoute*>(root.navigator().currentRoute());
  }
  [[nodiscard]] ShotDetailsDialog* dialog() const {
    PopupRoute* r = route();
    // Null both when no popup is on top and when the popup holds something else.
    return r ? qobject_cast<ShotDetailsDialog*>(r->content()) : nullptr;
  }
  [[nodiscard]] shot_dialog::SegmentButton* segment(Row row, int index) const {
    return dialog()->row(row)->segments().at(index);
  }
  void tap(Row row, int index) { QTest::mouseClick(segment(row, index), Qt::LeftButton); }
  void typeNote(const QString& text) {
    QPlainTextEdit* editor = dialog()->noteField()->editor();
    // In a QPlainTextEdit the viewport receives the mouse, while the keys go to the editor itself.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    QTest::keyClicks(editor, text);
  }
  // The order is shot type, difficulty, percent, turn; expected lists must follow it.
  [[nodiscard]] std::vector<int> selectedIndices() const {
    std::vector<int> out;
    for (Row r : {Row::shotType, Row::difficulty, Row::percent, Row::turn})
      out.push_back(dialog()->row(r)->selectedIndex());
    return out;
  }
  // Takes the task by reference, so the caller still owns it. If Done does not close the dialog,
  // the wait does not end.
  std::optional<ShotRecord> pressDone(QCoro::Task<std::optional<ShotRecord>>& task) {
    QTest::mouseClick(dialog()->doneButton(), Qt::LeftButton);
    return QCoro::waitFor(task);
  }

  FakeClock clock;
  TestTheme theme;
  TutorialController tutorial;
  AppRoot root;
  TutorialScope* tutorialScope = nullptr;
  std::unique_ptr<AppLocaleProvider> locale;
  std::vector<TutorialEvent> events;
};

inline ShotRecord storedShot(const char* jsonText) {
  return ShotRecord::fromJson(json::parse(jsonText).get_object());
}

inline std::string written(const ShotRecord& shot) { return json::write(shot.toJson()); }

}  // namespace brumora::test
