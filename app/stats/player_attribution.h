#pragma once

// Who threw a delivery: the one rule every per-player figure, the shots CSV and the review's shot
// titles go through, and the player's number found from such a name.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brumora {

struct Game;
struct Player;
struct ShotKey;
struct ShotRecord;
struct Team;

// A player within one team across games: the attributed name and the team name.
struct PlayerKey {
  QString name;
  QString team;

  friend bool operator==(const PlayerKey&, const PlayerKey&) = default;
};
[[nodiscard]] size_t qHash(const PlayerKey& key, size_t seed = 0) noexcept;

// Given back when a delivery cannot be placed in its team's throwing order. Not translated.
inline constexpr char16_t kUnknownPlayer[] = u"Unknown player";

// Attribution of a delivery. `gameShots` are the shots of the delivery's game: only those with the
// delivery's game id are consulted. Never fails.
[[nodiscard]] QString resolvePlayerName(std::span<const ShotRecord> gameShots, const QString& redTeamName,
                                        const ShotRecord& shot, std::span<const Team> teams,
                                        const QString& yellowTeamName);

// The player's position number from a recorded or attributed name, or none.
[[nodiscard]] std::optional<std::int64_t> resolvePlayerNumber(const QString& name,
                                                              const QString& teamName,
                                                              std::span<const Team> teams);

// (resolvePlayerName with the game's team names, the delivery's team name in that game).
[[nodiscard]] PlayerKey resolvePlayerId(const Game& game, std::span<const ShotRecord> gameShots,
                                        const ShotRecord& shot, std::span<const Team> teams);

// The look-ups over one team list that attribution needs, built once for many deliveries.
// Views `teams`, which must outlive it.
class TeamRoster {
 public:
  explicit TeamRoster(std::span<const Team> teams);

  // Mixed-doubles mode: the list is not empty and every team in it has exactly two players.
  // Nothing else (game, discipline) decides it.
  [[nodiscard]] bool isMixedDoubles() const { return _mixedDoubles; }

  // Team names matched trimmed and lower-cased; the first team in list order wins.
  [[nodiscard]] const Team* teamNamed(QStringView name) const;
  // Every matching team, in list order.
  [[nodiscard]] QList<const Team*> teamsNamed(QStringView name) const;

  // resolvePlayerNumber over this list.
  [[nodiscard]] std::optional<std::int64_t> playerNumber(const QString& name,
                                                         const QString& teamName) const;

  [[nodiscard]] std::span<const Team> teams() const { return _teams; }

  // "First name, a blank, last name" of each player of `team` (one of this list's teams), in
  // stored order and exactly as stored: built once a team, then shared by every delivery
  // attributed to it.
  [[nodiscard]] const QList<QString>& namesAsStored(const Team& team) const;

 private:
  std::span<const Team> _teams;
  bool _mixedDoubles = false;
  QHash<QString, QList<std::size_t>> _indexesByName;
  mutable std::vector<std::optional<QList<QString>>> _namesAsStored;  // by team index
};

// The shots of one game arranged for attribution: each side's throwing order per end and the
// side's named first stone per end, built from the shots' keys (shotKeyOf, one per shot, needed
// only while it is built). Views the caller's list of pointers, the shots and the roster; all must outlive it.
// Give it only shots of one game.
class GameShotsIndex {
 public:
  GameShotsIndex(const TeamRoster& roster, std::span<const ShotRecord* const> shots,
                 std::span<const ShotKey> keys, QString redTeamName, QString yellowTeamName);
  ~GameShotsIndex();
  GameShotsIndex(GameShotsIndex&&) noexcept;
  GameShotsIndex& operator=(GameShotsIndex&&) = delete;

  // resolvePlayerName for a delivery of this game.
  [[nodiscard]] QString playerName(const ShotRecord& shot) const;
  // The same, reading the numbers and side from the shot's key instead of the record.
  [[nodiscard]] QString playerName(const ShotRecord& shot, const ShotKey& key) const;

  // Where a delivery stands in its side's throwing order of the end (shot numbers above 0,
  // ascending; the first of equal numbers), or none when the side has no such delivery there.
  [[nodiscard]] std::optional<std::size_t> deliveryIndex(std::int64_t endNumber,
                                                         std::int64_t shotNumber, bool red) const;

  [[nodiscard]] const QString& teamNameOf(const ShotRecord& shot) const;
  [[nodiscard]] const QString& teamNameOfSide(bool red) const {
    return red ? _redTeamName : _yellowTeamName;
  }

 private:
  struct EndSide;

  QString nameOf(const ShotRecord& shot, std::int64_t endNumber, std::int64_t shotNumber,
                 bool red) const;
  std::optional<QString> leadFirstStoneName(const ShotRecord& shot, const EndSide* side,
                                            const QString& teamName) const;
  QString byThrowingOrder(std::int64_t shotNumber, bool red, const EndSide* side,
                          const QString& teamName) const;
  const EndSide* endSide(std::int64_t endNumber, bool red) const;
  std::optional<std::size_t> indexIn(const EndSide* side, std::int64_t shotNumber) const;
  void buildIndex(std::span<const ShotKey> keys);

  const TeamRoster& _roster;
  std::span<const ShotRecord* const> _shots;
  QString _redTeamName;
  QString _yellowTeamName;
  const Team* _redTeam = nullptr;  // the roster's team of each side's name, if any
  const Team* _yellowTeam = nullptr;
  QHash<std::pair<std::int64_t, bool>, qsizetype> _endSideSlots;
  std::vector<EndSide> _endSides;
  std::vector<std::int64_t> _deliveryNumbers;
  // Each side's last end looked up: deliveries are mostly asked for end by end.
  mutable std::int64_t _lastEnd[2] = {};
  mutable const EndSide* _lastSide[2] = {};
  // The game's named first stones, only for the nearest-end look-up.
  mutable std::optional<std::vector<const ShotRecord*>> _namedFirstStones;
};

}  // namespace brumora
