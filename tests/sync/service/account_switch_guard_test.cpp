/*
 * Checks the guard that decides what happens when a device synced for one account is signed in to
 * another. A rig joins the guard to in-memory state, device and server fakes, set up so that a
 * switch is pending; each test changes some of that and then asks the guard. check() reports what
 * is at stake or nullopt, after which the transfer is either declined, which clears the device and
 * starts a fresh state, or accepted, which silences check() until a good cycle. Counters in the
 * rig show whether the device was cleared and whether work went through the exclusive runner.
 */
#include "services/sync/service/account_switch_guard.h"

#include "support/await_task.h"
#include "support/scripted_sync_transport.h"
#include "sync/engine/sync_rules_support.h"
#include "sync/service/sync_service_fakes.h"

#include <gtest/gtest.h>

#include <optional>

namespace brumora::test {
namespace {

const QString kOld = QStringLiteral("1001");
const QString kNew = QStringLiteral("2002");

LocalEntity tacticEntity(const QString& id) {
  return LocalEntity(QStringLiteral("tactic:") + id, SyncKind::tactic, QString(),
                     json::Object{{"id", id.toStdString()}});
}

// The device with 3 games and 1 tactics board, all sent to the old account.
struct GuardRig {
  // The guard's initializer names these members and its callbacks capture this, so they are
  // declared before the guard, and a rig must not be copied or moved.
  MemoryStates states;
  MemorySyncLocalStore device;
  ScriptedSyncTransport api;
  std::optional<QString> account = kNew;
  std::optional<QString> accepted;
  int clears = 0;
  int exclusiveRuns = 0;
  AccountSwitchGuard guard{AccountSwitchGuardDeps{
      .state = states,
      .accountId = [this] { return account; },
      .acceptedFor = [this] { return accepted; },
      .setAcceptedFor =
          [this](const QString& a) {
            // An empty account withdraws the acceptance, so this callback never stores an empty
            // text as an accepted account.
            if (a.isEmpty()) {
              accepted.reset();
            } else {
              accepted = a;
            }
          },
      .device = device,
      .api = api,
      .clearDevice =
          [this] {
            ++clears;
            device.entities = SyncEntities();
          },
      .exclusive =
          [this](std::function<QCoro::Task<>()> work) {
            // Runs the work at once and just counts it; nothing here makes calls wait for each
            // other.
            ++exclusiveRuns;
            return work();
          }}};

  GuardRig() {
    for (const char* id : {"g1", "g2", "g3"}) device.entities.put(gameEntity(id, 4));
    device.entities.put(tacticEntity("t1"));
    // Taken after the entities are in place so that the state matches the device and nothing
    // counts as unsent. The account is set afterwards because this assignment replaces the whole
    // state.
    states.state = syncedState(device.entities);
    states.state.account = kOld;
    // Gives the new account one live item. With an empty manifest, or one of deletions alone,
    // check() would find nothing to ask about.
    api.manifestItems.push_back(listed(serverItem(teamEntity("other"), 500)));
  }

  std::optional<AccountSwitchInfo> check() {
    QCoro::Task<std::optional<AccountSwitchInfo>> task = guard.check();
    return awaitTask(std::move(task));
  }
  // The refusal's text, or none when the decline went through.
  std::optional<std::string> decline() {
    // Only a refusal becomes text; any other exception leaves this function and fails the test.
    try {
      QCoro::Task<> task = guard.declineTransfer();
      awaitTask(std::move(task));
    } catch (const AccountSwitchRefused& e) {
      return std::string(e.what());
    }
    return std::nullopt;
  }
};

// ---- check, in the order its steps decide

struct CheckCase {
  const char* name;
  std::function<void(GuardRig&)> arrange;
  std::optional<AccountSwitchInfo> expected;
};

class GuardCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(GuardCheck, Answers) {
  GuardRig rig;
  GetParam().arrange(rig);
  EXPECT_EQ(rig.check(), GetParam().expected);
}

// Counts what is on the device, not on the server: teams is 0 although the new account's manifest
// lists a team.
const AccountSwitchInfo kAtStake{.games = 3, .teams = 0, .tournaments = 0, .tactics = 1};

// Each case alters the rig's pending switch. Putting g2 again with 5 instead of 4 replaces the
// entity under its key, so games stays 3 while hasUnsent becomes true. A dirty entry or a state
// not yet migrated has the same effect even with unchanged entities.
INSTANTIATE_TEST_SUITE_P(
    Order, GuardCheck,
    ::testing::Values(
        CheckCase{"StateWithoutAccount", [](GuardRig& r) { r.states.state.account.reset(); },
                  std::nullopt},
        CheckCase{"StateAccountEmptyText", [](GuardRig& r) { r.states.state.account = ""; },
                  std::nullopt},
        CheckCase{"SameAccount", [](GuardRig& r) { r.account = kOld; }, std::nullopt},
        CheckCase{"AcceptedForTheSignedInAccount", [](GuardRig& r) { r.accepted = kNew; },
                  std::nullopt},
        CheckCase{"AcceptedForAnotherAccount", [](GuardRig& r) { r.accepted = "3003"; }, kAtStake},
        CheckCase{"EmptyDevice", [](GuardRig& r) { r.device.entities = SyncEntities(); },
                  std::nullopt},
        CheckCase{"NewAccountHoldsOnlyDeletions",
                  [](GuardRig& r) {
                    r.api.manifestItems = {serverDeletion(QStringLiteral("game:x"), 10)};
                  },
                  std::nullopt},
        CheckCase{"NewAccountHoldsNothing", [](GuardRig& r) { r.api.manifestItems.clear(); },
                  std::nullopt},
        CheckCase{"InfoWithCounts", [](GuardRig&) {}, kAtStake},
        CheckCase{"InfoWithUnsentChange",
                  [](GuardRig& r) { r.device.entities.put(gameEntity("g2", 5)); },
                  AccountSwitchInfo{.games = 3, .tactics = 1, .hasUnsent = true}},
        CheckCase{"InfoWithDirtyEntry",
                  [](GuardRig& r) { r.states.state.items.find("game:g1")->dirty = true; },
                  AccountSwitchInfo{.games = 3, .tactics = 1, .hasUnsent = true}},
        CheckCase{"InfoBeforeTheFirstRunCompleted",
                  [](GuardRig& r) { r.states.state.migrated = false; },
                  AccountSwitchInfo{.games = 3, .tactics = 1, .hasUnsent = true}},
        CheckCase{"VanishedEntityIsNotUnsent",
                  [](GuardRig& r) {
                    // The set is rebuilt without g3 while the state keeps its entry for it: games
                    // drops to 2, and the missing entity does not count as unsent.
                    SyncEntities kept;
                    for (const LocalEntity& e : r.device.entities)
                      if (e.key != "game:g3") kept.put(e);
                    r.device.entities = kept;
                  },
                  AccountSwitchInfo{.games = 2, .tactics = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuardCheck, NobodySignedInWhileTheStateHasAnAccountFails) {
  // A missing account and an empty one both mean nobody is signed in. check() then throws instead
  // of returning nullopt, which would read as no decision needed.
  for (const std::optional<QString>& nobody : {std::optional<QString>(), std::optional<QString>("")}) {
    GuardRig rig;
    rig.account = nobody;
    EXPECT_THROW(rig.check(), std::runtime_error);
    EXPECT_TRUE(rig.guard.accountMismatch());
  }
}

TEST(GuardCheck, ChecksTouchNeitherStateNorDevice) {
  GuardRig rig;
  rig.device.entities.put(gameEntity("g2", 5));
  const SyncState before = rig.states.state;
  // Makes sure check() got as far as a full answer; an early nullopt would prove little about the
  // state staying untouched.
  ASSERT_TRUE(rig.check());
  EXPECT_EQ(rig.states.state, before);
  EXPECT_EQ(rig.states.saves, 0);
}

TEST(GuardMismatch, ComparesTheStoredAccount) {
  GuardRig rig;
  EXPECT_TRUE(rig.guard.accountMismatch());
  rig.account = kOld;
  EXPECT_FALSE(rig.guard.accountMismatch());
  rig.states.state.account.reset();
  // With no account on either side the two compare equal, so there is no mismatch.
  rig.account.reset();
  EXPECT_FALSE(rig.guard.accountMismatch());
}

// ---- the two decisions

TEST(GuardDecline, RefusedWithUnsentChangesLeavesEverything) {
  GuardRig rig;
  rig.device.entities.put(gameEntity("g1", 5));
  const SyncState before = rig.states.state;
  // The refusal names the old account, 1001, whose changes would be lost.
  EXPECT_EQ(rig.decline(), "unsent changes of 1001");
  EXPECT_EQ(rig.clears, 0);
  // Still 3 games and 1 tactic, since putting g1 again replaced it.
  EXPECT_EQ(rig.device.entities.size(), 4);
  EXPECT_EQ(rig.states.state, before);
  EXPECT_EQ(rig.states.saves, 0);
}

TEST(GuardDecline, RefusedWithoutASwitch) {
  // Being signed out counts as no switch here, even though accountMismatch() is true in that case.
  const std::vector<std::function<void(GuardRig&)>> noSwitch = {
      [](GuardRig& r) { r.account = kOld; },
      [](GuardRig& r) { r.account.reset(); },
      [](GuardRig& r) { r.account = ""; },
      [](GuardRig& r) { r.states.state.account.reset(); },
  };
  for (const auto& arrange : noSwitch) {
    GuardRig rig;
    arrange(rig);
    EXPECT_EQ(rig.decline(), "no account switch to decline");
    EXPECT_EQ(rig.clears, 0);
    EXPECT_EQ(rig.states.saves, 0);
  }
}

TEST(GuardDecline, ClearsTheDeviceAndStartsAFreshStateForTheNewAccount) {
  GuardRig rig;
  EXPECT_EQ(rig.decline(), std::nullopt);
  EXPECT_EQ(rig.clears, 1);
  EXPECT_EQ(rig.exclusiveRuns, 1);
  EXPECT_TRUE(rig.device.entities.empty());
  // Apart from the account, the new state must equal a default one, so no item entry of the old
  // account may survive.
  SyncState fresh;
  fresh.account = kNew;
  EXPECT_EQ(rig.states.state, fresh);
  EXPECT_FALSE(rig.guard.accountMismatch());
  EXPECT_EQ(rig.check(), std::nullopt);
}

TEST(GuardAccept, AcceptanceHoldsUntilTheFirstGoodCycle) {
  GuardRig rig;
  QCoro::Task<> accept = rig.guard.acceptTransfer();
  awaitTask(std::move(accept));
  EXPECT_EQ(rig.accepted, kNew);
  EXPECT_EQ(rig.exclusiveRuns, 1);
  EXPECT_EQ(rig.check(), std::nullopt);
  // Asked twice because check() must not use up the acceptance; only onCycleOk() ends it.
  EXPECT_EQ(rig.check(), std::nullopt);
  rig.guard.onCycleOk();
  EXPECT_EQ(rig.accepted, std::nullopt);
  // No real cycle ran, so the state still names the old account and the question returns once the
  // acceptance is gone.
  EXPECT_EQ(rig.check(), kAtStake);
}

TEST(GuardAccept, NothingRecordedWhileNobodyIsSignedIn) {
  GuardRig rig;
  rig.account = "";
  QCoro::Task<> accept = rig.guard.acceptTransfer();
  awaitTask(std::move(accept));
  EXPECT_EQ(rig.accepted, std::nullopt);
}

TEST(GuardReport, PendingDecisionSendsTheResultWordAlone) {
  GuardRig rig;
  QCoro::Task<> report = rig.guard.reportPending();
  awaitTask(std::move(report));
  ASSERT_EQ(rig.api.reports.size(), 1U);
  // Comparing the whole object shows that no field besides result is sent.
  EXPECT_EQ(json::Value(rig.api.reports[0]), json::parse(R"({"result":"account_decision"})"));
}

}  // namespace
}  // namespace brumora::test
