#include "storage/single_instance.h"

#include "storage/regular_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <chrono>
#include <optional>
#include <thread>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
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
#ifdef Q_OS_WIN
  // Windows lets a process bring its window to the front only while the foreground process allows
  // it (else the window's taskbar button flashes): this start may, being the one the user just
  // made. The holder is the process at the other end of the pipe, or any when it cannot be told.
  ULONG holder = 0;
  const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
  ::AllowSetForegroundWindow(::GetNamedPipeServerProcessId(pipe, &holder) ? holder : ASFW_ANY);
#endif
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(kAnswerMs);
  socket.disconnectFromServer();
  return sent ? HolderAnswer::handedOver : HolderAnswer::reached;
}

enum class StaleLockRemoval {
  removed,     // gone: the lock can be taken
  held,        // a running program holds it after all
  changed,     // the path names another file now, or none: look again
  impossible,  // it cannot be removed (a folder, no rights)
};

// QLockFile makes its lock with O_EXCL, then locks it (flock), then writes its holder's name:
// until then the file is empty and unlocked, as a power cut's leftover is. A start makes it within
// microseconds; a lock this young may still be in the making, and is watched before it is judged.
constexpr std::chrono::milliseconds kMaking{2000};
// How long a young lock must stay as it is, unlocked and unreadable, to be stale after all.
constexpr std::chrono::milliseconds kWatchStep{20};
constexpr int kWatchSteps = 50;
// How long a start waits for another one's replacement of the lock before looking again.
constexpr int kTakeoverWaitSteps = 100;
// Rounds of looking again before the claim gives up: the lock keeps changing under it.
constexpr int kRounds = 6;
// How long a start waits for a holder that does not answer to let the folder go (a program
// closing) or to listen (one starting), a step at a time.
constexpr std::chrono::milliseconds kHolderWaitStep{100};
constexpr int kHolderWaitSteps = 40;

#ifndef Q_OS_WIN

// What a look at the lock saw: the same file, unchanged, looks the same.
struct LockLook {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static LockLook of(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_mode, status.st_size, status.st_mtim,
            status.st_ctim};
  }
  [[nodiscard]] bool sameFile(const LockLook& other) const {
    return device == other.device && inode == other.inode;
  }
  [[nodiscard]] bool unchanged(const LockLook& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return sameFile(other) && mode == other.mode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
  }
};

std::optional<LockLook> lookAt(const QByteArray& native) {
  struct stat status{};
  if (::lstat(native.constData(), &status) != 0) return std::nullopt;
  return LockLook::of(status);
}

// Whether a regular lock was made or changed so lately that a start may still be making it. A
// time far ahead of the clock (set back since) says nothing of a start now, like an old one.
bool mayBeInTheMaking(const LockLook& look) {
  if (!S_ISREG(look.mode)) return false;  // QLockFile makes regular files only
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto age = std::chrono::seconds(now.tv_sec - look.modified.tv_sec) +
                   std::chrono::nanoseconds(now.tv_nsec - look.modified.tv_nsec);
  return std::chrono::abs(age) < kMaking;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : _fd(fd) {}
  ~Descriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return _fd; }

 private:
  int _fd;
};

// A lock of the data folder itself, held by a start while it replaces a stale lock: two starts
// never replace at once. Released with the descriptor; a power cut leaves nothing behind.
class TakeoverLock {
 public:
  enum class State { held, busy, unsupported };

  TakeoverLock(const QString& dataDir, const std::function<void()>& waitStep)
      : _folder(
            ::open(QFile::encodeName(dataDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (_folder.get() < 0) return;
    for (int step = 0; step <= kTakeoverWaitSteps; ++step) {
      if (::flock(_folder.get(), LOCK_EX | LOCK_NB) == 0) {
        _state = State::held;
        return;
      }
      if (errno != EWOULDBLOCK) return;  // not on this file system: the checks below still hold
      if (step < kTakeoverWaitSteps) waitStep();
    }
    _state = State::busy;
  }

  [[nodiscard]] State state() const { return _state; }

 private:
  Descriptor _folder;
  State _state = State::unsupported;
};

// Removes the lock that `judged` saw, and no other file: the lock that a start makes after
// another one removed the stale lock is at the same path.
StaleLockRemoval removeStaleLock(const QByteArray& native, const LockLook& judged,
                                 const std::function<void(SingleInstance::TakeoverStep)>& at) {
  const auto removePath = [&native] {
    if (::unlink(native.constData()) == 0) return StaleLockRemoval::removed;
    return errno == ENOENT ? StaleLockRemoval::changed : StaleLockRemoval::impossible;
  };
  // Whether the path names `file` still. The file is held open meanwhile, so that its inode
  // number cannot pass to a new file.
  const auto stillNames = [&native](const LockLook& file) {
    const std::optional<LockLook> now = lookAt(native);
    return now && now->sameFile(file);
  };
  if (S_ISDIR(judged.mode)) return StaleLockRemoval::impossible;
  if (!S_ISREG(judged.mode)) {
    // A pipe, a socket, a device or a link holds no lock. It is held by a descriptor that only
    // names it (opening it as such could wait, or do something) and removed when still there.
#ifdef O_PATH
    const Descriptor fd(::open(native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat held{};
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !LockLook::of(held).unchanged(judged)) {
      return StaleLockRemoval::changed;
    }
#endif
    at(SingleInstance::TakeoverStep::locked);
    const std::optional<LockLook> now = lookAt(native);
    return now && now->unchanged(judged) ? removePath() : StaleLockRemoval::changed;
  }
  const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ENOENT || errno == ELOOP ? StaleLockRemoval::changed
                                             : StaleLockRemoval::impossible;
  }
  struct stat opened{};
  // Another file now is left unlocked, so that its maker's own lock is never in its way.
  if (::fstat(fd.get(), &opened) != 0 || !LockLook::of(opened).unchanged(judged)) {
    return StaleLockRemoval::changed;
  }
  at(SingleInstance::TakeoverStep::opened);
  // QLockFile keeps the lock of a running holder locked for as long as it runs.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? StaleLockRemoval::held : StaleLockRemoval::impossible;
  }
  at(SingleInstance::TakeoverStep::locked);
  // Written meanwhile by a maker that could not lock it (this start held it) is not stale; and
  // the path must still name the locked file, else the removal would take another's new lock.
  if (::fstat(fd.get(), &opened) != 0 || !LockLook::of(opened).unchanged(judged) ||
      !stillNames(judged)) {
    return StaleLockRemoval::changed;
  }
  return removePath();
}

#endif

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

void SingleInstance::_at(TakeoverStep step) const {
  if (_steps.at) _steps.at(step);
}

void SingleInstance::_pause(std::chrono::milliseconds time) const {
  if (_steps.pause) {
    _steps.pause(time);
  } else {
    std::this_thread::sleep_for(time);
  }
}

SingleInstance::Claim SingleInstance::claim() {
  QDir().mkpath(_dataDir);
  for (int round = 0; round < kRounds; ++round) {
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
    if (readable) {
      // A program that is closing no longer answers but still holds the folder for the moment
      // its last writes take; one that is starting holds it before it listens.
      for (int step = 0; step < kHolderWaitSteps; ++step) {
        _pause(kHolderWaitStep);
        if (!isIrregularFile(lockFilePath())) {
          bool stillReadable = false;
          if (const std::optional<Claim> taken = _tryLock(&stillReadable)) return *taken;
        }
        if (askHolder(serverName()) == HolderAnswer::handedOver) return Claim::handedOver;
      }
      return Claim::alreadyRunning;
    }
    // What a power cut early in a start leaves: a lock without its holder's name, and nobody who
    // answers for the folder. It is stale once no start can still be making it, and replaced by
    // this process's own.
    StaleLockRemoval removal = StaleLockRemoval::changed;
#ifndef Q_OS_WIN
    const QByteArray native = QFile::encodeName(lockFilePath());
    const std::optional<LockLook> judged = lookAt(native);
    if (!judged) continue;  // gone meanwhile
    _at(TakeoverStep::lookedAt);
    bool settled = true;
    if (mayBeInTheMaking(*judged)) {
      for (int step = 0; step < kWatchSteps && settled; ++step) {
        _pause(kWatchStep);
        const std::optional<LockLook> now = lookAt(native);
        settled = now && now->unchanged(*judged);
      }
    }
    if (!settled) continue;  // its maker wrote it, or another start replaced it
    const TakeoverLock takeover(_dataDir, [this] { _pause(kWatchStep); });
    if (takeover.state() == TakeoverLock::State::busy) continue;
    removal = removeStaleLock(native, *judged, [this](TakeoverStep step) { _at(step); });
#else
    // A running holder keeps its lock file open, which no one else can then remove.
    if (QFile::remove(lockFilePath()) || !QFileInfo::exists(lockFilePath())) {
      removal = StaleLockRemoval::removed;
    } else {
      removal = QFileInfo(lockFilePath()).isDir() ? StaleLockRemoval::impossible
                                                  : StaleLockRemoval::held;
    }
#endif
    switch (removal) {
      case StaleLockRemoval::held:
        return Claim::alreadyRunning;
      case StaleLockRemoval::impossible:
        qWarning("Cannot replace the unreadable lock %s; going on without the single-program "
                 "guard",
                 qUtf8Printable(lockFilePath()));
        return Claim::owner;
      case StaleLockRemoval::changed:
        continue;
      case StaleLockRemoval::removed:
        qWarning("The lock %s could not be read and no running program answered for the folder: "
                 "it was replaced",
                 qUtf8Printable(lockFilePath()));
        // Another start that made its lock meanwhile holds the folder: the next round sees it.
        if (const std::optional<Claim> taken = _tryLock(&readable)) return *taken;
        break;
    }
  }
  // Lock after lock, each gone or changed when looked at again: other starts are at work on it.
  qWarning("The lock %s kept changing while this start looked at it; another start holds the "
           "folder",
           qUtf8Printable(lockFilePath()));
  return Claim::alreadyRunning;
}

void SingleInstance::stopListening() {
  if (!_server) return;
  _server->close();
  _server.reset();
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
