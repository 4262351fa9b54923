/*
 * Decides whether data left by one account may meet the data of another, and carries out the
 * user's answer. The check compares the account in the stored state with the signed-in one, and
 * asks the back end just when local facts leave the question open. An accepted transfer is
 * remembered through the acceptedFor callbacks, which later checks honour until a good run removes
 * it. A declined one clears the device and starts a fresh state. Both answers go through the
 * exclusive runner when there is one.
 */
#include "services/sync/service/account_switch_guard.h"

#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_planner.h"
#include "services/sync/protocol/sync_transport.h"

#include <utility>

namespace brumora {

QString accountSwitchChoiceText(AccountSwitchChoice choice) {
  switch (choice) {
    case AccountSwitchChoice::transfer:
      return QStringLiteral("AccountSwitchChoice.transfer");
    case AccountSwitchChoice::keepApart:
      return QStringLiteral("AccountSwitchChoice.keepApart");
    case AccountSwitchChoice::signOut:
      return QStringLiteral("AccountSwitchChoice.signOut");
  }
  return {};
}

AccountSwitchGuard::AccountSwitchGuard(AccountSwitchGuardDeps deps) : _deps(std::move(deps)) {}

std::optional<QString> AccountSwitchGuard::_account() const {
  return normalisedAccountId(_deps.accountId ? _deps.accountId() : std::nullopt);
}

QCoro::Task<std::optional<AccountSwitchInfo>> AccountSwitchGuard::check() {
  const SyncState state = _deps.state.load();
  const std::optional<QString> stateAccount = normalisedAccountId(state.account);
  const std::optional<QString> account = _account();
  if (!stateAccount || stateAccount == account) co_return std::nullopt;
  // An unknown account also differs from the stored one, so it gets this far. Throwing keeps it
  // from passing as "no decision needed".
  if (!account) throw std::runtime_error("signed-in account not known yet");
  // An acceptance counts for the account it was given for; a third account signing in is asked
  // about again.
  if (normalisedAccountId(_deps.acceptedFor()) == account) co_return std::nullopt;
  const SyncEntities entities = _deps.device.snapshot();
  if (entities.empty()) co_return std::nullopt;
  QCoro::Task<std::vector<SyncItem>> manifestTask = _deps.api.manifest();
  const std::vector<SyncItem> manifest = co_await std::move(manifestTask);
  bool anyLive = false;
  // The manifest lists deletions too. An account with nothing but deleted entities has no data to
  // mix with, so no question is raised.
  for (const SyncItem& item : manifest) anyLive = anyLive || !item.deleted;
  if (!anyLive) co_return std::nullopt;

  AccountSwitchInfo info;
  for (const LocalEntity& e : entities) {
    switch (e.kind) {
      case SyncKind::game:
        ++info.games;
        break;
      case SyncKind::team:
        ++info.teams;
        break;
      case SyncKind::tournament:
        ++info.tournaments;
        break;
      case SyncKind::tactic:
        ++info.tactics;
        break;
    }
  }
  info.hasUnsent = _hasUnsent(state, entities);
  co_return info;
}

bool AccountSwitchGuard::_hasUnsent(const SyncState& state, const SyncEntities& entities) {
  // Before migration the entries cannot vouch for what was sent, so whatever is on the device
  // counts as unsent.
  if (!state.migrated && !entities.empty()) return true;
  for (const auto& [key, entry] : state.items) {
    if (entry.dirty) return true;
  }
  // Detection on a copy, so the stored state is not touched; vanished entities do not count.
  SyncState copy = state;
  for (const QString& key : SyncPlanner::detect(copy, entities, 0)) {
    if (entities.contains(key)) return true;
  }
  return false;
}

bool AccountSwitchGuard::accountMismatch() {
  const std::optional<QString> stateAccount = normalisedAccountId(_deps.state.load().account);
  if (!stateAccount) return false;
  // Unlike check, this does not throw for an unknown account: a stored account against none is a
  // mismatch.
  return stateAccount != _account();
}

void AccountSwitchGuard::onCycleOk() {
  const std::optional<QString> accepted = _deps.acceptedFor();
  if (accepted && !accepted->isEmpty()) _deps.setAcceptedFor(QString());
}

QCoro::Task<> AccountSwitchGuard::reportPending() {
  json::Object body;
  body["result"] = "account_decision";
  try {
    QCoro::Task<> task = _deps.api.report(std::move(body));
    co_await std::move(task);
  } catch (...) {
  }
}

QCoro::Task<> AccountSwitchGuard::_exclusive(std::function<QCoro::Task<>()> work) {
  if (_deps.exclusive) {
    QCoro::Task<> task = _deps.exclusive(std::move(work));
    co_await std::move(task);
  } else {
    QCoro::Task<> task = work();
    co_await std::move(task);
  }
}

QCoro::Task<> AccountSwitchGuard::acceptTransfer() {
  QCoro::Task<> task = _exclusive([this]() -> QCoro::Task<> {
    // The inner lambda gets the guard as a parameter because parameters are copied into the
    // coroutine's frame. A captured pointer would live in the closure, which may be gone when the
    // coroutine resumes.
    return [](AccountSwitchGuard* self) -> QCoro::Task<> {
      if (const std::optional<QString> account = self->_account())
        self->_deps.setAcceptedFor(*account);
      co_return;
    }(this);
  });
  co_await std::move(task);
}

QCoro::Task<> AccountSwitchGuard::declineTransfer() {
  QCoro::Task<> task = _exclusive([this]() -> QCoro::Task<> { return _decline(); });
  co_await std::move(task);
}

QCoro::Task<> AccountSwitchGuard::_decline() {
  // Read inside the exclusive work, so a run that finished while the answer waited is taken into
  // account.
  const SyncState state = _deps.state.load();
  const std::optional<QString> stateAccount = normalisedAccountId(state.account);
  const std::optional<QString> account = _account();
  if (!account || !stateAccount || stateAccount == account)
    throw AccountSwitchRefused("no account switch to decline");
  if (_hasUnsent(state, _deps.device.snapshot()))
    throw AccountSwitchRefused("unsent changes of " + stateAccount->toStdString());
  // Clearing comes before saving. The other way round, a failed clearing would leave the earlier
  // account's data under a state that names the new account, and check would see no switch.
  _deps.clearDevice();
  SyncState fresh;
  fresh.account = account;
  _deps.state.save(fresh);
  co_return;
}

}  // namespace brumora
