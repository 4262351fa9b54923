/*
 * Replaces files by writing a temporary file and renaming it over the target; failures are thrown
 * as StorageError. The public writes first take the path's PathGuard. Writes with the whole text
 * at hand then try takePrepared, and what is left goes through replace, writeTemporary and
 * flushFolderOf. prepare does the slow part early and registers a ticket in gPrepared, which a
 * later write claims or the Prepared destructor withdraws. Locks nest in one order: the target's
 * path, its ".ahead" path, then gPreparedMutex.
 */
#include "storage/atomic_file.h"

#include "storage/storage_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace brumora {

namespace {

// One entry per path while writes to it are queued or running.
struct PathLock {
  std::mutex mutex;
  // Counts the holder and the waiters; guarded by gTableMutex, not by the mutex above.
  int users = 0;
};

std::mutex gTableMutex;
std::map<QString, std::shared_ptr<PathLock>> gLocks;

// Holds the lock of one path for its own lifetime. The key is the path's text, so writers of one
// file must spell it alike to queue behind each other, and a thread must not nest two guards of
// the same path.
class PathGuard {
 public:
  explicit PathGuard(const QString& path) : _path(path) {
    {
      std::lock_guard table(gTableMutex);
      auto& slot = gLocks[path];
      if (!slot) slot = std::make_shared<PathLock>();
      _lock = slot;
      // Counted before waiting, so a holder that finishes meanwhile leaves the entry in the table
      // for this waiter.
      ++_lock->users;
    }
    // Waited for with gTableMutex released. Otherwise a holder that goes on to lock the ".ahead"
    // path would need the table while this thread kept it, and both would stand still.
    _lock->mutex.lock();
  }
  ~PathGuard() {
    _lock->mutex.unlock();
    std::lock_guard table(gTableMutex);
    // The last user removes the entry; `_lock` still keeps the mutex alive until this guard is
    // gone.
    if (--_lock->users == 0) gLocks.erase(_path);
  }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;

 private:
  QString _path;
  std::shared_ptr<PathLock> _lock;
};

// All three texts go into one arg call, so a "%1" inside a path is not filled in by a later one.
[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
  throw StorageError(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

#ifndef Q_OS_WIN
// Translates the owner, group and other bits one by one: ReadOwner with WriteOwner gives 0600.
// Qt's separate User bits are not looked at.
mode_t modeOf(QFileDevice::Permissions p) {
  mode_t m = 0;
  if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
  if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
  if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
  if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
  if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
  if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
  if (p & QFileDevice::ReadOther) m |= S_IROTH;
  if (p & QFileDevice::WriteOther) m |= S_IWOTH;
  if (p & QFileDevice::ExeOther) m |= S_IXOTH;
  return m;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A write of the file that failed, with the reason (errno) it gave.
struct WriteFailed {
  int error = 0;
};

// The temporary file, created anew (never one left behind by another run, whatever its mode or
// owner) with exactly `mode`; written whole with what `produce` hands over and, with `flush`,
// flushed to storage. An exception from `produce` removes it and reaches the caller.
void writeTemporary(const QString& tmpPath, const AtomicFile::Produce& produce, mode_t mode,
                    bool flush) {
  const QByteArray native = QFile::encodeName(tmpPath);
  // ENOENT is the usual case: no earlier run left a file behind.
  if (::unlink(native.constData()) != 0 && errno != ENOENT) {
    fail(QStringLiteral("Cannot remove"), tmpPath, errnoText());
  }
  // O_EXCL makes the open fail if the name has come back since the unlink, even as a symbolic
  // link, so no existing file is written into.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) fail(QStringLiteral("Cannot write"), tmpPath, errnoText());
  const auto failAndRemove = [&](const QString& what) {
    // Read first, because close and unlink can overwrite errno.
    const QString reason = errnoText();
    ::close(fd);
    ::unlink(native.constData());
    fail(what, tmpPath, reason);
  };
  // The mode given to open is cut down by the umask; this sets the exact bits.
  if (::fchmod(fd, mode) != 0) failAndRemove(QStringLiteral("Cannot set the mode of"));
  const AtomicFile::Put put = [fd](std::string_view piece) {
    std::size_t done = 0;
    // One write may take only part of a piece: if 4 of 10 bytes went out, the next round starts at
    // offset 4 with 6 left.
    while (done < piece.size()) {
      const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 sets no errno, so it is reported as a full disk. The exception travels
      // through `produce`, which must let it pass for the failure to be noticed.
      if (n <= 0) throw WriteFailed{n == 0 ? ENOSPC : errno};
      done += static_cast<std::size_t>(n);
    }
  };
  try {
    produce(put);
  } catch (const WriteFailed& e) {
    // Put back for failAndRemove, which takes its reason from errno.
    errno = e.error;
    failAndRemove(QStringLiteral("Cannot write"));
  } catch (...) {
    ::close(fd);
    ::unlink(native.constData());
    throw;
  }
  // Done before the caller's rename: otherwise the new name could reach storage ahead of the
  // content, and a power loss could leave a broken file under it.
  if (flush && ::fsync(fd) != 0) failAndRemove(QStringLiteral("Cannot flush"));
  // Close can report a write error that was held back. The descriptor is not to be closed a second
  // time, so failAndRemove is not used here.
  if (::close(fd) != 0) {
    const QString reason = errnoText();
    ::unlink(native.constData());
    fail(QStringLiteral("Cannot write"), tmpPath, reason);
  }
}

// Makes a rename in `dir` survive a power loss.
void syncFolder(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already been made, so a folder that cannot be opened only goes without its
  // flush.
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}
#else
// A write of the file that failed.
struct WriteFailed {};

// The same steps through QFile, which keeps its own error text instead of errno.
void writeTemporary(const QString& tmpPath, const AtomicFile::Produce& produce,
                    QFileDevice::Permissions permissions, bool flush) {
  if (QFile::exists(tmpPath) && !QFile::remove(tmpPath)) {
    fail(QStringLiteral("Cannot remove"), tmpPath, QStringLiteral("the file is in use"));
  }
  QFile tmp(tmpPath);
  // NewOnly does the work of O_EXCL: an existing file makes the open fail.
  if (!tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
    fail(QStringLiteral("Cannot write"), tmpPath, tmp.errorString());
  }
  const auto failAndRemove = [&](const QString& what) {
    const QString reason = tmp.errorString();
    // Closed before the removal, since Windows does not delete a file that is still held open this
    // way.
    tmp.close();
    QFile::remove(tmpPath);
    fail(what, tmpPath, reason);
  };
  const AtomicFile::Put put = [&tmp](std::string_view piece) {
    qint64 done = 0;
    const auto total = static_cast<qint64>(piece.size());
    while (done < total) {
      const qint64 n = tmp.write(piece.data() + done, total - done);
      if (n <= 0) throw WriteFailed{};
      done += n;
    }
  };
  try {
    produce(put);
  } catch (const WriteFailed&) {
    failAndRemove(QStringLiteral("Cannot write"));
  } catch (...) {
    tmp.close();
    QFile::remove(tmpPath);
    throw;
  }
  // flush hands QFile's own buffer to the system, and only then can _commit bring it to the disk.
  // The first step runs even when no flush to storage was asked for.
  if (!tmp.flush() || (flush && ::_commit(tmp.handle()) != 0)) {
    failAndRemove(QStringLiteral("Cannot flush"));
  }
  tmp.close();
  // close returns nothing, so its failure shows only in error().
  if (tmp.error() != QFileDevice::NoError) failAndRemove(QStringLiteral("Cannot write"));
}
#endif

// The folders whose flush the thread's writes put off (see AtomicFile::FolderFlushes).
thread_local std::vector<QString>* tPutOffFolders = nullptr;

void flushFolderOf(const QString& path) {
#ifndef Q_OS_WIN
  const QString dir = QFileInfo(path).absolutePath();
  if (tPutOffFolders == nullptr) {
    // Without a FolderFlushes on this thread the folder is flushed at once. With one it is listed
    // a single time: three files written to one folder cost one flush.
    syncFolder(dir);
  } else if (std::find(tPutOffFolders->begin(), tPutOffFolders->end(), dir) ==
             tPutOffFolders->end()) {
    tPutOffFolders->push_back(dir);
  }
#else
  (void)path;
#endif
}

// The caller holds the path's lock; two writes at once would share the one ".tmp" name.
void replace(const QString& path, const AtomicFile::Produce& produce,
             std::optional<QFileDevice::Permissions> permissions, bool flush) {
  const QString tmpPath = path + QStringLiteral(".tmp");
#ifndef Q_OS_WIN
  writeTemporary(tmpPath, produce, modeOf(permissions.value_or(kOwnerOnly)), flush);
#else
  writeTemporary(tmpPath, produce, permissions.value_or(kOwnerOnly), flush);
#endif
  // std::filesystem::rename replaces the target in one step (rename(2), MoveFileEx on Windows).
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(tmpPath.toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), ec);
  if (ec) {
    QFile::remove(tmpPath);
    fail(QStringLiteral("Cannot replace"), path, QString::fromStdString(ec.message()));
  }
  if (flush) flushFolderOf(path);
}

// A name apart from ".tmp", so an ordinary write leaves the prepared file standing.
QString preparedPathOf(const QString& path) { return path + QStringLiteral(".ahead"); }

}  // namespace

struct AtomicFile::Prepared::Ticket {
  QString path;
  QString tmpPath;
  std::string text;
  QFileDevice::Permissions permissions;
  // Guarded by gPreparedMutex: put in place by a write, or no longer the path's prepared file
  // (its temporary file is then another's).
  bool taken = false;
  bool replaced = false;
};

namespace {

std::mutex gPreparedMutex;
std::map<QString, std::shared_ptr<AtomicFile::Prepared::Ticket>> gPrepared;

// Puts the path's prepared file in place when it holds exactly `utf8` with `permissions`; the
// caller holds the path's lock. False when there is none, it differs, or it cannot be moved
// (the write is then made as usual).
bool takePrepared(const QString& path, std::string_view utf8,
                  QFileDevice::Permissions permissions, bool flush,
                  const AtomicFile::Prepared* preparedWith = nullptr) {
  {
    const std::lock_guard hold(gPreparedMutex);
    // Spares a path with nothing prepared the second lock. The entry is looked up again below, as
    // it may change while that lock is waited for.
    if (!gPrepared.contains(path)) return false;
  }
  const QString tmpPath = preparedPathOf(path);
  // Kept while it is moved: a preparing of the path again waits.
  PathGuard tmpGuard(tmpPath);
  {
    const std::lock_guard hold(gPreparedMutex);
    const auto it = gPrepared.find(path);
    if (it == gPrepared.end() || it->second->permissions != permissions) return false;
    // A long list's text compared byte by byte takes a while: not where the caller vouches
    // for it.
    const bool vouched = preparedWith != nullptr && preparedWith->identity() == it->second.get() &&
                         it->second->text.size() == utf8.size();
    // Vouching replaces this comparison only for the very ticket now registered and a text of the
    // same length; a newer preparing of the path is compared in full.
    if (!vouched && it->second->text != utf8) return false;
    it->second->taken = true;
    gPrepared.erase(it);
  }
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(tmpPath.toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), ec);
  if (ec) {
    // The ticket is already marked taken, so its destructor will not remove this file. The false
    // result sends the caller on to replace.
    QFile::remove(tmpPath);
    return false;
  }
  if (flush) flushFolderOf(path);
  return true;
}

}  // namespace

AtomicFile::Prepared::~Prepared() {
  // Waits until a write moving this file, or a new preparing of the path, is done.
  PathGuard tmpGuard(_ticket->tmpPath);
  bool remove = false;
  {
    const std::lock_guard hold(gPreparedMutex);
    remove = !_ticket->taken && !_ticket->replaced;
    const auto it = gPrepared.find(_ticket->path);
    // The path may by now belong to a newer ticket, which must stay.
    if (it != gPrepared.end() && it->second == _ticket) gPrepared.erase(it);
  }
  // Still under the path's guard, so the file removed cannot be one that a new preparing has just
  // made.
  if (remove) QFile::remove(_ticket->tmpPath);
}

bool AtomicFile::Prepared::taken() const {
  const std::lock_guard hold(gPreparedMutex);
  return _ticket->taken;
}

std::unique_ptr<AtomicFile::Prepared> AtomicFile::prepare(
    const QString& path, std::string utf8, std::optional<QFileDevice::Permissions> permissions) {
  auto ticket = std::make_shared<Prepared::Ticket>();
  ticket->path = path;
  ticket->tmpPath = preparedPathOf(path);
  ticket->permissions = permissions.value_or(kOwnerOnly);
  {
    PathGuard tmpGuard(ticket->tmpPath);
    {
      const std::lock_guard hold(gPreparedMutex);
      if (const auto it = gPrepared.find(path); it != gPrepared.end()) {
        // Marked before writeTemporary removes the old file: no write can claim the old ticket any
        // more, and its destructor leaves the new file alone. If the writing then fails, the path
        // has nothing prepared.
        it->second->replaced = true;
        gPrepared.erase(it);
      }
    }
    const Produce produce = [&utf8](const Put& put) { put(utf8); };
#ifndef Q_OS_WIN
    // Flushed in every case, because the write that takes it only renames it.
    writeTemporary(ticket->tmpPath, produce, modeOf(ticket->permissions), true);
#else
    writeTemporary(ticket->tmpPath, produce, ticket->permissions, true);
#endif
    // Moved only now, as `produce` reads `utf8` by reference.
    ticket->text = std::move(utf8);
    const std::lock_guard hold(gPreparedMutex);
    // Registered last, so a write finds only finished files.
    gPrepared[path] = ticket;
  }
  return std::unique_ptr<Prepared>(new Prepared(std::move(ticket)));
}

// The list pointer belongs to the thread, so the object must end on the thread that made it. An
// inner one finds the pointer set and adds nothing.
AtomicFile::FolderFlushes::FolderFlushes() : _outer(tPutOffFolders == nullptr) {
  if (_outer) tPutOffFolders = new std::vector<QString>();
}

AtomicFile::FolderFlushes::~FolderFlushes() {
  if (!_outer) return;
  const std::unique_ptr<std::vector<QString>> folders(tPutOffFolders);
  tPutOffFolders = nullptr;
#ifndef Q_OS_WIN
  for (const QString& dir : *folders) syncFolder(dir);
#endif
}

void AtomicFile::writeString(const QString& path, std::string_view utf8,
                             std::optional<QFileDevice::Permissions> permissions, Flush flush) {
  PathGuard guard(path);
  if (takePrepared(path, utf8, permissions.value_or(kOwnerOnly), flush == Flush::yes)) return;
  replace(path, [utf8](const Put& put) { put(utf8); }, permissions, flush == Flush::yes);
}

void AtomicFile::writePieces(const QString& path, const Produce& produce,
                             std::optional<QFileDevice::Permissions> permissions, Flush flush) {
  PathGuard guard(path);
  // No whole text is at hand to compare, so a prepared file is neither used nor removed.
  replace(path, produce, permissions, flush == Flush::yes);
}

void AtomicFile::writeWholeInPieces(const QString& path, std::string_view utf8,
                                    const Produce& produce,
                                    std::optional<QFileDevice::Permissions> permissions,
                                    Flush flush, const Prepared* preparedWith) {
  PathGuard guard(path);
  if (takePrepared(path, utf8, permissions.value_or(kOwnerOnly), flush == Flush::yes, preparedWith)) return;
  replace(path, produce, permissions, flush == Flush::yes);
}

void AtomicFile::writeString(const QString& path, const QString& contents) {
  const QByteArray utf8 = contents.toUtf8();
  writeString(path, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void AtomicFile::syncFolder(const QString& dir) {
#ifndef Q_OS_WIN
  // Qualified, because the plain name would find this member and call it without end.
  brumora::syncFolder(dir);
#else
  (void)dir;
#endif
}

// Counts the ".ahead" paths too, while one is being prepared, taken or dropped.
int AtomicFile::busyPathCount() {
  std::lock_guard table(gTableMutex);
  return static_cast<int>(gLocks.size());
}

}  // namespace brumora
