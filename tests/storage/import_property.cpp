/*
 * Draws random exchange documents from a seed, hands them to a caller's check and, when the check
 * reports a failure, looks for smaller documents that fail in the same way. seedHolds drives this
 * path: documentsOf generates the files, the check plays them, shrinkFiles cuts them down and the
 * result goes into a test failure with the seed to replay. The draws depend on the seed and the
 * gates from importGates, so a seed replays only under the same gates. storedTexts, missingFrom
 * and keyOf turn a store and its records into texts that can be compared before and after an
 * import.
 */
#include "storage/import_property.h"

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "models/tournament.h"
#include "storage/game_store.h"
#include "storage/lineup_codec.h"
#include "storage/lineups_table.h"
#include "storage/local_storage.h"
#include "storage/teams_table.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace brumora::importprop {

namespace {

// What the generator leaves out until the fixes of those faults are in.
const QString kGateGameWithoutId = QStringLiteral("game-without-id");
const QString kGateNamedTwice = QStringLiteral("record-named-twice-in-one-file");
const QString kGateOtherStonesOfHeldDelivery = QStringLiteral("other-stones-of-a-held-delivery");
// A name put in this set makes randomDocument leave out that kind of input; while the set is
// empty, all three kinds are drawn.
const std::set<QString> kImportKnownFaultGates = {};

}  // namespace

std::set<QString> importGates() {
  // Only the value 1 lifts the gates: an unset or non-numeric variable reads as 0 and keeps them.
  if (qEnvironmentVariableIntValue("BRUMORA_PROPERTY_UNGATED") == 1) return {};
  return kImportKnownFaultGates;
}

namespace {

// splitmix64's output function: every input bit changes about half of the output bits.
std::uint64_t mixed(std::uint64_t z) {
  // Each of the three steps can be undone (a shift with xor, a multiplication by an odd number
  // modulo 2^64), so two different states can't give the same output.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The seed is mixed before use, so that neighbouring seeds draw unrelated streams.
class ImportDraw {
 public:
  explicit ImportDraw(std::uint64_t seed) : _s(mixed(seed ^ 0x2545F4914F6CDD1DULL)) {}
  // The step is odd, so the state passes through all 2^64 values before it repeats.
  std::uint64_t next() { return mixed(_s += 0x9E3779B97F4A7C15ULL); }
  // For n of zero or less the answer is 0 and no number is drawn, so the stream doesn't move.
  // Otherwise the result lies in 0 to n - 1.
  int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  // The top 53 bits fit a double's precision exactly, so the result is at least 0 and strictly
  // less than 1.
  double fraction() { return double(next() >> 11) / double(1ULL << 53); }

 private:
  std::uint64_t _s;
};

// Numbers far from a game's usual ones, as a hand-made or hostile file holds them.
std::int64_t farOr(ImportDraw& d, std::int64_t usual) {
  static const std::int64_t far[] = {0, -1, 2147483647, 20000000, 5000000000LL, 2000000000};
  // The caller's own draw for `usual` has already happened as the argument was evaluated, so it
  // uses up the stream even when a far value replaces it. 5000000000 doesn't fit in 32 bits, which
  // is why the numbers travel as std::int64_t.
  return d.chance(12) ? far[d.below(6)] : usual;
}

json::Object playerJson(const QString& first, const QString& last, int position) {
  json::Object p;
  p["firstName"] = json::str(first);
  p["lastName"] = json::str(last);
  p["positionNumber"] = position;
  return p;
}

json::Object pairJson(const QString& name, const QString& lead, const QString& second) {
  json::Object t;
  t["name"] = json::str(name);
  json::Object l;
  l["firstName"] = json::str(lead);
  l["lastName"] = json::str(QStringLiteral("Lead"));
  json::Object s;
  s["firstName"] = json::str(second);
  s["lastName"] = json::str(QStringLiteral("Second"));
  t["lead"] = l;
  t["second"] = s;
  return t;
}

// The stones after one delivery: the same for a delivery of the same version.
json::Array stonesOf(const QString& gameId, std::int64_t end, std::int64_t shot, int version) {
  // A generator of its own, seeded by the delivery and the version, keeps the stones independent
  // of how far the document's stream has run. Two documents that hold the same delivery in the
  // same version therefore carry identical stones, coordinates included. A negative end or shot
  // simply wraps in the unsigned sum.
  ImportDraw d(qHash(gameId) * 31 + std::uint64_t(end) * 7 + std::uint64_t(shot) * 131 +
               std::uint64_t(version) * 1000003);
  json::Array out;
  const int n = 1 + d.below(3);
  for (int k = 0; k < n; ++k) {
    json::Object s;
    s["gameId"] = json::str(gameId);
    s["endNumber"] = end;
    s["shotNumber"] = shot;
    s["team"] = k % 2 == 0 ? "red" : "yellow";
    s["x"] = d.fraction();
    s["y"] = d.fraction();
    // Colours alternate and each counts its own stones: k = 0, 1, 2 gives red 1, yellow 1, red 2.
    s["stoneNumber"] = k / 2 + 1;
    out.push_back(s);
  }
  return out;
}

// A random exchange document over the game ids of `pool`.
json::Object randomDocument(ImportDraw& d, bool pairs, const QStringList& pool,
                            const std::set<QString>& gates) {
  json::Array games, shots, stones, scores, tournaments, teams, dmTeams;
  json::Object lineups;
  // With repeats allowed, the sets of seen keys below are neither asked nor filled, because the
  // test on `repeats` stops first.
  const bool repeats = !gates.contains(kGateNamedTwice);
  std::set<QString> gameIds;
  const int gameCount = 1 + d.below(3);
  for (int g = 0; g < gameCount; ++g) {
    QString id = pool.value(d.below(int(pool.size())));
    // The gate is tested before the draw, so a gated run draws one number fewer here and the rest
    // of the document differs from the ungated one of the same seed. A cleared id also goes into
    // the game's shots, stones, end scores and lineup.
    if (!gates.contains(kGateGameWithoutId) && d.chance(10)) id.clear();
    // Skips the whole game, not just its record, so its deliveries and scores can't double those
    // of the first game with that id.
    if (!repeats && !gameIds.insert(id).second) continue;
    json::Object game;
    game["id"] = json::str(id);
    game["redTeamName"] = json::str(QStringLiteral("Red %1").arg(d.below(3)));
    game["yellowTeamName"] = json::str(QStringLiteral("Yellow %1").arg(d.below(3)));
    game["createdAt"] = "2026-03-05T14:07:09.250";
    game["ends"] = farOr(d, 8);
    // Drawn apart from the tournaments listed below, so a game may name a tournament that the
    // document doesn't hold.
    if (d.chance(30)) game["tournamentId"] = json::str(QStringLiteral("t%1").arg(d.below(3)));
    game["status"] = d.chance(50) ? "completed" : "ongoing";
    game["hammerTeamColor"] = d.chance(50) ? "red" : "yellow";
    if (pairs) game["dmGuardPlacementIndex"] = d.below(9);
    game["buttonRadiusFeet"] = d.chance(50) ? 1.6 : 2.0;
    games.push_back(game);

    std::set<std::pair<std::int64_t, std::int64_t>> deliveries;
    const int shotCount = d.below(5);
    for (int s = 0; s < shotCount; ++s) {
      const std::int64_t end = farOr(d, 1 + d.below(2));
      const std::int64_t number = farOr(d, 1 + d.below(pairs ? 10 : 16));
      if (!repeats && !deliveries.insert({end, number}).second) continue;
      json::Object shot;
      shot["gameId"] = json::str(id);
      shot["endNumber"] = end;
      shot["shotNumber"] = number;
      // In C++ -1 % 2 is -1, so the far number -1 counts as yellow, as 0 does.
      shot["team"] = number % 2 == 1 ? "red" : "yellow";
      shot["shotCategory"] = d.chance(50) ? "draw" : "hit";
      shot["difficulty"] = 1 + d.below(4);
      shot["turn"] = d.chance(50) ? "in" : "out";
      shot["playerName"] = json::str(QStringLiteral("Player %1").arg(d.below(4)));
      if (d.chance(30)) shot["note"] = json::str(QStringLiteral("note %1").arg(d.below(50)));
      shots.push_back(shot);
      // Two versions let the same delivery appear with different stones, within a file or across
      // files. Under the gate the version is fixed at 0, and a delivery has the same stones
      // wherever it appears.
      const int version = gates.contains(kGateOtherStonesOfHeldDelivery) ? 0 : d.below(2);
      for (const json::Value& stone : stonesOf(id, end, number, version)) stones.push_back(stone);
    }
    std::set<std::int64_t> ends;
    const int scoreCount = d.below(4);
    for (int e = 0; e < scoreCount; ++e) {
      // The usual ends 1, 2, 3 differ within a game, so a repeat here comes from far values, such
      // as two ends of -1, or from a second game with the same id.
      const std::int64_t end = farOr(d, 1 + e);
      if (!repeats && !ends.insert(end).second) continue;
      json::Object score;
      score["gameId"] = json::str(id);
      score["endNumber"] = end;
      const bool red = d.chance(50);
      // At most one side scores in an end; both are 0 when the scoring side draws 0.
      score["redScore"] = red ? farOr(d, d.below(4)) : 0;
      score["yellowScore"] = red ? 0 : farOr(d, d.below(4));
      scores.push_back(score);
    }
    // Lineups are an object keyed by game id and can't hold a key twice, so a game drawn again
    // keeps the lineup of its first appearance.
    if (d.chance(40) && !lineups.contains(json::fromQString(id))) {
      if (pairs) {
        json::Object l;
        l["red"] = pairJson(QStringLiteral("Red 0"), QStringLiteral("Ann"), QStringLiteral("Bob"));
        l["yellow"] = pairJson(QStringLiteral("Yellow 0"), QStringLiteral("Cid"), QStringLiteral("Dan"));
        lineups[json::fromQString(id)] = l;
      } else {
        json::Object l;
        json::Array red{playerJson(QStringLiteral("Ann"), QStringLiteral("Lee"), 1)};
        json::Array yellow{playerJson(QStringLiteral("Bea"), QStringLiteral("Moe"), 1)};
        l["red"] = red;
        l["yellow"] = yellow;
        lineups[json::fromQString(id)] = l;
      }
    }
  }
  std::set<QString> tournamentIds;
  // The count, 0 to 2, is drawn once as the loop starts; the ids come from only three values, so
  // repeats are common.
  for (int t = d.below(3); t > 0; --t) {
    const QString id = QStringLiteral("t%1").arg(d.below(3));
    if (!repeats && !tournamentIds.insert(id).second) continue;
    json::Object tour;
    tour["id"] = json::str(id);
    tour["name"] = json::str(QStringLiteral("Cup %1").arg(d.below(5)));
    tour["createdAt"] = "2026-01-02T10:00:00.000";
    tournaments.push_back(tour);
  }
  std::set<QString> teamNames;
  for (int t = d.below(3); t > 0; --t) {
    const QString name = QStringLiteral("Team %1").arg(d.below(4));
    if (!repeats && !teamNames.insert(name).second) continue;
    if (pairs) {
      dmTeams.push_back(pairJson(name, QStringLiteral("L%1").arg(d.below(9)), QStringLiteral("S%1").arg(d.below(9))));
    } else {
      json::Object team;
      team["name"] = json::str(name);
      json::Array players;
      for (int p = 1; p <= 4; ++p) players.push_back(playerJson(QStringLiteral("P%1").arg(d.below(9)), name, p));
      team["players"] = players;
      teams.push_back(team);
    }
  }
  // Every list is written even when empty, and both team lists whatever the discipline, because
  // shrinkFiles looks each of them up by name without testing for it.
  json::Object doc;
  doc["version"] = 2;
  doc["teams"] = teams;
  doc["games"] = games;
  doc["shots"] = shots;
  doc["stones"] = stones;
  doc["endScores"] = scores;
  doc["tournaments"] = tournaments;
  doc["discipline"] = pairs ? "double_mixed" : "classic";
  doc["dmTeams"] = dmTeams;
  doc["lineups"] = lineups;
  return doc;
}

}  // namespace

// Collects each stored record as JSON text under the name of its list. `rename` maps stored game
// ids to the ids to compare by, and an empty function leaves them as they are. A list without
// records gets no entry, and teams of either discipline go under "teams".
Texts storedTexts(LocalStorage& s, bool pairs, const std::function<QString(const QString&)>& rename) {
  const auto gameId = [&rename](const QString& id) { return rename ? rename(id) : id; };
  Texts t;
  GameStore& g = s.gameStore();
  std::vector<Game> games = g.loadGames();
  for (Game game : games) {
    // The lineup is looked up by the id in the store, so that id is kept before the game takes its
    // renamed one.
    const QString stored = game.id;
    game.id = gameId(game.id);
    t[QStringLiteral("games")] << json::writeQ(game.toJson());
    if (pairs) {
      if (auto l = s.lineups().loadDm(stored)) t[QStringLiteral("lineups")] << game.id + json::writeQ(l->toJson());
    } else {
      if (auto l = s.lineups().loadClassic(stored)) t[QStringLiteral("lineups")] << game.id + json::writeQ(classicLineupsToJson(*l));
    }
  }
  for (ShotRecord r : g.loadShots()) {
    r.gameId = gameId(r.gameId);
    t[QStringLiteral("shots")] << json::writeQ(r.toJson());
  }
  for (StonePosition r : g.loadStonePositions()) {
    r.gameId = gameId(r.gameId);
    t[QStringLiteral("stones")] << json::writeQ(r.toJson());
  }
  for (EndScore r : g.loadEndScores()) {
    r.gameId = gameId(r.gameId);
    t[QStringLiteral("endScores")] << json::writeQ(r.toJson());
  }
  for (const Tournament& r : g.loadTournaments()) t[QStringLiteral("tournaments")] << json::writeQ(r.toJson());
  if (pairs) {
    for (const DmTeam& r : s.teams().loadDm()) t[QStringLiteral("teams")] << json::writeQ(r.toJson());
  } else {
    for (const Team& r : s.teams().loadClassic()) t[QStringLiteral("teams")] << json::writeQ(r.toJson());
  }
  return t;
}

// Returns the first text of `before` that `now` lacks, counting copies, or a null string when none
// is missing. For before {a, a} and now {a} it returns a; extra texts in `now` don't matter.
QString missingFrom(const QStringList& now, const QStringList& before) {
  std::multiset<QString> have(now.begin(), now.end());
  for (const QString& b : before) {
    const auto it = have.find(b);
    if (it == have.end()) return b;
    // Erasing by iterator takes away one copy; erasing by value would drop them all and report a
    // false loss for the next equal text.
    have.erase(it);
  }
  return {};
}

// Builds the text that identifies a record within its list, from the fields as JSON. An absent
// field adds nothing, while an empty string adds its quotes, so the two differ. A kind not named
// in the tests is keyed as a stone.
QString keyOf(const QString& kind, const json::Object& o) {
  auto text = [&](const char* k) {
    const json::Value* v = o.if_contains(k);
    return v == nullptr ? QString() : json::writeQ(*v);
  };
  if (kind == QLatin1String("games") || kind == QLatin1String("tournaments")) return text("id");
  if (kind == QLatin1String("teams")) return text("name");
  if (kind == QLatin1String("shots")) return text("gameId") + text("endNumber") + text("shotNumber");
  if (kind == QLatin1String("endScores")) return text("gameId") + text("endNumber");
  return text("gameId") + text("endNumber") + text("shotNumber") + text("team") + text("x") + text("y");
}

std::vector<json::Object> documentsOf(bool pairs, std::uint64_t seed) {
  ImportDraw d(seed);
  // The three documents share one small pool of ids, so they often speak of the same games; the
  // seed in each id (g7a, g7b, g7c for seed 7) keeps the games of different seeds apart.
  const QStringList pool{QStringLiteral("g%1a").arg(seed), QStringLiteral("g%1b").arg(seed),
                         QStringLiteral("g%1c").arg(seed)};
  const std::set<QString> gates = importGates();
  std::vector<json::Object> documents;
  for (int n = 0; n < 3; ++n) documents.push_back(randomDocument(d, pairs, pool, gates));
  return documents;
}

namespace {

// The same broken promise: its text without the numbers, ids and records it names.
QString failureKind(const QString& message) {
  QString kind = message;
  // The prefix goes first, since its colon would otherwise end the text at the cut below. "file 2:
  // game g7a is lost: {...}" becomes "game ga is lost".
  kind.remove(QRegularExpression(QStringLiteral("^(file|set) [0-9]+:? ?")));
  kind.remove(QRegularExpression(QStringLiteral("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
  // The `$` alternative makes the search succeed in a message without a colon or bracket, which
  // then stays whole.
  kind.truncate(kind.indexOf(QRegularExpression(QStringLiteral("[:(]|$"))));
  return kind.remove(QRegularExpression(QStringLiteral("[0-9]"))).left(60);
}

// The smallest documents found that still break the same promise: whole documents dropped, then
// one record at a time (at most `budget` runs).
std::vector<json::Object> shrinkFiles(const WayCheck& check, bool pairs, std::vector<json::Object> files,
                                      const QString& failure, int budget) {
  // A trial that fails with another kind of message is refused, so shrinking can't drift from the
  // failure found to a different one.
  const QString kind = failureKind(failure);
  const auto stillFails = [&](const std::vector<json::Object>& trial) {
    --budget;
    const QString again = check(pairs, trial);
    return !again.isEmpty() && failureKind(again) == kind;
  };
  // Going from the last document to the first keeps the remaining indexes valid after a removal,
  // and at least one document stays.
  for (std::size_t f = files.size(); f-- > 0 && files.size() > 1 && budget > 0;) {
    std::vector<json::Object> trial = files;
    trial.erase(trial.begin() + std::ptrdiff_t(f));
    if (stillFails(trial)) files = std::move(trial);
  }
  bool progress = true;
  // Passes repeat until one removes nothing, because dropping one record can make another
  // removable that was needed before.
  while (progress && budget > 0) {
    progress = false;
    for (std::size_t f = 0; f < files.size(); ++f) {
      for (const char* list : {"games", "shots", "stones", "endScores", "tournaments", "teams", "dmTeams"}) {
        for (std::size_t i = files[f].at(list).as_array().size(); i-- > 0 && budget > 0;) {
          std::vector<json::Object> trial = files;
          json::Array& records = trial[f][list].as_array();
          records.erase(records.begin() + std::ptrdiff_t(i));
          if (stillFails(trial)) {
            files = std::move(trial);
            progress = true;
          }
        }
      }
      // The keys are copied first, since an accepted trial replaces `files` and would invalidate
      // an iteration over its lineups.
      std::vector<std::string> games;
      for (const auto& entry : files[f].at("lineups").as_object()) games.emplace_back(entry.key());
      for (const std::string& game : games) {
        if (budget <= 0) break;
        std::vector<json::Object> trial = files;
        trial[f]["lineups"].as_object().erase(game);
        if (stillFails(trial)) {
          files = std::move(trial);
          progress = true;
        }
      }
    }
  }
  return files;
}

}  // namespace

// Returns true when the check gives an empty message. The check runs many times on varied
// documents, so it must start afresh on each call and answer the same for the same input;
// otherwise the shrinking means nothing. `way` and `order` only word the report.
bool seedHolds(const char* way, const char* order, const WayCheck& check, bool pairs, std::uint64_t seed) {
  const std::vector<json::Object> files = documentsOf(pairs, seed);
  const QString failed = check(pairs, files);
  if (failed.isEmpty()) return true;
  const std::vector<json::Object> shortest = shrinkFiles(check, pairs, files, failed, 400);
  QStringList texts;
  for (const json::Object& f : shortest) texts << json::writeQ(f);
  // The check runs once more on the shortest documents, because the first message describes the
  // full ones. ADD_FAILURE doesn't leave the function, so the caller still gets false and can
  // decide whether to go on.
  ADD_FAILURE() << (pairs ? "pairs " : "classic ") << way << " seed " << seed << ": " << failed.toStdString()
                << "\nthe smallest documents found that still fail (" << shortest.size() << ", " << order << "):\n  "
                << texts.join(QStringLiteral("\n  ")).toStdString() << "\nwhere it fails with: "
                << check(pairs, shortest).toStdString() << "\nplayed again by BRUMORA_PROPERTY_FIRST_SEED=" << seed
                << " BRUMORA_PROPERTY_SEEDS=1 (the search's first seed)";
  return false;
}

}  // namespace brumora::importprop
