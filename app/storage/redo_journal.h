#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// One file's part of a joint redo record: the file's name in the journal's folder, then as above.
struct RedoEntry {
  QString fileName;
  std::int64_t keepLength = 0;
  std::int64_t oldSize = 0;
  std::string tail;
};

// Appends to several list files of one folder made as one change (a delivery's shot and its stone
// positions): one redo record holding every file's tail is written and flushed to the journal of
// the first file, then each file is written and flushed in turn, then the record is removed. A
// kill at any moment leaves either none of the files changed (no record, or a torn one) or a
// record that the next start applies to every file, so the files never disagree.
struct JointRedoRecord {
  std::vector<RedoEntry> entries;

  // Writes and flushes the record (throws StorageError).
  void write(const QString& journalPath) const;
  // The joint record in the journal, or nothing when there is none, it is torn, or it is a
  // record of one file.
  [[nodiscard]] static std::optional<JointRedoRecord> read(const QString& journalPath);
};

// One file's tail for appendJointlyInPlace: written after the first `keepLength` bytes.
struct TailWrite {
  QString path;
  std::int64_t keepLength = 0;
  std::string_view tail;
};

// Appends `tail` after the first `keepLength` bytes of the list file through a redo record, as
// described above. On failure the file is put back as it was when that can be done (and the
// record removed); otherwise the record stays, to be applied at the next start. Throws
// StorageError.
void appendInPlace(const QString& listPath, std::int64_t keepLength, std::string_view tail);

// Writes every tail through one joint redo record in the journal of the first file (all files in
// one folder), as described above. On failure every file is put back as it was when that can be
// done (and the record removed); otherwise the record stays, to be applied at the next start.
// Throws StorageError.
void appendJointlyInPlace(std::span<const TailWrite> writes);

// Applies and removes a redo record left by an interrupted append; a torn record, or one that
// does not fit the file (shorter than the length to keep), is removed without touching the list.
// A joint record in that journal is applied to each of its files that it fits.
// Returns whether a list file was changed. Throws StorageError when the record cannot be
// applied.
bool settleRedoRecord(const QString& listPath);

}  // namespace brumora
