// A data folder where a list or the preferences file is no regular file (a pipe, or a folder in
// a list's place: left by a sync tool or a mistake) opens without waiting on it: the file reads
// as a damaged one, is never written through, and nothing else in the folder changes.
#include "records.h"
#include "storage/json_file_preference_store.h"
#include "storage/legacy_coords_migration.h"
#include "storage/local_storage.h"
#include "storage/preference_keys.h"
#include "storage/store_layout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brumora {
namespace {

using namespace std::chrono_literals;

// What each name of the folder holds: a regular file's bytes, or the kind of the other things.
std::map<QString, QByteArray> folderContents(const QString& dir) {
  std::map<QString, QByteArray> out;
  for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot)) {
    struct stat info {};
    const QString path = dir + "/" + name;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
      out[name] = "<gone>";
    } else if (S_ISFIFO(info.st_mode)) {
      out[name] = "<pipe>";
    } else if (S_ISDIR(info.st_mode)) {
      out[name] = "<folder>";
    } else {
      QFile file(path);
      out[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
  }
  return out;
}

// The program's start over the folder: its preferences, both stores, the conversion of old
// coordinates, the long lists read ahead, and every list loaded as the screens load them.
void start(const DataPaths& paths) {
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage classic(GameDiscipline::classic, paths, prefs);
  LocalStorage dm(GameDiscipline::doubleMixed, paths, prefs);
  LegacyCoordsMigration(prefs, LegacyCoordsStore::of(classic.deliveries()), LegacyCoordsStore::of(dm.deliveries()))
      .runSafely();
  classic.preload();
  dm.preload();
  (void)classic.teams().loadClassic();
  (void)classic.games().load();
  (void)classic.deliveries().loadShots();
  (void)classic.deliveries().loadStonePositions();
  (void)classic.tacticBoards().load();
  (void)classic.tournaments().load();
  (void)dm.teams().loadDm();
  (void)dm.games().load();
  (void)dm.deliveries().loadShots();
  (void)dm.deliveries().loadStonePositions();
}

// Runs `work` on a thread of its own. A read that waits on the pipe is woken by a writer that
// comes and goes (the read then sees an empty file), so that the fault fails the test instead
// of hanging it. Returns whether the work ended without that help.
bool endsWithoutWaiting(const std::function<void()>& work, const QString& pipe) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(20s) == std::future_status::ready) {
    done.get();
    return true;
  }
  const QByteArray native = QFile::encodeName(pipe);
  while (done.wait_for(50ms) != std::future_status::ready) {
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  done.get();
  return false;
}

using Write = std::function<void(LocalStorage& classic, LocalStorage& dm)>;

struct OddFile {
  const char* name;
  bool pipe;    // else a folder
  Write write;  // a change that replaces the file
};

void PrintTo(const OddFile& c, std::ostream* os) {
  *os << c.name << (c.pipe ? " as a pipe" : " as a folder");
}

const OddFile kOddFiles[] = {
    {"games.json", true, [](LocalStorage& s, LocalStorage&) { s.gameStore().addGame(test::game("new")); }},
    {"games.json", false, [](LocalStorage& s, LocalStorage&) { s.gameStore().addGame(test::game("new")); }},
    {"shots.json", true,
     [](LocalStorage& s, LocalStorage&) { s.deliveries().addShot(test::shot("g", 2, 1)); }},
    {"stones.json", true,
     [](LocalStorage& s, LocalStorage&) { s.deliveries().addStonePositions({test::stone("g", 2, 1, 0.5)}); }},
    {"teams.json", true,
     [](LocalStorage& s, LocalStorage&) { s.teams().save({Team{QString("t2"), "Second", {}}}); }},
    {"tactic_boards.json", true,
     [](LocalStorage& s, LocalStorage&) { s.tacticBoards().add(test::board("b2")); }},
    {"dm_games.json", true, [](LocalStorage&, LocalStorage& dm) { dm.gameStore().addGame(test::game("n")); }},
    {"dm_shots.json", true,
     [](LocalStorage&, LocalStorage& dm) { dm.deliveries().addShot(test::shot("d", 2, 1)); }},
    {"preferences.json", true, [](LocalStorage& s, LocalStorage&) { s.saveLocale("fr"); }},
};

class OddFileTest : public ::testing::TestWithParam<OddFile> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    // A folder as an older version left it: every list written, the coordinates not converted.
    {
      JsonFilePreferenceStore prefs(_paths.preferencesFile());
      LocalStorage classic(GameDiscipline::classic, _paths, prefs);
      LocalStorage dm(GameDiscipline::doubleMixed, _paths, prefs);
      classic.gameStore().addGame(test::game("g"));
      classic.deliveries().addShot(test::shot("g", 1, 1));
      classic.deliveries().addStonePositions({test::stone("g", 1, 1, 0.25)});
      classic.teams().save({Team{QString("t1"), "First", {}}});
      classic.tacticBoards().add(test::board("b1"));
      classic.saveLocale("de");
      dm.gameStore().addGame(test::game("d"));
      dm.deliveries().addShot(test::shot("d", 1, 1));
      dm.deliveries().addStonePositions({test::stone("d", 1, 1, 0.75)});
      prefs.remove(QString::fromLatin1(prefkey::kCoordsMetersMigrated));
    }
    const QString odd = path(GetParam().name);
    ASSERT_TRUE(QFile::remove(odd));
    if (GetParam().pipe) {
      ASSERT_EQ(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
    } else {
      ASSERT_TRUE(QDir().mkdir(odd));
    }
  }

  [[nodiscard]] QString path(const QString& name) const { return _dir.path() + "/" + name; }
  // The names beside the odd file's own and the preferences (which the start writes).
  [[nodiscard]] std::map<QString, QByteArray> others() const {
    std::map<QString, QByteArray> out = folderContents(_dir.path());
    std::erase_if(out, [&](const auto& entry) {
      return entry.first.startsWith(GetParam().name) || entry.first.startsWith("preferences.json");
    });
    return out;
  }

  QTemporaryDir _dir;
  DataPaths _paths{_dir.path()};
};

TEST_P(OddFileTest, StartsWithoutWaitingAndKeepsItAsADamagedFile) {
  const OddFile& c = GetParam();
  const QString odd = path(c.name);
  const QByteArray kind = c.pipe ? "<pipe>" : "<folder>";
  const std::map<QString, QByteArray> before = others();

  ASSERT_TRUE(endsWithoutWaiting([&] { start(_paths); }, odd));
  const bool preferences = QString(c.name) == "preferences.json";
  const std::map<QString, QByteArray> started = folderContents(_dir.path());
  if (preferences) {
    // Damaged preferences are set aside at once, the start going on without them.
    EXPECT_EQ(QDir(_dir.path()).entryList({"preferences.json.damaged-*"}, QDir::AllEntries |
                                                                            QDir::System)
                  .size(),
              1);
  } else {
    EXPECT_EQ(started.at(c.name), kind);
  }
  EXPECT_EQ(others(), before);

  // A change of that file keeps the odd one aside, untouched, and writes a file of its own.
  ASSERT_TRUE(endsWithoutWaiting(
      [&] {
        JsonFilePreferenceStore prefs(_paths.preferencesFile());
        LocalStorage classic(GameDiscipline::classic, _paths, prefs);
        LocalStorage dm(GameDiscipline::doubleMixed, _paths, prefs);
        c.write(classic, dm);
      },
      odd));
  const std::map<QString, QByteArray> written = folderContents(_dir.path());
  ASSERT_TRUE(written.contains(c.name));
  EXPECT_NE(written.at(c.name), kind);
  EXPECT_FALSE(written.at(c.name).isEmpty());
  int aside = 0;
  for (const auto& [name, bytes] : written) {
    if (!name.startsWith(QString(c.name) + ".damaged-")) continue;
    ++aside;
    EXPECT_EQ(bytes, kind) << name.toStdString();
  }
  EXPECT_EQ(aside, 1);
  EXPECT_EQ(others(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, OddFileTest, ::testing::ValuesIn(kOddFiles));

// An import killed after it kept the files it replaces, its kept preferences a pipe by then: the
// next store open puts the pipe back in the preferences' place and reads the preferences again.
// It opens without waiting on it, and the pipe reads as damaged preferences: set aside, no values.
TEST(OddFileAfterImportTest, PreferencesPutBackAsAPipeOpenWithoutWaiting) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const DataPaths paths(dir.path());
  {
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    LocalStorage classic(GameDiscipline::classic, paths, prefs);
    classic.gameStore().addGame(test::game("g"));
    classic.saveLocale("en");
  }
  QFile record(dir.path() + "/import.journal");
  ASSERT_TRUE(record.open(QIODevice::WriteOnly));
  record.write(R"({"lists":{"games.json":true},"preferences":true})");
  record.close();
  ASSERT_EQ(::link(QFile::encodeName(dir.path() + "/games.json").constData(),
                   QFile::encodeName(dir.path() + "/games.json.before-import").constData()),
            0);
  const QString keptPreferences = paths.preferencesFile() + ".before-import";
  ASSERT_EQ(::mkfifo(QFile::encodeName(keptPreferences).constData(), 0600), 0);

  QString locale;
  std::vector<Game> games;
  ASSERT_TRUE(endsWithoutWaiting(
      [&] {
        JsonFilePreferenceStore prefs(paths.preferencesFile());
        LocalStorage classic(GameDiscipline::classic, paths, prefs);
        locale = classic.loadLocale();
        games = classic.games().load();
      },
      paths.preferencesFile()));
  EXPECT_EQ(locale, "ru");  // none stored
  ASSERT_EQ(games.size(), 1U);
  EXPECT_EQ(games.front().id, "g");
  const std::map<QString, QByteArray> after = folderContents(dir.path());
  EXPECT_FALSE(after.contains("import.journal"));
  EXPECT_FALSE(after.contains("preferences.json.before-import"));
  EXPECT_FALSE(after.contains("preferences.json"));
  int aside = 0;
  for (const auto& [name, bytes] : after) {
    if (!name.startsWith("preferences.json.damaged-")) continue;
    ++aside;
    EXPECT_EQ(bytes, "<pipe>") << name.toStdString();
  }
  EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace brumora
