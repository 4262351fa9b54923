// Where the file system makes no hard links, an import keeps each file it replaces as a copy; the
// copy reads the file as every file of the data folder is read.
#include "records.h"
#include "storage/json_file_preference_store.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"
#include "storage/storage_error.h"
#include "support/pipe_watchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {
std::atomic<bool> gHardLinksRefused{false};
}  // namespace

// A file system without hard links, while a test asks for one (every other call goes on to the C
// library).
extern "C" int link(const char* from, const char* to) {
  using Fn = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "link"));
  if (gHardLinksRefused.load()) {
    errno = EPERM;
    return -1;
  }
  return real(from, to);
}

namespace brumora {
namespace {

class HardLinksRefused {
 public:
  HardLinksRefused() { gHardLinksRefused = true; }
  ~HardLinksRefused() { gHardLinksRefused = false; }
  HardLinksRefused(const HardLinksRefused&) = delete;
  HardLinksRefused& operator=(const HardLinksRefused&) = delete;
};

// The preferences file became a pipe after the store read it: the import is refused, naming it,
// instead of waiting on the pipe; nothing is kept or written.
TEST(KeptCopyTest, PipeToKeepByCopyIsRefusedWithoutWaiting) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const DataPaths paths(dir.path());
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage classic(GameDiscipline::classic, paths, prefs);
  classic.gameStore().addGame(test::game("g"));
  ASSERT_TRUE(QFile::remove(paths.preferencesFile()));
  ASSERT_EQ(::mkfifo(QFile::encodeName(paths.preferencesFile()).constData(), 0600), 0);
  const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

  QString failure;
  {
    const test::PipeWatchdog watchdog(paths.preferencesFile());
    const HardLinksRefused refused;
    try {
      (void)classic.importAllDataFromJsonString(
          R"({"teams":[{"name":"A"}],"games":[{"id":"n","createdAt":"2026-03-05T14:07:09.250"}]})");
    } catch (const StorageError& e) {
      failure = QString::fromUtf8(e.what());
    }
    EXPECT_FALSE(watchdog.helped()) << "the import waited on the pipe";
  }
  EXPECT_TRUE(failure.contains(paths.preferencesFile())) << failure.toStdString();
  EXPECT_TRUE(failure.contains("not a regular file")) << failure.toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
  EXPECT_EQ(classic.games().load().size(), 1U);
}

}  // namespace
}  // namespace brumora
