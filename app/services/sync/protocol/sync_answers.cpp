/*
 * Turns the bytes of a back end answer into items, remaining keys or push verdicts.
 * decodeSyncAnswer comes first and its object goes to the readers; an absent array leaves their
 * result empty or unchanged.
 */
#include "services/sync/protocol/sync_answers.h"

#include "json/json.h"
#include "services/sync/protocol/sync_keys.h"

namespace brumora {

json::Object decodeSyncAnswer(const QByteArray& body, std::string_view source) {
  const json::Value parsed =
      json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), source);
  return json::asObject(parsed, "response");
}

void readSyncAnswerItems(const json::Object& answer, SyncAnswerItems& into, bool holdData) {
  const json::Array* items = json::optArray(answer, "items");
  if (!items) return;
  for (const json::Value& element : *items) {
    const json::Object& object = json::asObject(element, "items");
    const auto* key = object.if_contains("key");
    // Tested before fromJson, which can throw on a key that names no kind and so fail the whole
    // answer. A missing or non-text key goes on to fromJson and throws there.
    if (key && key->is_string() && !SyncKeys::isHoldable(json::toQString(key->get_string()))) {
      ++into.leftOut;
      continue;
    }
    into.items.push_back(SyncItem::fromJson(object, holdData));
  }
}

QStringList readSyncGetRest(const json::Object& answer) {
  QStringList rest;
  if (const json::Array* restKeys = json::optArray(answer, "rest")) {
    for (const json::Value& key : *restKeys) {
      if (!key.is_string()) throw json::TypeError("rest", "text");
      rest.append(json::toQString(key.get_string()));
    }
  }
  return rest;
}

// Nothing is skipped here: one bad element throws and no verdicts are returned.
std::vector<PushResult> readSyncPushResults(const json::Object& answer) {
  std::vector<PushResult> results;
  if (const json::Array* answered = json::optArray(answer, "items")) {
    for (const json::Value& element : *answered) {
      results.push_back(PushResult::fromJson(json::asObject(element, "items")));
    }
  }
  return results;
}

}  // namespace brumora
