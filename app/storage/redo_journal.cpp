#include "storage/redo_journal.h"

#include "storage/storage_error.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace brumora {

namespace {

constexpr char kMagic[] = "BRUMORA-REDO 1\n";

std::uint64_t checksumOf(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a, 64 bits
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
  throw StorageError(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

#ifdef Q_OS_WIN
bool flushToStorage(QFile& file) {
  if (!file.flush()) return false;
#ifdef Q_OS_WIN
  return ::_commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

void writeAll(QFile& file, std::string_view bytes, const QString& path) {
  qint64 done = 0;
  const auto total = static_cast<qint64>(bytes.size());
  while (done < total) {
    const qint64 n = file.write(bytes.data() + done, total - done);
    if (n <= 0) fail(QStringLiteral("Cannot write"), path, file.errorString());
    done += n;
  }
}
#endif

#ifndef Q_OS_WIN
QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes `bytes` at the descriptor's position, makes the file end there when `length` is given,
// flushes it to storage and closes it; failures name their cause as the system gives it (a full
// disk is "No space left on device").
void writeAndFlush(int fd, std::string_view bytes, const QString& path,
                   std::int64_t length = -1) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n == 0 ? ENOSPC : errno;
      ::close(fd);
      fail(QStringLiteral("Cannot write"), path, errnoText(error));
    }
    done += static_cast<std::size_t>(n);
  }
  if (length >= 0 && ::ftruncate(fd, length) != 0) {
    const int error = errno;
    ::close(fd);
    fail(QStringLiteral("Cannot write"), path, errnoText(error));
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    fail(QStringLiteral("Cannot flush"), path, errnoText(error));
  }
  if (::close(fd) != 0) fail(QStringLiteral("Cannot write"), path, errnoText(errno));
}
#endif

}  // namespace

QString RedoRecord::journalPath(const QString& listPath) {
  return listPath + QStringLiteral(".journal");
}

void RedoRecord::write(const QString& journalPath) const {
  std::string text = kMagic;
  text += std::to_string(keepLength) + ' ' + std::to_string(oldSize) + ' ' +
          std::to_string(tail.size()) + ' ' + std::to_string(checksumOf(tail)) + '\n';
  text += tail;
#ifndef Q_OS_WIN
  // A new file, owner-only; never one that was there (nor what a link there points to).
  const QByteArray native = QFile::encodeName(journalPath);
  if (::unlink(native.constData()) != 0 && errno != ENOENT) {
    fail(QStringLiteral("Cannot remove"), journalPath, errnoText(errno));
  }
  const int fd =
      ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) fail(QStringLiteral("Cannot write"), journalPath, errnoText(errno));
  writeAndFlush(fd, text, journalPath);
#else
  QFile file(journalPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    fail(QStringLiteral("Cannot write"), journalPath, file.errorString());
  }
  writeAll(file, text, journalPath);
  if (!flushToStorage(file)) fail(QStringLiteral("Cannot flush"), journalPath, file.errorString());
#endif
}

std::optional<RedoRecord> RedoRecord::read(const QString& journalPath) {
  QFile file(journalPath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::string_view magic(kMagic);
  if (!text.starts_with(magic)) return std::nullopt;
  const std::size_t lineEnd = text.find('\n', magic.size());
  if (lineEnd == std::string_view::npos) return std::nullopt;
  const QList<QByteArray> fields =
      QByteArray(text.data() + magic.size(), static_cast<qsizetype>(lineEnd - magic.size()))
          .split(' ');
  if (fields.size() != 4) return std::nullopt;
  bool ok[4] = {};
  RedoRecord record;
  record.keepLength = fields[0].toLongLong(&ok[0]);
  record.oldSize = fields[1].toLongLong(&ok[1]);
  const qulonglong tailSize = fields[2].toULongLong(&ok[2]);
  const qulonglong checksum = fields[3].toULongLong(&ok[3]);
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || record.keepLength < 0) return std::nullopt;
  if (text.size() - lineEnd - 1 != tailSize) return std::nullopt;
  record.tail = std::string(text.substr(lineEnd + 1));
  if (checksumOf(record.tail) != checksum) return std::nullopt;
  return record;
}

void RedoRecord::applyTo(const QString& listPath) const {
#ifndef Q_OS_WIN
  const int fd = ::open(QFile::encodeName(listPath).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail(QStringLiteral("Cannot write"), listPath, errnoText(errno));
  if (::lseek(fd, keepLength, SEEK_SET) < 0) {
    const int error = errno;
    ::close(fd);
    fail(QStringLiteral("Cannot write"), listPath, errnoText(error));
  }
  writeAndFlush(fd, tail, listPath, keepLength + static_cast<std::int64_t>(tail.size()));
#else
  QFile file(listPath);
  if (!file.open(QIODevice::ReadWrite)) {
    fail(QStringLiteral("Cannot write"), listPath, file.errorString());
  }
  if (!file.resize(keepLength) || !file.seek(keepLength)) {
    fail(QStringLiteral("Cannot write"), listPath, file.errorString());
  }
  writeAll(file, tail, listPath);
  if (!flushToStorage(file)) fail(QStringLiteral("Cannot flush"), listPath, file.errorString());
#endif
}

void appendInPlace(const QString& listPath, std::int64_t keepLength, std::string_view tail) {
  RedoRecord record;
  record.keepLength = keepLength;
  record.oldSize = QFileInfo(listPath).size();
  record.tail = std::string(tail);
  const QString journal = RedoRecord::journalPath(listPath);
  // The bytes the append replaces, to put back should it fail half way.
  std::string replaced;
  {
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(keepLength)) {
      fail(QStringLiteral("Cannot read"), listPath, file.errorString());
    }
    replaced = file.read(record.oldSize - keepLength).toStdString();
  }
  try {
    record.write(journal);
  } catch (...) {
    QFile::remove(journal);
    throw;
  }
  try {
    record.applyTo(listPath);
  } catch (...) {
    try {
      RedoRecord undo{keepLength, record.oldSize, replaced};
      undo.applyTo(listPath);
      QFile::remove(journal);
    } catch (const StorageError&) {
      // The record stays and completes the append at the next start.
    }
    throw;
  }
  if (!QFile::remove(journal)) {
    // Harmless: applying it again at the next start writes the same bytes.
    qWarning("Cannot remove %s", qUtf8Printable(journal));
  }
}

bool settleRedoRecord(const QString& listPath) {
  const QString journal = RedoRecord::journalPath(listPath);
  if (!QFileInfo(journal).isFile()) return false;
  const std::optional<RedoRecord> record = RedoRecord::read(journal);
  bool applied = false;
  if (!record) {
    qWarning("Dropped an unfinished redo record %s: the list was not touched yet",
             qUtf8Printable(journal));
  } else if (!QFile::exists(listPath) || QFileInfo(listPath).size() < record->keepLength) {
    qWarning("Dropped redo record %s: it does not fit %s", qUtf8Printable(journal),
             qUtf8Printable(listPath));
  } else {
    record->applyTo(listPath);
    applied = true;
    qWarning("Completed an interrupted append to %s", qUtf8Printable(listPath));
  }
  if (!QFile::remove(journal)) {
    throw StorageError(QStringLiteral("Cannot remove %1").arg(journal).toStdString());
  }
  return applied;
}

}  // namespace brumora
