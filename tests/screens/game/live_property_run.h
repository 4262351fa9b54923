#pragma once

// Runs a sequence of a coach's actions on the real live screen over the real stores in a
// temporary folder, and checks after every action what the model of the rules says.

#include "live_property_model.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace brumora::testing::liveprop {

// Known faults whose fixes have not landed yet: the generator leaves out the actions that reach
// them (the long search can lift a gate to see the fault).
inline const QString kGateUndoAcrossLineupChange = QStringLiteral("undo-across-end-after-lineup-change");
inline const QString kGateUndoToPowerPlayShotOne = QStringLiteral("undo-to-shot-1-of-unknown-power-play-end");
inline const QString kGateCorrectionMovesPowerPlay = QStringLiteral("correction-leaves-power-play-without-hammer");

// One game to play: the discipline and the side with the hammer in end 1.
struct LiveCase {
  bool pairs = false;
  bool redHammer = false;
  std::vector<Action> actions;
};

[[nodiscard]] LiveCase caseOfSeed(std::uint64_t seed, bool pairs);
// "pairs red d3:12 u ...": the case as one line, and back.
[[nodiscard]] QString caseText(const LiveCase& c);
[[nodiscard]] LiveCase parseCase(const QString& text);

struct LiveOutcome {
  bool ok = true;
  int failedAt = -1;  // index of the action after which a check failed
  QString message;
  int skipped = 0;    // actions that did not apply (or were gated)
  // What the case reached: each kind of action that applied and each question and branch of
  // the rules it went through (see `liveReachable`).
  std::set<QString> reached;
};

// Everything a case of the discipline can reach; CI's seeds reach all of it between them.
[[nodiscard]] std::set<QString> liveReachable(bool pairs);

// Plays the case in a window of its own; stops at the first failed check.
[[nodiscard]] LiveOutcome playCase(const LiveCase& c, const std::set<QString>& gates);

// The shortest case found that still fails: actions after the failure dropped, then one action
// at a time while it still fails (at most `budget` replays).
[[nodiscard]] LiveCase shrinkCase(const LiveCase& failing, const LiveOutcome& outcome,
                                  const std::set<QString>& gates, int budget);

}  // namespace brumora::testing::liveprop
