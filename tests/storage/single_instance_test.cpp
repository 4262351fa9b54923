// The single-program lock of the data folder, through the real lock file and local socket.
#include "storage/single_instance.h"
#include "support/pipe_watchdog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace brumora {
namespace {

// A pipe where the lock belongs: QLockFile would open it to read the holder and wait there for
// ever, so every start would hang.
TEST(SingleInstanceLockTest, PipeInTheLocksPlaceIsNotWaitedOn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SingleInstance guard(dir.path());
  ASSERT_EQ(::mkfifo(QFile::encodeName(guard.lockFilePath()).constData(), 0600), 0);
  std::optional<SingleInstance::Claim> claim;
  {
    const test::PipeWatchdog watchdog(guard.lockFilePath());
    claim = guard.claim();
    EXPECT_FALSE(watchdog.helped()) << "the claim waited on the pipe";
  }
  EXPECT_EQ(claim, SingleInstance::Claim::owner);
}

}  // namespace
}  // namespace brumora
