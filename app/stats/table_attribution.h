#pragma once

// Who threw each delivery, worked out over a ShotTable with the same rules as GameShotsIndex,
// the answers given as ids of interned names so that grouping deliveries by player compares
// numbers, not texts.

#include "stats/shot_table.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace brumora {

class TeamRoster;
struct ShotRecord;
struct Team;

// Names by id: the table's own names first (same ids), then every other name met.
class NamePool {
 public:
  explicit NamePool(const ShotTable& table) : _table(table), _base(std::int32_t(table.names().size())) {}

  [[nodiscard]] std::int32_t idOf(const QString& name);
  [[nodiscard]] const QString& name(std::int32_t id) const {
    return id < _base ? _table.names()[std::size_t(id)] : _extra[std::size_t(id - _base)];
  }

 private:
  const ShotTable& _table;
  std::int32_t _base;
  std::vector<QString> _extra;
  QHash<QString, std::int32_t> _extraIds;
};

class TableAttribution {
 public:
  // `shots` are the records the table was built from; they answer the rare cases the table does
  // not carry (a mixed-doubles lead's last stones of a side with an unusual team text).
  TableAttribution(const ShotTable& table, std::span<const ShotRecord> shots, const TeamRoster& roster,
                   NamePool& names);

  enum class Which { scored, deliveries };  // scored shots; shots with a number above 0

  // Writes the attributed name of each of the game's shots `which` selects into `names` (indexed
  // by list position, sized to the table); the other positions are left as they were.
  void attributeGame(const ShotTable::Game& game, const QString& redTeamName,
                     const QString& yellowTeamName, Which which, std::vector<std::int32_t>& names);

 private:
  struct TeamEntry {
    const Team* team = nullptr;  // the roster's team of the name, if any
    std::int32_t lead = -2;      // the roster lead's name, -1 none, -2 not looked up yet
  };

  [[nodiscard]] TeamEntry& teamNamed(const QString& name);
  [[nodiscard]] std::int32_t rosterLead(const QString& teamName, TeamEntry& entry);
  [[nodiscard]] std::int32_t byThrowingOrder(const ShotTable::Shot& shot, const Team* team,
                                             const QString& teamName);
  [[nodiscard]] std::int32_t fromRecords(const ShotTable::Game& game, std::uint32_t position,
                                         const QString& redTeamName, const QString& yellowTeamName);

  const ShotTable& _table;
  std::span<const ShotRecord> _shots;
  const TeamRoster& _roster;
  NamePool& _names;
  std::int32_t _unknown;
  // A node-based map: attributeGame holds the red entry while it looks up the yellow one, and an
  // insertion must not move the entries already held.
  QMap<QString, TeamEntry> _teamsByName;
  std::vector<std::vector<std::int32_t>> _slotNames;  // by roster team index, then slot
  std::vector<std::pair<std::uint32_t, std::int32_t>> _numberedNames;  // of the game at hand
};

}  // namespace brumora
