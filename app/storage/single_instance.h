#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace brumora {

// One program per data folder: the first holds a lock file in the folder and listens on a local
// socket named after it; a later start finds the lock taken and asks the holder, through that
// socket, to bring its window to the front. The lock is a file of the data folder like the
// others, looked at as they are read (storage/regular_file.h) before QLockFile opens it.
class SingleInstance {
 public:
  enum class Claim {
    owner,           // this process holds the folder now
    handedOver,      // another one holds it and was asked to show itself
    alreadyRunning,  // another one holds it but could not be reached, nor let it go in time
  };

  explicit SingleInstance(QString dataDir);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the folder's lock, or reaches its holder. A lock that cannot be read (empty, not
  // written by QLockFile, or no regular file: a pipe there is never opened) while nothing answers
  // on the socket and no running program keeps it locked is stale, once no start can still be
  // making it: it is replaced by this process's own. QLockFile makes its lock empty and unlocked
  // first, so an unreadable lock younger than a few seconds is watched for a second before it is
  // taken for stale. Only the file judged stale is removed; when the path names another one by
  // then, the claim starts over. A lock that cannot be made or replaced at all (the folder cannot
  // be written) is no reason to stop: then this process is taken as the owner. A holder that
  // keeps a readable lock but does not answer (it is closing, or not listening yet) is waited for
  // a few seconds: the folder is taken once it lets go, or the holder is reached once it listens.
  Claim claim();
  // While owner: `activate` runs whenever a later start asks for the window.
  void listen(std::function<void()> activate);
  // Takes no more requests for the window (it is gone); the folder is still held.
  void stopListening();
  // Gives the folder up: stops listening and removes the lock, as the destructor does.
  void release();

  [[nodiscard]] QString lockFilePath() const;
  [[nodiscard]] QString serverName() const;

  // The steps of the replacement of a stale lock, where another start can move in between.
  enum class TakeoverStep {
    lookedAt,  // an unreadable lock nobody answers for was looked at; nothing decided yet
    opened,    // that lock (a regular file) is open and is the file looked at; not locked yet
    locked,    // it is locked, about to be compared with what the path names and removed
  };
  // Where the claim's steps can be watched or stretched: `at` runs at each step, `pause` does
  // every wait of the claim (the watch over a young lock, the wait for another start's
  // replacement); by default it sleeps.
  struct Steps {
    std::function<void(TakeoverStep)> at;
    std::function<void(std::chrono::milliseconds)> pause;
  };
  void setSteps(Steps steps) { _steps = std::move(steps); }

 private:
  // Takes the lock when it is free or its holder is gone; nothing when another holds it, then
  // with `readable` telling whether its holder's name could be read.
  std::optional<Claim> _tryLock(bool* readable);
  void _at(TakeoverStep step) const;
  void _pause(std::chrono::milliseconds time) const;

  QString _dataDir;
  std::unique_ptr<QLockFile> _lock;
  std::unique_ptr<QLocalServer> _server;
  Steps _steps;
};

}  // namespace brumora
