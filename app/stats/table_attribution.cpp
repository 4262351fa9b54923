/*
 * Gives each selected shot of a game the id of its player's name, taking it from the table where
 * it is stored there and otherwise from the roster's throwing order or a numbered team name.
 * NamePool turns texts into ids, so a name met in both the table and the roster has one id.
 * attributeGame drives the private lookups. Team entries and slot names are kept from game to
 * game, while the numbered names belong to one game and are cleared at its start.
 */
#include "stats/table_attribution.h"

#include "models/player.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/player_attribution.h"
#include "stats/shot_groups.h"

#include <algorithm>

namespace brumora {

// Equal texts get equal ids, the table's own id first. With 10 names in the table, the first extra
// name gets id 10 and the second 11, which name() reads back as _extra[0] and _extra[1].
std::int32_t NamePool::idOf(const QString& name) {
  if (const std::int32_t id = _table.nameId(name); id >= 0) return id;
  auto it = _extraIds.find(name);
  if (it == _extraIds.end()) {
    // The id comes from the size of _extra before the push, so these two statements must keep
    // their order.
    it = _extraIds.insert(name, _base + std::int32_t(_extra.size()));
    _extra.push_back(name);
  }
  return *it;
}

TableAttribution::TableAttribution(const ShotTable& table, std::span<const ShotRecord> shots,
                                   const TeamRoster& roster, NamePool& names)
    : _table(table),
      _shots(shots),
      _roster(roster),
      _names(names),
      _unknown(names.idOf(QString::fromUtf16(kUnknownPlayer))) {}

// The roster is asked once per name; a null team is kept too, so a missing name is not searched
// for again.
TableAttribution::TeamEntry& TableAttribution::teamNamed(const QString& name) {
  auto it = _teamsByName.find(name);
  if (it == _teamsByName.end()) it = _teamsByName.insert(name, {_roster.teamNamed(name), -2});
  return *it;
}

std::int32_t TableAttribution::rosterLead(const QString& teamName, TeamEntry& entry) {
  if (entry.lead != -2) return entry.lead;
  // Set before the search, so a name without a usable lead is also searched only once.
  entry.lead = -1;
  // Every team of the name in list order: its number 1, else its first player.
  for (const Team* team : _roster.teamsNamed(teamName)) {
    const Player* lead = nullptr;
    for (const Player& p : team->players) {
      if (p.positionNumber == 1) {
        lead = &p;
        break;
      }
    }
    if (!lead && !team->players.isEmpty()) lead = &team->players.front();
    if (!lead) continue;
    const QString full = (lead->firstName + QLatin1Char(' ') + lead->lastName).trimmed();
    // A lead with a blank full name is passed over, which gives the next team of the same name its
    // turn.
    if (!full.isEmpty()) {
      entry.lead = _names.idOf(full);
      break;
    }
  }
  return entry.lead;
}

std::int32_t TableAttribution::byThrowingOrder(const ShotTable::Shot& shot, const Team* team,
                                               const QString& teamName) {
  // Tested before the conversion below, which would turn a negative index into a huge slot.
  if (shot.throwingIndex < 0) return _unknown;
  const auto index = std::size_t(shot.throwingIndex);
  // Mixed doubles: the lead throws the side's first and fifth stone. Classic: two stones each.
  const std::size_t slot = _roster.isMixedDoubles() ? ((index == 0 || index == 4) ? 0 : 1) : index / 2;
  if (team && !team->players.isEmpty()) {
    // Valid only while `team` points into the roster's own list; the difference is its index
    // there.
    const auto teamIndex = std::size_t(team - _roster.teams().data());
    if (_slotNames.empty()) _slotNames.resize(_roster.teams().size());
    std::vector<std::int32_t>& ids = _slotNames[teamIndex];
    if (ids.empty()) {
      for (const QString& name : _roster.namesAsStored(*team)) ids.push_back(_names.idOf(name));
    }
    // A slot beyond the stored names takes the last one: with three names, slot 3 reads ids[2].
    return ids[std::min(slot, ids.size() - 1)];
  }
  // The colour sits in bit 0 and the slot above it: slot 2 gives 5 for red and 4 for yellow. The
  // name built below counts from 1, so slot 2 ends in "#3".
  const auto key = std::uint32_t(slot) << 1 | (shot.red ? 1u : 0u);
  for (const auto& [k, id] : _numberedNames) {
    if (k == key) return id;
  }
  const std::int32_t id = _names.idOf(teamName + QStringLiteral(" #") + QString::number(slot + 1));
  _numberedNames.emplace_back(key, id);
  return id;
}

// Builds an index over the whole game to name one shot, so attributeGame comes here only when the
// table asks for the records.
std::int32_t TableAttribution::fromRecords(const ShotTable::Game& game, std::uint32_t position,
                                           const QString& redTeamName,
                                           const QString& yellowTeamName) {
  const std::span<const std::uint32_t> positions = _table.positionsOf(game);
  std::vector<const ShotRecord*> records;
  records.reserve(positions.size());
  for (std::uint32_t p : positions) records.push_back(&_shots[p]);
  std::vector<ShotKey> keys;
  fillShotKeys(records, keys);
  const GameShotsIndex index(_roster, records, keys, redTeamName, yellowTeamName);
  return _names.idOf(index.playerName(_shots[position]));
}

void TableAttribution::attributeGame(const ShotTable::Game& game, const QString& redTeamName,
                                     const QString& yellowTeamName, Which which,
                                     std::vector<std::int32_t>& names) {
  TeamEntry& red = teamNamed(redTeamName);
  TeamEntry& yellow = teamNamed(yellowTeamName);
  const bool mixedDoubles = _roster.isMixedDoubles();
  const ShotTable::Shots& shots = _table.shots();
  // The keys hold slot and colour but no team name, so entries of the previous game would name the
  // wrong teams here.
  _numberedNames.clear();
  for (const std::uint32_t position : _table.positionsOf(game)) {
    const ShotTable::Shot& s = shots[position];
    if (which == Which::scored ? !s.scored : s.shotNumber <= 0) continue;
    std::int32_t name = -1;
    if (mixedDoubles && (s.shotNumber == 9 || s.shotNumber == 10)) {
      // Shots 9 and 10 of mixed doubles are the lead's last stone: the side's named first stone,
      // else the nearest end's, else the roster's lead wins over whatever was recorded.
      if (s.sideLead >= 0) {
        name = s.sideLead;
      } else if (s.nearestLead >= 0) {
        name = s.nearestLead;
      } else if (s.nearestLead == ShotTable::kAskRecords) {
        name = fromRecords(game, position, redTeamName, yellowTeamName);
      } else {
        name = s.red ? rosterLead(redTeamName, red) : rosterLead(yellowTeamName, yellow);
      }
    }
    // Also reached by shots 9 and 10 when rosterLead found nobody and gave -1.
    if (name < 0) {
      if (s.name >= 0) {
        name = s.name;
      } else if (s.shotNumber <= 0) {
        name = _unknown;
      } else {
        name = s.red ? byThrowingOrder(s, red.team, redTeamName)
                     : byThrowingOrder(s, yellow.team, yellowTeamName);
      }
    }
    names[position] = name;
  }
}

}  // namespace brumora
