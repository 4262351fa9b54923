// Two devices and two accounts as a property: seeded sequences of a coach's edits on either
// device through the stores the screens write with (deliveries, undo, end-score corrections,
// finishing, deleting games, teams, tournaments of both disciplines and their tracked team,
// tactics boards), a delivery's editor left open in the real review across other actions, runs on
// either device, runs the back end fails part way, edits made while a run waits for the back end,
// restarts, clocks that drift apart, and account changes with each answer of the account
// question. After every action both devices and both accounts' back ends are compared with a
// model of the synchronisation's rules, field by field; after a final exchange the devices of one
// account and its back end must agree.
//
// CI plays a fixed set of seeds. BRUMORA_PROPERTY_SEEDS=N plays N more seeds (from
// BRUMORA_PROPERTY_FIRST_SEED, 1000 by default); BRUMORA_PROPERTY_CASE="sync g0:12 d1:7 ..."
// replays one printed case; BRUMORA_PROPERTY_REACH=1 prints what each searched seed reached;
// BRUMORA_PROPERTY_STOP=1 stops at the first failing seed.

#include "sync_property_run.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace brumora::testing::syncprop {
namespace {

bool playAndReport(const SyncCase& c, const QString& label, QSet<QString>* reached = nullptr) {
  const SyncOutcome outcome = playCase(c);
  if (reached != nullptr) *reached += outcome.reached;
  if (outcome.ok) return true;
  const SyncCase shortest = shrinkCase(c, outcome, 60);
  const SyncOutcome again = playCase(shortest);
  ADD_FAILURE() << label.toStdString() << " failed after action " << outcome.failedAt << " of "
                << c.actions.size() << ": " << outcome.message.toStdString() << "\nshortest failing case ("
                << shortest.actions.size() << " actions), replay with\n  BRUMORA_PROPERTY_CASE=\""
                << caseText(shortest).toStdString() << "\"\nwhere it fails after action " << again.failedAt
                << ": " << again.message.toStdString();
  return false;
}

// CI's seeds; each names what it is here for, and fails when it no longer reaches that.
struct SeedCase {
  const char* name;
  std::uint64_t seed;
  std::vector<const char*> reaches;
};

// A failing case names its seed, not its bytes.
void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class SyncPropertyTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SyncPropertyTest, BothDevicesKeepTheRules) {
  const SeedCase& p = GetParam();
  QSet<QString> reached;
  playAndReport(caseOfSeed(p.seed), QStringLiteral("seed %1").arg(p.seed), &reached);
  for (const char* what : p.reaches) {
    EXPECT_TRUE(reached.contains(QString::fromUtf8(what)))
        << "seed " << p.seed << " no longer reaches \"" << what << "\": choose CI's seeds again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, SyncPropertyTest,
    ::testing::Values(
        SeedCase{"seed64", 64,
                 {"g", "d", "u", "f", "x", "t", "e", "n", "m", "a", "r", "F", "s", "w", "R", "k", "v", "V",
                  "pulled", "deletion applied", "fault /sync/v3/push", "fault /sync/v3/manifest",
                  "fault /sync/v3/get", "edit during a run at /sync/v3/manifest", "account question",
                  "answer Transfer", "answer Don't transfer", "review edit stored", "run ended account_decision",
                  "run ended network", "sign-in to A", "sign-in to B"}},
        SeedCase{"seed104", 104, {"c", "p", "answer Sign out", "review edit of a removed delivery"}},
        // Its edit under a run's fetch is left alone by the applier: a seed that catches the
        // applier's check taken out.
        SeedCase{"seed24", 24, {"edit during a run at /sync/v3/get"}},
        // Its review edit meets a delivery taken back meanwhile: a seed that catches an edit
        // stored again for a delivery that is gone. It also signs out with deletions not yet sent.
        SeedCase{"seed17", 17, {"review edit of a removed delivery", "deletions kept over a sign-out"}}),
    [](const ::testing::TestParamInfo<SeedCase>& i) { return std::string(i.param.name); });

TEST(SyncPropertySearch, ManySeedsWhenAsked) {
  const QByteArray replay = qgetenv("BRUMORA_PROPERTY_CASE");
  if (!replay.isEmpty() && replay.startsWith("sync")) {
    EXPECT_TRUE(playAndReport(parseCase(QString::fromUtf8(replay)), QStringLiteral("case")));
    return;
  }
  const int seeds = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_SEEDS");
  if (seeds <= 0) GTEST_SKIP() << "BRUMORA_PROPERTY_SEEDS not set";
  bool ok = false;
  const int first = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_FIRST_SEED", &ok);
  const std::uint64_t from = ok ? std::uint64_t(first) : 1000;
  const bool showReach = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_REACH") == 1;
  const bool stopAtFirst = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_STOP") == 1;
  int failures = 0;
  for (std::uint64_t seed = from; seed < from + std::uint64_t(seeds) && !(stopAtFirst && failures > 0); ++seed) {
    QSet<QString> reached;
    if (!playAndReport(caseOfSeed(seed), QStringLiteral("seed %1").arg(seed), &reached)) ++failures;
    if (showReach) {
      QStringList all(reached.begin(), reached.end());
      all.sort();
      std::fprintf(stderr, "sync property: seed %llu reached %s\n", static_cast<unsigned long long>(seed),
                   qPrintable(all.join(QStringLiteral(", "))));
    }
    std::fprintf(stderr, "sync property: seed %llu done, %d failing so far\n", static_cast<unsigned long long>(seed),
                 failures);
  }
}

}  // namespace
}  // namespace brumora::testing::syncprop
