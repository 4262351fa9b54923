/*
 * Answers the sync protocol from fields the test sets and keeps what it was sent. Pushes, gets and
 * reports are recorded before the answer is made, so the test can read back even a push that
 * failed.
 */
#include "support/scripted_sync_transport.h"

namespace brumora::test {

QCoro::Task<std::vector<SyncItem>> ScriptedSyncTransport::manifest() {
  if (manifestFails) throw failure;
  // A copy: returning the member itself lets the task move it away.
  std::vector<SyncItem> items = manifestItems;
  co_return items;
}

QCoro::Task<std::vector<SyncItem>> ScriptedSyncTransport::get(QStringList keys) {
  gets.push_back(keys);
  std::vector<SyncItem> out;
  for (const QString& k : keys) {
    const auto it = stored.constFind(k);
    if (it != stored.cend()) out.push_back(*it);
  }
  co_return out;
}

QCoro::Task<std::vector<PushResult>> ScriptedSyncTransport::push(std::vector<SyncItem> items,
                                                                 std::int64_t clientNowMs) {
  // The count before this push is its index. With failingPush at 1, the first call succeeds and
  // the second is recorded, then throws.
  const int call = static_cast<int>(pushes.size());
  pushes.push_back({items, clientNowMs});
  if (failingPush && *failingPush == call) throw failure;
  if (verdicts) co_return verdicts(items);
  std::vector<PushResult> out;
  for (const SyncItem& i : items) out.push_back(result(i.key, PushStatus::ok));
  co_return out;
}

QCoro::Task<> ScriptedSyncTransport::report(json::Object body) {
  reports.push_back(std::move(body));
  co_return;
}

}  // namespace brumora::test
