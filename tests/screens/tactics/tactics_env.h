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
  AppRoot root{clock};
  TacticsStorage storage;

  explicit TacticsEnv(QSize size = {1280, 800});

  [[nodiscard]] TacticsServices services() {
    return {.navigator = &root.navigator(), .snackBars = &root.snackBars(), .clock = &clock, .storage = storage};
  }
  [[nodiscard]] AppNavigator& navigator() { return root.navigator(); }
  [[nodiscard]] QWidget* top() { return navigator().currentRoute()->view(); }
  [[nodiscard]] PopupRoute* popup() { return qobject_cast<PopupRoute*>(navigator().currentRoute()); }
  [[nodiscard]] QPushButton* popupButton(const QString& text);
  void press(QAbstractButton* button);
  [[nodiscard]] QString snack() const { return root.snackBars().currentMessage(); }
  [[nodiscard]] std::optional<QString> autosave() const {
    return preferences.getString(QStringLiteral("tactics_autosave"));
  }
};

}  // namespace brumora::tactics_test
