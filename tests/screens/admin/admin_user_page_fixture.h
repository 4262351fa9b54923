#pragma once

// The inspector's page of one user over the fake back end: the page in a window of its own, with
// builders of the back end's game, team and tactic items.

#include "screens/admin/admin_page_widgets.h"
#include "screens/admin/admin_tactic_viewer_screen.h"
#include "screens/admin/admin_user_games_sheet.h"
#include "screens/admin/admin_user_games_tab.h"
#include "screens/admin/admin_user_tactics_tab.h"
#include "screens/admin/admin_user_teams_tab.h"
#include "screens/admin/core/admin_game_loader.h"

#include "json/json.h"
#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "net/http_client.h"
#include "platform/fake_clock.h"
#include "platform/memory_secret_store.h"
#include "screens/review/review_screen.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "board/core/drawing_controller.h"
#include "board/tactics_board_widget.h"
#include "services/admin/admin_service.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/read_only_game_store.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/busy_indicator.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "support/test_theme.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace brumora::admin_page_test {

using test::awaitTask;
using test::FakeBackend;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::settle;
using test::waitUntil;

inline const QString kUser = QStringLiteral("vk_7");

json::Object obj(const std::string& text);

class RecordingSnackBars : public SnackBars {
 public:
  QStringList messages;
  void showSnackBar(SnackBarOptions options) override { messages << options.message; }
  void hideCurrentSnackBar() override {}
};

struct GameSpec {
  QString id;
  QString red = QStringLiteral("Red");
  QString yellow = QStringLiteral("Yellow");
  bool dm = false;
  bool deleted = false;
  std::optional<QString> tournamentId{};
  std::optional<std::pair<int, int>> finalScore{};
  bool withDate = true;
  int shots = 2;
  // End scores: (red, yellow) per end from 1.
  QList<std::pair<int, int>> endScores{{1, 0}, {0, 2}};
};

json::Object gameItem(const GameSpec& spec);

json::Object teamItem(const QString& key, const std::string& data);

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folderBytes(const QString& dir);

bool isItemRequest(const FakeRequest& r);

class AdminUserPage : public ::testing::Test {
 protected:
  AdminUserPage();
  ~AdminUserPage() override;

  AdminUser user() const;

  AdminUserGamesSheet* open();

  AdminUserGamesSheet* openLoaded();

  [[nodiscard]] QWidget* top() const { return root.navigator().currentRoute()->view(); }

  template <class T>
  T* waitForTop() {
    EXPECT_TRUE(waitUntil([this] { return qobject_cast<T*>(top()) != nullptr; }));
    settle();
    return qobject_cast<T*>(top());
  }

  static QStringList tabTexts(AdminUserGamesSheet* page);

  static QStringList chipTexts(const std::function<QPushButton*(DisciplineFilter)>& chip);

  // Clicks the action of a painted row where it is drawn; false when the row has no such action.
  static bool clickRowAction(PaintedRowList* rows, int row, int action);
  [[nodiscard]] static bool hasRowAction(PaintedRowList* rows, int row, int action) {
    return !rows->actionRect(row, action).isEmpty();
  }
  static bool clickGameButton(AdminUserGamesTab* tab, const QString& gameId, AdminUserGamesTab::Action action) {
    return clickRowAction(tab->rows(), tab->rowOf(gameId), action);
  }

  // Waits for every request sent so far to be answered: one more request with the same latency
  // is answered after them.
  void drainRequests();

  FakeClock clock;
  TestTheme theme{Brightness::light};
  AppRoot root;
  FakeHttpServer server;
  FakeBackend backend{server};
  HttpClient client{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  AdminService admin{{.preferences = prefs, .secrets = secrets, .http = client}};
  RecordingSnackBars snacks;
  AppLocaleProvider locale{{.loadLocale = [] { return QStringLiteral("ru"); }, .saveLocale = [](const QString&) {}}};
};

// A tactic board as the back end lists it, and a picture for its preview.
QString pngBase64(QColor color);
json::Object tacticJson(const char* name, int red, int yellow, int strokes, std::optional<QString> preview,
                        int other = 0);

}  // namespace brumora::admin_page_test
