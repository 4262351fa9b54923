/*
 * Reads the back end's verdict on one pushed item from its JSON object and gives push statuses
 * their text form.
 */
#include "services/sync/protocol/push_result.h"

#include "json/json.h"

namespace brumora {

QString toString(PushStatus status) {
  switch (status) {
    case PushStatus::ok: return QStringLiteral("PushStatus.ok");
    case PushStatus::stale: return QStringLiteral("PushStatus.stale");
    case PushStatus::tooLarge: return QStringLiteral("PushStatus.tooLarge");
    case PushStatus::invalid: return QStringLiteral("PushStatus.invalid");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

PushResult PushResult::fromJson(const json::Object& json) {
  PushResult result;
  result.key = json::requireString(json, "key");
  const auto* status = json.if_contains("status");
  // A missing or non-text status gives an empty word, so a status of 3 leaves the default
  // `invalid`.
  const std::string_view word =
      status && status->is_string() ? std::string_view(status->get_string()) : std::string_view();
  if (word == "ok") {
    result.status = PushStatus::ok;
  } else if (word == "stale") {
    result.status = PushStatus::stale;
  } else if (word == "too_large") {
    result.status = PushStatus::tooLarge;
  }
  const auto* server = json.if_contains("server");
  if (server && server->is_object()) {
    json::Object copy = server->get_object();
    // SyncItem::fromJson requires a key, so the result's own key is set on a copy.
    copy["key"] = json::str(result.key);
    result.server = SyncItem::fromJson(copy);
  }
  return result;
}

}  // namespace brumora
