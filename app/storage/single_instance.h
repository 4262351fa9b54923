#pragma once

#include <QString>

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
    alreadyRunning,  // another one holds it but could not be reached
  };

  explicit SingleInstance(QString dataDir);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the folder's lock, or reaches its holder. A lock that cannot be read (empty, not
  // written by QLockFile, or no regular file: a pipe there is never opened) while nothing answers
  // on the socket and no running program keeps it locked is stale: it is replaced by this
  // process's own. A lock that cannot be made or replaced at all (the folder cannot be written)
  // is no reason to stop: then this process is taken as the owner.
  Claim claim();
  // While owner: `activate` runs whenever a later start asks for the window.
  void listen(std::function<void()> activate);
  // Gives the folder up: stops listening and removes the lock, as the destructor does.
  void release();

  [[nodiscard]] QString lockFilePath() const;
  [[nodiscard]] QString serverName() const;

 private:
  // Takes the lock when it is free or its holder is gone; nothing when another holds it, then
  // with `readable` telling whether its holder's name could be read.
  std::optional<Claim> _tryLock(bool* readable);

  QString _dataDir;
  std::unique_ptr<QLockFile> _lock;
  std::unique_ptr<QLocalServer> _server;
};

}  // namespace brumora
