#pragma once

#include "json/json_fwd.h"
#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/list_decoder.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brumora {

// What identifies one version of a file without reading it.
struct FileStamp {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

[[nodiscard]] FileStamp stampOf(const QString& path);

// One read of a list file (a JSON array).
struct ListRead {
  // `same`: the text equals the one the caller already holds, and was not parsed again.
  enum class Kind { missing, blank, list, damaged, same };
  Kind kind = Kind::missing;
  FileStamp stamp;
  std::shared_ptr<json::Array> items;  // the elements, for `list` read without a decoder
  std::string bytes;          // the file's text, for `list`
  std::exception_ptr damage;  // for `damaged`: what a strict read raises
};

// How far a list's read goes with its lock let go (see ListFiles::read), shared with the changes
// made under that lock meanwhile: one that rewrites the file's bytes from some offset on first
// keeps the read short of them, and learns whether it has already read some of them.
class UnlockedReach {
 public:
  // The read, under the lock: it may go up to `limit` without it.
  void start(std::int64_t limit) {
    _limit.store(limit);
    _claimed.store(0);
  }
  // The read, without the lock, having read `from` bytes: how far it may read now, up to `upTo`.
  std::int64_t claim(std::int64_t from, std::int64_t upTo);
  // The read, under the lock: its bytes are all in (or it ended), it reads no more.
  void finish() {
    _claimed.store(0);
    _claimed.notify_all();
  }
  // A change under the lock about to rewrite the bytes from `at` on: the read goes no further
  // than `at` without the lock; false when it may have read beyond it already.
  [[nodiscard]] bool holdBefore(std::int64_t at) {
    if (at < _limit.load()) _limit.store(at);
    return _claimed.load() <= at;
  }
  // Waits, with the lock let go, until the read has read nothing beyond `at` (it has finished).
  void waitUntilBefore(std::int64_t at) const {
    for (std::int64_t claimed = _claimed.load(); claimed > at; claimed = _claimed.load()) {
      _claimed.wait(claimed);
    }
  }

 private:
  // Changed only under the lock.
  std::atomic<std::int64_t> _limit{std::numeric_limits<std::int64_t>::max()};
  // The bytes the read has read or is reading without the lock.
  std::atomic<std::int64_t> _claimed{0};
};

// The JSON list files of one store, in one data folder (one list may be read on another thread
// while others are used). Remembers which file versions it found
// damaged, so that a write never replaces unread content without keeping it: before such a write
// the damaged file is set aside as "<name>.damaged-<time>".
class ListFiles {
 public:
  explicit ListFiles(DataPaths paths) : _paths(std::move(paths)) {}

  [[nodiscard]] const DataPaths& paths() const { return _paths; }
  [[nodiscard]] QString path(const QString& name) const { return _paths.filePath(name); }
  [[nodiscard]] FileStamp stamp(const QString& name) const { return stampOf(path(name)); }

  // Missing or white-space-only files read as empty lists in both modes. Text that is not JSON,
  // a value that is not an array, or a file that cannot be read: strict throws (json::FormatError
  // or StorageError), lenient gives `damaged`.
  // With `known`, a file whose text equals it gives `same`. With `whileReading`, that lock is
  // held while the file's bytes are read (not while they are parsed), so that changes made under
  // it fall wholly before or wholly after the version read; `bytesRead` is then called under it
  // once the bytes are in (not for a missing file or one that is no list).
  // With `decode`, the text is handed to it instead of being parsed into `items` (it throws
  // json::FormatError for text that is no list, which is treated as above, and may throw other
  // errors, which reach the caller).
  // With `unchangedBefore` (and `whileReading`), called under that lock once the file is open: how
  // many of the file's first bytes no change made under the lock rewrites. Those are read with
  // the lock let go, so that changes under it need not wait for a big file's read; the rest is
  // read under it again, and the version read is the file as it is then.
  using Decode = std::function<void(std::string_view text)>;
  // Takes a list's text in pieces as they are read (see `pieces` below).
  class PieceReader {
   public:
    virtual ~PieceReader() = default;
    // The file's unread text from offset `at` on (what it did not take last time first), with
    // `last` once that reaches the file's end: returns how many of its first bytes it is done
    // with (the others come again, with more after them), or nothing to give the file up.
    virtual std::optional<std::size_t> take(std::string_view text, std::int64_t at, bool last,
                                            std::int64_t fileSize) = 0;
    // Everything taken is dropped: the file is read again from its start.
    virtual void restart() = 0;
  };
  // With `pieces` (and `decode`, without `known`): the text is handed to it in pieces as they are
  // read without the lock (and the rest once the lock is let go), and is not kept; the read is
  // then a `list` with no `bytes`. When it gives the file up, the file is read again whole and
  // handed to `decode` as without it.
  // With `reach` (and `unchangedBefore`): each piece read without the lock is claimed from it
  // first, so that a change under the lock may lower what `unchangedBefore` told (the rest is
  // then read under the lock); it is finished once the bytes are in.
  ListRead read(const QString& name, bool strict, const std::string* known = nullptr,
                std::mutex* whileReading = nullptr, const std::function<void()>& bytesRead = {},
                const Decode& decode = {},
                const std::function<std::int64_t()>& unchangedBefore = {},
                PieceReader* pieces = nullptr, UnlockedReach* reach = nullptr);

  // Replaces the file through AtomicFile (setting damaged content aside first), then calls the
  // write hook. Returns the new file's stamp. Throws StorageError; calls nothing on failure.
  // A list file that is a symbolic link is never written through: both writes refuse it.
  FileStamp write(const QString& name, std::string_view text);
  // The same write with the text handed to `put` a piece at a time by `produce`, in order (see
  // AtomicFile::writePieces): a long list's text is never whole in memory. What `produce` throws
  // leaves the file as it was and reaches the caller.
  using Put = std::function<void(std::string_view piece)>;
  FileStamp writePieces(const QString& name, const std::function<void(const Put& put)>& produce);
  // The same for a text held whole (`text`, which `produce` hands on in pieces): a file
  // prepared with exactly that text is only put in place, as by `write`.
  // With `preparedWith`, as AtomicFile::writeWholeInPieces takes it.
  FileStamp writeWholeInPieces(const QString& name, std::string_view text,
                               const std::function<void(const Put& put)>& produce,
                               const AtomicFile::Prepared* preparedWith = nullptr);
  // The file's next text written and flushed ahead, on any thread (AtomicFile::prepare): a
  // `write` or `writeWholeInPieces` of exactly that text then puts it in place. Throws
  // StorageError.
  [[nodiscard]] std::unique_ptr<AtomicFile::Prepared> prepare(const QString& name,
                                                              std::string text) const;
  // Writes `tail` in place after the first `keepLength` bytes of the file, which must be the
  // version this store last read or wrote (see redo_journal.h); then calls the write hook.
  FileStamp appendTail(const QString& name, std::int64_t keepLength, std::string_view tail);
  // One tail of appendTails.
  struct Tail {
    QString name;
    std::int64_t keepLength = 0;
    std::string_view tail;
  };
  // Writes the tails of several files (of one group, see settleTogether) as one change through a
  // joint redo record: after a kill either all of them or none are in the files. Returns their
  // stamps in the same order. The write hook is not called: the caller announces the files once
  // it has taken the change in (the lists' locks let go). Throws StorageError.
  std::vector<FileStamp> appendTails(std::span<const Tail> tails);

  // Lists that are changed together: an interrupted change of any of them is completed before
  // any of them is read or written.
  void settleTogether(QStringList names) { _group = std::move(names); }
  // Whether an interrupted change waits to be completed in the file (or in its group).
  [[nodiscard]] bool changePending(const QString& name) const;

  // Called with the file's name after each successful write or append.
  using WriteHook = std::function<void(const QString& name)>;
  void setWriteHook(WriteHook hook) { _written = std::move(hook); }
  // Called with the name of each file an interrupted change was completed in (and of the other
  // files of its group), on the thread that read or wrote it, with the journal's lock held: the
  // hook must not read or write a list. Set before any read starts.
  void setSettleHook(WriteHook hook) { _settled = std::move(hook); }
  // Called with the file's name on the reading thread once a list's bytes are read, before they
  // are parsed (tests use it to act while a list is being read). Set before any read starts.
  void setReadHook(WriteHook hook) { _bytesRead = std::move(hook); }
  // Called with the file's name on the reading thread while a list's bytes are read without its
  // lock (see `unchangedBefore`), before the rest is read under it. Set before any read starts.
  void setUnlockedReadHook(WriteHook hook) { _readingUnlocked = std::move(hook); }
  // Called with the file's name on the visiting thread between two blocks of a visit of a list's
  // records (see CachedList::visitSpans), the list's lock let go. Set before any read starts.
  void setVisitHook(WriteHook hook) { _betweenBlocks = std::move(hook); }
  void betweenVisitedBlocks(const QString& name) const {
    if (_betweenBlocks) _betweenBlocks(name);
  }

  // Tells that the file with `stamp` holds a list whose every element its record reader took
  // (so a write needs not check it). Reads note missing and blank files themselves.
  void noteReadable(const QString& name, const FileStamp& stamp) { mark(_readable, name, stamp); }

  // How a list's text is checked before a write replaces a version of the file that this store
  // has not read whole: throws json::FormatError when it is no list, json::JsonError when the
  // record reader rejects an element.
  using Validator = std::function<void(std::string_view text, std::string_view source)>;
  void setValidator(const QString& name, Validator validator) {
    const std::lock_guard lock(_mapsLock);
    _validators[name] = std::move(validator);
  }
  template <class T>
  void validateWith(const QString& name) {
    setValidator(name, [](std::string_view text, std::string_view source) {
      (void)decodeList<T>(text, source);
    });
  }

 private:
  void guardDamaged(const QString& name);
  // A write of the file by `write` (given its path), with what every write does around it.
  FileStamp replace(const QString& name, const std::function<void(const QString& filePath)>& write);
  void mark(std::map<QString, FileStamp>& map, const QString& name, const FileStamp& stamp);
  [[nodiscard]] bool holds(const std::map<QString, FileStamp>& map, const QString& name,
                           const FileStamp& stamp) const;
  // Completes an append that a kill interrupted, before the file is read or written.
  void settle(const QString& name);
  ListRead parse(const QString& name, std::string bytes, FileStamp stamp, bool strict,
                 const Decode& decode);
  // A file whose first bytes show it is no list: damaged, read no further.
  ListRead notAList(const QString& name, const FileStamp& stamp, bool strict);

  DataPaths _paths;
  QStringList _group;
  std::map<QString, FileStamp> _readable;
  std::map<QString, FileStamp> _damaged;
  std::map<QString, Validator> _validators;
  WriteHook _written;
  WriteHook _settled;
  WriteHook _bytesRead;
  WriteHook _readingUnlocked;
  WriteHook _betweenBlocks;
  // The lists may be read on a loading thread at start while the UI thread uses others.
  mutable std::mutex _mapsLock;
  // Held while redo records are written, applied or looked for: a read on one thread never takes
  // a change that another thread is still writing for one left half written by a kill. Taken
  // last (only the maps' lock is taken while it is held).
  mutable std::recursive_mutex _journalLock;
};

}  // namespace brumora
