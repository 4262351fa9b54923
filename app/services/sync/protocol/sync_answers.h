#pragma once

// The readers of the synchronisation back end's answers, apart from the requests that fetch them.

#include "json/json_fwd.h"
#include "services/sync/protocol/push_result.h"
#include "services/sync/protocol/sync_item.h"

#include <QByteArray>
#include <QStringList>

#include <string_view>
#include <vector>

namespace brumora {

// An answer's body as a JSON object; json::JsonError otherwise (`source` names the route).
[[nodiscard]] json::Object decodeSyncAnswer(const QByteArray& body, std::string_view source);

struct SyncAnswerItems {
  std::vector<SyncItem> items;
  int leftOut = 0;  // elements whose key the device cannot hold
};

// The answer's "items" added to `into`; elements whose key the device cannot hold are counted and
// left out, any other bad element fails the whole answer (json::JsonError). With `holdData` the
// items' data is kept as text (SyncItem::held).
void readSyncAnswerItems(const json::Object& answer, SyncAnswerItems& into, bool holdData = false);

// A get answer's "rest": the keys still to ask for (json::TypeError when one is not text).
[[nodiscard]] QStringList readSyncGetRest(const json::Object& answer);

// A push answer's verdicts, one per element of "items".
[[nodiscard]] std::vector<PushResult> readSyncPushResults(const json::Object& answer);

}  // namespace brumora
