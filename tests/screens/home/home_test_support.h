#pragma once

// A window with the real navigator and snack bars, both stores over a temporary data folder, a
// real export service, a fake file dialog and a share service that records what it is given;
// the home screen pushed as its page.

#include "models/end_score.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "platform/fake_clock.h"
#include "platform/file_dialogs.h"
#include "platform/share_service.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/home/games_list_screen.h"
#include "screens/home/home_screen.h"
#include "services/discipline_service.h"
#include "services/export/export_service.h"
#include "storage/data_paths.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace brumora::home_test {

using test::settle;

Game game(const QString& id, const QString& red, const QString& yellow, int ends = 8);
Game completed(Game g, int red, int yellow, std::optional<QString> winner);
Tournament tournament(const QString& id, const QString& name, std::optional<QString> location = std::nullopt);
ShotRecord shot(const QString& gameId, int end, int number);
StonePosition stone(const QString& gameId, int end, int number);
Team team(const QString& name);

// The text of a whole-data export of one store's data.
QByteArray exportText(LocalStorage& store);

// The stores of one data folder.
struct Stores {
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  // The game stores the window's disciplines are over, when not the device stores' own.
  GameStore* classicGames = nullptr;
  GameStore* dmGames = nullptr;
  Stores();
  [[nodiscard]] DataPaths paths() const;
  // Makes every later write of the games list fail.
  void breakGamesWrites(const QString& file = QStringLiteral("games.json")) const;
  // Makes the export folder unusable.
  void breakExports() const;
};

class HomeWindow {
 public:
  explicit HomeWindow(const QString& language = QStringLiteral("en"), QSize size = {420, 800},
                      GameDiscipline discipline = GameDiscipline::classic);
  ~HomeWindow();

  [[nodiscard]] HomeScreenDeps deps();

  // Builds the home screen as the window's page and runs its first loads.
  HomeScreen* open(std::vector<Team> shellTeams = {});

  [[nodiscard]] QWidget* currentPage() const;
  [[nodiscard]] QString currentRouteName() const;
  [[nodiscard]] QString snackMessage() const;
  [[nodiscard]] QStringList snackMessages();
  // Presses the button of the open dialog whose text is `label`.
  bool answerDialog(const QString& label);
  // Writes `bytes` to a file the fake dialog will pick.
  QString pick(const QByteArray& bytes, const QString& name = QStringLiteral("pick.json"));

  [[nodiscard]] AppRoot& root() { return _root; }
  [[nodiscard]] FakeClock& clock() { return _clock; }

  Stores stores;
  MemoryPreferenceStore preferencesForDiscipline;
  std::unique_ptr<ExportService> exports;
  FakeShareService share;
  FakeFileDialogs dialogs;
  std::function<QCoro::Task<std::optional<QString>>()> username;
  OpenGameHook openGame;
  OpenTournamentHook openTournament;
  PickTeamHook pickTeam;
  // Takes the place of the stores' import when set (a test holds it at a step).
  std::function<QCoro::Task<ImportResult>(QByteArray)> importHook;
  std::vector<std::vector<Team>> handedTeams;
  HomeScreen* home = nullptr;

 private:
  testing::ScopedLanguage _language;
  FakeClock _clock;
  AppRoot _root;

 public:
  DisciplineService discipline;
};

}  // namespace brumora::home_test
