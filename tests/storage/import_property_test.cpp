// Records coming in, as a property: seeded random exchange documents of both disciplines (games
// with their deliveries, stones and end scores, teams, tournaments and lineups, with far numbers
// and repeats) brought into real stores in a temporary folder by each of the three ways records
// come in, each checked against what that way promises:
// - a file import: nothing stored changes or goes, what a file holds is added or was stored
//   already, a file imported twice adds nothing the second time, and an export imported into an
//   empty folder gives every record back field by field;
// - a pull from the older back end: nothing stored changes or goes, and every record of a game the
//   pull takes is stored as the set holds it, was stored under its key already, or is counted;
// - a package of the per-entity synchronisation (import_property_sync.cpp): a game the back end
//   sends again replaces the device's copy, so the device must hold what the synchronisation's
//   rules give: the package's records, the first of each key, the later ones counted in the run's
//   log, and everything the package does not name as it was.
//
// A failure is shrunk to the smallest documents found that still break the same promise, and
// printed with its seed.
//
// CI plays a fixed set of seeds; BRUMORA_PROPERTY_SEEDS=N plays 20 x N more of each discipline on
// every way (from BRUMORA_PROPERTY_FIRST_SEED, 1000 by default), BRUMORA_PROPERTY_UNGATED=1 also
// draws what the generator's gates leave out.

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
#include "storage/import_property.h"
#include "storage/import_result.h"
#include "storage/lineup_codec.h"
#include "storage/lineups_table.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/teams_table.h"

#include <QFile>
#include <QStringList>
#include <QUuid>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace brumora::importprop {
namespace {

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

  // The seed's files imported in turn, the last one twice: the first broken promise, or nothing.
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

// The same documents pulled from the older back end, which adds what the device lacks: each game
// travels as a package with its own records, teams and tournaments beside them. Nothing stored
// changes or goes, and every record of a game the pull takes is stored as the set holds it, was
// stored under its key already, or is counted (a repeat of its key, a stone of a held delivery).
class PullCheck {
 public:
  explicit PullCheck(bool pairs) : _pairs(pairs) {}

  // The seed's documents pulled in turn: the first broken promise, or nothing.
  QString run(const std::vector<json::Object>& sets) {
    QTemporaryDir home;
    if (!home.isValid()) return QStringLiteral("no folder");
    Installation device(home.path());
    for (std::size_t set = 0; set < sets.size(); ++set) {
      if (QString failed = pullOnce(device, sets[set], QStringLiteral("set %1").arg(set)); !failed.isEmpty()) return failed;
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
};

// The three ways records come in, each over the same seeded documents.
struct WayIn {
  const char* name;
  const char* order;  // how a way brings the documents in, for the report of a failure
  WayCheck check;
};

const WayIn kFileImport{"import", "imported in turn, the last twice",
                        [](bool pairs, const std::vector<json::Object>& files) { return ImportCheck(pairs).run(files); }};
const WayIn kOlderPull{"older pull", "pulled in turn",
                       [](bool pairs, const std::vector<json::Object>& sets) { return PullCheck(pairs).run(sets); }};
const WayIn kSyncPackages{"sync package", "put on the back end in turn, a run after each", syncPackagesHold};

struct SeedCase {
  const char* name;
  const WayIn* way;
  bool pairs;
  std::uint64_t seeds;  // CI plays seeds 1 to this
};

void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class ImportPropertyTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(ImportPropertyTest, KeepsWhatIsStoredAndLosesNothing) {
  const SeedCase& c = GetParam();
  for (std::uint64_t seed = 1; seed <= c.seeds; ++seed) {
    if (!seedHolds(c.way->name, c.way->order, c.way->check, c.pairs, seed)) return;
  }
}

// A synchronisation run costs more than an import: CI plays fewer of its seeds.
INSTANTIATE_TEST_SUITE_P(Seeds, ImportPropertyTest,
                         ::testing::Values(SeedCase{"Import_classic", &kFileImport, false, 40},
                                           SeedCase{"Import_pairs", &kFileImport, true, 40},
                                           SeedCase{"OlderPull_classic", &kOlderPull, false, 40},
                                           SeedCase{"OlderPull_pairs", &kOlderPull, true, 40},
                                           SeedCase{"SyncPackages_classic", &kSyncPackages, false, 15},
                                           SeedCase{"SyncPackages_pairs", &kSyncPackages, true, 15}),
                         [](const ::testing::TestParamInfo<SeedCase>& i) { return std::string(i.param.name); });

TEST(ImportPropertySearch, ManySeedsWhenAsked) {
  const int seeds = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_SEEDS");
  if (seeds <= 0) GTEST_SKIP() << "BRUMORA_PROPERTY_SEEDS not set";
  bool ok = false;
  const int first = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_FIRST_SEED", &ok);
  const std::uint64_t from = ok ? std::uint64_t(first) : 1000;
  for (const WayIn* way : {&kFileImport, &kOlderPull, &kSyncPackages}) {
    int failures = 0;
    for (std::uint64_t seed = from; seed < from + std::uint64_t(seeds) * 20; ++seed) {
      for (bool pairs : {false, true}) failures += seedHolds(way->name, way->order, way->check, pairs, seed) ? 0 : 1;
    }
    std::fprintf(stderr, "import property, %s: %d seeds (%d documents) of each discipline, %d failing\n", way->name,
                 seeds * 20, seeds * 60, failures);
  }
}

}  // namespace
}  // namespace brumora::importprop
