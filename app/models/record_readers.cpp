/*
 * Reads a required creation time, letting requireString reject missing or non-text values.
 */
#include "models/record_readers.h"

namespace brumora::records {

DateTime requireDateTime(const json::Object& map, std::string_view key) {
  const QString text = json::requireString(map, key);
  std::optional<DateTime> parsed = DateTime::tryParse(text);
  // Unlike Game::fromJson, unreadable text throws here, naming the key and the text.
  if (!parsed) {
    throw json::FormatError("Invalid date-time under \"" + std::string(key) +
                            "\": " + text.toStdString());
  }
  return *parsed;
}

}  // namespace brumora::records
