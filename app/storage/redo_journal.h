#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brumora {

// An append to a list file in place, made safe against a kill at any moment: before the file is
// touched, a redo record (the length to keep and the bytes to write after it) is written and
// flushed to "<file>.journal"; then the bytes are written and flushed; then the record is
// removed. A record still there at the next start is applied again, which gives the same file,
// so a list file is always either the old or the new list. A torn record is one whose write did
// not finish, when the list file was not yet touched: it is dropped.
struct RedoRecord {
  std::int64_t keepLength = 0;  // bytes of the list file that stay
  std::int64_t oldSize = 0;     // the file's size before the append
  std::string tail;             // written from keepLength on; the file then ends with it

  [[nodiscard]] static QString journalPath(const QString& listPath);

  // Writes and flushes the record (throws StorageError).
  void write(const QString& journalPath) const;
  // The record in the journal, or nothing when there is none or it is torn.
  [[nodiscard]] static std::optional<RedoRecord> read(const QString& journalPath);
  // Writes the tail into the list file after keepLength and flushes it (throws StorageError).
  void applyTo(const QString& listPath) const;
};

// Appends `tail` after the first `keepLength` bytes of the list file through a redo record, as
// described above. On failure the file is put back as it was when that can be done (and the
// record removed); otherwise the record stays, to be applied at the next start. Throws
// StorageError.
void appendInPlace(const QString& listPath, std::int64_t keepLength, std::string_view tail);

// Applies and removes a redo record left by an interrupted append; a torn record, or one that
// does not fit the file (shorter than the length to keep), is removed without touching the list.
// Returns whether the list file was changed. Throws StorageError when the record cannot be
// applied.
bool settleRedoRecord(const QString& listPath);

}  // namespace brumora
