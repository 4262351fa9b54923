#include "storage/list_files.h"

#include "json/json.h"
#include "json/parse_stop.h"
#include "storage/atomic_file.h"
#include "storage/damaged_file.h"
#include "storage/huge_pages.h"
#include "storage/redo_journal.h"
#include "storage/regular_file.h"
#include "storage/storage_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace brumora {

namespace {

constexpr std::string_view kBlanks = " \t\n\r\f\v";

bool isBlank(std::string_view text) { return text.find_first_not_of(kBlanks) == std::string_view::npos; }

// Whether JSON text may go on with `c` after a list's "[" (and blanks): a value, or the "]".
bool canStartElement(char c) {
  return std::string_view("{[\"-0123456789tfn]").find(c) != std::string_view::npos;
}

// The first bytes read before the rest: enough to tell a list from a file that is none.
constexpr qint64 kHeadLength = 4096;
// A long list is read in pieces this long.
constexpr qint64 kReadPiece = qint64{16} << 20;
// A list handed on in pieces as it is read is read in pieces this long (one buffer, reused).
constexpr qint64 kHandedPiece = qint64{4} << 20;

// What a list file may grow by while its bytes are read (deliveries stored meanwhile) without its
// text being moved.
constexpr qint64 kGrowthRoom = 256 * 1024;

// Refuses to write a list file through a symbolic link: the link would be followed by appends
// and replaced by whole writes, neither of which its owner asked for.
void refuseLink(const QString& filePath) {
  if (QFileInfo(filePath).isSymLink()) {
    throw StorageError(
        QStringLiteral("Cannot write %1: it is a symbolic link, which this program does not write "
                       "through; replace it with the file it points to")
            .arg(filePath)
            .toStdString());
  }
}

}  // namespace

FileStamp stampOf(const QString& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(path.toStdU16String());
  const auto status = fs::status(p, ec);
  if (ec || !fs::exists(status)) return {};
  FileStamp stamp{.exists = true};
  if (fs::is_regular_file(status)) {
    const auto size = fs::file_size(p, ec);
    if (!ec) stamp.size = static_cast<std::int64_t>(size);
  } else {
    stamp.size = -1;
  }
  const auto time = fs::last_write_time(p, ec);
  if (!ec) {
    stamp.modifiedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  }
  return stamp;
}

void ListFiles::mark(std::map<QString, FileStamp>& map, const QString& name,
                     const FileStamp& stamp) {
  const std::lock_guard lock(_mapsLock);
  map[name] = stamp;
}

bool ListFiles::holds(const std::map<QString, FileStamp>& map, const QString& name,
                      const FileStamp& stamp) const {
  const std::lock_guard lock(_mapsLock);
  const auto it = map.find(name);
  return it != map.end() && it->second == stamp;
}

void ListFiles::settle(const QString& name) {
  const std::lock_guard journal(_journalLock);
  const QStringList members = _group.contains(name) ? _group : QStringList{name};
  bool completed = false;
  for (const QString& member : members) completed = settleRedoRecord(path(member)) || completed;
  // Completing a change writes the files like any other write.
  if (completed && _settled) {
    for (const QString& member : members) _settled(member);
  }
}

bool ListFiles::changePending(const QString& name) const {
  const std::lock_guard journal(_journalLock);
  if (!_group.contains(name)) return QFileInfo::exists(RedoRecord::journalPath(path(name)));
  return std::any_of(_group.begin(), _group.end(), [&](const QString& member) {
    return QFileInfo::exists(RedoRecord::journalPath(path(member)));
  });
}

std::int64_t UnlockedReach::claim(std::int64_t from, std::int64_t upTo) {
  // Claimed before the limit is looked at, and the change lowers the limit before it looks at
  // the claim: one of the two sees the other.
  _claimed.store(upTo);
  const std::int64_t limit = _limit.load();
  if (upTo <= limit) return upTo;
  const std::int64_t allowed = std::max(from, limit);
  _claimed.store(allowed);
  _claimed.notify_all();
  return allowed;
}

ListRead ListFiles::read(const QString& name, bool strict, const std::string* known,
                         std::mutex* whileReading, const std::function<void()>& bytesRead,
                         const Decode& decode, const std::function<std::int64_t()>& unchangedBefore,
                         PieceReader* pieces, UnlockedReach* reach) {
  if (known != nullptr || !decode) pieces = nullptr;
  if (whileReading == nullptr) reach = nullptr;
  std::unique_lock<std::mutex> reading;
  if (whileReading != nullptr) reading = std::unique_lock(*whileReading);
  // Whichever way the read ends, it reads no more (a change waiting for it goes on).
  struct ReachEnd {
    UnlockedReach* reach;
    ~ReachEnd() {
      if (reach != nullptr) reach->finish();
    }
  } const reachEnd{reach};
  settle(name);
  const QString filePath = path(name);
  FileStamp stamp = stampOf(filePath);
  if (!stamp.exists) {
    mark(_readable, name, stamp);
    return {};
  }
  QFile file(filePath);
  // The file's text from `base` on (with `pieces`, what they took before it is gone).
  std::string bytes;
  qint64 base = 0;
  QString openFailure;
  bool ok = openRegularFile(file, filePath, &openFailure);
  const qint64 size = ok ? std::max<qint64>(file.size(), 0) : 0;
  // With `pieces`: whether what is read is handed on as it comes, and whether they gave it up.
  bool handing = false;
  bool gaveUp = false;
  const auto handOn = [&](bool last) {
    if (!ok || gaveUp) return;
    const auto taken = pieces->take(bytes, base, last, size);
    if (!taken) {
      gaveUp = true;
      return;
    }
    bytes.erase(0, *taken);
    base += static_cast<qint64>(*taken);
  };
  // Reads the file from where it stands up to `upTo` bytes in all, in pieces, so that a reading
  // called off (json::StopParsing) stops between them (a short read is never cut). Pieces read
  // without the lock are handed on as they come.
  const auto readUpTo = [&](qint64 upTo) {
    auto from = base + static_cast<qint64>(bytes.size());
    if (!ok || upTo <= from || gaveUp) return;
    const qint64 pieceLength = handing ? kHandedPiece : kReadPiece;
    for (bool first = true; ok && from < upTo; first = false) {
      if (!first) json::StopParsing::check();
      qint64 piece = std::min(upTo - from, pieceLength);
      if (reach != nullptr && !reading.owns_lock()) {
        // A change under the lock rewrites what follows: it is read under the lock.
        piece = reach->claim(from, from + piece) - from;
        if (piece <= 0) return;
      }
      const size_t held = bytes.size();
      bytes.resize(held + static_cast<size_t>(piece));
      const qint64 n = file.read(bytes.data() + held, piece);
      ok = n == piece && file.error() == QFileDevice::NoError;
      from += piece;
      if (handing && !reading.owns_lock()) {
        handOn(false);
        if (gaveUp) return;
      }
    }
  };
  bool unlocked = false;
  bool cutShort = false;
  if (ok) {
    // A file that does not start like a list is not read whole (it may be huge): it is damaged.
    readUpTo(std::min(size, kHeadLength));
    const size_t start = ok ? bytes.find_first_not_of(kBlanks) : std::string::npos;
    if (start != std::string::npos && bytes[start] != '[') {
      return notAList(name, stamp, strict);
    }
    // Text that goes wrong right after the "[" (a file cut off and filled with zeros) is no
    // JSON whatever follows: its first bytes give the error the whole text gives, and the rest
    // (it may be huge) is not read.
    const size_t next =
        start != std::string::npos ? bytes.find_first_not_of(kBlanks, start + 1) : start;
    if (next != std::string::npos && !canStartElement(bytes[next])) {
      bytes.resize(next + 1);
      pieces = nullptr;
      cutShort = true;
    }
  }
  if (ok && !cutShort) {
    if (pieces != nullptr) {
      handing = true;
    } else {
      // Room for the whole file and a few deliveries more: growing the text would copy it.
      bytes.reserve(static_cast<size_t>(size + kGrowthRoom));
      adviseHugePages(bytes.data(), bytes.capacity());
    }
    // What changes under the lock leave alone is read without it.
    const qint64 unchanged =
        reading.owns_lock() && unchangedBefore ? std::min<qint64>(unchangedBefore(), size) : 0;
    if (reach != nullptr) reach->start(unchanged);
    if (ok && unchanged > base + static_cast<qint64>(bytes.size())) {
      reading.unlock();
      unlocked = true;
      readUpTo(unchanged);
      if (gaveUp) {
        return read(name, strict, known, whileReading, bytesRead, decode, unchangedBefore, nullptr,
                    reach);
      }
      if (_readingUnlocked) _readingUnlocked(name);
      reading.lock();
    }
    // The rest as the file is now (changes under the lock may have made it longer or shorter).
    readUpTo(unlocked ? std::max<qint64>(file.size(), 0) : size);
    // A file that grew since its size was taken: read the rest too.
    if (ok && !gaveUp && !file.atEnd()) bytes += file.readAll().toStdString();
  }
  if (unlocked && ok && !gaveUp) {
    stamp = stampOf(filePath);
    if (!stamp.exists || stamp.size != base + static_cast<qint64>(bytes.size())) {
      // Replaced by another program meanwhile: what was read is not what the name holds.
      reading.unlock();
      if (pieces != nullptr) pieces->restart();
      return read(name, strict, known, whileReading, bytesRead, decode, {}, pieces, reach);
    }
  }
  if (gaveUp) {
    if (reading.owns_lock()) reading.unlock();
    return read(name, strict, known, whileReading, bytesRead, decode, unchangedBefore, nullptr,
                reach);
  }
  if (reach != nullptr) reach->finish();
  if (bytesRead) bytesRead();
  if (reading.owns_lock()) reading.unlock();
  if (_bytesRead) _bytesRead(name);
  if (!ok) {
    auto error = std::make_exception_ptr(StorageError(
        QStringLiteral("Cannot read %1: %2")
            .arg(filePath, file.isOpen() ? file.errorString() : openFailure)
            .toStdString()));
    if (strict) std::rethrow_exception(error);
    mark(_damaged, name, stamp);
    ListRead out;
    out.kind = ListRead::Kind::damaged;
    out.stamp = stamp;
    out.damage = error;
    return out;
  }
  if (pieces != nullptr) {
    // The rest, with the lock let go; what they give up is read again whole.
    handOn(true);
    if (gaveUp) {
      return read(name, strict, known, whileReading, bytesRead, decode, unchangedBefore, nullptr,
                reach);
    }
    ListRead out;
    out.kind = ListRead::Kind::list;
    out.stamp = stamp;
    return out;
  }
  if (known != nullptr && bytes == *known) {
    mark(_readable, name, stamp);
    ListRead out;
    out.kind = ListRead::Kind::same;
    out.stamp = stamp;
    return out;
  }
  return parse(name, std::move(bytes), stamp, strict, decode);
}

ListRead ListFiles::notAList(const QString& name, const FileStamp& stamp, bool strict) {
  json::FormatError error("Not a JSON list", name.toStdString());
  if (strict) throw error;
  ListRead out;
  out.stamp = stamp;
  out.kind = ListRead::Kind::damaged;
  out.damage = std::make_exception_ptr(error);
  mark(_damaged, name, stamp);
  return out;
}

ListRead ListFiles::parse(const QString& name, std::string bytes, FileStamp stamp, bool strict,
                          const Decode& decode) {
  ListRead out;
  out.stamp = stamp;
  if (isBlank(bytes)) {
    out.kind = ListRead::Kind::blank;
    mark(_readable, name, stamp);
    return out;
  }
  try {
    if (decode) {
      decode(bytes);
    } else {
      json::Value value = json::parse(bytes, name.toStdString());
      if (!value.is_array()) throw json::FormatError("Not a JSON list", name.toStdString());
      out.items = std::make_shared<json::Array>(std::move(value.get_array()));
    }
    out.kind = ListRead::Kind::list;
    out.bytes = std::move(bytes);
    return out;
  } catch (const json::FormatError&) {
    if (strict) throw;
    out.kind = ListRead::Kind::damaged;
    out.damage = std::current_exception();
    mark(_damaged, name, stamp);
    return out;
  }
}

void ListFiles::guardDamaged(const QString& name) {
  const QString filePath = path(name);
  const FileStamp now = stampOf(filePath);
  if (!now.exists) return;
  if (holds(_readable, name, now)) return;
  bool damaged = false;
  if (holds(_damaged, name, now)) {
    damaged = true;
  } else {
    // A version of the file this store has not read whole: read it strictly before replacing it.
    Validator validator;
    {
      const std::lock_guard lock(_mapsLock);
      if (auto v = _validators.find(name); v != _validators.end()) validator = v->second;
    }
    const std::string source = name.toStdString();
    Decode check;
    if (validator) check = [&](std::string_view text) { validator(text, source); };
    try {
      damaged = read(name, false, nullptr, nullptr, {}, check).kind == ListRead::Kind::damaged;
    } catch (const json::JsonError& e) {
      qWarning("List file %s holds a record that does not read: %s", qUtf8Printable(filePath),
               e.what());
      damaged = true;
    }
  }
  if (damaged) {
    setDamagedFileAside(filePath);
    const std::lock_guard lock(_mapsLock);
    _damaged.erase(name);
  }
}

FileStamp ListFiles::appendTail(const QString& name, std::int64_t keepLength,
                                std::string_view tail) {
  FileStamp stamp;
  {
    const std::lock_guard journal(_journalLock);
    settle(name);
    const QString filePath = path(name);
    refuseLink(filePath);
    appendInPlace(filePath, keepLength, tail);
    stamp = stampOf(filePath);
  }
  mark(_readable, name, stamp);
  if (_written) _written(name);
  return stamp;
}

std::vector<FileStamp> ListFiles::appendTails(std::span<const Tail> tails) {
  const std::lock_guard journal(_journalLock);
  std::vector<TailWrite> writes;
  writes.reserve(tails.size());
  for (const Tail& tail : tails) {
    settle(tail.name);
    const QString filePath = path(tail.name);
    refuseLink(filePath);
    writes.push_back({filePath, tail.keepLength, tail.tail});
  }
  appendJointlyInPlace(writes);
  std::vector<FileStamp> stamps;
  stamps.reserve(tails.size());
  for (const Tail& tail : tails) {
    stamps.push_back(stampOf(path(tail.name)));
    mark(_readable, tail.name, stamps.back());
  }
  return stamps;
}

FileStamp ListFiles::write(const QString& name, std::string_view text) {
  // A whole text may have been written ahead (prepare): it is then only put in place.
  return replace(name, [&](const QString& filePath) { AtomicFile::writeString(filePath, text); });
}

FileStamp ListFiles::writePieces(const QString& name,
                                 const std::function<void(const Put& put)>& produce) {
  return replace(name,
                 [&](const QString& filePath) { AtomicFile::writePieces(filePath, produce); });
}

FileStamp ListFiles::writeWholeInPieces(const QString& name, std::string_view text,
                                        const std::function<void(const Put& put)>& produce,
                                        const AtomicFile::Prepared* preparedWith) {
  return replace(name, [&](const QString& filePath) {
    AtomicFile::writeWholeInPieces(filePath, text, produce, std::nullopt, AtomicFile::Flush::yes, preparedWith);
  });
}

std::unique_ptr<AtomicFile::Prepared> ListFiles::prepare(const QString& name,
                                                         std::string text) const {
  return AtomicFile::prepare(path(name), std::move(text));
}

FileStamp ListFiles::replace(const QString& name,
                             const std::function<void(const QString& filePath)>& write) {
  _paths.ensureDataDir();
  const QString filePath = path(name);
  refuseLink(filePath);
  settle(name);
  guardDamaged(name);
  write(filePath);
  const FileStamp stamp = stampOf(filePath);
  mark(_readable, name, stamp);
  if (_written) _written(name);
  return stamp;
}

}  // namespace brumora
