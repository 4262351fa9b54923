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

#include <optional>

#include <sys/stat.h>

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

}  // namespace
}  // namespace brumora
