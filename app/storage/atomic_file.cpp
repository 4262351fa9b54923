#include "storage/atomic_file.h"

#include "storage/storage_error.h"

#include <QFile>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace brumora {

namespace {

// One entry per path while writes to it are queued or running.
struct PathLock {
  std::mutex mutex;
  int users = 0;
};

std::mutex gTableMutex;
std::map<QString, std::shared_ptr<PathLock>> gLocks;

class PathGuard {
 public:
  explicit PathGuard(const QString& path) : _path(path) {
    {
      std::lock_guard table(gTableMutex);
      auto& slot = gLocks[path];
      if (!slot) slot = std::make_shared<PathLock>();
      _lock = slot;
      ++_lock->users;
    }
    _lock->mutex.lock();
  }
  ~PathGuard() {
    _lock->mutex.unlock();
    std::lock_guard table(gTableMutex);
    if (--_lock->users == 0) gLocks.erase(_path);
  }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;

 private:
  QString _path;
  std::shared_ptr<PathLock> _lock;
};

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
  throw StorageError(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

bool syncToStorage(QFile& file) {
#ifdef Q_OS_WIN
  return ::_commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

void replace(const QString& path, std::string_view utf8,
             std::optional<QFileDevice::Permissions> permissions) {
  const QString tmpPath = path + QStringLiteral(".tmp");
  {
    QFile tmp(tmpPath);
    const auto mode = QIODevice::WriteOnly | QIODevice::Truncate;
    const bool opened = permissions ? tmp.open(mode, *permissions) : tmp.open(mode);
    if (!opened) fail(QStringLiteral("Cannot write"), tmpPath, tmp.errorString());
    // A stale temporary file keeps its own mode through truncation.
    if (permissions && tmp.permissions() != *permissions) tmp.setPermissions(*permissions);
    qint64 done = 0;
    const auto total = static_cast<qint64>(utf8.size());
    while (done < total) {
      const qint64 n = tmp.write(utf8.data() + done, total - done);
      if (n <= 0) fail(QStringLiteral("Cannot write"), tmpPath, tmp.errorString());
      done += n;
    }
    if (!tmp.flush() || !syncToStorage(tmp)) {
      fail(QStringLiteral("Cannot flush"), tmpPath, tmp.errorString());
    }
    tmp.close();
    if (tmp.error() != QFileDevice::NoError) {
      fail(QStringLiteral("Cannot write"), tmpPath, tmp.errorString());
    }
  }
  // std::filesystem::rename replaces the target in one step (rename(2), MoveFileEx on Windows).
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(tmpPath.toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), ec);
  if (ec) fail(QStringLiteral("Cannot replace"), path, QString::fromStdString(ec.message()));
}

}  // namespace

void AtomicFile::writeString(const QString& path, std::string_view utf8,
                             std::optional<QFileDevice::Permissions> permissions) {
  PathGuard guard(path);
  replace(path, utf8, permissions);
}

void AtomicFile::writeString(const QString& path, const QString& contents) {
  const QByteArray utf8 = contents.toUtf8();
  writeString(path, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

int AtomicFile::busyPathCount() {
  std::lock_guard table(gTableMutex);
  return static_cast<int>(gLocks.size());
}

}  // namespace brumora
