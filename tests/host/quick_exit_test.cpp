// The program leaves the toolkit and its statics to the system when the window closes: every write
// the full teardown makes must be on disk all the same. A stand-in for the program's main
// (quick_exit/quick_exit_child.cpp) makes those writes and ends either way; both folders must hold them.
#include "host/sanitizer_settings.h"
#include "support/games_folder.h"

#include "storage/data_paths.h"
#include "storage/game_runs_index.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brumora {
namespace {

constexpr int kStandInPatienceMs = 30000;

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Ending {
  const char* name;
  const char* argument;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

// Runs the stand-in over a fresh folder ended as `argument` says; answers the folder.
QString runStandIn(const QTemporaryDir& home, const char* argument) {
  const QString data = home.filePath(QStringLiteral("data"));
  // Games enough for the shots and stones lists to be kept with an index of games.
  test::fillGamesFolder(data, 40);
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("BRUMORA_DATA_DIR"), data);
  test::passSanitizerSettings(environment);
  QProcess program;
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(QStringLiteral(BRUMORA_QUICK_EXIT_CHILD), {QString::fromLatin1(argument)});
  EXPECT_TRUE(program.waitForFinished(kStandInPatienceMs)) << "the stand-in did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  return data;
}

class QuickExitTest : public ::testing::TestWithParam<Ending> {};

TEST_P(QuickExitTest, EveryWriteOfTheCloseIsOnDisk) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString data = runStandIn(home, GetParam().argument);

  MemoryPreferenceStore scratch;
  LocalStorage stored(GameDiscipline::classic, DataPaths(data, data + QStringLiteral("/fill-prefs.json")), scratch);
  const std::vector<ShotRecord> shots = stored.deliveries().loadShotsOfGames({QStringLiteral("game-0")});
  EXPECT_EQ(shots.size(), 161u) << "the delivery stored before the close is missing";
  EXPECT_EQ(stored.deliveries().loadStonePositions().size(), 40u * 160u + 1u);

  // The index of games describes the lists as the run left them.
  for (const QString& name : {QStringLiteral("shots.json"), QStringLiteral("stones.json")}) {
    const QString list = QDir(data).filePath(name);
    const std::optional<GameRunsIndex> index = GameRunsIndex::loadFitting(list);
    if (!index) {
      ADD_FAILURE() << "no index of " << name.toStdString() << " fits it";
      continue;
    }
    EXPECT_EQ(index->listSize(), QFileInfo(list).size()) << name.toStdString();
  }

  const JsonFilePreferenceStore preferences(DataPaths(data).preferencesFile());
  EXPECT_EQ(preferences.getString(QStringLiteral("quickExit.mark")), QStringLiteral("written"));
  EXPECT_EQ(fileBytes(QDir(data).filePath(QStringLiteral("worker.txt"))), QByteArray("written by a worker"));

  // The folder is free for the next start.
  EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath(QStringLiteral("brumora.lock"))));
  QLockFile lock(QDir(data).filePath(QStringLiteral("brumora.lock")));
  EXPECT_TRUE(lock.tryLock(0));
}

INSTANTIATE_TEST_SUITE_P(Endings, QuickExitTest,
                         ::testing::Values(Ending{"LeftToTheSystem", "quick"},
                                           Ending{"TornDown", "full"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two endings leave the same files behind, the lists byte for byte.
TEST(QuickExitFolders, SameFilesEitherWay) {
  QTemporaryDir quickHome;
  QTemporaryDir fullHome;
  ASSERT_TRUE(quickHome.isValid() && fullHome.isValid());
  const QString quick = runStandIn(quickHome, "quick");
  const QString full = runStandIn(fullHome, "full");
  const QStringList quickFiles = QDir(quick).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(quickFiles, QDir(full).entryList(QDir::Files, QDir::Name));
  for (const QString& name : quickFiles) {
    // Preferences hold this run's own ids and times, an index the stamp of its list's file (each
    // index is checked against its list above).
    if (name == QStringLiteral("preferences.json") || name.endsWith(QStringLiteral(".index"))) continue;
    EXPECT_EQ(fileBytes(QDir(quick).filePath(name)), fileBytes(QDir(full).filePath(name))) << name.toStdString();
  }
}

}  // namespace
}  // namespace brumora
