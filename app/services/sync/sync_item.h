#pragma once

#include "json/json.h"
#include "services/sync/sync_keys.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace brumora {

// One entity on the wire. `etag` is the digest of `data`, "deleted" for a deletion this device
// sends, "" when absent; `data` is absent in manifests and deletions.
struct SyncItem {
  QString key{};
  SyncKind kind = SyncKind::game;
  QString discipline{};
  std::int64_t updatedAt = 0;
  QString etag{};
  bool deleted = false;
  std::optional<json::Object> data{};

  // {"key","kind","discipline","updated_at","etag","deleted"[,"data"]} in that order.
  [[nodiscard]] json::Object toJson() const;
  // Throws json::TypeError when "key" is not text, "data" is neither an object nor null, "kind",
  // "discipline" or "etag" are present but not text, or "updated_at" is present but not a number
  // (or out of range); json::FormatError "Unknown sync key" when neither "kind" nor the key names
  // a kind.
  [[nodiscard]] static SyncItem fromJson(const json::Object& json);

  friend bool operator==(const SyncItem&, const SyncItem&) = default;
};

// The device's view of one entity.
struct LocalEntity {
  QString key{};
  SyncKind kind = SyncKind::game;
  QString discipline{};
  json::Object data{};

  friend bool operator==(const LocalEntity&, const LocalEntity&) = default;
};

}  // namespace brumora
