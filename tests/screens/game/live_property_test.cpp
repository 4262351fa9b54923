// A coach's game as a property: seeded sequences of every live action (deliveries, undo, end
// scores and their corrections, substitutions and role exchanges, power plays, ties, extra ends
// and finishing, leaving and reopening, a new start of the program over the same folder), played
// on the real screen over the real stores, each action checked against a model of the rules.
//
// CI plays a fixed set of seeds. BRUMORA_PROPERTY_SEEDS=N plays N more seeds of each discipline
// (from BRUMORA_PROPERTY_FIRST_SEED, 1000 by default); BRUMORA_PROPERTY_UNGATED=1 also plays the
// actions gated off below; BRUMORA_PROPERTY_CASE="pairs red d3:12 u ..." replays one printed case.

#include "live_property_run.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace brumora::testing::liveprop {
namespace {

// Actions that reach faults being fixed elsewhere; each is dropped from this list once its fix
// is in.
const std::set<QString> kLiveKnownFaultGates = {};

std::set<QString> liveGates() {
  if (qEnvironmentVariableIntValue("BRUMORA_PROPERTY_UNGATED") == 1) return {};
  return kLiveKnownFaultGates;
}

// Plays the case; on a failure prints the seed and the shortest case that still fails.
bool playAndReport(const LiveCase& c, const QString& label, const std::set<QString>& gates) {
  const LiveOutcome outcome = playCase(c, gates);
  if (outcome.ok) return true;
  const LiveCase shortest = shrinkCase(c, outcome, gates, 80);
  const LiveOutcome again = playCase(shortest, gates);
  ADD_FAILURE() << label.toStdString() << " failed after action " << outcome.failedAt << ": "
                << outcome.message.toStdString() << "\nshortest failing case ("
                << shortest.actions.size() << " actions), replay with\n  BRUMORA_PROPERTY_CASE=\""
                << caseText(shortest).toStdString() << "\"\nwhere it fails after action "
                << again.failedAt << ": " << again.message.toStdString();
  return false;
}

struct LiveSeedCase {
  const char* name;
  bool pairs;
  std::uint64_t seed;
};

class LivePropertyTest : public ::testing::TestWithParam<LiveSeedCase> {};

TEST_P(LivePropertyTest, EveryActionKeepsTheRules) {
  const LiveSeedCase& p = GetParam();
  playAndReport(caseOfSeed(p.seed, p.pairs), QStringLiteral("seed %1").arg(p.seed), liveGates());
}

INSTANTIATE_TEST_SUITE_P(Seeds, LivePropertyTest,
                         ::testing::Values(LiveSeedCase{"classic1", false, 1},
                                           LiveSeedCase{"classic2", false, 2},
                                           LiveSeedCase{"classic3", false, 3},
                                           LiveSeedCase{"pairs1", true, 1},
                                           LiveSeedCase{"pairs2", true, 2},
                                           LiveSeedCase{"pairs3", true, 3}),
                         [](const ::testing::TestParamInfo<LiveSeedCase>& i) { return std::string(i.param.name); });

// The same games, deleted on another device at a point drawn from the seed: the live screen says
// so, closes, and nothing of the game is stored again.
class LiveRemovedElsewhereTest : public ::testing::TestWithParam<LiveSeedCase> {};

TEST_P(LiveRemovedElsewhereTest, ADeletionAppliedByARunEndsTheRecording) {
  const LiveSeedCase& p = GetParam();
  LiveCase c = caseOfSeed(p.seed, p.pairs);
  Draw d(p.seed * 7919 + 17);
  c.actions.resize(std::min(c.actions.size(), std::size_t(1 + d.below(int(c.actions.size())))));
  c.actions.push_back({.kind = ActionKind::removed});
  playAndReport(c, QStringLiteral("seed %1 deleted elsewhere").arg(p.seed), liveGates());
}

INSTANTIATE_TEST_SUITE_P(Seeds, LiveRemovedElsewhereTest,
                         ::testing::Values(LiveSeedCase{"classic1", false, 1},
                                           LiveSeedCase{"classic2", false, 2},
                                           LiveSeedCase{"pairs1", true, 1},
                                           LiveSeedCase{"pairs2", true, 2}),
                         [](const ::testing::TestParamInfo<LiveSeedCase>& i) { return std::string(i.param.name); });

TEST(LivePropertySearch, ManySeedsWhenAsked) {
  const int seeds = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_SEEDS");
  const QByteArray replay = qgetenv("BRUMORA_PROPERTY_CASE");
  if (!replay.isEmpty()) {
    EXPECT_TRUE(playAndReport(parseCase(QString::fromUtf8(replay)), QStringLiteral("case"), liveGates()));
    return;
  }
  if (seeds <= 0) GTEST_SKIP() << "BRUMORA_PROPERTY_SEEDS not set";
  bool ok = false;
  const int first = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_FIRST_SEED", &ok);
  const std::uint64_t from = ok ? std::uint64_t(first) : 1000;
  int failures = 0;
  for (std::uint64_t seed = from; seed < from + std::uint64_t(seeds); ++seed) {
    for (bool pairs : {false, true}) {
      const QString label = QStringLiteral("%1 seed %2").arg(pairs ? "pairs" : "classic").arg(seed);
      if (!playAndReport(caseOfSeed(seed, pairs), label, liveGates())) ++failures;
    }
    std::fprintf(stderr, "live property: seed %llu done, %d failing so far\n",
                 static_cast<unsigned long long>(seed), failures);
  }
}

}  // namespace
}  // namespace brumora::testing::liveprop
