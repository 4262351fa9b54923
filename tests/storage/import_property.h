#pragma once

// What the import property's ways in share: the seeded exchange documents, the stored records as
// texts, and how a failing seed is shrunk and told. See import_property_test.cpp.

#include "json/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace brumora {

class LocalStorage;

namespace importprop {

// What the generator leaves out until the fixes of those faults are in (BRUMORA_PROPERTY_UNGATED=1
// draws it all the same).
[[nodiscard]] std::set<QString> importGates();

// The three documents of a seed, brought in in turn; later ones share game ids with earlier ones.
[[nodiscard]] std::vector<json::Object> documentsOf(bool pairs, std::uint64_t seed);

// Every stored record of one discipline as its JSON text, by kind ("games", "shots", "stones",
// "endScores", "tournaments", "teams", "lineups" as the game's id followed by the lineups), with
// game ids passed through `gameId` (identity by default).
using Texts = std::map<QString, QStringList>;
[[nodiscard]] Texts storedTexts(LocalStorage& s, bool pairs,
                                const std::function<QString(const QString&)>& gameId = {});

// A text of `before` that `now` does not hold (as many times), or nothing.
[[nodiscard]] QString missingFrom(const QStringList& now, const QStringList& before);

// The key a record of `kind` is known by: a game or tournament by id, a team by name, a shot by
// game, end and shot, an end score by game and end, a stone position by game, end, shot, team and
// place.
[[nodiscard]] QString keyOf(const QString& kind, const json::Object& o);

// One way in played over a seed's documents: the first broken promise, or nothing.
using WayCheck = std::function<QString(bool pairs, const std::vector<json::Object>& documents)>;

// Plays the seed's documents through `check`; a failure is shrunk to the smallest documents found
// that still break the same promise and reported with the seed and how to play it again.
// `way` names the way in, `order` how the documents are brought in.
bool seedHolds(const char* way, const char* order, const WayCheck& check, bool pairs, std::uint64_t seed);

// The per-entity synchronisation: each document is put on a fake back end as entities (games as
// packages with their records and lineups) and a device of the account runs; import_property_sync.cpp.
[[nodiscard]] QString syncPackagesHold(bool pairs, const std::vector<json::Object>& documents);

}  // namespace importprop
}  // namespace brumora
