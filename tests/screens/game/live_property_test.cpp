// A coach's game as a property: seeded sequences of every live action (deliveries, undo, end
// scores and their corrections, substitutions and role exchanges, power plays, ties, extra ends
// and finishing, leaving and reopening, a new start of the program over the same folder, a store
// write that fails, a write that stops part way and the new start after it), played on the real
// screen over the real stores, each action checked against a model of the rules.
//
// CI plays a fixed set of seeds. BRUMORA_PROPERTY_SEEDS=N plays N more seeds of each discipline
// (from BRUMORA_PROPERTY_FIRST_SEED, 1000 by default); BRUMORA_PROPERTY_UNGATED=1 also plays the
// actions gated off below; BRUMORA_PROPERTY_CASE="pairs red d3:12 u ..." replays one printed case;
// BRUMORA_PROPERTY_REACH=1 prints, for each seed searched, what of `liveReachable` it missed;
// BRUMORA_PROPERTY_ONLY=classic or pairs searches one discipline, BRUMORA_PROPERTY_STOP=1 stops at
// the first failing seed.

#include "live_property_run.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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
bool playAndReport(const LiveCase& c, const QString& label, const std::set<QString>& gates,
                   std::set<QString>* reached = nullptr) {
  const LiveOutcome outcome = playCase(c, gates);
  if (reached != nullptr) reached->insert(outcome.reached.begin(), outcome.reached.end());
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

// CI's seeds, chosen so that between them they reach everything `liveReachable` names in both
// disciplines; each names what it is here for, and fails when it no longer reaches that.
struct LiveSeedCase {
  const char* name;
  bool pairs;
  std::uint64_t seed;
  std::vector<const char*> reaches;
};

class LivePropertyTest : public ::testing::TestWithParam<LiveSeedCase> {};

TEST_P(LivePropertyTest, EveryActionKeepsTheRules) {
  const LiveSeedCase& p = GetParam();
  std::set<QString> reached;
  playAndReport(caseOfSeed(p.seed, p.pairs), QStringLiteral("seed %1").arg(p.seed), liveGates(), &reached);
  for (const char* what : p.reaches) {
    EXPECT_TRUE(reached.contains(QString::fromUtf8(what)))
        << "seed " << p.seed << " no longer reaches \"" << what << "\": choose CI's seeds again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, LivePropertyTest,
    ::testing::Values(
        LiveSeedCase{"classic9", false, 9,
                     {"d", "o", "correction: hammer passed", "tie: finished",
                      "failed write: delivery", "stopped part written",
                      "substitution for the next end", "undo with one side's change scheduled"}},
        LiveSeedCase{"classic20", false, 20,
                     {"u", "r", "game finished by its last end", "undo with a change scheduled",
                      "failed write: end score", "failed write: lineup",
                      "stopped written, its record left", "second substitution locked"}},
        LiveSeedCase{"classic23", false, 23,
                     {"s", "f", "undo into the end before", "w",
                      "delivery recorded again after a failed write", "stopped before its record",
                      "substitution at once", "substitution not offered: both sides used"}},
        LiveSeedCase{"classic31", false, 31,
                     {"c", "end scored", "tie: extra end", "k", "failed write: undo",
                      "stopped with its record torn"}},
        LiveSeedCase{"pairs6", true, 6,
                     {"d", "f", "undo into the end before", "failed write: undo",
                      "stopped before its record", "power play skipped"}},
        LiveSeedCase{"pairs8", true, 8,
                     {"u", "r", "tie: finished", "failed write: end score", "power play left",
                      "undo of a power-play call"}},
        LiveSeedCase{"pairs20", true, 20,
                     {"c", "end scored", "tie: extra end", "undo with a change scheduled",
                      "failed write: delivery", "delivery recorded again after a failed write",
                      "stopped with its record torn"}},
        LiveSeedCase{"pairs27", true, 27,
                     {"o", "correction: hammer passed", "w", "failed write: lineup",
                      "power play right", "correction: power play moved",
                      "correction: power play removed"}},
        LiveSeedCase{"pairs33", true, 33,
                     {"s", "game finished by its last end", "k", "stopped part written",
                      "stopped written, its record left", "exchange for the next end",
                      "exchange at once"}}),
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
  const bool showReach = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_REACH") == 1;
  const QByteArray only = qgetenv("BRUMORA_PROPERTY_ONLY");
  const bool stopAtFirst = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_STOP") == 1;
  for (std::uint64_t seed = from; seed < from + std::uint64_t(seeds) && !(stopAtFirst && failures > 0); ++seed) {
    for (bool pairs : {false, true}) {
      if (!only.isEmpty() && only != (pairs ? "pairs" : "classic")) continue;
      const QString label = QStringLiteral("%1 seed %2").arg(pairs ? "pairs" : "classic").arg(seed);
      std::set<QString> reached;
      if (!playAndReport(caseOfSeed(seed, pairs), label, liveGates(), &reached)) ++failures;
      if (showReach) {
        QStringList missing;
        for (const QString& r : liveReachable(pairs)) {
          if (!reached.contains(r)) missing << r;
        }
        std::fprintf(stderr, "live property: %s misses %s\n", qPrintable(label),
                     qPrintable(missing.join(QStringLiteral(", "))));
      }
    }
    std::fprintf(stderr, "live property: seed %llu done, %d failing so far\n",
                 static_cast<unsigned long long>(seed), failures);
  }
}

}  // namespace
}  // namespace brumora::testing::liveprop
