#pragma once

#include <QFileDevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brumora {

// Replaces a file's whole content so that a reader sees either the old or the new text, never a
// mix: the text goes to `<path>.tmp`, is flushed to storage, and the temporary file is renamed
// over the target, and the folder is flushed so the new name survives a power loss. A temporary
// file left by an earlier run is removed, never written into. Writes to one path run one at a
// time, in call order; a failed write leaves the target as it was and no temporary file beside
// it, throws StorageError to its caller and does not stop later writes.
class AtomicFile {
 public:
  // Whether the new text is flushed to storage; files that are rebuilt at will need not be.
  enum class Flush { yes, no };
  class Prepared;

  // `utf8` is the complete new content. The new file gets `permissions` (default: owner read and
  // write only), whatever the process's umask.
  static void writeString(const QString& path, std::string_view utf8,
                          std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                          Flush flush = Flush::yes);
  static void writeString(const QString& path, const QString& contents);

  // Takes the new content one piece after another.
  using Put = std::function<void(std::string_view piece)>;
  // Hands the whole new content to `put`, in order.
  using Produce = std::function<void(const Put& put)>;
  // As writeString, with the content written as `produce` makes it, so that a long text is
  // never whole in memory. An exception from `produce` leaves the target as it was, with no
  // temporary file, and reaches the caller.
  static void writePieces(const QString& path, const Produce& produce,
                          std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                          Flush flush = Flush::yes);
  // As writePieces, for a content held whole (`utf8`, which `produce` hands on in pieces): a
  // file prepared with exactly these bytes is only put in place, as by writeString. With
  // `preparedWith`, the caller's word that `utf8` is the text that file was prepared with: the
  // texts are then not compared.
  static void writeWholeInPieces(const QString& path, std::string_view utf8,
                                 const Produce& produce,
                                 std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                                 Flush flush = Flush::yes, const Prepared* preparedWith = nullptr);

  // Makes the renames and removals made in `dir` survive a power loss (nothing on Windows).
  static void syncFolder(const QString& dir);

  // A file's next content written and flushed ahead of its write, on any thread, under a
  // temporary name of its own ("<path>.ahead"): a later writeString of exactly these bytes with
  // the same permissions only renames it over the target (the folder flushed as for any write).
  // A write of other bytes is made as usual and leaves it standing. Dropping it removes the
  // temporary file unless a write took it; preparing the path again replaces it.
  class Prepared {
   public:
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Whether a write has put it in place.
    [[nodiscard]] bool taken() const;

    struct Ticket;
    // What tells this prepared file from any other, for as long as it lives.
    [[nodiscard]] const Ticket* identity() const { return _ticket.get(); }


   private:
    friend class AtomicFile;
    explicit Prepared(std::shared_ptr<Ticket> ticket) : _ticket(std::move(ticket)) {}
    std::shared_ptr<Ticket> _ticket;
  };
  // Writes and flushes `utf8` beside `path` for a later write of the same bytes; the target is
  // not touched. Throws StorageError as a write does.
  [[nodiscard]] static std::unique_ptr<Prepared> prepare(
      const QString& path, std::string utf8,
      std::optional<QFileDevice::Permissions> permissions = std::nullopt);

  // While one lives, the folder flushes of the writes its thread makes are put off to its end,
  // where each folder is flushed once (also when it ends by an exception): for a run of writes
  // that is only taken as stored once it has ended. Runs nest; the outermost flushes.
  class FolderFlushes {
   public:
    FolderFlushes();
    ~FolderFlushes();
    FolderFlushes(const FolderFlushes&) = delete;
    FolderFlushes& operator=(const FolderFlushes&) = delete;

   private:
    bool _outer = false;
  };

  // Paths with a write queued or running (empty when idle).
  [[nodiscard]] static int busyPathCount();
};

}  // namespace brumora
