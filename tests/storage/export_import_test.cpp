/*
 * These tests carry a store through export and import and compare what comes back. Most cases run
 * once per store kind: they seed a store or build a document by hand, turn it into JSON text,
 * import that and check the returned counts against the stored records. Game ids tie the cases
 * together, since a game not yet in the store gets a new id derived from a salt in the preferences
 * and its old id, and its records must follow it. Other cases check that damaged input changes
 * nothing. The last ones cover the id derivation, the result text and the lineup reader directly.
 */
#include "json/json.h"
#include "models/export_snapshot.h"
#include "records.h"
#include "storage/export_snapshot_builder.h"
#include "storage/import_document.h"
#include "storage/import_id_remap.h"
#include "storage/import_result.h"
#include "storage_fixture.h"
#include "store_kinds.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

// Stores two teams, one tournament and two games, each game with two shots, two stones and one end
// score. The tests below rely on the totals (4 shots, 4 stones, 2 end scores) and on g1 being
// stored before g2, so a change here has to be carried into their expected counts and indexes.
template <class Kind>
void seed(typename Kind::Store& s) {
  s.teams().save({Kind::team("Ice", QString("team-1")), Kind::team("Снег")});
  s.tournaments().add(test::tournament("t1", "Кубок"));
  for (const QString& id : {QStringLiteral("g1"), QStringLiteral("g2")}) {
    // Only g1 belongs to the tournament, so the round trip covers a game with a tournament and one
    // without.
    s.gameStore().addGame(test::game(id, id == "g1" ? std::optional<QString>("t1") : std::nullopt));
    s.deliveries().addShot(test::shot(id, 1, 1, "первый"));
    s.deliveries().addShot(test::shot(id, 1, 2));
    s.deliveries().addStonePositions({test::stone(id, 1, 1, 0.25), test::stone(id, 1, 2, 0.5)});
    s.endScores().upsert({id, 1, 2, 0});
  }
  Kind::saveLineup(s, "g2");
}

// The exported JSON object with every game id replaced as an import with `salt` replaces it.
json::Object remapped(json::Object doc, const QString& salt) {
  // The new id depends on nothing but the salt and the old id, which is why the test can work out
  // beforehand what the import will store.
  const auto fresh = [&](const json::Value& v) {
    return json::str(ImportIdRemap::newGameId(salt, json::toQString(v.as_string())));
  };
  for (auto& g : doc["games"].as_array()) g.as_object()["id"] = fresh(g.as_object()["id"]);
  for (const char* list : {"shots", "stones", "endScores"}) {
    for (auto& r : doc[list].as_array()) r.as_object()["gameId"] = fresh(r.as_object()["gameId"]);
  }
  // Lineups are keyed by game id, so here the keys themselves change while the values stay. A
  // second object is filled because the keys cannot be replaced in the one being walked.
  json::Object lineups;
  for (const auto& e : doc["lineups"].as_object()) {
    lineups[json::fromQString(ImportIdRemap::newGameId(salt, QString::fromUtf8(e.key().data(), e.key().size())))] = e.value();
  }
  doc["lineups"] = std::move(lineups);
  return doc;
}

json::Object documentAt(const QString& path) {
  return json::parse(readBytes(path).toStdString()).as_object();
}

template <class Kind>
class ExportImportTest : public test::BothStores<Kind> {
 protected:
  ImportResult import(const QByteArray& text) {
    // Both kinds call the same import, which takes the mixed doubles store as its second argument.
    // For the classic kind the fixture's store is the receiver and a mixed doubles one is made
    // just for the call; otherwise the fixture's store is that argument.
    if constexpr (std::is_same_v<Kind, test::ClassicKind>) {
      LocalStorage unused(GameDiscipline::doubleMixed, this->paths(), this->_prefs);
      return this->_store->importAllDataFromJsonString(QString::fromUtf8(text), unused);
    } else {
      return this->_records->importAllDataFromJsonString(QString::fromUtf8(text), *this->_store);
    }
  }
};
TYPED_TEST_SUITE(ExportImportTest, test::StoreKinds, test::KindNames);

TYPED_TEST(ExportImportTest, ExportThenClearThenImportRestoresEveryList) {
  seed<TypeParam>(*this->_store);
  // Drops what seeding recorded, so that the zero uploads below speak of the export alone.
  this->_changes.clear();
  const QString file = this->_store->exportAllDataToFile();
  EXPECT_EQ(this->uploads(), 0);

  // A private file in a private folder, named by the local time.
  const QFileInfo info(file);
  EXPECT_EQ(info.absolutePath(), QFileInfo(this->paths().ensureExportDir()).absoluteFilePath());
  EXPECT_TRUE(info.absolutePath().startsWith(this->_dir.path() + "/tmp/brumora-exports"));
  // The parts of the time are joined by dashes instead of colons, as in T09-30-05, and the pattern
  // is anchored at both ends so that nothing may follow the extension.
  EXPECT_TRUE(QRegularExpression("^" + this->layout().exportFilePrefix +
                                 R"(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.json$)")
                  .match(info.fileName())
                  .hasMatch())
      << info.fileName().toStdString();
  // In Qt's permission flags the two low hex digits are group and others, so the mask 0x0077 asks
  // that neither may read, write or execute; the owner's bits are not looked at.
  EXPECT_EQ(info.permissions() & 0x0077, 0);
  EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & 0x0077, 0);
  EXPECT_EQ(QDir(info.absolutePath()).entryList(QDir::Files), QStringList{info.fileName()});

  const json::Object exported = documentAt(file);
  EXPECT_EQ(json::toQString(exported.at("discipline").as_string()), this->layout().documentDiscipline);
  const bool dm = this->layout().teamsFile.startsWith("dm_");
  // Both team lists are present in each document. The one of the other discipline is an empty
  // array, not a missing member, on which at() would fail.
  EXPECT_EQ(exported.at("teams").as_array().size(), dm ? 0u : 2u);
  EXPECT_EQ(exported.at("dmTeams").as_array().size(), dm ? 2u : 0u);
  EXPECT_EQ(exported.at("lineups").as_object().size(), dm ? 1u : 0u);  // classic exports none
  EXPECT_EQ(exported.at("shots").as_array().size(), 4u);

  // The games have to be gone before the import: games still stored would keep their ids and add
  // nothing.
  this->_store->clearSyncableData();
  const ImportResult added = this->import(readBytes(file));
  EXPECT_EQ(added, (ImportResult{.teams = 2, .games = 2, .shots = 4, .stones = 4, .endScores = 2,
                                 .tournaments = 1}));
  // This is the salt the import used, so the expected ids can be derived from it.
  const QString salt = *this->_prefs.getString("import_id_salt");
  // Exporting from a reopened store shows that the imported records were really written, not just
  // held in memory.
  const json::Object again = documentAt(this->reopen()->exportAllDataToFile());
  EXPECT_EQ(json::Value(again), json::Value(remapped(exported, salt)));
}

TYPED_TEST(ExportImportTest, ImportingTheSameDocumentTwiceAddsNothingTheSecondTime) {
  seed<TypeParam>(*this->_store);
  const QByteArray text = readBytes(this->_store->exportAllDataToFile());
  this->_store->clearSyncableData();
  EXPECT_FALSE(this->import(text).addedNothing());
  const json::Object once = documentAt(this->_store->exportAllDataToFile());
  this->_changes.clear();
  // The same salt and old ids lead to the same new ids, so the second import finds its games
  // already stored. With random ids it would double everything.
  EXPECT_EQ(this->import(text), ImportResult{});
  EXPECT_EQ(this->uploads(), 0);
  EXPECT_EQ(json::Value(documentAt(this->_store->exportAllDataToFile())), json::Value(once));
}

TYPED_TEST(ExportImportTest, StoredGamesKeepTheirIdsAndAStoredEndScoreWins) {
  seed<TypeParam>(*this->_store);
  json::Object doc = documentAt(this->_store->exportAllDataToFile());
  // The device still holds both games: nothing is new, except one end.
  doc["endScores"].as_array()[0].as_object()["redScore"] = 7;
  // End 2 of g1 is not stored yet, unlike end 1, whose red score was just changed to 7. Only this
  // one is counted as added.
  doc["endScores"].as_array().push_back(EndScore{"g1", 2, 0, 3}.toJson());
  const ImportResult added = this->import(QByteArray::fromStdString(json::write(doc)));
  EXPECT_EQ(added, ImportResult{.endScores = 1});
  const auto scores = this->_store->endScores().load();
  ASSERT_EQ(scores.size(), 3u);
  // The seeded 2 stays; the 7 from the document is ignored because that end already has a score.
  EXPECT_EQ(scores[0].redScore, 2);
  EXPECT_EQ(scores[2].yellowScore, 3);
  const auto games = this->_store->games().load(true);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].id, QString("g1"));
}

TYPED_TEST(ExportImportTest, ByteOrderMarkedDocumentImportsLikeThePlainOne) {
  seed<TypeParam>(*this->_store);
  const QByteArray text = readBytes(this->_store->exportAllDataToFile());
  this->_store->clearSyncableData();
  const ImportResult withMark = this->import("\xEF\xBB\xBF \n" + text + "\n");
  // Both imports must start from the same cleared store, or the second would find the games stored
  // and report nothing added.
  this->_store->clearSyncableData();
  EXPECT_EQ(this->import(text), withMark);
  EXPECT_EQ(withMark.games, 2);
  // Blank text, with or without the mark, is an empty import and not a format error.
  for (const char* nothing : {"", "  ", "\xEF\xBB\xBF", "\xEF\xBB\xBF \r\n"}) {
    EXPECT_EQ(this->import(nothing), ImportResult{}) << nothing;
  }
}

// A text that is not a readable document fails the import, naming where the damage lies when
// the reader knows it, and stores nothing.
TYPED_TEST(ExportImportTest, DamagedTextFailsTheImportAtItsPositionAndStoresNothing) {
  using Position = ImportFormatError::Position;
  seed<TypeParam>(*this->_store);
  const QByteArray whole = readBytes(this->_store->exportAllDataToFile());
  const QByteArray cut = whole.left(whole.size() / 2 + 7);
  // What the store holds, to see that a failed import writes nothing.
  const auto stored = [this] {
    QStringList state;
    for (const QString& key : this->_prefs.keys()) {
      try {
        state << key + "=" + this->_prefs.getString(key).value_or("");
      } catch (const std::exception&) {
        state << key;  // not a text
      }
    }
    const QDir folder(this->paths().dataDir());
    for (const QString& f : folder.entryList(QDir::Files)) state << f + ":" + readBytes(folder.filePath(f));
    return state;
  };
  // Taken once, before the first import, so that anything a failed case left behind, even a newly
  // made salt, would show in the comparison.
  const QStringList before = stored();
  struct Case {
    const char* name;
    QByteArray text;
    std::optional<Position> at;
  };
  // Lines and columns count from 1 and the byte-order mark takes no column. In the third line of
  // the blank-lines case, two spaces and the seven characters of the object are followed by a
  // space, which puts the x at column 11. After Cyrillic, 19 characters and four letters put the
  // end at 24, where bytes would give 28. An array or a string is valid JSON but no document, so
  // there is no position to name.
  const Case cases[] = {
      // Characters, not bytes: the export holds Cyrillic names.
      {"cut in half", cut, Position{1, QString::fromUtf8(cut).size() + 1}},
      {"not json", "hello", Position{1, 1}},
      {"broken key", "{broken", Position{1, 2}},
      {"after blank lines", "\n\r\n  {\"a\":1} x", Position{3, 11}},
      {"byte-order mark and a bad value", "\xEF\xBB\xBF{\"games\": [tru]}", Position{1, 15}},
      {"cut after Cyrillic", "{\"teams\":[{\"name\":\"\xD0\xA1\xD0\xBD\xD0\xB5\xD0\xB3", Position{1, 24}},
      {"an array", "[1,2]", std::nullopt},
      {"a string", "\"text\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)this->import(c.text);
      ADD_FAILURE() << "imported";
    } catch (const ImportFormatError& e) {
      EXPECT_EQ(e.position(), c.at) << e.what();
    }
    EXPECT_EQ(stored(), before);
  }
}

TYPED_TEST(ExportImportTest, DamagedListFailsTheExportAndWritesNoFile) {
  seed<TypeParam>(*this->_store);
  for (const QString& name : {this->layout().shotsFile, this->layout().teamsFile}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray good = readBytes(this->path(name));
    writeBytes(this->path(name), "[{\"gameId\":");
    // The store is reopened so that the list is read from the damaged file and not from memory.
    EXPECT_THROW((void)this->reopen()->exportAllDataToFile(), json::FormatError);
    EXPECT_TRUE(QDir(this->paths().ensureExportDir()).entryList(QDir::Files).isEmpty());
    // Put back so that the next round fails because of its own list and not this one.
    writeBytes(this->path(name), good);
  }
  // Tournaments are kept in the preferences, not in a file. The text here is valid JSON but an
  // object where a list is expected, and that too must stop the export.
  this->_prefs.setString(this->layout().tournamentsKey, "{}");
  EXPECT_THROW((void)this->_store->exportAllDataToFile(), json::FormatError);
}

// A game without an id comes in with its records under an id of its own (synchronisation refuses
// the empty one); a lineup of a game neither in the file nor stored is counted as skipped.
TYPED_TEST(ExportImportTest, EmptyIdGamesGetAnIdOfTheirOwnAndStrayLineupsAreCounted) {
  ExportSnapshot doc;
  doc.discipline = this->layout().documentDiscipline;
  doc.games = {test::game(""), test::game("new")};
  doc.shots = {test::shot("", 1, 1), test::shot("new", 1, 1)};
  doc.stones = {test::stone("", 1, 1, 0.1)};
  doc.endScores = {EndScore{"", 1, 1, 0}};
  this->_store->gameStore().addGame(test::game("stored"));
  // Gets a lineup in the stored form by saving one for a probe game and reading its raw text. The
  // probe key is removed again, or it would turn up among the lineup keys compared at the end.
  auto lineupObject = [&](const QString& id) {
    TypeParam::saveLineup(*this->_store, "probe");
    const auto text = *this->_prefs.getString(this->layout().lineupKeyPrefix + "probe");
    this->_prefs.remove(this->layout().lineupKeyPrefix + "probe");
    return ExportSnapshot::Lineup{id, json::parse(text).as_object()};
  };
  doc.lineups = {lineupObject(""), lineupObject("new"), lineupObject("stored"),
                 lineupObject("elsewhere")};
  const ImportResult added = this->import(QByteArray::fromStdString(json::write(doc.toJson())));
  // Of the four lineups only the one for "elsewhere" has no game: "stored" is not in the document
  // but is in the store, which is enough.
  EXPECT_EQ(added, (ImportResult{.games = 2, .shots = 2, .stones = 1, .endScores = 1, .lineupsWithoutGame = 1}));
  const QString salt = *this->_prefs.getString("import_id_salt");
  // Index 0 is the game stored before the import; the imported ones follow in document order.
  const QString emptyId = this->_store->games().load()[1].id;
  const QString newId = this->_store->games().load()[2].id;
  EXPECT_EQ(emptyId, ImportIdRemap::newGameId(salt, ""));
  EXPECT_EQ(newId, ImportIdRemap::newGameId(salt, "new"));
  EXPECT_EQ(this->_store->deliveries().loadShots()[0].gameId, emptyId);
  EXPECT_EQ(this->_store->deliveries().loadShots()[1].gameId, newId);
  EXPECT_EQ(this->_store->deliveries().loadStonePositions()[0].gameId, emptyId);
  EXPECT_EQ(this->_store->endScores().load()[0].gameId, emptyId);
  QStringList lineupKeys = this->_prefs.keys().filter(this->layout().lineupKeyPrefix);
  // The new ids vary with the salt, so their order cannot be known and both lists are sorted
  // before comparing.
  lineupKeys.sort();
  QStringList expected{this->layout().lineupKeyPrefix + emptyId, this->layout().lineupKeyPrefix + newId,
                       this->layout().lineupKeyPrefix + "stored"};
  expected.sort();
  EXPECT_EQ(lineupKeys, expected);
}

TYPED_TEST(ExportImportTest, MalformedRecordFailsBeforeAnythingIsStored) {
  const QByteArray text = R"({"discipline":")" + this->layout().documentDiscipline.toUtf8() +
                          R"(","games":[{"id":"a"}],"endScores":[{"gameId":"a"}]})";
  // The game is readable but its end score lacks the end number and scores. The whole document
  // must be decoded before the first write, otherwise the game would already be stored here.
  EXPECT_THROW((void)this->import(text), json::TypeError);
  // Nothing was seeded, so an empty key list means that not even the salt was made.
  EXPECT_TRUE(this->_prefs.keys().isEmpty());
  EXPECT_FALSE(QFile::exists(this->path(this->layout().gamesFile)));
}

// ---- Only one store ----

class ImportRoutingTest : public test::BothStores<test::DmKind> {};

TEST_F(ImportRoutingTest, DoubleMixedDocumentsGoToTheMixedDoublesStoreWithItsPairs) {
  ExportSnapshot doc;
  doc.discipline = "double_mixed";
  doc.teams = {Team{QString("c"), "Classic team", {}}};
  doc.dmTeams = {test::DmKind::team("Pair")};
  doc.games = {test::game("g")};
  const QByteArray text = QByteArray::fromStdString(json::write(doc.toJson()));
  EXPECT_EQ(_records->importAllDataFromJsonString(QString::fromUtf8(text), *_store),
            (ImportResult{.teams = 1, .games = 1, .otherDisciplineTeams = 1}));
  EXPECT_TRUE(_records->teams().loadClassic().empty());
  EXPECT_TRUE(_records->games().load().empty());
  ASSERT_EQ(_store->teams().loadDm().size(), 1u);
  EXPECT_EQ(_store->teams().loadDm()[0].name, QString("Pair"));

  // Any other word, or none, is classic.
  doc.discipline = "curling";
  // With the discipline changed, the same two team lists swap roles: the classic team is now added
  // and the pair is counted as the other discipline's.
  doc.games = {test::game("h")};
  EXPECT_EQ(_records->importAllDataFromJsonString(QString::fromStdString(json::write(doc.toJson())), *_store),
            (ImportResult{.teams = 1, .games = 1, .otherDisciplineTeams = 1}));
  EXPECT_EQ(_records->teams().loadClassic()[0].name, QString("Classic team"));
}

TEST(ImportIdRemapTest, VersionFiveIdsOfTheSaltAndTheOldId) {
  const QString salt = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // Expected values from an independent UUID v5 implementation (URL namespace, UTF-8 names).
  EXPECT_EQ(ImportIdRemap::newGameId(salt, "game-1"), QString("f23a27e7-fffe-5ace-bf72-122a676a8777"));
  // A name outside ASCII pins the encoding, since hashing anything but its UTF-8 bytes would give
  // another id.
  EXPECT_EQ(ImportIdRemap::newGameId(salt, "Игра №5"), QString("32d82657-a92d-51d8-a84f-6796bc6bd52d"));
  EXPECT_NE(ImportIdRemap::newGameId("other-salt", "game-1"), ImportIdRemap::newGameId(salt, "game-1"));
}

TEST(ImportIdRemapTest, SaltIsMadeOnceAndKept) {
  MemoryPreferenceStore prefs;
  const QString salt = ImportIdRemap::installSalt(prefs);
  // The text form of a UUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(salt.size(), 36);
  EXPECT_EQ(ImportIdRemap::installSalt(prefs), salt);
  // An empty stored salt counts as none and is replaced.
  prefs.setString("import_id_salt", "");
  EXPECT_NE(ImportIdRemap::installSalt(prefs), QString());
}

TEST(ImportResultTest, TextNamesTeamsGamesShotsAndTournaments) {
  // Stones and end scores are set to 9 to show that the text leaves them out.
  EXPECT_EQ((ImportResult{.teams = 1, .games = 2, .shots = 3, .stones = 9, .endScores = 9,
                          .tournaments = 4})
                .text(),
            QString("команд: 1, игр: 2, бросков: 3, турниров: 4"));
}

class LineupsForTest : public test::BothStores<test::DmKind> {};

TEST_F(LineupsForTest, GivesStoredLineupsInTheOrderAskedAndSkipsTheRest) {
  test::DmKind::saveLineup(*_store, "b");
  test::DmKind::saveLineup(*_store, "a");
  _prefs.setString("dm_game_active_lineup_bad", "{\"red\":1}");
  // "b" was saved first but comes second, so the order is that of the request. The repeated "a" is
  // given once, and both the unknown game and the one whose red side is a number are passed over
  // without an error.
  const auto dm = ExportSnapshotBuilder::lineupsFor({"a", "none", "bad", "b", "a"}, _store->gameStore());
  ASSERT_EQ(dm.size(), 2);
  EXPECT_EQ(dm[0].gameId, QString("a"));
  EXPECT_EQ(dm[1].gameId, QString("b"));
  EXPECT_EQ(json::toQString(dm[0].value.at("red").as_object().at("name").as_string()), QString("R"));

  test::ClassicKind::saveLineup(*_records, "a");
  // "b" has a lineup only in the mixed doubles store, so the classic reader must not pick it up.
  const auto classic = ExportSnapshotBuilder::lineupsFor({"a", "b"}, _records->gameStore());
  ASSERT_EQ(classic.size(), 1);
  EXPECT_EQ(json::write(classic[0].value),
            R"({"red":[{"firstName":"R","lastName":"L","positionNumber":1}],"yellow":[]})");
}

}  // namespace
}  // namespace brumora
