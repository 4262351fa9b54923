#pragma once

// Plays a sequence of actions on two installations of the program (two data folders, each with
// its stores, services and synchronisation) against one fake back end on 127.0.0.1 with two
// accounts, and checks after every action what the model of the rules says.

#include "sync_property_model.h"

#include <QString>

#include <vector>

namespace brumora::testing::syncprop {

struct SyncCase {
  std::vector<Action> actions;
};

[[nodiscard]] SyncCase caseOfSeed(std::uint64_t seed);
// "sync g0:12 d1:7 ...": the case as one line, and back.
[[nodiscard]] QString caseText(const SyncCase& c);
[[nodiscard]] SyncCase parseCase(const QString& text);

struct SyncOutcome {
  bool ok = true;
  int failedAt = -1;  // index of the action after which a check failed; the number of actions for
                      // the final exchange
  QString message;
  // Kinds of action that did something, and the branches reached (answers, faults, decisions).
  QSet<QString> reached;
};

// Plays the case; stops at the first failed check.
[[nodiscard]] SyncOutcome playCase(const SyncCase& c);

// The shortest case found that still fails the same way (at most `budget` replays).
[[nodiscard]] SyncCase shrinkCase(const SyncCase& failing, const SyncOutcome& outcome, int budget);

}  // namespace brumora::testing::syncprop
