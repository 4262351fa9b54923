#pragma once

// A SyncTransport answered by the test: a manifest, stored items for get, and a verdict function
// for each pushed item. Every push call and get call is recorded; a push call can be made to fail.

#include "json/json.h"
#include "services/sync/protocol/sync_api_exception.h"
#include "services/sync/protocol/sync_transport.h"

#include <QHash>

#include <functional>
#include <optional>
#include <vector>

namespace brumora::test {

class ScriptedSyncTransport final : public SyncTransport {
 public:
  struct PushCall {
    std::vector<SyncItem> items;
    std::int64_t clientNowMs = 0;
  };

  std::vector<SyncItem> manifestItems;
  // get answers the stored item of each asked key that has one, in the asked order.
  QHash<QString, SyncItem> stored;
  // The results of one push call; by default every item is accepted.
  std::function<std::vector<PushResult>(const std::vector<SyncItem>&)> verdicts;
  // The push call (counted from 0) that fails with `failure`.
  std::optional<int> failingPush;
  SyncApiException failure{503, QStringLiteral("unavailable")};
  bool manifestFails = false;

  std::vector<PushCall> pushes;
  std::vector<QStringList> gets;
  std::vector<json::Object> reports;

  [[nodiscard]] QStringList pushedKeys() const {
    QStringList out;
    for (const PushCall& c : pushes)
      for (const SyncItem& i : c.items) out.append(i.key);
    return out;
  }

  static PushResult result(const QString& key, PushStatus status,
                           std::optional<SyncItem> server = std::nullopt) {
    return PushResult{key, status, std::move(server)};
  }

  QCoro::Task<std::vector<SyncItem>> manifest() override;
  QCoro::Task<std::vector<SyncItem>> get(QStringList keys) override;
  QCoro::Task<std::vector<PushResult>> push(std::vector<SyncItem> items, std::int64_t clientNowMs) override;
  QCoro::Task<> report(json::Object body) override;
};

}  // namespace brumora::test
