#pragma once

// Keeps a test from hanging on a pipe that the code under test opens in a way that waits: after
// its patience, a reader and a writer come and go on the pipe again and again until the watchdog
// goes, so that an open waiting for either ends (a read then sees an empty file). The test then
// fails on `helped()` instead of blocking the run.

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace brumora::test {

class PipeWatchdog {
 public:
  explicit PipeWatchdog(const QString& pipe,
                        std::chrono::milliseconds patience = std::chrono::seconds(15))
      : _pipe(QFile::encodeName(pipe)), _thread([this, patience] { watch(patience); }) {}
  ~PipeWatchdog() {
    {
      const std::lock_guard lock(_mutex);
      _stopped = true;
    }
    _wake.notify_all();
    _thread.join();
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  // Whether something waited on the pipe past the patience.
  [[nodiscard]] bool helped() const {
    const std::lock_guard lock(_mutex);
    return _helped;
  }

 private:
  void watch(std::chrono::milliseconds patience) {
    std::unique_lock lock(_mutex);
    if (_wake.wait_for(lock, patience, [this] { return _stopped; })) return;
    _helped = true;
    while (!_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return _stopped; })) {
      const int reader = ::open(_pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int writer = ::open(_pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      if (reader >= 0) ::close(reader);
    }
  }

  const QByteArray _pipe;
  mutable std::mutex _mutex;
  std::condition_variable _wake;
  bool _stopped = false;
  bool _helped = false;
  std::thread _thread;  // last: started once the rest is made
};

}  // namespace brumora::test
