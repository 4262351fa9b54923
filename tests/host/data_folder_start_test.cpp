// The real program started offscreen over data folders that it must not break: unreadable and
// damaged preferences, and a folder another program already holds.
#include "host/sanitizer_settings.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace brumora {
namespace {

constexpr int kPatienceMs = 20000;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether `user` may run the program at `path`: an administrator's access() says yes to anything,
// so ask from a child that has become that user (a checkout under a private home is not reachable).
bool reachableAs(int user, const char* path) {
  QProcess probe;
  probe.setChildProcessModifier([user] {
    if (::setgid(static_cast<gid_t>(user)) != 0 || ::setuid(static_cast<uid_t>(user)) != 0) ::_exit(125);
  });
  probe.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("test -x \"$0\" && test -r \"$0\""),
                                          QString::fromLocal8Bit(path)});
  return probe.waitForFinished(kPatienceMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// One run of the program over `dataDir`, its error output collected as it comes.
class Program {
 public:
  // `asUser`, when not -1, is the user the program runs as (the test runs as an administrator).
  explicit Program(const QString& dataDir, int asUser = -1) {
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", dataDir + "/home");
    environment.insert("XDG_RUNTIME_DIR", dataDir + "/home");
    environment.insert("BRUMORA_DATA_DIR", dataDir);
    // A bus of its own that is not there: nothing tries to start one for it.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dataDir + "/home/no-session-bus");
    test::passSanitizerSettings(environment);
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::MergedChannels);
    if (asUser != -1) {
      _process.setChildProcessModifier([asUser] {
        if (::setgid(static_cast<gid_t>(asUser)) != 0 || ::setuid(static_cast<uid_t>(asUser)) != 0) ::_exit(125);
      });
    }
    _process.start(BRUMORA_HOST_BINARY, {});
  }
  ~Program() {
    if (_process.state() != QProcess::NotRunning) {
      _process.kill();
      _process.waitForFinished(5000);
    }
  }

  // Whether the output came to hold `text` while the program kept running.
  bool waitForOutput(const QByteArray& text) {
    QElapsedTimer clock;
    clock.start();
    while (!_output.contains(text) && clock.elapsed() < kPatienceMs) {
      if (_process.state() == QProcess::NotRunning) break;
      _process.waitForReadyRead(100);
      _output += _process.readAll();
    }
    _output += _process.readAll();
    return _output.contains(text);
  }
  bool finish(int* exitCode) {
    if (!_process.waitForFinished(kPatienceMs)) return false;
    _output += _process.readAll();
    *exitCode = _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    return true;
  }
  [[nodiscard]] bool running() const { return _process.state() == QProcess::Running; }
  [[nodiscard]] qint64 pid() const { return _process.processId(); }
  [[nodiscard]] const QByteArray& output() const { return _output; }

 private:
  QProcess _process;
  QByteArray _output;
};

class DataFolderStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    ASSERT_TRUE(QDir().mkpath(data() + "/home"));
  }
  [[nodiscard]] QString data() const { return _dir.path() + "/data"; }
  [[nodiscard]] QString prefs() const { return data() + "/preferences.json"; }
  QTemporaryDir _dir;
};

TEST_F(DataFolderStartTest, UnreadablePreferencesShowTheErrorPageAndNothingIsWritten) {
  // A folder where the file belongs cannot be read, even by an administrator.
  ASSERT_TRUE(QDir().mkpath(prefs() + "/inside"));
  Program program(data());
  ASSERT_TRUE(program.waitForOutput("[Startup] The stored data cannot be opened"))
      << program.output().toStdString();
  EXPECT_TRUE(program.output().contains(prefs().toUtf8())) << program.output().toStdString();
  QThread::msleep(300);
  EXPECT_TRUE(program.running()) << "the program ended instead of showing the page";
  EXPECT_TRUE(QFileInfo(prefs()).isDir());
  EXPECT_EQ(QDir(prefs()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inside"});
  EXPECT_EQ(QDir(data()).entryList({"*.json*"}, QDir::Files), QStringList{});
}

TEST_F(DataFolderStartTest, DamagedPreferencesAreSetAsideAndTheUserIsToldOnce) {
  const QByteArray damaged = R"({"end_scores":"[{\"gameId\":\"g\"}]","onboarding_done":tru)";
  QFile file(prefs());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damaged);
  file.close();
  Program program(data());
  ASSERT_TRUE(program.waitForOutput("[Startup] The preferences were damaged and kept as"))
      << program.output().toStdString();
  const QStringList copies = QDir(data()).entryList({"preferences.json.damaged-*"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(program.output().contains(copies.first().toUtf8()));
  EXPECT_EQ(readAll(data() + "/" + copies.first()), damaged);
  EXPECT_TRUE(program.running());
}

// A folder its owner made read-only: the program starts over what it holds, says once that
// nothing can be saved, and changes nothing. An administrator's rights stop no write, so as one
// the test runs the program as another user who owns the folder.
TEST_F(DataFolderStartTest, ReadOnlyFolderIsSaidOnceAndNothingChanges) {
  ASSERT_TRUE(QDir().mkpath(data()));
  const QByteArray preferences = R"({"onboarding_done":true,"app_locale":"en"})";
  const QByteArray games = R"([{"id":"g","createdAt":"2026-03-05T14:07:09.250","redTeamName":"A"}])";
  for (const auto& [name, bytes] : {std::pair{QString("preferences.json"), preferences},
                                    std::pair{QString("games.json"), games}}) {
    QFile file(data() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  int asUser = -1;
  if (::geteuid() == 0) {
    asUser = 65534;
    for (const QString& path : {_dir.path(), data(), data() + "/home", prefs(), data() + "/games.json"}) {
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0) << path.toStdString();
    }
    if (!reachableAs(asUser, BRUMORA_HOST_BINARY)) GTEST_SKIP() << "the program cannot be run as another user";
  }
  ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0500), 0);
  const QStringList before = QDir(data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  Program program(data(), asUser);
  const QByteArray said = "[Startup] The data folder cannot be written";
  ASSERT_TRUE(program.waitForOutput(said)) << program.output().toStdString();
  QThread::msleep(500);
  (void)program.waitForOutput("\n");  // takes what came meanwhile
  EXPECT_EQ(program.output().count(said), 1) << program.output().toStdString();
  EXPECT_TRUE(program.output().contains(data().toUtf8())) << program.output().toStdString();
  EXPECT_TRUE(program.running());
  EXPECT_EQ(QFile::permissions(data()) & 0xF0FF, (QFileDevice::ReadOwner | QFileDevice::ExeOwner) & 0xF0FF);
  EXPECT_EQ(QDir(data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
  EXPECT_EQ(readAll(prefs()), preferences);
  EXPECT_EQ(readAll(data() + "/games.json"), games);
  ::chmod(QFile::encodeName(data()).constData(), 0700);
}

// An account name of any length kept with the session from the back end: every start builds
// Home with it in the greeting, and the program keeps running (a layout that never settled
// there once ended every start, so the coach could not reach Settings to sign out).
class LongAccountNameStartTest : public DataFolderStartTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongAccountNameStartTest, StartsAndKeepsRunning) {
  ASSERT_TRUE(QDir().mkpath(data()));
  const QString name(GetParam(), QLatin1Char('W'));
  QFile file(prefs());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral(R"({"onboarding_done":true,"tutorial_offer_shown_v2":true,"session_token":"kept-session",)"
                            R"("cached_profile_json":"{\"tg_user_id\":\"2002\",\"username\":\"%1\"}"})")
                 .arg(name)
                 .toUtf8());
  file.close();
  Program program(data());
  ASSERT_TRUE(program.waitForOutput("[VersionCheck]") || program.running()) << program.output().toStdString();
  // Home is built at once; give its layout time to settle. The session (an old key's token, kept
  // for this run where no credential store answers) keeps the profile and its name.
  QThread::msleep(1500);
  (void)program.waitForOutput("\n");
  EXPECT_TRUE(program.running()) << program.output().toStdString();
  EXPECT_FALSE(program.output().contains("removed the profile")) << program.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongAccountNameStartTest, ::testing::Values(32, 84, 200),
                         [](const ::testing::TestParamInfo<int>& info) { return "name" + std::to_string(info.param); });

TEST_F(DataFolderStartTest, SecondStartBringsTheFirstWindowForwardAndEndsWithZero) {
  Program first(data());
  ASSERT_TRUE(first.waitForOutput("[VersionCheck]") || first.running()) << first.output().toStdString();
  // The first may still be opening its window: ask again until it answers.
  bool answered = false;
  for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
    Program second(data());
    int code = -1;
    ASSERT_TRUE(second.finish(&code)) << second.output().toStdString();
    EXPECT_EQ(code, 0) << second.output().toStdString();
    answered = second.output().contains("its window was asked to come forward");
    if (!answered) QThread::msleep(200);
  }
  ASSERT_TRUE(answered);
  EXPECT_TRUE(first.waitForOutput("brought to the front")) << first.output().toStdString();
  EXPECT_TRUE(first.running());
}

TEST_F(DataFolderStartTest, CoordinateMigrationWithWorkRunsBehindTheWindow) {
  ASSERT_TRUE(QDir().mkpath(data()));
  QFile games(data() + "/games.json");
  ASSERT_TRUE(games.open(QIODevice::WriteOnly));
  games.write(R"([{"id":"g","createdAt":"2026-03-05T14:07:09.250"}])");
  games.close();
  QFile stones(data() + "/stones.json");
  ASSERT_TRUE(stones.open(QIODevice::WriteOnly));
  stones.write(R"([{"gameId":"g","endNumber":1,"shotNumber":1,"team":"red","x":0.5,"y":0.3}])");
  stones.close();
  Program program(data());
  ASSERT_TRUE(program.waitForOutput("[Startup] coordinate migration finished"))
      << program.output().toStdString();
  const qsizetype behind = program.output().indexOf("coordinate migration runs behind the window");
  EXPECT_GE(behind, 0) << program.output().toStdString();
  EXPECT_LT(behind, program.output().indexOf("coordinate migration finished"));
  EXPECT_TRUE(readAll(prefs()).contains("\"coords_meters_migrated_v1\":true")) << readAll(prefs()).toStdString();
  EXPECT_TRUE(program.running());
}

// What a power cut early in a start, or a tool, leaves in the lock's place, with no program
// running: the lock is never opened in a way that waits on it, and one that cannot be read is
// stale. The program starts and holds the folder with a lock of its own.
struct LeftLock {
  const char* name;
  QByteArray bytes;
  bool pipe = false;
};

void PrintTo(const LeftLock& c, std::ostream* os) { *os << c.name; }

class LeftLockTest : public DataFolderStartTest, public ::testing::WithParamInterface<LeftLock> {};

TEST_P(LeftLockTest, IsReplacedAndTheProgramStarts) {
  ASSERT_TRUE(QDir().mkpath(data()));
  const QString lock = data() + "/brumora.lock";
  if (GetParam().pipe) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
  } else {
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(GetParam().bytes), GetParam().bytes.size());
  }
  Program program(data());
  ASSERT_TRUE(program.waitForOutput("[VersionCheck] current version")) << program.output().toStdString();
  EXPECT_TRUE(program.running()) << program.output().toStdString();
  qint64 holder = 0;
  QString host;
  QString application;
  ASSERT_TRUE(QFileInfo(lock).isFile());  // read only then: a pipe would hold the test
  ASSERT_TRUE(QLockFile(lock).getLockInfo(&holder, &host, &application)) << readAll(lock).toStdString();
  EXPECT_EQ(holder, program.pid());
}

INSTANTIATE_TEST_SUITE_P(Locks, LeftLockTest,
                         ::testing::Values(LeftLock{"Pipe", {}, true}, LeftLock{"Empty", {}},
                                           LeftLock{"Garbage", QByteArray("\x9f\0\xff\x01garbage\n\n", 13)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program holds the folder but does not answer (still starting, or hung): the later start says
// so, in the language the preferences choose, and ends without touching anything.
struct HeldFolderLanguage {
  const char* name;
  QByteArray preferences;  // none written when empty
  const char* said;
  const char* notSaid;
};

void PrintTo(const HeldFolderLanguage& c, std::ostream* os) { *os << c.name; }

class HeldFolderTest : public DataFolderStartTest,
                       public ::testing::WithParamInterface<HeldFolderLanguage> {};

TEST_P(HeldFolderTest, HolderThatCannotBeReachedIsReportedAndNothingIsTouched) {
  const HeldFolderLanguage& c = GetParam();
  ASSERT_TRUE(QDir().mkpath(data()));
  if (!c.preferences.isEmpty()) {
    QFile file(prefs());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.preferences);
  }
  QLockFile lock(data() + "/brumora.lock");
  ASSERT_TRUE(lock.tryLock(0));
  const QByteArray lockBytes = readAll(data() + "/brumora.lock");
  Program program(data());
  int code = -1;
  ASSERT_TRUE(program.finish(&code)) << program.output().toStdString();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(program.output().contains(c.said)) << program.output().toStdString();
  EXPECT_FALSE(program.output().contains(c.notSaid)) << program.output().toStdString();
  if (c.preferences.isEmpty()) {
    EXPECT_FALSE(QFile::exists(prefs()));
  } else {
    EXPECT_EQ(readAll(prefs()), c.preferences);
  }
  EXPECT_EQ(readAll(data() + "/brumora.lock"), lockBytes);
  EXPECT_EQ(QDir(data()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), c.preferences.isEmpty() ? 1 : 2);
}

constexpr char kRunningRu[] = "Brumora уже запущена";
constexpr char kRunningEn[] = "Brumora is already running";

INSTANTIATE_TEST_SUITE_P(
    Languages, HeldFolderTest,
    ::testing::Values(HeldFolderLanguage{"NoPreferences", {}, kRunningRu, kRunningEn},
                      HeldFolderLanguage{"English", R"({"onboarding_done":true,"app_locale":"en"})", kRunningEn,
                                         kRunningRu},
                      HeldFolderLanguage{"Russian", R"({"app_locale":"ru"})", kRunningRu, kRunningEn},
                      HeldFolderLanguage{"OtherCode", R"({"app_locale":"de"})", kRunningRu, kRunningEn}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
