#pragma once

#include "models/export_snapshot.h"
#include "storage/storage_error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brumora {

// The largest exchange document an import reads, in bytes of UTF-8.
inline constexpr qint64 kMaxImportBytes = 256LL * 1024 * 1024;

// A text that is not a readable exchange document: not JSON, cut short, nested too deeply, or
// JSON but not an object. Carries where the damage lies (lines and columns from 1, columns in
// characters) when the reader knows it.
class ImportFormatError : public StorageError {
 public:
  struct Position {
    qint64 line = 0;
    qint64 column = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };
  explicit ImportFormatError(std::optional<Position> position);
  // Values nested deeper than any export nests them (and than the reader follows).
  [[nodiscard]] static ImportFormatError tooDeep(Position position);
  [[nodiscard]] const std::optional<Position>& position() const { return _position; }
  [[nodiscard]] bool isTooDeep() const { return _tooDeep; }

 private:
  ImportFormatError(std::optional<Position> position, bool tooDeep);
  std::optional<Position> _position;
  bool _tooDeep = false;
};

// A file an import refuses before reading it as a document.
class ImportFileRefused : public StorageError {
 public:
  enum class Reason {
    tooLarge,  // it holds more than the limit, however its size reads
    notAFile,  // a pipe, a folder, a device: nothing an export writes
  };
  ImportFileRefused(Reason reason, const std::string& message);
  [[nodiscard]] Reason reason() const { return _reason; }

 private:
  Reason _reason;
};

// The error of a document over kMaxImportBytes, naming the limit.
[[nodiscard]] StorageError importTooLarge();

// The bytes of the file at `path`. Refuses (ImportFileRefused), without waiting, what is not a
// regular file, and a file that holds more than `limit` bytes, of which it reads at most
// limit + 1 whatever the file's size says. StorageError when the file cannot be read.
[[nodiscard]] QByteArray readImportFile(const QString& path, qint64 limit = kMaxImportBytes);

// The text of `bytes` as valid UTF-8: each malformed sequence becomes U+FFFD, as in a QString
// read from them. The bytes themselves when they are valid already.
[[nodiscard]] QByteArray validUtf8(QByteArray bytes);

// Whether a valid UTF-8 text holds only white space after a byte-order mark at its start.
[[nodiscard]] bool isBlankImportText(QByteArrayView utf8);

// The exchange document of a UTF-8 text, read one record at a time: nothing for a blank text
// (white space and byte-order marks only). Throws ImportFormatError for any other text that is
// not a JSON object, StorageError naming the limit for a text over kMaxImportBytes, and what a
// record's reader throws for a record it refuses (once the whole text has read as JSON). The
// bytes are let go before it returns. Every record is kept, also one without an id or a game
// id. `compactShots`, when given, may take shots out of the list as it grows (a flood of one
// delivery then does not grow the memory); how many it took out is told.
struct DecodedImport {
  ExportSnapshot document;
  // The "discipline" word when the document gives one as text.
  std::optional<QString> discipline;
  // Shots `compactShots` took out.
  int shotsCompacted = 0;
  // Lineup entries whose value is not a JSON object.
  int unreadableLineups = 0;
};
[[nodiscard]] std::optional<DecodedImport> decodeImportDocument(
    QByteArray utf8, ExportSnapshot::ShotCompactor compactShots = nullptr);

}  // namespace brumora
