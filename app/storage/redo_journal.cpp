/*
 * Replaces the end of one or several list files so that an interruption does not leave the change
 * half done. The new tails, with the length to keep of each file and a checksum, first go to a
 * journal beside the lists and are flushed; then the lists are changed and the journal is removed.
 * If a step fails while running, the old bytes are put back. After a crash, settleRedoRecord
 * completes the change from a whole journal or drops an unfinished one, so it has to run before
 * the list is read or appended to again.
 */
#include "storage/redo_journal.h"

#include "storage/regular_file.h"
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

// The two forms differ in their first line, so each reader turns down the other's journal at once
// and both can be tried on the same file.
constexpr char kMagic[] = "BRUMORA-REDO 1\n";
constexpr char kJointMagic[] = "BRUMORA-REDO 2\n";

std::uint64_t checksumOf(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a, 64 bits
  for (const char c : bytes) {
    // Without the cast, a byte such as 0xE9 would be sign-extended where char is signed and change
    // the upper bits too, giving sums that differ between platforms.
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
  // This only hands Qt's buffer to the system; the call below pushes it on to the disk.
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
    // Zero counts as a failure too, as the loop would otherwise never end.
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
    // A signal came before any byte was written: the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is kept before close, which may set it anew. A write of zero bytes sets none, so it
      // is reported as a full disk.
      const int error = n == 0 ? ENOSPC : errno;
      ::close(fd);
      fail(QStringLiteral("Cannot write"), path, errnoText(error));
    }
    // A short write is no error: if 4 of 10 bytes went out, the next round starts at byte 4.
    done += static_cast<std::size_t>(n);
  }
  // Drops what the old file held beyond the new end. A journal is a new file and needs no cut,
  // hence the default of -1.
  if (length >= 0 && ::ftruncate(fd, length) != 0) {
    const int error = errno;
    ::close(fd);
    fail(QStringLiteral("Cannot write"), path, errnoText(error));
  }
  // Callers rely on this order: the journal is flushed before a list is touched, and the list is
  // flushed before the journal is removed.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    fail(QStringLiteral("Cannot flush"), path, errnoText(error));
  }
  // close can still report a failed write, so its result counts.
  if (::close(fd) != 0) fail(QStringLiteral("Cannot write"), path, errnoText(errno));
}
#endif

// Writes a journal file with `text` and flushes it: a new file, owner-only; never one that was
// there (nor what a link there points to).
void writeJournal(const QString& journalPath, std::string_view text) {
#ifndef Q_OS_WIN
  const QByteArray native = QFile::encodeName(journalPath);
  // Removes a link itself, not its target. That there was no old journal is the usual case and no
  // error.
  if (::unlink(native.constData()) != 0 && errno != ENOENT) {
    fail(QStringLiteral("Cannot remove"), journalPath, errnoText(errno));
  }
  // O_EXCL makes the call fail if something appeared under this name since the unlink.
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

// A file name a joint record may name: one file of the journal's own folder.
bool isPlainFileName(const QString& name) {
  // A separator would lead out of the folder and a newline would end the entry's line early.
  // Blanks are allowed, as the name is the last field of its line.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

QByteArray readJournalBytes(const QString& journalPath) {
  QFile file;
  // A journal that cannot be opened reads as empty text, which lacks the first line, so the
  // readers return nothing for it.
  if (!openRegularFile(file, journalPath)) return {};
  return file.readAll();
}

// The bytes of `listPath` after `keepLength`, to put back should an append fail half way.
std::string bytesAfter(const QString& listPath, std::int64_t keepLength, std::int64_t size) {
  QFile file;
  QString why;
  if (!openRegularFile(file, listPath, &why)) fail(QStringLiteral("Cannot read"), listPath, why);
  if (!file.seek(keepLength)) fail(QStringLiteral("Cannot read"), listPath, file.errorString());
  // With 80 bytes to keep of 100, these are the 20 bytes from offset 80 on.
  return file.read(size - keepLength).toStdString();
}

}  // namespace

QString RedoRecord::journalPath(const QString& listPath) {
  return listPath + QStringLiteral(".journal");
}

void RedoRecord::write(const QString& journalPath) const {
  // For 80 bytes to keep, an old size of 100 and a tail of 5 bytes, the second line is "80 100 5 "
  // and the checksum. The tail follows as raw bytes and may itself hold newlines, since its size
  // is given.
  std::string text = kMagic;
  text += std::to_string(keepLength) + ' ' + std::to_string(oldSize) + ' ' +
          std::to_string(tail.size()) + ' ' + std::to_string(checksumOf(tail)) + '\n';
  text += tail;
  writeJournal(journalPath, text);
}

std::optional<RedoRecord> RedoRecord::read(const QString& journalPath) {
  const QByteArray bytes = readJournalBytes(journalPath);
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::string_view magic(kMagic);
  if (!text.starts_with(magic)) return std::nullopt;
  // The search starts behind the first line, whose own newline would otherwise be found.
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
  // The rest must be exactly the tail: with 5 announced, 4 bytes mean a write that was cut off,
  // and 6 do not fit either.
  if (text.size() - lineEnd - 1 != tailSize) return std::nullopt;
  record.tail = std::string(text.substr(lineEnd + 1));
  // Catches a tail of the right length whose bytes are not the ones written.
  if (checksumOf(record.tail) != checksum) return std::nullopt;
  return record;
}

// The joint form: the magic, a line "<entries> <payload bytes> <payload checksum>", then the
// payload: for each entry a line "<keep> <old size> <tail bytes> <file name>" and its tail.
void JointRedoRecord::write(const QString& journalPath) const {
  // Built before the header, which states its size and checksum.
  std::string payload;
  for (const RedoEntry& entry : entries) {
    payload += std::to_string(entry.keepLength) + ' ' + std::to_string(entry.oldSize) + ' ' +
               std::to_string(entry.tail.size()) + ' ' + entry.fileName.toStdString() + '\n';
    payload += entry.tail;
  }
  std::string text = kJointMagic;
  text += std::to_string(entries.size()) + ' ' + std::to_string(payload.size()) + ' ' +
          std::to_string(checksumOf(payload)) + '\n';
  text += payload;
  writeJournal(journalPath, text);
}

std::optional<JointRedoRecord> JointRedoRecord::read(const QString& journalPath) {
  const QByteArray bytes = readJournalBytes(journalPath);
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::string_view magic(kJointMagic);
  if (!text.starts_with(magic)) return std::nullopt;
  // The fields of the line from `at` on, split at blanks (at most `count`, the last one taking
  // the rest of the line); `at` moves past the line.
  std::size_t at = magic.size();
  const auto line = [&](qsizetype count) -> std::optional<QList<QByteArray>> {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;
    const QByteArray content(text.data() + at, static_cast<qsizetype>(end - at));
    at = end + 1;
    QList<QByteArray> fields;
    qsizetype from = 0;
    // Takes all fields but the last at a blank each. For a count of 4, "10 20 3 my list.json"
    // gives "10", "20", "3" and then "my list.json" whole. Too few blanks make the line
    // unreadable.
    while (fields.size() + 1 < count) {
      const qsizetype blank = content.indexOf(' ', from);
      if (blank < 0) return std::nullopt;
      fields.append(content.mid(from, blank - from));
      from = blank + 1;
    }
    fields.append(content.mid(from));
    return fields;
  };
  const auto header = line(3);
  if (!header) return std::nullopt;
  bool ok[3] = {};
  const qulonglong count = (*header)[0].toULongLong(&ok[0]);
  const qulonglong payloadSize = (*header)[1].toULongLong(&ok[1]);
  const qulonglong checksum = (*header)[2].toULongLong(&ok[2]);
  // The header line has been passed, so `at` stands at the first payload byte here.
  if (!ok[0] || !ok[1] || !ok[2] || text.size() - at != payloadSize) return std::nullopt;
  if (checksumOf(text.substr(at)) != checksum) return std::nullopt;
  JointRedoRecord record;
  // The payload checksum does not cover the count. One that is too large ends at the first missing
  // line, one that is too small at the check behind the loop.
  for (qulonglong i = 0; i < count; ++i) {
    const auto fields = line(4);
    if (!fields) return std::nullopt;
    RedoEntry entry;
    entry.keepLength = (*fields)[0].toLongLong(&ok[0]);
    entry.oldSize = (*fields)[1].toLongLong(&ok[1]);
    const qulonglong tailSize = (*fields)[2].toULongLong(&ok[2]);
    entry.fileName = QString::fromUtf8((*fields)[3]);
    // The tail size is compared before it is used: substr would quietly shorten a tail that is too
    // long, and `at` would then move past the end of the text.
    if (!ok[0] || !ok[1] || !ok[2] || entry.keepLength < 0 || !isPlainFileName(entry.fileName) ||
        tailSize > text.size() - at) {
      return std::nullopt;
    }
    entry.tail = std::string(text.substr(at, tailSize));
    at += tailSize;
    record.entries.push_back(std::move(entry));
  }
  if (at != text.size()) return std::nullopt;
  return record;
}

// Leaves the first keepLength bytes, then the tail, and nothing after it: 80 kept and a tail of 5
// give 85 bytes, whatever stood there before. Running it twice gives the same file, which is what
// lets a journal be replayed. The file must already hold keepLength bytes; oldSize is not used
// here.
void RedoRecord::applyTo(const QString& listPath) const {
#ifndef Q_OS_WIN
  // A missing list is not created, and a link in its place makes the open fail.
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
  // Here the old end is cut off first, so nothing is left to cut after the tail is written.
  if (!file.resize(keepLength) || !file.seek(keepLength)) {
    fail(QStringLiteral("Cannot write"), listPath, file.errorString());
  }
  writeAll(file, tail, listPath);
  if (!flushToStorage(file)) fail(QStringLiteral("Cannot flush"), listPath, file.errorString());
#endif
}

// Replaces everything in the list after keepLength with `tail`. An exception means the append
// failed; the list then holds its old bytes again, or the journal is still there to complete it.
void appendInPlace(const QString& listPath, std::int64_t keepLength, std::string_view tail) {
  RedoRecord record;
  record.keepLength = keepLength;
  // Taken before any change, as it also tells how many old bytes to save for the undo.
  record.oldSize = QFileInfo(listPath).size();
  record.tail = std::string(tail);
  const QString journal = RedoRecord::journalPath(listPath);
  // The bytes the append replaces, to put back should it fail half way.
  const std::string replaced = bytesAfter(listPath, keepLength, record.oldSize);
  try {
    record.write(journal);
  } catch (...) {
    // The list is still untouched, so only the incomplete journal has to go.
    QFile::remove(journal);
    throw;
  }
  try {
    record.applyTo(listPath);
  } catch (...) {
    try {
      // The same operation run backwards: keeping 80 bytes and writing the saved 20 restores the
      // 100. The journal is removed only once that has succeeded, because it would otherwise redo
      // the append.
      RedoRecord undo{keepLength, record.oldSize, replaced};
      undo.applyTo(listPath);
      QFile::remove(journal);
    } catch (const StorageError&) {
      // The record stays and completes the append at the next start.
    }
    // Passes on the error of the append itself, not one from the undo.
    throw;
  }
  if (!QFile::remove(journal)) {
    // Harmless: applying it again at the next start writes the same bytes.
    qWarning("Cannot remove %s", qUtf8Printable(journal));
  }
}

void appendJointlyInPlace(std::span<const TailWrite> writes) {
  if (writes.empty()) return;
  // One journal serves all the files and is named after the first, so settleRedoRecord finds it
  // only when called with that file's path.
  const QString journal = RedoRecord::journalPath(writes.front().path);
  const QString folder = QFileInfo(writes.front().path).absolutePath();
  JointRedoRecord record;
  std::vector<std::string> replaced;
  for (const TailWrite& write : writes) {
    const QFileInfo info(write.path);
    // The journal stores bare file names, which are looked up in its own folder when it is
    // replayed. The check runs before the journal is written, so a refusal leaves every list as it
    // was.
    if (info.absolutePath() != folder) {
      fail(QStringLiteral("Cannot write"), write.path,
           QStringLiteral("not in the folder of %1").arg(writes.front().path));
    }
    RedoEntry entry{info.fileName(), write.keepLength, info.size(), std::string(write.tail)};
    replaced.push_back(bytesAfter(write.path, write.keepLength, entry.oldSize));
    record.entries.push_back(std::move(entry));
  }
  try {
    record.write(journal);
  } catch (...) {
    QFile::remove(journal);
    throw;
  }
  // Declared outside the try block so that the handler knows which file failed.
  size_t written = 0;
  try {
    for (; written < writes.size(); ++written) {
      const RedoEntry& entry = record.entries[written];
      RedoRecord{entry.keepLength, entry.oldSize, entry.tail}.applyTo(writes[written].path);
    }
  } catch (...) {
    try {
      // Every file touched, the failed one included, goes back to what it held.
      for (size_t i = 0; i <= written && i < writes.size(); ++i) {
        // If the second of three files failed, `written` is 1: the first two are restored and the
        // third was never touched.
        const RedoEntry& entry = record.entries[i];
        RedoRecord{entry.keepLength, entry.oldSize, replaced[i]}.applyTo(writes[i].path);
      }
      QFile::remove(journal);
    } catch (const StorageError&) {
      // The record stays and completes the change at the next start.
    }
    throw;
  }
  if (!QFile::remove(journal)) {
    qWarning("Cannot remove %s", qUtf8Printable(journal));
  }
}

namespace {

// Applies a joint record to each of its files that it fits; returns whether one was changed.
bool applyJointRecord(const JointRedoRecord& record, const QString& journal) {
  const QString folder = QFileInfo(journal).absolutePath();
  bool applied = false;
  for (const RedoEntry& entry : record.entries) {
    const QString listPath = folder + QLatin1Char('/') + entry.fileName;
    const QFileInfo info(listPath);
    // A file shorter than the part to keep cannot take the tail without a gap. isFile follows
    // links, so they are ruled out separately. The other entries are still applied.
    if (!info.isFile() || info.isSymLink() || info.size() < entry.keepLength) {
      qWarning("Part of redo record %s dropped: it does not fit %s", qUtf8Printable(journal),
               qUtf8Printable(listPath));
      continue;
    }
    RedoRecord{entry.keepLength, entry.oldSize, entry.tail}.applyTo(listPath);
    applied = true;
    qWarning("Completed an interrupted append to %s", qUtf8Printable(listPath));
  }
  return applied;
}

}  // namespace

// Returns whether a list was changed, so false covers both a missing journal and a dropped one. If
// applying fails, the exception leaves before the journal is removed, and a later call can try
// again.
bool settleRedoRecord(const QString& listPath) {
  const QString journal = RedoRecord::journalPath(listPath);
  if (!QFileInfo(journal).isFile()) return false;
  const std::optional<RedoRecord> record = RedoRecord::read(journal);
  bool applied = false;
  // Tried first, because a joint journal also gives no single record and would otherwise be
  // dropped as unfinished below.
  if (const std::optional<JointRedoRecord> joint = JointRedoRecord::read(journal)) {
    applied = applyJointRecord(*joint, journal);
  } else if (!record) {
    qWarning("Dropped an unfinished redo record %s: the list was not touched yet",
             qUtf8Printable(journal));
  } else if (!QFileInfo(listPath).isFile() || QFileInfo(listPath).size() < record->keepLength) {
    qWarning("Dropped redo record %s: it does not fit %s", qUtf8Printable(journal),
             qUtf8Printable(listPath));
  } else {
    record->applyTo(listPath);
    applied = true;
    qWarning("Completed an interrupted append to %s", qUtf8Printable(listPath));
  }
  // Reached for applied and dropped records alike. Failing to remove it is an error here, since
  // the next call would find the same journal and settle it again.
  if (!QFile::remove(journal)) {
    throw StorageError(QStringLiteral("Cannot remove %1").arg(journal).toStdString());
  }
  return applied;
}

}  // namespace brumora
