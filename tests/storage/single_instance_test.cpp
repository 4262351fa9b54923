// The single-program lock of the data folder, through the real lock file and local socket.
#include "storage/single_instance.h"
#include "support/event_loop.h"
#include "support/pipe_watchdog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <random>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// In a thread that sets `tStretchedFlock`, QLockFile's lock of the file it has just made (the one
// flock of a file open for writing) waits for it first: between the making and the locking,
// where another start finds the lock empty and unlocked. Every other call goes straight through.
thread_local const std::function<void()>* tStretchedFlock = nullptr;

extern "C" int flock(int fd, int operation) noexcept {
  using Flock = int (*)(int, int);
  static const auto next = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
  if (tStretchedFlock != nullptr && (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) (*tStretchedFlock)();
  return next(fd, operation);
}

namespace brumora {
namespace {

QByteArray lockBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a power cut early in a start, or a tool, leaves in the lock's place. A pipe there would
// hold every start for ever in QLockFile's reading of the holder; a lock that cannot be read would
// never be called stale.
struct UnreadableLock {
  const char* name;
  QByteArray bytes;
  bool pipe = false;
};

void PrintTo(const UnreadableLock& c, std::ostream* os) { *os << c.name; }

class UnreadableLockTest : public ::testing::TestWithParam<UnreadableLock> {};

TEST_P(UnreadableLockTest, WithNobodyAnsweringIsReplacedAndHoldsTheFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SingleInstance first(dir.path());
  const QString lock = first.lockFilePath();
  if (GetParam().pipe) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
  } else {
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(GetParam().bytes), GetParam().bytes.size());
  }
  std::optional<SingleInstance::Claim> claim;
  {
    const test::PipeWatchdog watchdog(lock);
    claim = first.claim();
    EXPECT_FALSE(watchdog.helped()) << "the claim waited on the pipe";
  }
  EXPECT_EQ(claim, SingleInstance::Claim::owner);
  // The lock is this process's own now, and guards the folder as any other.
  ASSERT_TRUE(QFileInfo(lock).isFile());  // read only then: a pipe would hold the test
  qint64 holder = 0;
  QString host;
  QString application;
  ASSERT_TRUE(QLockFile(lock).getLockInfo(&holder, &host, &application)) << lockBytes(lock).toStdString();
  EXPECT_EQ(holder, QCoreApplication::applicationPid());
  EXPECT_EQ(SingleInstance(dir.path()).claim(), SingleInstance::Claim::alreadyRunning);
  bool activated = false;
  first.listen([&activated] { activated = true; });
  EXPECT_EQ(SingleInstance(dir.path()).claim(), SingleInstance::Claim::handedOver);
  EXPECT_TRUE(test::waitUntil([&activated] { return activated; }));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, UnreadableLockTest,
    ::testing::Values(UnreadableLock{"Empty", {}}, UnreadableLock{"Garbage", QByteArray("\x9f\0\xff\x01garbage\n\n", 13)},
                      UnreadableLock{"NoHolderNumber", "brumora\nhost\n"}, UnreadableLock{"Pipe", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A running holder keeps the folder whether or not its lock can be read (written over by a tool
// while it runs): a later start is handed over once the holder listens, and is told the folder is
// held while it does not listen yet; the lock is left as it is.
struct LiveHolder {
  const char* name;
  bool garbled;
  bool listening;
  SingleInstance::Claim later;
};

void PrintTo(const LiveHolder& c, std::ostream* os) { *os << c.name; }

class LiveHolderTest : public ::testing::TestWithParam<LiveHolder> {};

TEST_P(LiveHolderTest, KeepsTheFolder) {
  const LiveHolder& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SingleInstance holder(dir.path());
  ASSERT_EQ(holder.claim(), SingleInstance::Claim::owner);
  if (c.garbled) {
    QFile file(holder.lockFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xff\xfe garbage");
  }
  const QByteArray before = lockBytes(holder.lockFilePath());
  bool activated = false;
  if (c.listening) holder.listen([&activated] { activated = true; });
  EXPECT_EQ(SingleInstance(dir.path()).claim(), c.later);
  EXPECT_EQ(lockBytes(holder.lockFilePath()), before);
  if (c.listening) {
    EXPECT_TRUE(test::waitUntil([&activated] { return activated; }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LiveHolderTest,
    ::testing::Values(LiveHolder{"Listening", false, true, SingleInstance::Claim::handedOver},
                      LiveHolder{"NotListeningYet", false, false, SingleInstance::Claim::alreadyRunning},
                      LiveHolder{"ListeningOverAGarbledLock", true, true, SingleInstance::Claim::handedOver},
                      LiveHolder{"NotListeningYetOverAGarbledLock", true, false,
                                 SingleInstance::Claim::alreadyRunning}),
    [](const auto& info) { return std::string(info.param.name); });

// A holder whose window is gone takes no more hand-overs: a later start waits for it to let the
// folder go and then holds it, or, when it never does, is told that the folder is held.
struct ClosingHolder {
  const char* name;
  bool letsGo;
  SingleInstance::Claim later;
};

void PrintTo(const ClosingHolder& c, std::ostream* os) { *os << c.name; }

class ClosingHolderTest : public ::testing::TestWithParam<ClosingHolder> {};

TEST_P(ClosingHolderTest, IsWaitedFor) {
  const ClosingHolder& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SingleInstance holder(dir.path());
  ASSERT_EQ(holder.claim(), SingleInstance::Claim::owner);
  bool activated = false;
  holder.listen([&activated] { activated = true; });
  holder.stopListening();

  SingleInstance later(dir.path());
  int pauses = 0;
  later.setSteps({.pause =
                      [&](std::chrono::milliseconds) {
                        // The holder's last writes take a few of the start's steps.
                        if (++pauses == 3 && c.letsGo) holder.release();
                      }});
  EXPECT_EQ(later.claim(), c.later);
  EXPECT_GE(pauses, 3);
  test::settle();
  EXPECT_FALSE(activated) << "a window that is gone was asked for";
}

INSTANTIATE_TEST_SUITE_P(
    Holders, ClosingHolderTest,
    ::testing::Values(ClosingHolder{"LetsTheFolderGo", true, SingleInstance::Claim::owner},
                      ClosingHolder{"NeverLetsGo", false, SingleInstance::Claim::alreadyRunning}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the lock's times `seconds` into the past, as a lock left by a power cut is by the next start.
void backdateLock(const QString& path, int seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const timespec then{now.tv_sec - seconds, now.tv_nsec};
  const timespec times[2] = {then, then};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

ino_t lockInode(const QString& path) {
  struct stat status{};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// What QLockFile writes into its lock for this process.
QByteArray holderBytesOfThisProcess() {
  QTemporaryDir scratch;
  QLockFile lock(scratch.filePath(QStringLiteral("probe.lock")));
  if (!lock.tryLock(0)) return {};
  return lockBytes(scratch.filePath(QStringLiteral("probe.lock")));
}

// A lock that another start is making while this one looks: made empty (QLockFile's first step)
// just before the claim, then, while the claim watches it, locked and written by its maker as
// QLockFile goes on to do. A lock nobody finishes (a tool's fresh file) is stale after the watch;
// an old one needs none.
struct LockInTheMaking {
  const char* name;
  int ageSeconds;
  bool makerLocks;
  bool makerWrites;
  SingleInstance::Claim claim;
  bool watched;
};

void PrintTo(const LockInTheMaking& c, std::ostream* os) { *os << c.name; }

class LockInTheMakingTest : public ::testing::TestWithParam<LockInTheMaking> {};

TEST_P(LockInTheMakingTest, IsLeftToItsMaker) {
  const LockInTheMaking& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SingleInstance later(dir.path());
  const QString lock = later.lockFilePath();
  const QByteArray written = holderBytesOfThisProcess();
  ASSERT_FALSE(written.isEmpty());
  const int maker = ::open(QFile::encodeName(lock).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(maker, 0);
  if (c.ageSeconds > 0) backdateLock(lock, c.ageSeconds);
  const ino_t made = lockInode(lock);
  int pauses = 0;
  bool emptyWhenLookedAt = false;
  later.setSteps({
      .at =
          [&](SingleInstance::TakeoverStep step) {
            if (step == SingleInstance::TakeoverStep::lookedAt) emptyWhenLookedAt = QFileInfo(lock).size() == 0;
          },
      .pause =
          [&](std::chrono::milliseconds) {
            if (pauses++ > 0) return;
            if (c.makerLocks) {
              ASSERT_EQ(::flock(maker, LOCK_EX | LOCK_NB), 0);
            }
            if (c.makerWrites) {
              ASSERT_EQ(::write(maker, written.constData(), written.size()), written.size());
            }
          },
  });
  EXPECT_EQ(later.claim(), c.claim);
  EXPECT_TRUE(emptyWhenLookedAt);
  EXPECT_EQ(pauses > 0, c.watched) << pauses;
  if (c.claim == SingleInstance::Claim::owner) {
    EXPECT_NE(lockInode(lock), made);
    qint64 holder = 0;
    QString host;
    QString application;
    EXPECT_TRUE(QLockFile(lock).getLockInfo(&holder, &host, &application));
    EXPECT_EQ(holder, QCoreApplication::applicationPid());
  } else {
    EXPECT_EQ(lockInode(lock), made);
    EXPECT_EQ(lockBytes(lock), c.makerWrites ? written : QByteArray());
  }
  ::close(maker);
}

INSTANTIATE_TEST_SUITE_P(
    Makings, LockInTheMakingTest,
    ::testing::Values(
        LockInTheMaking{"LockedAndWrittenWhileWatched", 0, true, true, SingleInstance::Claim::alreadyRunning, true},
        LockInTheMaking{"LockedWhileWatched", 0, true, false, SingleInstance::Claim::alreadyRunning, true},
        LockInTheMaking{"NobodyFinishesIt", 0, false, false, SingleInstance::Claim::owner, true},
        LockInTheMaking{"HourOld", 3600, true, true, SingleInstance::Claim::owner, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stale lock is removed, and nothing else: another start that removed it first and made its
// own lock in its place, between this start's steps, keeps its lock and the folder.
struct SwappedLock {
  const char* name;
  bool pipe;
  SingleInstance::TakeoverStep swappedAt;
};

void PrintTo(const SwappedLock& c, std::ostream* os) { *os << c.name; }

class SwappedLockTest : public ::testing::TestWithParam<SwappedLock> {};

TEST_P(SwappedLockTest, LeavesTheNewLock) {
  const SwappedLock& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SingleInstance later(dir.path());
  const QString lock = later.lockFilePath();
  if (c.pipe) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
  } else {
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  backdateLock(lock, 3600);
  std::unique_ptr<QLockFile> other;
  ino_t made = 0;
  later.setSteps({.at = [&](SingleInstance::TakeoverStep step) {
    if (step != c.swappedAt || other) return;
    ASSERT_EQ(::unlink(QFile::encodeName(lock).constData()), 0);
    other = std::make_unique<QLockFile>(lock);
    ASSERT_TRUE(other->tryLock(0));
    made = lockInode(lock);
  }});
  std::optional<SingleInstance::Claim> claim;
  {
    const test::PipeWatchdog watchdog(c.pipe ? lock : dir.filePath(QStringLiteral("no-pipe")));
    claim = later.claim();
    EXPECT_FALSE(watchdog.helped()) << "the claim waited on the pipe";
  }
  ASSERT_TRUE(other) << "the step was never reached";
  EXPECT_EQ(claim, SingleInstance::Claim::alreadyRunning);
  EXPECT_EQ(lockInode(lock), made);
  qint64 holder = 0;
  QString host;
  QString application;
  EXPECT_TRUE(QLockFile(lock).getLockInfo(&holder, &host, &application)) << lockBytes(lock).toStdString();
  EXPECT_TRUE(other->isLocked());
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SwappedLockTest,
    ::testing::Values(SwappedLock{"EmptyAfterTheLook", false, SingleInstance::TakeoverStep::lookedAt},
                      SwappedLock{"EmptyOnceOpened", false, SingleInstance::TakeoverStep::opened},
                      SwappedLock{"EmptyOnceLocked", false, SingleInstance::TakeoverStep::locked},
                      SwappedLock{"PipeAfterTheLook", true, SingleInstance::TakeoverStep::lookedAt},
                      SwappedLock{"PipeBeforeItsRemoval", true, SingleInstance::TakeoverStep::locked}),
    [](const auto& info) { return std::string(info.param.name); });

// Two starts at the same moment, round after round, each step of each (and each lock QLockFile
// takes) stretched by a random moment: exactly one holds the folder, over a clean folder as over
// a power cut's leftovers.
enum class Leftover { none, emptyLock, pipe };

struct TwoStarts {
  const char* name;
  Leftover leftover;
};

void PrintTo(const TwoStarts& c, std::ostream* os) { *os << c.name; }

class TwoStartsTest : public ::testing::TestWithParam<TwoStarts> {};

TEST_P(TwoStartsTest, OneHoldsTheFolder) {
  constexpr int kStartRounds = 60;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString lock = dir.filePath(QStringLiteral("brumora.lock"));
  for (int round = 0; round < kStartRounds; ++round) {
    switch (GetParam().leftover) {
      case Leftover::none:
        break;
      case Leftover::emptyLock: {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        backdateLock(lock, 3600);
        break;
      }
      case Leftover::pipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        break;
    }
    SingleInstance starts[2] = {SingleInstance(dir.path()), SingleInstance(dir.path())};
    std::optional<SingleInstance::Claim> claims[2];
    std::latch ready(2);
    {
      std::thread threads[2];
      for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
          std::minstd_rand random(static_cast<unsigned>(round * 2 + i + 1));
          const std::function<void()> stretch = [&random] {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
          };
          const std::function<void()> stretchMaking = [&random] {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
          };
          // The start that loses finds the winner holding the folder for the whole round and waits
          // for it as for a program that is closing: that wait (its longer steps) is cut short
          // here, the watch over a lock in the making keeps its real length.
          starts[i].setSteps({.at = [&stretch](SingleInstance::TakeoverStep) { stretch(); },
                              .pause = [](std::chrono::milliseconds time) {
                                std::this_thread::sleep_for(
                                    time >= std::chrono::milliseconds(100) ? std::chrono::milliseconds(1) : time);
                              }});
          tStretchedFlock = &stretchMaking;
          ready.arrive_and_wait();
          claims[i] = starts[i].claim();
          tStretchedFlock = nullptr;
        });
      }
      for (std::thread& thread : threads) thread.join();
    }
    const int owners = (claims[0] == SingleInstance::Claim::owner ? 1 : 0) +
                       (claims[1] == SingleInstance::Claim::owner ? 1 : 0);
    ASSERT_EQ(owners, 1) << "round " << round;
    starts[0].release();
    starts[1].release();
    ASSERT_FALSE(QFileInfo::exists(lock)) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, TwoStartsTest,
                         ::testing::Values(TwoStarts{"CleanFolder", Leftover::none},
                                           TwoStarts{"HourOldEmptyLock", Leftover::emptyLock},
                                           TwoStarts{"Pipe", Leftover::pipe}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
