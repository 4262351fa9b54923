// The import property's documents received by the per-entity synchronisation: each document is put
// on the fake back end as the account's entities (a game as one package with its shots, stone
// positions, end scores and lineups; tournaments; teams under the id a team without one is known
// by), a record or entity named twice in a document is named twice in the back end's answer, and
// the device runs after each document. What the device holds after a run is held against a model
// written from the synchronisation's rules:
// - an entity is fetched when the back end's version differs from the one the device last took;
//   of an entity the answer names twice the first counts, the later is counted in the run's log;
// - a fetched game replaces the stored one in place (or is appended), and its shots, stone
//   positions and end scores become the package's, the first record of each key, the later ones
//   counted in the run's log; its lineups are replaced when the package's can be read;
// - a fetched tournament or team replaces the stored one of its id in place, or is appended;
// - nothing else changes: the other games keep their records in their order, the other
//   discipline's store stays as it was.
// A game without an id cannot travel this way (a key names every entity by its id): such games are
// left out of the documents here.

#include "storage/import_property.h"

#include "json/date_time.h"
#include "models/dm_active_lineup.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "models/tournament.h"
#include "storage/game_store.h"
#include "storage/legacy_coords_migration.h"
#include "storage/lineup_codec.h"
#include "storage/lineups_table.h"
#include "storage/local_storage.h"
#include "storage/teams_table.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/two_device_harness.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace brumora::importprop {

namespace {

using test::FakeBackend;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::kHarnessAccount;
using test::SyncDevice;

// A game's records as texts, in their stored order.
struct GameRecords {
  QStringList shots;
  QStringList stones;
  QStringList endScores;
  friend bool operator==(const GameRecords&, const GameRecords&) = default;
};

// What one discipline's store holds: entities by id in their stored order, records and lineups by
// game id.
struct Holding {
  std::vector<std::pair<QString, QString>> games;
  std::map<QString, GameRecords> records;
  std::map<QString, QString> lineups;
  std::vector<std::pair<QString, QString>> tournaments;
  std::vector<std::pair<QString, QString>> teams;
};

QString textOf(const json::Object& o) { return json::writeQ(o); }

QString classicLineupsText(const ClassicLineups& l) { return json::writeQ(classicLineupsToJson(l)); }

// The id a team stored without one is known by: "legacy_" and the first 20 hexadecimal digits of
// the SHA-1 of the discipline word, "|" and the name.
QString teamIdOfName(bool pairs, const QString& name) {
  const QByteArray digest = QCryptographicHash::hash((pairs ? QStringLiteral("dm|") : QStringLiteral("classic|")).toUtf8() +
                                                         name.toUtf8(),
                                                     QCryptographicHash::Sha1);
  return QStringLiteral("legacy_") + QString::fromLatin1(digest.toHex().left(20));
}

Holding holdingOf(LocalStorage& s, bool pairs) {
  Holding h;
  GameStore& g = s.gameStore();
  for (const Game& game : g.loadGames()) {
    h.games.emplace_back(game.id, textOf(game.toJson()));
    if (pairs) {
      if (auto l = s.lineups().loadDm(game.id)) h.lineups[game.id] = textOf(l->toJson());
    } else {
      if (auto l = s.lineups().loadClassic(game.id)) h.lineups[game.id] = classicLineupsText(*l);
    }
  }
  for (const ShotRecord& r : g.loadShots()) h.records[r.gameId].shots << textOf(r.toJson());
  for (const StonePosition& r : g.loadStonePositions()) h.records[r.gameId].stones << textOf(r.toJson());
  for (const EndScore& r : g.loadEndScores()) h.records[r.gameId].endScores << textOf(r.toJson());
  for (const Tournament& r : g.loadTournaments()) h.tournaments.emplace_back(r.id, textOf(r.toJson()));
  if (pairs) {
    for (const DmTeam& r : s.teams().loadDm()) h.teams.emplace_back(r.id(), textOf(r.toJson()));
  } else {
    for (const Team& r : s.teams().loadClassic()) h.teams.emplace_back(r.id.value_or(teamIdOfName(false, r.name)), textOf(r.toJson()));
  }
  return h;
}

// Replaces the entity of that id in place, or appends it.
void putById(std::vector<std::pair<QString, QString>>& list, const QString& id, const QString& text) {
  for (auto& [held, value] : list) {
    if (held == id) {
      value = text;
      return;
    }
  }
  list.emplace_back(id, text);
}

json::Object withoutId(json::Object o) {
  o.erase("id");
  return o;
}

json::Object withId(json::Object o, const QString& id) {
  o["id"] = json::str(id);
  return o;
}

// One entity of a document as the back end holds it.
struct Entity {
  QString key;
  json::Object item;
};

// What a fetched game stores, by the rules, and the later records of a key it names.
struct GameLanding {
  QString game;
  GameRecords records;
  std::optional<QString> lineups;  // none: the stored lineups stay
  int repeatedShots = 0;
  int repeatedStones = 0;
  int repeatedEndScores = 0;
};

// Keeps the first record of each key, as the record kind reads it; counts the later ones.
template <class Record>
void firstOfEachKeyOnly(std::vector<Record>& records, const QString& kind, int& repeated) {
  std::vector<Record> kept;
  std::set<QString> seen;
  for (Record& r : records) {
    if (seen.insert(keyOf(kind, r.toJson())).second) {
      kept.push_back(std::move(r));
    } else {
      ++repeated;
    }
  }
  records = std::move(kept);
}

// The package's list: its object elements with "gameId" set to the game's id, read by the record
// kind; other elements are skipped, and a value that is no array gives nothing.
template <class Record>
std::vector<Record> recordsOf(const json::Object& package, const char* list, const QString& id) {
  std::vector<Record> out;
  const json::Value* value = package.if_contains(list);
  if (value == nullptr || !value->is_array()) return out;
  for (const json::Value& element : value->as_array()) {
    if (!element.is_object()) continue;
    json::Object copy = element.as_object();
    copy["gameId"] = json::str(id);
    out.push_back(Record::fromJson(copy));
  }
  return out;
}

GameLanding landingOf(bool pairs, const QString& id, const json::Object& package) {
  GameLanding l;
  l.game = textOf(Game::fromJson(withId(package, id)).toJson());
  std::vector<ShotRecord> shots = recordsOf<ShotRecord>(package, "shots", id);
  std::vector<StonePosition> stones = recordsOf<StonePosition>(package, "stones", id);
  std::vector<EndScore> scores = recordsOf<EndScore>(package, "endScores", id);
  // The first of each key, before the coordinates of an older recording are worked out.
  firstOfEachKeyOnly(shots, QStringLiteral("shots"), l.repeatedShots);
  firstOfEachKeyOnly(stones, QStringLiteral("stones"), l.repeatedStones);
  firstOfEachKeyOnly(scores, QStringLiteral("endScores"), l.repeatedEndScores);
  std::optional<DateTime> createdAt;
  if (const json::Value* text = package.if_contains("createdAt"); text != nullptr && text->is_string()) {
    createdAt = DateTime::tryParse(json::toQString(text->as_string()));
  }
  if (auto converted = LegacyCoordsMigration::convertGame(createdAt, id, pairs ? BankLayout::doubleMixed : BankLayout::classic,
                                                          shots, stones)) {
    shots = std::move(converted->shots);
    stones = std::move(converted->stones);
  }
  for (const ShotRecord& r : shots) l.records.shots << textOf(r.toJson());
  for (const StonePosition& r : stones) l.records.stones << textOf(r.toJson());
  for (const EndScore& r : scores) l.records.endScores << textOf(r.toJson());
  if (const json::Value* value = package.if_contains("lineups"); value != nullptr && value->is_object()) {
    try {
      if (pairs) {
        l.lineups = textOf(DmActiveLineup::fromJson(value->as_object()).toJson());
      } else {
        ClassicLineups lineups;
        for (const auto& [side, players] : value->as_object()) {
          QList<Player>& list = lineups[QString::fromUtf8(side.data(), qsizetype(side.size()))];
          for (const json::Value& p : players.as_array()) list.append(Player::fromJson(p.as_object()));
        }
        l.lineups = classicLineupsText(lineups);
      }
    } catch (const std::exception&) {
      l.lineups.reset();
    }
  }
  return l;
}

// The records of one game of a document.
json::Array ofGameIn(const json::Object& doc, const char* list, const json::Value& id) {
  json::Array out;
  for (const json::Value& v : doc.at(list).as_array()) {
    if (v.as_object().at("gameId") == id) out.push_back(v);
  }
  return out;
}

json::Object itemOf(const QString& key, const char* kind, bool pairs, std::int64_t updatedAt, json::Object data) {
  json::Object i;
  i["key"] = json::str(key);
  i["kind"] = kind;
  i["discipline"] = pairs ? "double_mixed" : "classic";
  i["updated_at"] = updatedAt;
  i["etag"] = json::str(QString::fromStdString(json::etagOf(json::Value(data))));
  i["deleted"] = false;
  i["data"] = std::move(data);
  return i;
}

// Some packages come in odd shapes, as an older version or another device may send them: a list
// missing or not a list, elements that are no records, lineups that cannot be read. Which ones
// follows from the package's text, so that a shrunk document keeps what it can of its shapes.
void misshape(json::Object& package, std::size_t draw) {
  switch (draw % 12) {
    case 0:
      package.erase("shots");
      break;
    case 1:
      package["endScores"] = json::Object{};
      break;
    case 2: {
      json::Array& stones = package["stones"].as_array();
      stones.insert(stones.begin(), json::Value(7));
      stones.push_back(json::Value("stone"));
      break;
    }
    case 3:
      package["lineups"] = "none";
      break;
    case 4:
      package["lineups"] = json::Object{{"red", 5}};
      break;
    default:
      break;
  }
}

// The document's entities in its order, every one named as often as the document names it.
std::vector<Entity> entitiesOf(bool pairs, const json::Object& doc, std::int64_t updatedAt) {
  std::vector<Entity> out;
  for (const json::Value& v : doc.at("games").as_array()) {
    const json::Object& game = v.as_object();
    const QString id = json::toQString(game.at("id").as_string());
    if (id.isEmpty()) continue;
    json::Object package = withoutId(game);
    package["discipline"] = pairs ? "double_mixed" : "classic";
    package["shots"] = ofGameIn(doc, "shots", game.at("id"));
    package["stones"] = ofGameIn(doc, "stones", game.at("id"));
    package["endScores"] = ofGameIn(doc, "endScores", game.at("id"));
    if (const json::Value* l = doc.at("lineups").as_object().if_contains(json::fromQString(id))) package["lineups"] = *l;
    misshape(package, qHash(json::writeQ(package)));
    const QString key = QStringLiteral("game:") + id;
    out.push_back({key, itemOf(key, "game", pairs, updatedAt, std::move(package))});
  }
  for (const json::Value& v : doc.at("tournaments").as_array()) {
    const QString key = QStringLiteral("tournament:") + json::toQString(v.as_object().at("id").as_string());
    out.push_back({key, itemOf(key, "tournament", pairs, updatedAt, withoutId(v.as_object()))});
  }
  for (const json::Value& v : doc.at(pairs ? "dmTeams" : "teams").as_array()) {
    const QString name = json::toQString(v.as_object().at("name").as_string());
    const QString key = (pairs ? QStringLiteral("team:dm:") : QStringLiteral("team:classic:")) + teamIdOfName(pairs, name);
    out.push_back({key, itemOf(key, "team", pairs, updatedAt, withoutId(v.as_object()))});
  }
  return out;
}

// What the run wrote to its log about records and items named again.
struct LoggedRepeats {
  int items = 0;
  int shots = 0;
  int stones = 0;
  int endScores = 0;
};

QStringList& runLog() {
  static QStringList lines;
  return lines;
}

// Keeps what the code under test logs while it lives.
class RunLogCapture {
 public:
  RunLogCapture() {
    runLog().clear();
    _previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { runLog().append(text); });
  }
  ~RunLogCapture() { qInstallMessageHandler(_previous); }
  RunLogCapture(const RunLogCapture&) = delete;
  RunLogCapture& operator=(const RunLogCapture&) = delete;

 private:
  QtMessageHandler _previous = nullptr;
};

LoggedRepeats loggedRepeats(const QStringList& lines) {
  static const QRegularExpression items(QStringLiteral("items the answer named again, the first of each kept: ([0-9]+)"));
  static const QRegularExpression records(QStringLiteral(
      "records a received game named again.*shots ([0-9]+), stone positions ([0-9]+), end scores ([0-9]+)"));
  LoggedRepeats r;
  for (const QString& line : lines) {
    if (const auto m = items.match(line); m.hasMatch()) r.items += m.captured(1).toInt();
    if (const auto m = records.match(line); m.hasMatch()) {
      r.shots += m.captured(1).toInt();
      r.stones += m.captured(2).toInt();
      r.endScores += m.captured(3).toInt();
    }
  }
  return r;
}

// The first way `got` differs from `want`, or nothing.
QString differenceOf(const Holding& want, const Holding& got, const std::vector<QString>& heldIds, const char* kind,
                     const std::vector<std::pair<QString, QString>> Holding::* list) {
  const auto& w = want.*list;
  const auto& g = got.*list;
  // The entities held before keep their places; the new ones follow them.
  for (std::size_t i = 0; i < heldIds.size(); ++i) {
    if (i >= g.size() || g[i].first != heldIds[i]) {
      return QStringLiteral("the stored %1 are not in their places: %2 held first at %3").arg(kind, heldIds[i]).arg(i);
    }
  }
  std::map<QString, QString> wantById(w.begin(), w.end());
  std::map<QString, QString> gotById;
  for (const auto& [id, text] : g) {
    if (!gotById.emplace(id, text).second) return QStringLiteral("%1 %2 stored twice").arg(kind, id);
  }
  for (const auto& [id, text] : wantById) {
    const auto it = gotById.find(id);
    if (it == gotById.end()) return QStringLiteral("%1 %2 lost: %3").arg(kind, id, text);
    if (it->second != text) return QStringLiteral("%1 %2 stored as %3, the rules give %4").arg(kind, id, it->second, text);
  }
  for (const auto& [id, text] : gotById) {
    if (!wantById.contains(id)) return QStringLiteral("%1 %2 stored from nowhere: %3").arg(kind, id, text);
  }
  return {};
}

QString recordsDifference(const QString& gameId, const char* kind, const QStringList& want, const QStringList& got) {
  if (want == got) return {};
  if (const QString lost = missingFrom(got, want); !lost.isEmpty()) {
    return QStringLiteral("a record of %1 of game %2 lost or changed: %3").arg(kind, gameId, lost);
  }
  if (const QString extra = missingFrom(want, got); !extra.isEmpty()) {
    return QStringLiteral("a record of %1 of game %2 stored that the rules do not give: %3").arg(kind, gameId, extra);
  }
  return QStringLiteral("the records of %1 of game %2 are out of their order").arg(kind, gameId);
}

QString holdingDifference(const Holding& want, const Holding& got, const Holding& before) {
  const auto idsOf = [](const std::vector<std::pair<QString, QString>>& list) {
    std::vector<QString> ids;
    for (const auto& [id, text] : list) ids.push_back(id);
    return ids;
  };
  if (QString d = differenceOf(want, got, idsOf(before.games), "games", &Holding::games); !d.isEmpty()) return d;
  if (QString d = differenceOf(want, got, idsOf(before.tournaments), "tournaments", &Holding::tournaments); !d.isEmpty()) {
    return d;
  }
  if (QString d = differenceOf(want, got, idsOf(before.teams), "teams", &Holding::teams); !d.isEmpty()) return d;
  std::set<QString> gameIds;
  for (const auto& [id, r] : want.records) gameIds.insert(id);
  for (const auto& [id, r] : got.records) gameIds.insert(id);
  for (const QString& id : gameIds) {
    const GameRecords none;
    const GameRecords& w = want.records.contains(id) ? want.records.at(id) : none;
    const GameRecords& g = got.records.contains(id) ? got.records.at(id) : none;
    if (QString d = recordsDifference(id, "shots", w.shots, g.shots); !d.isEmpty()) return d;
    if (QString d = recordsDifference(id, "stones", w.stones, g.stones); !d.isEmpty()) return d;
    if (QString d = recordsDifference(id, "endScores", w.endScores, g.endScores); !d.isEmpty()) return d;
  }
  if (want.lineups != got.lineups) {
    for (const auto& [id, text] : want.lineups) {
      if (!got.lineups.contains(id) || got.lineups.at(id) != text) {
        return QStringLiteral("the lineups of game %1 stored as %2, the rules give %3")
            .arg(id, got.lineups.contains(id) ? got.lineups.at(id) : QStringLiteral("none"), text);
      }
    }
    return QStringLiteral("lineups stored that the rules do not give");
  }
  return {};
}

class SyncPackagesCheck {
 public:
  explicit SyncPackagesCheck(bool pairs) : _pairs(pairs) {}

  QString run(const std::vector<json::Object>& documents) {
    FakeHttpServer server;
    FakeBackend backend(server);
    SyncDevice device(server, backend, QStringLiteral("pc"));
    // The run reports sent last have finished before the back end goes.
    struct Settled {
      SyncDevice& device;
      ~Settled() { device.settleReports(); }
    } settled{device};
    std::vector<std::pair<QString, json::Object>> later;
    backend.alterReply = [&later](const FakeRequest& request, FakeReply& reply) {
      if (!request.path.endsWith(QStringLiteral("/sync/v3/get")) || reply.status != 200 || later.empty()) return;
      json::Object body = json::asObject(json::parse(reply.body.toStdString()));
      json::Array out;
      for (const json::Value& i : body["items"].as_array()) {
        out.push_back(i);
        const QString key = json::toQString(i.as_object().at("key").as_string());
        for (const auto& [k, again] : later) {
          if (k == key) out.push_back(again);
        }
      }
      body["items"] = std::move(out);
      reply.body = QByteArray::fromStdString(json::write(json::Value(std::move(body))));
    };
    std::map<QString, QString> taken;  // key -> etag of the version the device last took
    for (std::size_t set = 0; set < documents.size(); ++set) {
      const QString label = QStringLiteral("set %1").arg(set);
      const std::vector<Entity> entities =
          entitiesOf(_pairs, documents[set], 1714557600000 + std::int64_t(set) * 60000);
      // The back end keeps the first version of each key; the answer names the later ones after it.
      std::vector<const Entity*> fetched;
      std::map<QString, int> times;
      later.clear();
      for (const Entity& e : entities) {
        if (++times[e.key] > 1) {
          later.emplace_back(e.key, e.item);
          continue;
        }
        const QString etag = json::toQString(e.item.at("etag").as_string());
        if (!taken.contains(e.key) || taken.at(e.key) != etag) fetched.push_back(&e);
        taken[e.key] = etag;
        backend.store(kHarnessAccount, e.item);
      }
      std::erase_if(later, [&](const auto& l) {
        return std::none_of(fetched.begin(), fetched.end(), [&](const Entity* e) { return e->key == l.first; });
      });

      LocalStorage& store = _pairs ? device.dm() : device.classic();
      const Holding before = holdingOf(store, _pairs);
      Holding want = before;
      LoggedRepeats expected;
      expected.items = int(later.size());
      for (const Entity* e : fetched) {
        const json::Object& data = e->item.at("data").as_object();
        const QString id = e->key.mid(e->key.lastIndexOf(QLatin1Char(':')) + 1);
        if (e->key.startsWith(QStringLiteral("game:"))) {
          GameLanding l;
          try {
            l = landingOf(_pairs, id, data);
          } catch (const std::exception& error) {
            return QStringLiteral("%1: the model cannot read game %2: %3").arg(label, id, QString::fromUtf8(error.what()));
          }
          putById(want.games, id, l.game);
          want.records[id] = l.records;
          if (want.records[id] == GameRecords{}) want.records.erase(id);
          if (l.lineups) want.lineups[id] = *l.lineups;
          expected.shots += l.repeatedShots;
          expected.stones += l.repeatedStones;
          expected.endScores += l.repeatedEndScores;
        } else if (e->key.startsWith(QStringLiteral("tournament:"))) {
          putById(want.tournaments, id, textOf(Tournament::fromJson(withId(data, id)).toJson()));
        } else if (_pairs) {
          putById(want.teams, id, textOf(DmTeam::fromJson(withId(data, id)).toJson()));
        } else {
          putById(want.teams, id, textOf(Team::fromJson(withId(data, id)).toJson()));
        }
      }

      SyncReport report;
      QStringList log;
      {
        const RunLogCapture capture;
        report = device.run();
        log = runLog();
      }
      if (report.result) return QStringLiteral("%1: the run ended with %2").arg(label, *report.result);
      if (report.pulled != std::int64_t(fetched.size()) || report.pushed != 0) {
        return QStringLiteral("%1: %2 entities to take, the run pulled %3 and pushed %4")
            .arg(label).arg(fetched.size()).arg(report.pulled).arg(report.pushed);
      }
      const Holding got = holdingOf(store, _pairs);
      if (QString d = holdingDifference(want, got, before); !d.isEmpty()) return label + QStringLiteral(": ") + d;
      const Holding other = holdingOf(_pairs ? device.classic() : device.dm(), !_pairs);
      if (!other.games.empty() || !other.records.empty() || !other.tournaments.empty() || !other.teams.empty()) {
        return QStringLiteral("%1: the other discipline's store took records").arg(label);
      }
      const LoggedRepeats logged = loggedRepeats(log);
      if (logged.items != expected.items) {
        return QStringLiteral("%1: %2 entities named again, the log counts %3").arg(label).arg(expected.items).arg(logged.items);
      }
      if (logged.shots != expected.shots || logged.stones != expected.stones || logged.endScores != expected.endScores) {
        return QStringLiteral("%1: records named again in the games taken (shots %2, stones %3, end scores %4), the log counts %5, %6, %7")
            .arg(label).arg(expected.shots).arg(expected.stones).arg(expected.endScores)
            .arg(logged.shots).arg(logged.stones).arg(logged.endScores);
      }
    }
    return {};
  }

 private:
  bool _pairs;
};

}  // namespace

QString syncPackagesHold(bool pairs, const std::vector<json::Object>& documents) {
  return SyncPackagesCheck(pairs).run(documents);
}

}  // namespace brumora::importprop
