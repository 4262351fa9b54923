#pragma once

// Realistic device data for synchronisation tests and benchmarks: games of both disciplines with
// shots, stone positions, end scores and lineups; teams (some stored without an id); tournaments
// of both disciplines; tactics boards with previews. Deterministic for a seed.

#include "discipline/discipline.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"
#include "storage/lineup_codec.h"
#include "models/dm_active_lineup.h"

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace brumora {
class LocalStorage;
}  // namespace brumora

namespace brumora::test {

struct SyncFixtureShape {
  int games = 20;
  int dmEvery = 5;  // every n-th game is mixed doubles
  int ends = 8;
  int deliveriesPerEnd = 16;
  int stonesPerDelivery = 7;  // on average
  int teams = 6;              // per discipline; every third stored without an id
  int tournaments = 4;
  int tactics = 3;
  int previewBytes = 2048;
  std::uint32_t seed = 1;
};

// One discipline's lists.
struct SyncFixtureDiscipline {
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> scores;
  std::vector<Tournament> tournaments;
};

struct SyncFixtureData {
  SyncFixtureDiscipline classic;
  SyncFixtureDiscipline dm;
  std::vector<Team> classicTeams;
  std::vector<DmTeam> dmTeams;
  std::map<QString, ClassicLineups> classicLineups;
  std::map<QString, DmActiveLineup> dmLineups;
  std::vector<TacticBoard> tactics;
};

class SyncFixtureGenerator {
 public:
  explicit SyncFixtureGenerator(std::uint32_t seed) : _rng(seed) {}

  [[nodiscard]] SyncFixtureData make(const SyncFixtureShape& shape);

  [[nodiscard]] Game game(const QString& id, bool dm);
  [[nodiscard]] ShotRecord shot(const QString& gameId, int end, int number);
  [[nodiscard]] std::vector<StonePosition> stones(const QString& gameId, int end, int number,
                                                  int count);
  [[nodiscard]] Team team(int index, bool withId);
  [[nodiscard]] DmTeam dmTeam(int index, bool withId);
  [[nodiscard]] Tournament tournament(int index);
  [[nodiscard]] TacticBoard tactic(int index, int previewBytes);
  [[nodiscard]] double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(_rng); }
  [[nodiscard]] int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }
  [[nodiscard]] std::mt19937& rng() { return _rng; }

 private:
  std::mt19937 _rng;
};

// Writes the data into the stores, one save per list. Teams without an id are written into the
// team files without an "id" key, as older versions stored them.
void storeFixture(const SyncFixtureData& data, LocalStorage& classic, LocalStorage& dm);

// Both disciplines over a device's two stores, classic first, as the application context makes
// them; the stores must outlive them.
[[nodiscard]] std::vector<Discipline> disciplinesOver(LocalStorage& classic, LocalStorage& dm);

}  // namespace brumora::test
