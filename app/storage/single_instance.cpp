#include "storage/single_instance.h"

#include "storage/regular_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace brumora {

namespace {

constexpr int kAnswerMs = 2000;
constexpr char kActivate[] = "activate\n";

enum class HolderAnswer {
  none,        // nothing listens for the folder
  handedOver,  // the holder was asked to show itself
  reached,     // something listens but took nothing
};

// Asks the folder's holder, through its socket, to show its window.
HolderAnswer askHolder(const QString& serverName) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(kAnswerMs)) return HolderAnswer::none;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(kAnswerMs);
  socket.disconnectFromServer();
  return sent ? HolderAnswer::handedOver : HolderAnswer::reached;
}

enum class StaleLockRemoval {
  removed,     // gone: the lock can be taken
  held,        // a running program holds it after all
  impossible,  // it cannot be removed (a folder, no rights)
};

// Removes a lock that cannot be read and whose holder did not answer. QLockFile keeps the lock
// file of a running holder locked (flock) from its making on, before its name is written there:
// a lock so locked is left alone.
StaleLockRemoval removeStaleLock(const QString& path) {
#ifndef Q_OS_WIN
  const QByteArray native = QFile::encodeName(path);
  struct stat seen{};
  if (::lstat(native.constData(), &seen) != 0) {
    return errno == ENOENT ? StaleLockRemoval::removed : StaleLockRemoval::impossible;
  }
  if (S_ISDIR(seen.st_mode)) return StaleLockRemoval::impossible;
  if (S_ISREG(seen.st_mode)) {
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? StaleLockRemoval::removed : StaleLockRemoval::impossible;
    struct stat opened{};
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
                      opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
    const bool removed = free && (::unlink(native.constData()) == 0 || errno == ENOENT);
    ::close(fd);
    if (!free) return StaleLockRemoval::held;
    return removed ? StaleLockRemoval::removed : StaleLockRemoval::impossible;
  }
  // A pipe, a socket, a device or a link holds no lock.
  return ::unlink(native.constData()) == 0 || errno == ENOENT ? StaleLockRemoval::removed
                                                              : StaleLockRemoval::impossible;
#else
  // A running holder keeps its lock file open, which no one else can then remove.
  if (QFile::remove(path) || !QFileInfo::exists(path)) return StaleLockRemoval::removed;
  return QFileInfo(path).isDir() ? StaleLockRemoval::impossible : StaleLockRemoval::held;
#endif
}

}  // namespace

SingleInstance::SingleInstance(QString dataDir) : _dataDir(std::move(dataDir)) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::release() {
  _server.reset();
  _lock.reset();
}

QString SingleInstance::lockFilePath() const { return _dataDir + QStringLiteral("/brumora.lock"); }

QString SingleInstance::serverName() const {
  // Local socket names live in one namespace per machine: the user and the folder make it ours.
  QByteArray owner = QDir(_dataDir).absolutePath().toUtf8();
#ifndef Q_OS_WIN
  owner += ':' + QByteArray::number(::getuid());
#endif
  return QStringLiteral("brumora-") +
         QString::fromLatin1(
             QCryptographicHash::hash(owner, QCryptographicHash::Sha256).toHex().left(24));
}

std::optional<SingleInstance::Claim> SingleInstance::_tryLock(bool* readable) {
  _lock = std::make_unique<QLockFile>(lockFilePath());
  // Only a holder that is no longer running makes a lock it can read stale, however old it is.
  _lock->setStaleLockTime(0);
  if (_lock->tryLock(0)) {
    QFile::setPermissions(lockFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return Claim::owner;
  }
  if (_lock->error() != QLockFile::LockFailedError) {
    qWarning("Cannot lock %s; going on without the single-program guard",
             qUtf8Printable(lockFilePath()));
    _lock.reset();
    return Claim::owner;
  }
  qint64 pid = 0;
  QString host;
  QString application;
  *readable = _lock->getLockInfo(&pid, &host, &application);
  _lock.reset();
  return std::nullopt;
}

SingleInstance::Claim SingleInstance::claim() {
  QDir().mkpath(_dataDir);
  bool readable = false;
  // QLockFile opens a lock it cannot take to read its holder, which would wait for ever on a
  // pipe: a lock that is not a regular file is one that cannot be read.
  if (!isIrregularFile(lockFilePath())) {
    if (const std::optional<Claim> taken = _tryLock(&readable)) return *taken;
  }
  switch (askHolder(serverName())) {
    case HolderAnswer::handedOver:
      return Claim::handedOver;
    case HolderAnswer::reached:
      return Claim::alreadyRunning;
    case HolderAnswer::none:
      break;
  }
  if (readable) return Claim::alreadyRunning;
  // What a power cut early in a start leaves: a lock without its holder's name, and nobody who
  // answers for the folder. It is stale, and replaced by this process's own.
  switch (removeStaleLock(lockFilePath())) {
    case StaleLockRemoval::held:
      return Claim::alreadyRunning;
    case StaleLockRemoval::impossible:
      qWarning("Cannot replace the unreadable lock %s; going on without the single-program guard",
               qUtf8Printable(lockFilePath()));
      return Claim::owner;
    case StaleLockRemoval::removed:
      break;
  }
  qWarning("The lock %s could not be read and no running program answered for the folder: it was "
           "replaced",
           qUtf8Printable(lockFilePath()));
  // Another start that took the folder over meanwhile holds it now.
  return _tryLock(&readable).value_or(Claim::alreadyRunning);
}

void SingleInstance::listen(std::function<void()> activate) {
  _server = std::make_unique<QLocalServer>();
  _server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!_server->listen(serverName())) {
    // A socket left by a holder that was killed: we hold the lock, so it is no one's now.
    QLocalServer::removeServer(serverName());
    if (!_server->listen(serverName())) {
      qWarning("Cannot listen for later starts: %s", qUtf8Printable(_server->errorString()));
      return;
    }
  }
  QObject::connect(_server.get(), &QLocalServer::newConnection, _server.get(),
                   [server = _server.get(), activate = std::move(activate)] {
                     while (QLocalSocket* socket = server->nextPendingConnection()) {
                       QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                        &QObject::deleteLater);
                       const auto read = [socket, activate] {
                         if (!socket->readAll().contains("activate")) return;
                         if (activate) activate();
                       };
                       QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
                       if (socket->bytesAvailable() > 0) read();
                     }
                   });
}

}  // namespace brumora
