/*
 * Builds device data from one random stream and writes it into two stores. make places tournaments
 * first, because games pick among them, then fills each game with shots, stones, scores and
 * sometimes a lineup, and ends with teams and boards; storeFixture saves the result list by list.
 * The builders share _rng, so the number and order of draws matter: an added or moved draw changes
 * the random values that come after it.
 */
#include "support/sync_fixture_data.h"

#include "json/json.h"
#include "storage/local_storage.h"

#include <QByteArray>
#include <QFile>

namespace brumora::test {

namespace {

// The draws that index these tables spell out their sizes, below(8) for first names and below(6)
// for the other two, so a table and its draws must change together.
const char* const kFirst[] = {"Anna", "Ivan", "Olga", "Pyotr", "Maria", "Sergei", "Elena", "Yuri"};
const char* const kLast[] = {"Ivanova", "Petrov", "Smirnova", "Kuznetsov", "Orlova", "Volkov"};
const char* const kCategories[] = {"draw_guard", "draw", "takeout", "hit_roll", "freeze", "tap"};

template <class T>
std::string teamsText(const std::vector<T>& teams) {
  json::Array out;
  for (const T& t : teams) {
    json::Object o = t.toJson();
    const bool stored = [&] {
      if constexpr (std::is_same_v<T, Team>) {
        return t.id.has_value();
      } else {
        return t.storedId.has_value();
      }
    }();
    // Erased whatever toJson put there, so that a team without an id has no key at all.
    if (!stored) o.erase("id");
    out.emplace_back(std::move(o));
  }
  return json::write(out);
}

void writeFile(const QString& path, const std::string& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(text.data(), static_cast<qint64>(text.size()));
}

}  // namespace

Game SyncFixtureGenerator::game(const QString& id, bool dm) {
  Game g;
  g.id = id;
  // Red draws from Team 0 to 19 and yellow from 20 to 39, so the two sides never share a name.
  g.redTeamName = QStringLiteral("Team %1").arg(below(20));
  g.yellowTeamName = QStringLiteral("Team %1").arg(below(20) + 20);
  g.createdAt = DateTime::utc(2026, 1 + below(12), 1 + below(28), below(24), below(60), below(60),
                              below(1000));
  g.ends = dm ? 8 : 10;
  g.status = below(2) == 0 ? GameStatus::completed : GameStatus::ongoing;
  if (g.status == GameStatus::completed) {
    g.finalRedScore = below(10);
    g.finalYellowScore = below(10);
    g.winnerTeamName = g.redTeamName;
  }
  if (dm) g.dmGuardPlacementIndex = below(8);
  g.buttonRadiusFeet = below(2) == 0 ? 1.6 : 2.0;
  return g;
}

ShotRecord SyncFixtureGenerator::shot(const QString& gameId, int end, int number) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  s.team = number % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
  s.shotCategory = QString::fromLatin1(kCategories[below(6)]);
  s.difficulty = 1 + below(3);
  // Three shots in four on average get a score, one of 0, 25, 50, 75 or 100; the others leave it
  // unset.
  if (below(4) != 0) s.scorePercent = 25 * below(5);
  s.turn = below(2) == 0 ? QStringLiteral("in") : QStringLiteral("out");
  s.playerName = QString::fromLatin1(kLast[below(6)]);
  if (below(10) == 0) s.note = QStringLiteral("Заметка %1 \"ok\"").arg(below(100));
  if (below(20) == 0) s.tacticNote = QStringLiteral("Guard left");
  s.targetX = unit();
  s.targetY = unit();
  s.broomX = unit();
  s.broomY = unit();
  if (below(3) == 0) {
    s.firstContactX = unit();
    s.firstContactY = unit();
    s.contactShiftsJson = QStringLiteral("[{\"n\":1,\"dx\":0.25}]");
  }
  s.stoneEndX = unit();
  s.stoneEndY = unit();
  // The sides alternate, so deliveries 1 and 2 both give stone 1, and 15 and 16 give stone 8.
  s.throwingStoneNumber = (number - 1) / 2 + 1;
  // Times 4 minus 2 spreads 0 to 1 over -2 to 2, so 0.25 becomes -1. These are fresh draws, not
  // conversions of targetX and the others above.
  s.targetXm = unit() * 4 - 2;
  s.targetYm = unit() * 6;
  s.broomXm = unit() * 4 - 2;
  s.broomYm = unit() * 6;
  s.stoneEndXm = unit() * 4 - 2;
  s.stoneEndYm = unit() * 6;
  return s;
}

std::vector<StonePosition> SyncFixtureGenerator::stones(const QString& gameId, int end, int number,
                                                        int count) {
  std::vector<StonePosition> out;
  for (int i = 0; i < count; ++i) {
    StonePosition p;
    p.gameId = gameId;
    p.endNumber = end;
    p.shotNumber = number;
    p.team = i % 2 == 0 ? QStringLiteral("red") : QStringLiteral("yellow");
    p.x = unit();
    p.y = unit();
    // About one stone in eight keeps no number, xm or ym. Otherwise each side counts its own: of
    // seven stones, red gets 1 to 4 and yellow 1 to 3.
    if (below(8) != 0) {
      p.stoneNumber = i / 2 + 1;
      p.xm = unit() * 4 - 2;
      p.ym = unit() * 6;
    }
    out.push_back(std::move(p));
  }
  return out;
}

Team SyncFixtureGenerator::team(int index, bool withId) {
  Team t;
  if (withId) t.id = QStringLiteral("team-c-%1").arg(index);
  t.name = QStringLiteral("Classic %1").arg(index);
  for (int p = 1; p <= 5; ++p) {
    t.players.append(Player{QString::fromLatin1(kFirst[below(8)]),
                            QString::fromLatin1(kLast[below(6)]), p});
  }
  return t;
}

DmTeam SyncFixtureGenerator::dmTeam(int index, bool withId) {
  DmTeam t;
  if (withId) t.storedId = QStringLiteral("team-d-%1").arg(index);
  t.name = QStringLiteral("Pair %1").arg(index);
  t.lead = DmPlayer{QString::fromLatin1(kFirst[below(8)]), QString::fromLatin1(kLast[below(6)])};
  t.second = DmPlayer{QString::fromLatin1(kFirst[below(8)]), QString::fromLatin1(kLast[below(6)])};
  return t;
}

Tournament SyncFixtureGenerator::tournament(int index) {
  Tournament t;
  t.id = QStringLiteral("tour-%1").arg(index);
  t.name = QStringLiteral("Cup %1").arg(index);
  t.createdAt = DateTime::utc(2026, 1 + index % 12, 1 + index % 28, 10);
  if (index % 2 == 0) t.location = QStringLiteral("Sochi");
  if (index % 3 == 0) t.trackedTeamName = QStringLiteral("Classic 1");
  return t;
}

TacticBoard SyncFixtureGenerator::tactic(int index, int previewBytes) {
  TacticBoard b;
  b.id = QStringLiteral("tactic-%1").arg(index);
  b.name = QStringLiteral("Board %1").arg(index);
  b.createdAt = DateTime::utc(2026, 2, 1 + index % 28, 12);
  // The bound is drawn again before each pass. At i = 0 it always holds and at i = 8 it never
  // does, which gives 1 to 8 stones; drawing it once would shift the later draws.
  for (int i = 0; i < 1 + below(8); ++i) {
    b.stones.append(TacticStone{unit(), unit(), i % 2 == 0 ? "red" : "yellow"});
  }
  TacticStroke stroke;
  for (int i = 0; i < 20; ++i) stroke.pts.append(QPointF(unit(), unit()));
  stroke.color = QStringLiteral("#ff2d77b3");
  stroke.width = 3.0;
  stroke.isArrow = index % 2 == 0;
  b.strokes.append(stroke);
  // Random bytes, not a readable image; 2048 of them become 2732 base64 characters.
  QByteArray png(previewBytes, Qt::Uninitialized);
  for (char& c : png) c = static_cast<char>(below(256));
  b.preview = QString::fromLatin1(png.toBase64());
  return b;
}

SyncFixtureData SyncFixtureGenerator::make(const SyncFixtureShape& shape) {
  SyncFixtureData data;
  // With 4 tournaments, number 2 goes to mixed doubles and 0, 1 and 3 to classic.
  for (int t = 0; t < shape.tournaments; ++t) {
    (t % 3 == 2 ? data.dm : data.classic).tournaments.push_back(tournament(t));
  }
  for (int i = 0; i < shape.games; ++i) {
    // With dmEvery 5, games 4, 9, 14 and 19 of twenty are mixed doubles. Zero means none and is
    // tested first, to keep it out of the division.
    const bool dm = shape.dmEvery > 0 && i % shape.dmEvery == shape.dmEvery - 1;
    SyncFixtureDiscipline& d = dm ? data.dm : data.classic;
    // shape.seed only marks the ids; the draws come from the seed given to the constructor.
    const QString id = QStringLiteral("g%1-%2").arg(i).arg(shape.seed);
    Game g = game(id, dm);
    // The empty check must come first, as below(0) would ask for a range from 0 to -1.
    if (!d.tournaments.empty() && below(2) == 0) {
      g.tournamentId = d.tournaments[static_cast<size_t>(below(static_cast<int>(d.tournaments.size())))].id;
    }
    d.games.push_back(g);
    for (int end = 1; end <= shape.ends; ++end) {
      for (int n = 1; n <= shape.deliveriesPerEnd; ++n) {
        d.shots.push_back(shot(id, end, n));
        // An average of 7 gives 5 to 9 stones; max stops an average below 2 from giving a negative
        // count.
        const int count = std::max(0, shape.stonesPerDelivery - 2 + below(5));
        for (StonePosition& p : stones(id, end, n, count)) d.stones.push_back(std::move(p));
      }
      d.scores.push_back(EndScore{id, end, below(3), below(3)});
    }
    // About half the games get a lineup. Its teams reuse the ids and names that team and dmTeam
    // give those indexes, but their players are drawn anew.
    if (below(2) == 0) {
      if (dm) {
        data.dmLineups[id] = DmActiveLineup{dmTeam(1, true), dmTeam(2, true),
                                            below(2) == 0 ? std::optional(dmTeam(3, true))
                                                          : std::nullopt,
                                            std::nullopt};
      } else {
        data.classicLineups[id] = {{"red", team(1, true).startingPlayers()},
                                   {"yellow", team(2, true).startingPlayers()}};
      }
    }
  }
  for (int t = 0; t < shape.teams; ++t) {
    data.classicTeams.push_back(team(t, t % 3 != 2));
    data.dmTeams.push_back(dmTeam(t, t % 3 != 2));
  }
  for (int t = 0; t < shape.tactics; ++t) data.tactics.push_back(tactic(t, shape.previewBytes));
  return data;
}

void storeFixture(const SyncFixtureData& data, LocalStorage& classic, LocalStorage& dm) {
  classic.games().save(data.classic.games);
  classic.deliveries().saveShots(data.classic.shots);
  classic.deliveries().saveStonePositions(data.classic.stones);
  classic.endScores().save(data.classic.scores);
  classic.tournaments().save(data.classic.tournaments);
  dm.games().save(data.dm.games);
  dm.deliveries().saveShots(data.dm.shots);
  dm.deliveries().saveStonePositions(data.dm.stones);
  dm.endScores().save(data.dm.scores);
  dm.tournaments().save(data.dm.tournaments);
  for (const auto& [id, lineups] : data.classicLineups) classic.lineups().saveClassic(id, lineups);
  for (const auto& [id, lineup] : data.dmLineups) dm.lineups().saveDm(id, lineup);
  classic.tacticBoards().save(data.tactics);
  // The team files are written directly as text, so the missing ids reach the disk as they are.
  writeFile(classic.paths().filePath(QStringLiteral("teams.json")), teamsText(data.classicTeams));
  writeFile(dm.paths().filePath(QStringLiteral("dm_teams.json")), teamsText(data.dmTeams));
}

std::vector<Discipline> disciplinesOver(LocalStorage& classic, LocalStorage& dm) {
  return Discipline::both(borrowedStore(classic.gameStore()), borrowedStore(dm.gameStore()));
}

}  // namespace brumora::test
