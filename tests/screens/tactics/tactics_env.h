/*
 * Gives a tactics test its own window, backed by a store in a folder that goes with the test.
 * Tests fill the store, hand services() to a screen, push it on the navigator and read the results
 * back through popup(), snack(), autosave() or the store. Members are destroyed in reverse order,
 * so the window goes before the clock, store, preferences and folder declared above it.
 */
#pragma once

#include "platform/fake_clock.h"
#include "screens/tactics/tactics_screen.h"
#include "screens/tactics/tactics_storage.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace brumora::tactics_test {

using test::settle;

// The classic store over a temporary data folder, preferences, a fake clock and a window root
// with navigator and snack bars.
struct TacticsEnv {
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> store;
  FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 30), Qt::LocalTime)};
  // Built from clock, so clock has to be declared above it.
  AppRoot root{clock};
  TacticsStorage storage;

  explicit TacticsEnv(QSize size = {1280, 800}) {
    motion::setAnimationsEnabled(false);
    const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
    storage = tacticsStorageOver(*store, preferences);
    root.resize(size);
    // This bottom page leaves top() a current route to read after the screen under test is popped.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("below")), QStringLiteral("below")));
    root.show();
    settle();
  }

  [[nodiscard]] TacticsServices services() {
    // The pointers lead into this env, so a screen must not use them once the env is gone.
    return {.navigator = &root.navigator(), .snackBars = &root.snackBars(), .clock = &clock, .storage = storage};
  }
  [[nodiscard]] AppNavigator& navigator() { return root.navigator(); }
  [[nodiscard]] QWidget* top() { return navigator().currentRoute()->view(); }
  // qobject_cast gives null when the current route is of another kind, so a test can tell whether
  // a question is open.
  [[nodiscard]] PopupRoute* popup() { return qobject_cast<PopupRoute*>(navigator().currentRoute()); }
  [[nodiscard]] QPushButton* popupButton(const QString& text) {
    if (popup() == nullptr) return nullptr;
    for (auto* b : popup()->view()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  void press(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  [[nodiscard]] QString snack() const { return root.snackBars().currentMessage(); }
  [[nodiscard]] std::optional<QString> autosave() const {
    return preferences.getString(QStringLiteral("tactics_autosave"));
  }
};

}  // namespace brumora::tactics_test
