// Import as a property: seeded random exchange documents of both disciplines (games with their
// deliveries, stones and end scores, teams, tournaments and lineups, with far numbers and
// repeats) imported into real stores in a temporary folder, each import checked against what
// import promises: nothing stored changes or goes, what a file holds is added or was stored
// already, a file imported twice adds nothing the second time, and an export imported into an
// empty folder gives every record back field by field.
//
// A failure is shrunk to the smallest files found that still break the same promise, and printed.
//
// CI plays a fixed set of seeds; BRUMORA_PROPERTY_SEEDS=N plays 20 x N more of each discipline (from
// BRUMORA_PROPERTY_FIRST_SEED, 1000 by default), BRUMORA_PROPERTY_UNGATED=1 also draws what the
// gates below leave out.

#include "json/json.h"
#include "models/dm_active_lineup.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "models/tournament.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/game_store.h"
#include "storage/import_id_remap.h"
#include "storage/import_result.h"
#include "storage/lineup_codec.h"
#include "storage/lineups_table.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/teams_table.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace brumora {
namespace {
namespace importprop {

// What the generator leaves out until the fixes of those faults are in.
const QString kGateGameWithoutId = QStringLiteral("game-without-id");
const QString kGateNamedTwice = QStringLiteral("record-named-twice-in-one-file");
const QString kGateOtherStonesOfHeldDelivery = QStringLiteral("other-stones-of-a-held-delivery");
const std::set<QString> kImportKnownFaultGates = {};

std::set<QString> importGates() {
  if (qEnvironmentVariableIntValue("BRUMORA_PROPERTY_UNGATED") == 1) return {};
  return kImportKnownFaultGates;
}

// splitmix64's output function: every input bit changes about half of the output bits.
std::uint64_t mixed(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The seed is mixed before use, so that neighbouring seeds draw unrelated streams.
class ImportDraw {
 public:
  explicit ImportDraw(std::uint64_t seed) : _s(mixed(seed ^ 0x2545F4914F6CDD1DULL)) {}
  std::uint64_t next() { return mixed(_s += 0x9E3779B97F4A7C15ULL); }
  int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  double fraction() { return double(next() >> 11) / double(1ULL << 53); }

 private:
  std::uint64_t _s;
};

// Numbers far from a game's usual ones, as a hand-made or hostile file holds them.
std::int64_t farOr(ImportDraw& d, std::int64_t usual) {
  static const std::int64_t far[] = {0, -1, 2147483647, 20000000, 5000000000LL, 2000000000};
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
  const bool repeats = !gates.contains(kGateNamedTwice);
  std::set<QString> gameIds;
  const int gameCount = 1 + d.below(3);
  for (int g = 0; g < gameCount; ++g) {
    QString id = pool.value(d.below(int(pool.size())));
    if (!gates.contains(kGateGameWithoutId) && d.chance(10)) id.clear();
    if (!repeats && !gameIds.insert(id).second) continue;
    json::Object game;
    game["id"] = json::str(id);
    game["redTeamName"] = json::str(QStringLiteral("Red %1").arg(d.below(3)));
    game["yellowTeamName"] = json::str(QStringLiteral("Yellow %1").arg(d.below(3)));
    game["createdAt"] = "2026-03-05T14:07:09.250";
    game["ends"] = farOr(d, 8);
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
      shot["team"] = number % 2 == 1 ? "red" : "yellow";
      shot["shotCategory"] = d.chance(50) ? "draw" : "hit";
      shot["difficulty"] = 1 + d.below(4);
      shot["turn"] = d.chance(50) ? "in" : "out";
      shot["playerName"] = json::str(QStringLiteral("Player %1").arg(d.below(4)));
      if (d.chance(30)) shot["note"] = json::str(QStringLiteral("note %1").arg(d.below(50)));
      shots.push_back(shot);
      const int version = gates.contains(kGateOtherStonesOfHeldDelivery) ? 0 : d.below(2);
      for (const json::Value& stone : stonesOf(id, end, number, version)) stones.push_back(stone);
    }
    std::set<std::int64_t> ends;
    const int scoreCount = d.below(4);
    for (int e = 0; e < scoreCount; ++e) {
      const std::int64_t end = farOr(d, 1 + e);
      if (!repeats && !ends.insert(end).second) continue;
      json::Object score;
      score["gameId"] = json::str(id);
      score["endNumber"] = end;
      const bool red = d.chance(50);
      score["redScore"] = red ? farOr(d, d.below(4)) : 0;
      score["yellowScore"] = red ? 0 : farOr(d, d.below(4));
      scores.push_back(score);
    }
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

// Two stores of one installation (one folder, one set of preferences).
struct Installation {
  explicit Installation(const QString& path)
      : classic(GameDiscipline::classic, DataPaths(path), prefs),
        dm(GameDiscipline::doubleMixed, DataPaths(path), prefs) {}
  LocalStorage& of(bool pairs) { return pairs ? dm : classic; }
  ImportResult import(const QString& text) { return classic.importAllDataFromJsonString(text, dm); }

  MemoryPreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
};

// Every stored record of one discipline as its JSON text, by kind, with game ids passed through
// `gameId` (identity by default).
using Texts = std::map<QString, QStringList>;
Texts storedTexts(LocalStorage& s, bool pairs,
                  const std::function<QString(const QString&)>& gameId = [](const QString& id) { return id; }) {
  Texts t;
  GameStore& g = s.gameStore();
  std::vector<Game> games = g.loadGames();
  for (Game game : games) {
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

// The first list of texts holds every one of the second (as many times).
QString missingFrom(const QStringList& now, const QStringList& before) {
  std::multiset<QString> have(now.begin(), now.end());
  for (const QString& b : before) {
    const auto it = have.find(b);
    if (it == have.end()) return b;
    have.erase(it);
  }
  return {};
}

// The key an import merges a record of `kind` by.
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

int addedOf(const ImportResult& r, const QString& kind) {
  if (kind == QLatin1String("games")) return r.games;
  if (kind == QLatin1String("shots")) return r.shots;
  if (kind == QLatin1String("stones")) return r.stones;
  if (kind == QLatin1String("endScores")) return r.endScores;
  if (kind == QLatin1String("tournaments")) return r.tournaments;
  return r.teams;
}

// A game's id on this device after an import: the name-based UUID (version 5) in the URL
// namespace of "brumora-import:", the installation's salt, ":" and the id in the file.
QString importedGameId(const QString& salt, const QString& oldId) {
  static const QUuid kUrlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  return QUuid::createUuidV5(kUrlNamespace, QStringLiteral("brumora-import:%1:%2").arg(salt, oldId))
      .toString(QUuid::WithoutBraces);
}

// The first key of `file` whose value the stored record does not hold as the file gives it
// (numbers compared as numbers), or nothing.
QString differingField(const json::Object& file, const json::Object& stored) {
  for (const auto& [key, value] : file) {
    const json::Value* have = stored.if_contains(key);
    if (have == nullptr) return QString::fromUtf8(key.data(), qsizetype(key.size()));
    const bool bothNumbers = value.is_number() && have->is_number();
    if (bothNumbers ? value.to_number<double>() != have->to_number<double>() : value != *have) {
      return QString::fromUtf8(key.data(), qsizetype(key.size()));
    }
  }
  return {};
}

class ImportCheck {
 public:
  explicit ImportCheck(bool pairs) : _pairs(pairs) {}

  // Three files of the seed, imported in turn (the last one twice); later files share game ids
  // with earlier ones.
  static std::vector<json::Object> filesOf(bool pairs, std::uint64_t seed, const std::set<QString>& gates) {
    ImportDraw d(seed);
    const QStringList pool{QStringLiteral("g%1a").arg(seed), QStringLiteral("g%1b").arg(seed),
                           QStringLiteral("g%1c").arg(seed)};
    std::vector<json::Object> files;
    for (int file = 0; file < 3; ++file) files.push_back(randomDocument(d, pairs, pool, gates));
    return files;
  }

  // The first broken promise, or nothing.
  QString run(const std::vector<json::Object>& files) {
    QTemporaryDir home;
    QTemporaryDir fresh;
    if (!home.isValid() || !fresh.isValid()) return QStringLiteral("no folder");
    Installation device(home.path());
    for (std::size_t file = 0; file < files.size(); ++file) {
      const json::Object& doc = files[file];
      const QString text = json::writeQ(doc);
      if (QString failed = importOnce(device, doc, text, QStringLiteral("file %1").arg(file)); !failed.isEmpty()) {
        return failed;
      }
      if (file + 1 == files.size()) {
        const Texts before = storedTexts(device.of(_pairs), _pairs);
        const ImportResult again = device.import(text);
        if (!again.addedNothing()) return QStringLiteral("file %1 imported again added %2").arg(file).arg(again.text());
        if (storedTexts(device.of(_pairs), _pairs) != before) return QStringLiteral("file %1 imported again changed the stored lists").arg(file);
      }
    }
    // An export of everything, imported into an empty folder, gives every record back.
    const QString exported = device.of(_pairs).exportAllDataToFile();
    QFile f(exported);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the export cannot be read");
    const QString exportText = QString::fromUtf8(f.readAll());
    Installation other(fresh.path());
    other.import(exportText);
    std::map<QString, QString> mine;
    std::map<QString, QString> theirs;
    const std::vector<Game> a = device.of(_pairs).gameStore().loadGames();
    const std::vector<Game> b = other.of(_pairs).gameStore().loadGames();
    if (a.size() != b.size()) return QStringLiteral("%1 games exported, %2 imported into an empty folder").arg(a.size()).arg(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      mine[a[i].id] = QStringLiteral("game#%1").arg(i);
      theirs[b[i].id] = QStringLiteral("game#%1").arg(i);
    }
    auto through = [](const std::map<QString, QString>& m) {
      return [&m](const QString& id) { const auto it = m.find(id); return it == m.end() ? id : it->second; };
    };
    const Texts want = storedTexts(device.of(_pairs), _pairs, through(mine));
    const Texts got = storedTexts(other.of(_pairs), _pairs, through(theirs));
    for (const auto& [kind, list] : want) {
      // The classic whole-data export carries no lineups.
      if (!_pairs && kind == QLatin1String("lineups")) continue;
      const QStringList have = got.contains(kind) ? got.at(kind) : QStringList{};
      if (have != list) {
        const QString lost = missingFrom(have, list);
        return QStringLiteral("export imported into an empty folder: %1 differ (%2 against %3)%4")
            .arg(kind).arg(have.size()).arg(list.size())
            .arg(lost.isEmpty() ? QString() : QStringLiteral("; not given back: ") + lost);
      }
    }
    return {};
  }

 private:
  QString importOnce(Installation& device, const json::Object& doc, const QString& text, const QString& label) {
    LocalStorage& store = device.of(_pairs);
    const Texts before = storedTexts(store, _pairs);
    std::set<QString> heldIds;
    for (const Game& g : store.gameStore().loadGames()) heldIds.insert(g.id);
    std::map<QString, std::set<QString>> heldKeys;
    for (const auto& [kind, list] : before) {
      for (const QString& t : list) {
        if (kind != QLatin1String("lineups")) heldKeys[kind].insert(keyOf(kind, json::parse(t.toStdString()).as_object()));
      }
    }
    std::set<QString> heldDeliveriesBefore;
    for (const StonePosition& p : store.gameStore().loadStonePositions()) {
      heldDeliveriesBefore.insert(p.gameId + QLatin1Char('_') + QString::number(p.endNumber) +
                                  QLatin1Char('_') + QString::number(p.shotNumber));
    }
    std::set<QString> heldLineups;
    for (const auto& [id, value] : doc.at("lineups").as_object()) {
      const QString gameId = QString::fromUtf8(id.data(), qsizetype(id.size()));
      for (const QString& candidate : {gameId, importedGameId(device.prefs.getString(QStringLiteral("import_id_salt")).value_or(QString()), gameId)}) {
        const bool held = _pairs ? store.lineups().loadDm(candidate).has_value() : store.lineups().loadClassic(candidate).has_value();
        if (held) heldLineups.insert(candidate);
      }
    }
    const ImportResult result = device.import(text);
    const Texts after = storedTexts(store, _pairs);

    // Nothing stored changed or went.
    for (const auto& [kind, list] : before) {
      const QStringList now = after.contains(kind) ? after.at(kind) : QStringList{};
      if (const QString lost = missingFrom(now, list); !lost.isEmpty()) {
        return QStringLiteral("%1 changed or removed a stored record of %2: %3").arg(label, kind, lost);
      }
    }
    // The counts say what was added.
    for (const QString& kind : {QStringLiteral("games"), QStringLiteral("shots"), QStringLiteral("stones"),
                               QStringLiteral("endScores"), QStringLiteral("tournaments"), QStringLiteral("teams")}) {
      const qsizetype grew = (after.contains(kind) ? after.at(kind).size() : 0) - (before.contains(kind) ? before.at(kind).size() : 0);
      if (grew != addedOf(result, kind)) {
        return QStringLiteral("%1 added %2 %3 and said %4").arg(label).arg(grew).arg(kind).arg(addedOf(result, kind));
      }
    }
    // Every record of the file is stored now, or was stored under its key already; a key is
    // stored once.
    const QString salt = device.prefs.getString(QStringLiteral("import_id_salt")).value_or(QString());
    auto mapped = [&](const QString& id) {
      // A game without an id comes in under an id of its own, the same at every import here.
      if (id.isEmpty()) return importedGameId(salt, id);
      return heldIds.contains(id) ? id : importedGameId(salt, id);
    };
    const std::map<QString, QString> listOf = {{QStringLiteral("games"), QStringLiteral("games")},
                                               {QStringLiteral("shots"), QStringLiteral("shots")},
                                               {QStringLiteral("stones"), QStringLiteral("stones")},
                                               {QStringLiteral("endScores"), QStringLiteral("endScores")},
                                               {QStringLiteral("tournaments"), QStringLiteral("tournaments")},
                                               {_pairs ? QStringLiteral("dmTeams") : QStringLiteral("teams"), QStringLiteral("teams")}};
    for (const auto& [docKey, kind] : listOf) {
      std::map<QString, int> storedTimes;
      for (const QString& t : after.contains(kind) ? after.at(kind) : QStringList{}) {
        ++storedTimes[keyOf(kind, json::parse(t.toStdString()).as_object())];
      }
      for (const auto& [key, times] : storedTimes) {
        if (times > 1) return QStringLiteral("%1: %2 stored %3 times under one key %4").arg(label, kind).arg(times).arg(key);
      }
      std::set<QString> seen;
      int repeats = 0;
      int stonesOfHeld = 0;
      for (const json::Value& v : doc.at(json::fromQString(docKey).c_str()).as_array()) {
        json::Object o = v.as_object();
        if (kind == QLatin1String("games")) {
          o["id"] = json::str(mapped(json::toQString(o["id"].as_string())));
        } else if (o.contains("gameId")) {
          o["gameId"] = json::str(mapped(json::toQString(o["gameId"].as_string())));
        }
        const QString key = keyOf(kind, o);
        if (seen.contains(key)) {
          ++repeats;  // the first of its key in the file wins
          continue;
        }
        if (kind == QLatin1String("stones") && !heldKeys[kind].contains(key) &&
            heldDeliveriesBefore.contains(json::toQString(o["gameId"].as_string()) + QLatin1Char('_') +
                                          json::writeQ(o["endNumber"]) + QLatin1Char('_') +
                                          json::writeQ(o["shotNumber"]))) {
          seen.insert(key);
          ++stonesOfHeld;  // the device keeps its own stones of a delivery it holds
          if (storedTimes.contains(key)) {
            return QStringLiteral("%1: a stone of a delivery the device holds was added: %2").arg(label, json::writeQ(o));
          }
          continue;
        }
        if (!storedTimes.contains(key)) {
          return QStringLiteral("%1 lost a record of %2 without a word: %3").arg(label, kind, json::writeQ(o));
        }
        // A record new to the device comes in field by field (the first of its key in the file).
        if (!heldKeys[kind].contains(key) && seen.insert(key).second) {
          // Every field the file gives is stored as it stands.
          QString differs = QStringLiteral("(no record of its key)");
          for (const QString& t : after.at(kind)) {
            const json::Object stored = json::parse(t.toStdString()).as_object();
            if (keyOf(kind, stored) != key) continue;
            differs = differingField(o, stored);
            break;
          }
          if (!differs.isEmpty()) {
            return QStringLiteral("%1: a new record of %2 is not stored as the file holds it (%3): %4")
                .arg(label, kind, differs, json::writeQ(o));
          }
        }
        seen.insert(key);
      }
      // What was not added is named: repeats of a key, stones of a held delivery.
      const ImportCounts& r = result.repeated;
      const int namedRepeats = kind == QLatin1String("games") ? r.games : kind == QLatin1String("shots") ? r.shots
                               : kind == QLatin1String("stones") ? r.stones : kind == QLatin1String("endScores") ? r.endScores
                               : kind == QLatin1String("tournaments") ? r.tournaments : r.teams;
      if (namedRepeats != repeats) {
        return QStringLiteral("%1: %2 repeats of %3 in the file, the result names %4").arg(label).arg(repeats).arg(kind).arg(namedRepeats);
      }
      if (kind == QLatin1String("stones") && stonesOfHeld != result.stonesOfRecordedDeliveries) {
        return QStringLiteral("%1: %2 stones of held deliveries, the result names %3").arg(label).arg(stonesOfHeld).arg(result.stonesOfRecordedDeliveries);
      }
    }
    // A game's lineups come in with it, unless the device holds lineups of that game already.
    const json::Object& lineups = doc.at("lineups").as_object();
    for (const auto& [id, value] : lineups) {
      const QString gameId = mapped(QString::fromUtf8(id.data(), qsizetype(id.size())));
      if (heldLineups.contains(gameId)) continue;
      const json::Object& l = value.as_object();
      QString got;
      QString want;
      if (_pairs) {
        const std::optional<DmActiveLineup> stored = store.lineups().loadDm(gameId);
        auto pairText = [](const json::Object& pair) {
          return json::writeQ(pair.at("name")) + json::writeQ(pair.at("lead").at("firstName")) +
                 json::writeQ(pair.at("second").at("firstName"));
        };
        want = pairText(l.at("red").as_object()) + pairText(l.at("yellow").as_object());
        if (stored) {
          got = json::writeQ(json::str(stored->red.name)) + json::writeQ(json::str(stored->red.lead.firstName)) +
                json::writeQ(json::str(stored->red.second.firstName)) + json::writeQ(json::str(stored->yellow.name)) +
                json::writeQ(json::str(stored->yellow.lead.firstName)) +
                json::writeQ(json::str(stored->yellow.second.firstName));
        }
      } else {
        const std::optional<ClassicLineups> stored = store.lineups().loadClassic(gameId);
        for (const char* side : {"red", "yellow"}) {
          for (const json::Value& p : l.at(side).as_array()) {
            want += json::writeQ(p.at("firstName")) + json::writeQ(p.at("lastName"));
          }
          if (stored && stored->contains(QString::fromLatin1(side))) {
            for (const Player& p : stored->at(QString::fromLatin1(side))) {
              got += json::writeQ(json::str(p.firstName)) + json::writeQ(json::str(p.lastName));
            }
          }
        }
      }
      if (got != want) {
        return QStringLiteral("%1: the lineups of game %2 are not stored as the file holds them (%3 against %4)")
            .arg(label, gameId, got.isEmpty() ? QStringLiteral("none") : got, want);
      }
    }
    return {};
  }

  bool _pairs;
};

// The same broken promise: its text without the numbers, ids and records it names.
QString failureKind(const QString& message) {
  QString kind = message;
  kind.remove(QRegularExpression(QStringLiteral("^file [0-9]+:? ?")));
  kind.remove(QRegularExpression(QStringLiteral("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
  kind.truncate(kind.indexOf(QRegularExpression(QStringLiteral("[:(]|$"))));
  return kind.remove(QRegularExpression(QStringLiteral("[0-9]"))).left(60);
}

// The smallest files found that still break the same promise: whole files dropped, then one
// record at a time (at most `budget` runs).
std::vector<json::Object> shrinkFiles(bool pairs, std::vector<json::Object> files, const QString& failure, int budget) {
  const QString kind = failureKind(failure);
  const auto stillFails = [&](const std::vector<json::Object>& trial) {
    --budget;
    const QString again = ImportCheck(pairs).run(trial);
    return !again.isEmpty() && failureKind(again) == kind;
  };
  for (std::size_t f = files.size(); f-- > 0 && files.size() > 1 && budget > 0;) {
    std::vector<json::Object> trial = files;
    trial.erase(trial.begin() + std::ptrdiff_t(f));
    if (stillFails(trial)) files = std::move(trial);
  }
  bool progress = true;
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

bool importSeedHolds(bool pairs, std::uint64_t seed) {
  const std::vector<json::Object> files = ImportCheck::filesOf(pairs, seed, importGates());
  const QString failed = ImportCheck(pairs).run(files);
  if (failed.isEmpty()) return true;
  const std::vector<json::Object> shortest = shrinkFiles(pairs, files, failed, 400);
  QStringList texts;
  for (const json::Object& f : shortest) texts << json::writeQ(f);
  ADD_FAILURE() << (pairs ? "pairs" : "classic") << " import seed " << seed << ": " << failed.toStdString()
                << "\nthe smallest files found that still fail (" << shortest.size() << ", imported in turn, the last twice):\n  "
                << texts.join(QStringLiteral("\n  ")).toStdString() << "\nwhere it fails with: "
                << ImportCheck(pairs).run(shortest).toStdString();
  return false;
}

struct ImportSeedCase {
  const char* name;
  bool pairs;
};

class ImportPropertyTest : public ::testing::TestWithParam<ImportSeedCase> {};

TEST_P(ImportPropertyTest, ImportsKeepWhatIsStoredAndLoseNothing) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    if (!importSeedHolds(GetParam().pairs, seed)) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ImportPropertyTest,
                         ::testing::Values(ImportSeedCase{"classic", false}, ImportSeedCase{"pairs", true}),
                         [](const ::testing::TestParamInfo<ImportSeedCase>& i) { return std::string(i.param.name); });

TEST(ImportPropertySearch, ManySeedsWhenAsked) {
  const int seeds = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_SEEDS");
  if (seeds <= 0) GTEST_SKIP() << "BRUMORA_PROPERTY_SEEDS not set";
  bool ok = false;
  const int first = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_FIRST_SEED", &ok);
  const std::uint64_t from = ok ? std::uint64_t(first) : 1000;
  int failures = 0;
  for (std::uint64_t seed = from; seed < from + std::uint64_t(seeds) * 20; ++seed) {
    for (bool pairs : {false, true}) failures += importSeedHolds(pairs, seed) ? 0 : 1;
  }
  std::fprintf(stderr, "import property: %d seeds of each discipline, %d failing\n", seeds * 20, failures);
}

// The same documents pulled from the older back end, which adds what the device lacks: each game
// travels as a package with its own records, teams and tournaments beside them. Nothing stored
// changes or goes, and every record of a game the pull takes is stored as the set holds it, was
// stored under its key already, or is counted (a repeat of its key, a stone of a held delivery).
class PullCheck {
 public:
  PullCheck(bool pairs, std::uint64_t seed) : _pairs(pairs), _seed(seed) {}

  QString run() {
    QTemporaryDir home;
    if (!home.isValid()) return QStringLiteral("no folder");
    ImportDraw d(_seed);
    const QStringList pool{QStringLiteral("g%1a").arg(_seed), QStringLiteral("g%1b").arg(_seed),
                           QStringLiteral("g%1c").arg(_seed)};
    Installation device(home.path());
    for (int set = 0; set < 3; ++set) {
      const json::Object doc = randomDocument(d, _pairs, pool, importGates());
      if (QString failed = pullOnce(device, doc, QStringLiteral("set %1").arg(set)); !failed.isEmpty()) return failed;
    }
    return {};
  }

 private:
  static json::Array ofGame(const json::Object& doc, const char* list, const json::Value& id) {
    json::Array out;
    for (const json::Value& v : doc.at(list).as_array()) {
      if (v.as_object().at("gameId") == id) out.push_back(v);
    }
    return out;
  }

  [[nodiscard]] json::Object answerOf(const json::Object& doc) const {
    const char* discipline = _pairs ? "double_mixed" : "classic";
    json::Array games;
    for (const json::Value& v : doc.at("games").as_array()) {
      json::Object package = v.as_object();
      package["discipline"] = discipline;
      package["shots"] = ofGame(doc, "shots", package.at("id"));
      package["stones"] = ofGame(doc, "stones", package.at("id"));
      package["endScores"] = ofGame(doc, "endScores", package.at("id"));
      games.push_back(std::move(package));
    }
    json::Array tournaments;
    for (const json::Value& v : doc.at("tournaments").as_array()) {
      json::Object t = v.as_object();
      t["discipline"] = discipline;
      tournaments.push_back(std::move(t));
    }
    json::Object answer;
    answer["games"] = std::move(games);
    answer["tournaments"] = std::move(tournaments);
    answer[_pairs ? "dm_teams" : "teams"] = doc.at(_pairs ? "dmTeams" : "teams");
    return answer;
  }

  QString pullOnce(Installation& device, const json::Object& doc, const QString& label) {
    LocalStorage& store = device.of(_pairs);
    const Texts before = storedTexts(store, _pairs);
    std::set<QString> heldIds;
    for (const Game& g : store.gameStore().loadGames()) heldIds.insert(g.id);
    std::map<QString, std::set<QString>> heldKeys;
    for (const auto& [kind, list] : before) {
      for (const QString& t : list) {
        if (kind != QLatin1String("lineups")) heldKeys[kind].insert(keyOf(kind, json::parse(t.toStdString()).as_object()));
      }
    }
    std::set<QString> heldDeliveries;
    for (const StonePosition& p : store.gameStore().loadStonePositions()) {
      heldDeliveries.insert(p.gameId + QLatin1Char('_') + QString::number(p.endNumber) + QLatin1Char('_') +
                            QString::number(p.shotNumber));
    }
    LegacyPullCounts counts;
    try {
      counts = mergeLegacyPull(answerOf(doc), device.classic, device.dm);
    } catch (const std::exception& e) {
      return QStringLiteral("%1 failed: %2").arg(label, QString::fromUtf8(e.what()));
    }
    const Texts after = storedTexts(store, _pairs);
    for (const auto& [kind, list] : before) {
      const QStringList now = after.contains(kind) ? after.at(kind) : QStringList{};
      if (const QString lost = missingFrom(now, list); !lost.isEmpty()) {
        return QStringLiteral("%1 changed or removed a stored record of %2: %3").arg(label, kind, lost);
      }
    }
    const auto stored = [&](const QString& kind, const QString& text) {
      return after.contains(kind) && after.at(kind).contains(text);
    };
    const auto sizeOf = [](const Texts& t, const QString& kind) { return t.contains(kind) ? t.at(kind).size() : 0; };
    // The games the pull takes: new ids, the first package of each.
    std::set<QString> taken;
    int repeatedGames = 0;
    for (const json::Value& v : doc.at("games").as_array()) {
      const QString id = json::toQString(v.as_object().at("id").as_string());
      if (heldIds.contains(id)) continue;
      if (!taken.insert(id).second) {
        ++repeatedGames;
        continue;
      }
      if (!stored(QStringLiteral("games"), json::writeQ(Game::fromJson(v.as_object()).toJson()))) {
        return QStringLiteral("%1: a new game is not stored as the set holds it: %2").arg(label, json::writeQ(v));
      }
    }
    const qsizetype grew = sizeOf(after, QStringLiteral("games")) - sizeOf(before, QStringLiteral("games"));
    if (grew != qsizetype(taken.size()) || counts.games != std::int64_t(taken.size())) {
      return QStringLiteral("%1 took %2 games, stored %3, said %4").arg(label).arg(taken.size()).arg(grew).arg(counts.games);
    }
    if (counts.repeated.games != repeatedGames) {
      return QStringLiteral("%1: %2 games named again, counted %3").arg(label).arg(repeatedGames).arg(counts.repeated.games);
    }
    // Their records: stored as the set holds them, held already, or counted; one per key.
    int stonesOfHeld = 0;
    for (const QString& kind : {QStringLiteral("shots"), QStringLiteral("stones"), QStringLiteral("endScores")}) {
      std::set<QString> seen;
      int repeats = 0;
      for (const json::Value& v : doc.at(json::fromQString(kind).c_str()).as_array()) {
        const json::Object& o = v.as_object();
        // Only the first package of a game taken carries records into the device.
        if (!taken.contains(json::toQString(o.at("gameId").as_string()))) continue;
        const QString key = keyOf(kind, o);
        if (!seen.insert(key).second) {
          ++repeats;
          continue;
        }
        if (heldKeys[kind].contains(key)) continue;
        if (kind == QLatin1String("stones") &&
            heldDeliveries.contains(json::toQString(o.at("gameId").as_string()) + QLatin1Char('_') +
                                    json::writeQ(o.at("endNumber")) + QLatin1Char('_') +
                                    json::writeQ(o.at("shotNumber")))) {
          ++stonesOfHeld;
          continue;
        }
        QString expected;
        if (kind == QLatin1String("shots")) {
          expected = json::writeQ(ShotRecord::fromJson(o).toJson());
        } else if (kind == QLatin1String("stones")) {
          expected = json::writeQ(StonePosition::fromJson(o).toJson());
        } else {
          expected = json::writeQ(EndScore::fromJson(o).toJson());
        }
        if (!stored(kind, expected)) {
          return QStringLiteral("%1 lost a record of %2 without a word: %3").arg(label, kind, expected);
        }
      }
      const int counted = kind == QLatin1String("shots")    ? counts.repeated.shots
                          : kind == QLatin1String("stones") ? counts.repeated.stones
                                                            : counts.repeated.endScores;
      if (counted != repeats) {
        return QStringLiteral("%1: %2 repeats of %3 in the set, counted %4").arg(label).arg(repeats).arg(kind).arg(counted);
      }
      if (kind != QLatin1String("stones")) {
        std::map<QString, int> times;
        for (const QString& t : after.contains(kind) ? after.at(kind) : QStringList{}) {
          ++times[keyOf(kind, json::parse(t.toStdString()).as_object())];
        }
        for (const auto& [key, n] : times) {
          if (n > 1) return QStringLiteral("%1: %2 stored %3 times under one key %4").arg(label, kind).arg(n).arg(key);
        }
      }
    }
    if (stonesOfHeld != counts.stonesOfHeldDeliveries) {
      return QStringLiteral("%1: %2 stones of held deliveries, counted %3").arg(label).arg(stonesOfHeld).arg(counts.stonesOfHeldDeliveries);
    }
    // Tournaments and teams: stored, held already, or counted as named again.
    const std::pair<QString, QString> others[] = {
        {QStringLiteral("tournaments"), QStringLiteral("tournaments")},
        {_pairs ? QStringLiteral("dmTeams") : QStringLiteral("teams"), QStringLiteral("teams")}};
    for (const auto& [docKey, kind] : others) {
      std::set<QString> seen;
      int repeats = 0;
      for (const json::Value& v : doc.at(json::fromQString(docKey).c_str()).as_array()) {
        const QString key = keyOf(kind, v.as_object());
        if (heldKeys[kind].contains(key)) continue;
        if (!seen.insert(key).second) {
          ++repeats;
          continue;
        }
        QString expected;
        if (kind == QLatin1String("tournaments")) {
          expected = json::writeQ(Tournament::fromJson(v.as_object()).toJson());
        } else if (_pairs) {
          expected = json::writeQ(DmTeam::fromJson(v.as_object()).toJson());
        } else {
          expected = json::writeQ(Team::fromJson(v.as_object()).toJson());
        }
        if (!stored(kind, expected)) {
          return QStringLiteral("%1 lost a record of %2 without a word: %3").arg(label, kind, expected);
        }
      }
      const int counted = kind == QLatin1String("tournaments") ? counts.repeated.tournaments : counts.repeated.teams;
      if (counted != repeats) {
        return QStringLiteral("%1: %2 repeats of %3 in the set, counted %4").arg(label).arg(repeats).arg(kind).arg(counted);
      }
    }
    return {};
  }

  bool _pairs;
  std::uint64_t _seed;
};

TEST_P(ImportPropertyTest, PullsFromTheOlderBackEndKeepWhatIsStoredAndLoseNothing) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const QString failed = PullCheck(GetParam().pairs, seed).run();
    if (!failed.isEmpty()) {
      ADD_FAILURE() << (GetParam().pairs ? "pairs" : "classic") << " pull seed " << seed << ": " << failed.toStdString();
      return;
    }
  }
}

}  // namespace importprop
}  // namespace
}  // namespace brumora
