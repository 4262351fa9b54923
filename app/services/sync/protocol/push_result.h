#pragma once

#include "json/json_fwd.h"
#include "services/sync/protocol/sync_item.h"

#include <QString>

#include <optional>

namespace brumora {

enum class PushStatus { ok, stale, tooLarge, invalid };

// "PushStatus.ok" and so on.
[[nodiscard]] QString toString(PushStatus status);

// The back end's verdict on one pushed item; `server` is its current version when sent.
struct PushResult {
  QString key{};
  PushStatus status = PushStatus::invalid;
  std::optional<SyncItem> server{};

  // "key" is required text; "status" "ok", "stale", "too_large", anything else `invalid`;
  // "server", when an object, is read as an item under the result's key.
  [[nodiscard]] static PushResult fromJson(const json::Object& json);

  friend bool operator==(const PushResult&, const PushResult&) = default;
};

}  // namespace brumora
