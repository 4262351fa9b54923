#include "storage/single_instance.h"

#include "storage/regular_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace brumora {

namespace {

constexpr int kAnswerMs = 2000;
constexpr char kActivate[] = "activate\n";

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

SingleInstance::Claim SingleInstance::claim() {
  QDir().mkpath(_dataDir);
  // A lock it cannot take QLockFile opens to read its holder, which waits for ever on a pipe.
  if (isIrregularFile(lockFilePath())) {
    qWarning("Cannot lock %s: it is not a regular file; going on without the single-program guard",
             qUtf8Printable(lockFilePath()));
    return Claim::owner;
  }
  _lock = std::make_unique<QLockFile>(lockFilePath());
  // Only a holder that is no longer running makes a lock stale, however old it is.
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
  _lock.reset();
  QLocalSocket socket;
  socket.connectToServer(serverName());
  if (!socket.waitForConnected(kAnswerMs)) return Claim::alreadyRunning;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(kAnswerMs);
  socket.disconnectFromServer();
  return sent ? Claim::handedOver : Claim::alreadyRunning;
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
