#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace brumora {

// The largest exchange document an import reads, in bytes of UTF-8.
inline constexpr qint64 kMaxImportBytes = 256LL * 1024 * 1024;

// The JSON object of an exchange document's text, as decodeExportJson reads it (nothing for
// blank or foreign text). Throws StorageError naming the limit for a document over
// kMaxImportBytes, and json::RangeError for one holding a number no double holds.
[[nodiscard]] std::optional<json::Object> decodeImportText(const QString& text);

}  // namespace brumora
