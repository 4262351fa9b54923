#pragma once

#include "services/sync/engine/sync_entities.h"
#include "services/sync/engine/sync_state.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace brumora {

class SyncLocalStore;
class SyncTransport;

// What is at stake when another account's data is on the device.
struct AccountSwitchInfo {
  std::int64_t games = 0;
  std::int64_t teams = 0;
  std::int64_t tournaments = 0;
  std::int64_t tactics = 0;
  // The earlier account has changes on this device that never reached the back end.
  bool hasUnsent = false;

  friend bool operator==(const AccountSwitchInfo&, const AccountSwitchInfo&) = default;
};

// The user's answer to the account-switch question.
enum class AccountSwitchChoice { transfer, keepApart, signOut };
// "AccountSwitchChoice." + the name.
[[nodiscard]] QString accountSwitchChoiceText(AccountSwitchChoice choice);

// The account-switch decision cannot be carried out (unsent changes, or no switch to decline).
class AccountSwitchRefused : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Runs work when the engine's earlier work has finished (SyncEngineV3::exclusive).
using SyncExclusiveRunner = std::function<QCoro::Task<>(std::function<QCoro::Task<>()>)>;

// What the scheduler asks before and after its runs; AccountSwitchGuard is the real one.
class SyncDecisionGuard {
 public:
  virtual ~SyncDecisionGuard() = default;
  // None when no decision is needed; throws the transport's and the stores' errors.
  [[nodiscard]] virtual QCoro::Task<std::optional<AccountSwitchInfo>> check() = 0;
  // The stored state belongs to another account than the signed-in one.
  [[nodiscard]] virtual bool accountMismatch() = 0;
  // After a good run.
  virtual void onCycleOk() = 0;
  // Tells the back end that a run waits for the user; never fails.
  virtual QCoro::Task<> reportPending() = 0;
};

struct AccountSwitchGuardDeps {
  // The state as stored, without account stamping.
  SyncStateStore& state;
  AccountIdSource accountId;
  std::function<std::optional<QString>()> acceptedFor;
  // "" removes the acceptance.
  std::function<void(const QString&)> setAcceptedFor;
  SyncLocalStore& device;
  SyncTransport& api;
  // Empties both stores' synchronised data and every deletion record.
  std::function<void()> clearDevice;
  // Where the transfer decisions run, so they never interleave with a run or a detection; none:
  // they run at once.
  SyncExclusiveRunner exclusive{};
};

// Keeps one account's data from flowing into another without the user's say: detects the
// switch before each run and carries out the user's two data decisions. Keeps nothing in memory.
class AccountSwitchGuard final : public SyncDecisionGuard {
 public:
  explicit AccountSwitchGuard(AccountSwitchGuardDeps deps);

  [[nodiscard]] QCoro::Task<std::optional<AccountSwitchInfo>> check() override;
  [[nodiscard]] bool accountMismatch() override;
  void onCycleOk() override;
  QCoro::Task<> reportPending() override;

  // Records the acceptance for the signed-in account (nothing when nobody is signed in).
  QCoro::Task<> acceptTransfer();
  // Empties the device and stores a fresh state for the signed-in account. Throws
  // AccountSwitchRefused when the earlier account has unsent changes (nothing is changed) or when
  // there is no switch to decline; StorageError when the fresh state cannot be saved.
  QCoro::Task<> declineTransfer();

 private:
  [[nodiscard]] static bool _hasUnsent(const SyncState& state, const SyncEntities& entities);
  [[nodiscard]] std::optional<QString> _account() const;
  QCoro::Task<> _exclusive(std::function<QCoro::Task<>()> work);
  QCoro::Task<> _decline();

  AccountSwitchGuardDeps _deps;
};

}  // namespace brumora
