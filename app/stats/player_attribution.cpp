#include "stats/player_attribution.h"

#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/shot_categories.h"
#include "stats/shot_groups.h"
#include "models/shot_dedupe.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace brumora {

size_t qHash(const PlayerKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.name, key.team);
}

// ---------------------------------------------------------------------------------------------
// Number resolution

namespace {

// The first "[#№](\d+)" in the text (ASCII digits only); none when there is no such match or its
// digits do not fit a 64-bit integer.
std::optional<std::int64_t> markedNumber(QStringView text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c != u'#' && c != u'\u2116') continue;
    qsizetype j = i + 1;
    std::int64_t value = 0;
    bool overflow = false;
    while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
      const int digit = text[j].unicode() - u'0';
      if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) overflow = true;
      else value = value * 10 + digit;
      ++j;
    }
    if (j == i + 1) continue;  // a sign without digits is no match; look further
    if (overflow) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// Last name and initial, full name, last name and first name; each trimmed. The initial is the
// first code unit of the first name.
std::array<QString, 3> exactLabels(const Player& p) {
  const QString initial =
      p.firstName.isEmpty() ? QString() : QString(p.firstName.front()) + QLatin1Char('.');
  return {(p.lastName + QLatin1Char(' ') + initial).trimmed(),
          (p.firstName + QLatin1Char(' ') + p.lastName).trimmed(),
          (p.lastName + QLatin1Char(' ') + p.firstName).trimmed()};
}

// Exact labels first (case-sensitive); else the one player whose non-empty last name occurs in
// the name, when exactly one does.
std::optional<std::int64_t> numberInRoster(const QString& name, const auto& players) {
  for (const Player& p : players) {
    for (const QString& label : exactLabels(p)) {
      if (label == name) return p.positionNumber;
    }
  }
  const Player* only = nullptr;
  for (const Player& p : players) {
    if (p.lastName.isEmpty() || !name.contains(p.lastName)) continue;
    if (only) return std::nullopt;
    only = &p;
  }
  if (only) return only->positionNumber;
  return std::nullopt;
}

}  // namespace

TeamRoster::TeamRoster(std::span<const Team> teams) : _teams(teams) {
  _mixedDoubles = !teams.empty() && std::all_of(teams.begin(), teams.end(), [](const Team& t) {
    return t.players.size() == 2;
  });
  for (std::size_t i = 0; i < teams.size(); ++i) {
    _indexesByName[teamNameKeyTrimmedLowered(teams[i].name)].append(i);
  }
}

const Team* TeamRoster::teamNamed(QStringView name) const {
  const auto it = _indexesByName.constFind(teamNameKeyTrimmedLowered(name));
  return it == _indexesByName.cend() ? nullptr : &_teams[it->front()];
}

QList<const Team*> TeamRoster::teamsNamed(QStringView name) const {
  QList<const Team*> found;
  const auto it = _indexesByName.constFind(teamNameKeyTrimmedLowered(name));
  if (it != _indexesByName.cend()) {
    for (std::size_t i : *it) found.append(&_teams[i]);
  }
  return found;
}

std::optional<std::int64_t> TeamRoster::playerNumber(const QString& name,
                                                     const QString& teamName) const {
  const QString n = name.trimmed();
  if (n.isEmpty()) return std::nullopt;
  if (auto marked = markedNumber(n)) return marked;
  if (!teamName.isEmpty()) {
    // A matching team answers alone, even when its roster does not know the name.
    if (const Team* team = teamNamed(teamName)) return numberInRoster(n, team->players);
  }
  for (const Team& team : _teams) {
    if (auto number = numberInRoster(n, team.players)) return number;
  }
  return std::nullopt;
}

const QList<QString>& TeamRoster::namesAsStored(const Team& team) const {
  const auto index = std::size_t(&team - _teams.data());
  if (_namesAsStored.empty()) _namesAsStored.resize(_teams.size());
  std::optional<QList<QString>>& names = _namesAsStored[index];
  if (!names) {
    names.emplace();
    names->reserve(team.players.size());
    for (const Player& p : team.players) names->append(p.firstName + QLatin1Char(' ') + p.lastName);
  }
  return *names;
}

// ---------------------------------------------------------------------------------------------
// Attribution

struct GameShotsIndex::EndSide {
  // The side's shot numbers above 0 in this end, sorted: a slice of _deliveryNumbers.
  std::size_t firstDelivery = 0;
  std::size_t deliveryCount = 0;
  const ShotRecord* namedFirstStone = nullptr;  // first in list order: shot 1 or 2 with a name
};

GameShotsIndex::GameShotsIndex(const TeamRoster& roster, std::span<const ShotRecord* const> shots,
                               std::span<const ShotKey> keys, QString redTeamName,
                               QString yellowTeamName)
    : _roster(roster),
      _shots(shots),
      _redTeamName(std::move(redTeamName)),
      _yellowTeamName(std::move(yellowTeamName)),
      _redTeam(roster.teamNamed(_redTeamName)),
      _yellowTeam(roster.teamNamed(_yellowTeamName)) {
  buildIndex(keys);
}

GameShotsIndex::~GameShotsIndex() = default;
GameShotsIndex::GameShotsIndex(GameShotsIndex&&) noexcept = default;

const QString& GameShotsIndex::teamNameOf(const ShotRecord& shot) const {
  return teamNameOfSide(isRedSide(shot.team));
}

void GameShotsIndex::buildIndex(std::span<const ShotKey> keys) {
  std::vector<qsizetype> sideOfShot(_shots.size());
  // Shots come end by end with the sides taking turns: each side's last end nearly always answers.
  std::int64_t lastEnd[2] = {};
  qsizetype lastSlot[2] = {-1, -1};
  for (std::size_t i = 0; i < _shots.size(); ++i) {
    const ShotKey& k = keys[i];
    qsizetype& slot = lastSlot[k.red];
    if (slot < 0 || lastEnd[k.red] != k.endNumber) {
      const auto key = std::make_pair(k.endNumber, k.red);
      auto it = _endSideSlots.find(key);
      if (it == _endSideSlots.end()) {
        it = _endSideSlots.insert(key, qsizetype(_endSides.size()));
        _endSides.emplace_back();
      }
      slot = *it;
      lastEnd[k.red] = k.endNumber;
    }
    sideOfShot[i] = slot;
    EndSide& side = _endSides[std::size_t(slot)];
    if (k.shotNumber > 0) ++side.deliveryCount;
    if (!side.namedFirstStone && (k.shotNumber == 1 || k.shotNumber == 2) &&
        !isBlankAfterTrim(_shots[i]->playerName)) {
      side.namedFirstStone = _shots[i];
    }
  }
  // Each side's shot numbers side by side in one array, then sorted slice by slice.
  std::vector<std::size_t> filled(_endSides.size());
  std::size_t start = 0;
  for (std::size_t k = 0; k < _endSides.size(); ++k) {
    _endSides[k].firstDelivery = filled[k] = start;
    start += _endSides[k].deliveryCount;
  }
  _deliveryNumbers.resize(start);
  for (std::size_t i = 0; i < _shots.size(); ++i) {
    if (keys[i].shotNumber > 0) {
      _deliveryNumbers[filled[std::size_t(sideOfShot[i])]++] = keys[i].shotNumber;
    }
  }
  for (const EndSide& side : _endSides) {
    const auto first = _deliveryNumbers.begin() + std::ptrdiff_t(side.firstDelivery);
    std::sort(first, first + std::ptrdiff_t(side.deliveryCount));
  }
}

const GameShotsIndex::EndSide* GameShotsIndex::endSide(std::int64_t endNumber, bool red) const {
  if (_lastSide[red] && _lastEnd[red] == endNumber) return _lastSide[red];
  const auto it = _endSideSlots.constFind(std::make_pair(endNumber, red));
  if (it == _endSideSlots.cend()) return nullptr;
  _lastEnd[red] = endNumber;
  return _lastSide[red] = &_endSides[std::size_t(*it)];
}

namespace {

// The recorded name trimmed, or none when it is blank. Most names need no trimming: they are
// given back shared, without a scan.
std::optional<QString> trimmedName(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  if (!name.front().isSpace() && !name.back().isSpace()) return name;
  QString t = name.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

QString GameShotsIndex::playerName(const ShotRecord& shot) const {
  return nameOf(shot, shot.endNumber, shot.shotNumber, isRedSide(shot.team));
}

QString GameShotsIndex::playerName(const ShotRecord& shot, const ShotKey& key) const {
  return nameOf(shot, key.endNumber, key.shotNumber, key.red);
}

QString GameShotsIndex::nameOf(const ShotRecord& shot, std::int64_t endNumber,
                               std::int64_t shotNumber, bool red) const {
  const QString& teamName = teamNameOfSide(red);
  // Shots 9 and 10 of mixed doubles are the lead's last stone: the lead's name from the side's
  // first stone wins over whatever was recorded on them.
  if (_roster.isMixedDoubles() && (shotNumber == 9 || shotNumber == 10)) {
    if (auto lead = leadFirstStoneName(shot, endSide(endNumber, red), teamName)) return *lead;
  }
  if (auto recorded = trimmedName(shot.playerName)) return *std::move(recorded);
  if (shotNumber <= 0) return QString::fromUtf16(kUnknownPlayer);
  return byThrowingOrder(shotNumber, red, endSide(endNumber, red), teamName);
}

std::optional<QString> GameShotsIndex::leadFirstStoneName(const ShotRecord& shot,
                                                          const EndSide* side,
                                                          const QString& teamName) const {
  if (side && side->namedFirstStone) return side->namedFirstStone->playerName.trimmed();
  if (!_namedFirstStones) {
    // The look-up answers only with a named shot 1 or 2; the others need not be searched.
    _namedFirstStones.emplace();
    for (const ShotRecord* s : _shots) {
      if ((s->shotNumber == 1 || s->shotNumber == 2) && !isBlankAfterTrim(s->playerName)) {
        _namedFirstStones->push_back(s);
      }
    }
  }
  if (const ShotRecord* nearest =
          nearestDmFirstStoneShot(shot.endNumber, *_namedFirstStones, shot.team)) {
    return nearest->playerName.trimmed();
  }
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
    if (!full.isEmpty()) return full;
  }
  return std::nullopt;
}

std::optional<std::size_t> GameShotsIndex::indexIn(const EndSide* side,
                                                   std::int64_t shotNumber) const {
  if (shotNumber <= 0 || !side) return std::nullopt;
  const auto numbers = std::span(_deliveryNumbers).subspan(side->firstDelivery, side->deliveryCount);
  const auto it = std::lower_bound(numbers.begin(), numbers.end(), shotNumber);
  if (it == numbers.end() || *it != shotNumber) return std::nullopt;
  return std::size_t(it - numbers.begin());
}

std::optional<std::size_t> GameShotsIndex::deliveryIndex(std::int64_t endNumber,
                                                         std::int64_t shotNumber, bool red) const {
  if (shotNumber <= 0) return std::nullopt;
  return indexIn(endSide(endNumber, red), shotNumber);
}

QString GameShotsIndex::byThrowingOrder(std::int64_t shotNumber, bool red, const EndSide* side,
                                        const QString& teamName) const {
  const std::optional<std::size_t> found = indexIn(side, shotNumber);
  if (!found) return QString::fromUtf16(kUnknownPlayer);
  const std::size_t index = *found;

  // Mixed doubles: the lead throws the side's first and fifth stone. Classic: two stones each.
  const std::size_t slot =
      _roster.isMixedDoubles() ? ((index == 0 || index == 4) ? 0 : 1) : index / 2;
  const Team* team = red ? _redTeam : _yellowTeam;
  if (team && !team->players.isEmpty()) {
    // Stored order, not position numbers; names exactly as stored.
    const QList<QString>& names = _roster.namesAsStored(*team);
    const auto last = std::size_t(names.size() - 1);
    return names[qsizetype(std::min(slot, last))];
  }
  return teamName + QStringLiteral(" #") + QString::number(slot + 1);
}

// ---------------------------------------------------------------------------------------------
// Free functions

QString resolvePlayerName(std::span<const ShotRecord> gameShots, const QString& redTeamName,
                          const ShotRecord& shot, std::span<const Team> teams,
                          const QString& yellowTeamName) {
  std::vector<const ShotRecord*> sameGame;
  std::vector<ShotKey> keys;
  for (const ShotRecord& s : gameShots) {
    if (s.gameId != shot.gameId) continue;
    sameGame.push_back(&s);
    keys.push_back(shotKeyOf(s));
  }
  const TeamRoster roster(teams);
  const GameShotsIndex index(roster, sameGame, keys, redTeamName, yellowTeamName);
  return index.playerName(shot);
}

std::optional<std::int64_t> resolvePlayerNumber(const QString& name, const QString& teamName,
                                                std::span<const Team> teams) {
  return TeamRoster(teams).playerNumber(name, teamName);
}

PlayerKey resolvePlayerId(const Game& game, std::span<const ShotRecord> gameShots,
                          const ShotRecord& shot, std::span<const Team> teams) {
  return {resolvePlayerName(gameShots, game.redTeamName, shot, teams, game.yellowTeamName),
          isRedSide(shot.team) ? game.redTeamName : game.yellowTeamName};
}

}  // namespace brumora
