#pragma once

#include "json/json_fwd.h"
#include "storage/storage_error.h"

#include <QString>

#include <optional>

namespace brumora {

// The largest exchange document an import reads, in bytes of UTF-8.
inline constexpr qint64 kMaxImportBytes = 256LL * 1024 * 1024;

// A text that is not a readable exchange document: not JSON, cut short, or JSON but not an
// object. Carries where the damage lies (lines and columns from 1, columns in characters)
// when the reader knows it.
class ImportFormatError : public StorageError {
 public:
  struct Position {
    qint64 line = 0;
    qint64 column = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };
  explicit ImportFormatError(std::optional<Position> position);
  [[nodiscard]] const std::optional<Position>& position() const { return _position; }

 private:
  std::optional<Position> _position;
};

// The JSON object of an exchange document's text: nothing for a blank text (white space and
// byte-order marks only). Throws ImportFormatError for any other text that is not a JSON
// object, and StorageError naming the limit for a document over kMaxImportBytes.
[[nodiscard]] std::optional<json::Object> decodeImportText(const QString& text);

}  // namespace brumora
