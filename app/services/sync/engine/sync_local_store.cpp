/*
 * Default two-step apply for stores without their own: preparing just keeps the steps, and writing
 * passes the accepted ones to `applyEntities`.
 */
#include "services/sync/engine/sync_local_store.h"

namespace brumora {

namespace {

// The steps as given, read when they are written.
class OpsPass final : public SyncPreparedPass {
 public:
  explicit OpsPass(std::vector<SyncApplyOp> ops) : ops(std::move(ops)) {}
  [[nodiscard]] std::size_t size() const override { return ops.size(); }
  std::vector<SyncApplyOp> ops;
};

}  // namespace

const QString kSyncStepChangedMeanwhile = QStringLiteral("changed on the device meanwhile");

QCoro::Task<std::shared_ptr<SyncPreparedPass>> SyncLocalStore::prepareEntities(
    std::vector<SyncApplyOp> ops) {
  co_return std::make_shared<OpsPass>(std::move(ops));
}

SyncApplyOutcome SyncLocalStore::writePrepared(SyncPreparedPass& pass,
                                               const std::function<bool(std::size_t)>& keep) {
  // Throws std::bad_cast for a pass of another type, so a store overriding one half must override
  // both.
  auto& given = dynamic_cast<OpsPass&>(pass);
  SyncApplyOutcome outcome;
  outcome.failures.resize(given.ops.size());
  std::vector<SyncApplyOp> kept;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < given.ops.size(); ++i) {
    if (!keep(i)) {
      outcome.failures[i] = kSyncStepChangedMeanwhile;
      continue;
    }
    kept.push_back(given.ops[i]);
    at.push_back(i);
  }
  // With nothing kept, `applyEntities` is not called.
  if (kept.empty()) return outcome;
  const SyncApplyOutcome written = applyEntities(kept);
  // Puts answers back at their original positions: if step 1 of 0 to 2 is refused, `at` is {0, 2}
  // and the second answer goes to 2.
  for (std::size_t i = 0; i < at.size(); ++i) outcome.failures[at[i]] = written.failures.at(i);
  return outcome;
}

}  // namespace brumora
