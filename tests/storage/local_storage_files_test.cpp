/*
 * Puts absent, blank, damaged and outside-changed lists in front of a LocalStorage, then checks
 * the records it answers, the bytes left behind and the uploads() count. One table of contents
 * feeds two parameterised suites, for list files and for the tournaments value in the preferences;
 * the tests after them build their own state. `_store` keeps what it has in memory throughout a
 * test, while reopen() gives another store over the same folder, so checks made through it show
 * what reached the disk. Several tests depend on that difference, and on a lenient load coming
 * before a write or a strict load.
 */
#include "json/json.h"
#include "models/legacy_team_id.h"
#include "records.h"
#include "storage/list_decoder.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"
#include "support/fsync_counter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

// notAList is a format error too, but one whose message and source are compared; formatError
// checks the exception type alone.
enum class Outcome { empty, notAList, formatError, typeError };

// One content and what the two kinds of load make of it. The tournaments suite reads the same
// cases but ignores `lenient` and adjusts `strict` for blank text.
struct ReadCase {
  const char* name;
  std::optional<QByteArray> content;  // nullopt: no file / no value
  Outcome lenient;
  Outcome strict;
};

// Lenient loading forgives text that is broken or is no list, but not a proper list with elements
// of the wrong type: "{}" loads as empty, "[1]" still throws. BadElement has text for its
// endNumber and a number for its id, so the same content is refused whether it is read as stones,
// games or tournaments.
const ReadCase kReadCases[] = {
    {"Missing", std::nullopt, Outcome::empty, Outcome::empty},
    {"Blank", QByteArray(" \n\t "), Outcome::empty, Outcome::empty},
    {"BadJson", QByteArray("[{\"gameId\":"), Outcome::empty, Outcome::formatError},
    {"EmptyObject", QByteArray("{}"), Outcome::empty, Outcome::notAList},
    {"NumberElement", QByteArray("[1]"), Outcome::typeError, Outcome::typeError},
    {"BadElement", QByteArray("[{\"gameId\":\"g\",\"endNumber\":\"2\",\"id\":5}]"), Outcome::typeError,
     Outcome::typeError},    {"NestedListElement", QByteArray("[ [1]]"), Outcome::typeError, Outcome::typeError},
    // A file cut off and filled with zeros, past the first bytes read on their own.
    {"ZerosAfterTheOpening", QByteArray("[") + QByteArray(100000, '\0'), Outcome::empty,
     Outcome::formatError},
    {"ZerosAfterARecord",
     QByteArray("[{\"gameId\":\"g\",\"endNumber\":1,\"shotNumber\":1,\"id\":\"g\"},") +
         QByteArray(100000, '\0'),
     Outcome::empty, Outcome::formatError},
};

// GoogleTest finds this by the argument's namespace and prints the case name on a failure, in
// place of a dump of the object's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Takes the load as a function, not its result, so that an exception is thrown inside the
// assertion meant to catch it. `source` is compared for notAList alone; the other outcomes ignore
// it.
void expectOutcome(Outcome expected, const std::function<size_t()>& load, const std::string& source) {
  switch (expected) {
    case Outcome::empty:
      EXPECT_EQ(load(), 0u);
      break;
    case Outcome::notAList:
      try {
        load();
        ADD_FAILURE() << "no error";
      } catch (const json::FormatError& e) {
        // Broken syntax raises the same type, so the message is what tells "parsed, but no list"
        // from "did not parse".
        EXPECT_EQ(e.message(), "Not a JSON list");
        EXPECT_EQ(e.source(), source);
      }
      break;
    case Outcome::formatError:
      EXPECT_THROW(load(), json::FormatError);
      break;
    case Outcome::typeError:
      EXPECT_THROW(load(), json::TypeError);
      break;
  }
}

class ListFileReadTest : public test::StoreFixture, public ::testing::WithParamInterface<ReadCase> {};

// Runs one content through two stores of records, stones and games, since both must follow the
// same rules for damage.
TEST_P(ListFileReadTest, LenientAndStrictLoadsOfAListFile) {
  const ReadCase& c = GetParam();
  if (c.content) writeBytes(path("stones.json"), *c.content);
  if (c.content) writeBytes(path("games.json"), *c.content);
  // The lenient load uses the fixture's store and the strict one below a new store, so nothing
  // remembered from the first can answer the second.
  expectOutcome(c.lenient, [&] { return _store->deliveries().loadStonePositions(false).size(); }, "stones.json");
  expectOutcome(c.strict, [&] { return reopen()->deliveries().loadStonePositions(true).size(); }, "stones.json");
  // The same rules through the games cache, which a failed load leaves absent.
  expectOutcome(c.lenient, [&] { return reopen()->games().load(false).size(); }, "games.json");
  // This store is kept in a variable because its cache is looked at after the load has thrown.
  auto store = reopen();
  expectOutcome(c.strict, [&] { return store->games().load(true).size(); }, "games.json");
  if (c.strict == Outcome::typeError) {
    EXPECT_FALSE(store->games().cached().has_value());
  }
  // Reading, even of damaged content, must not count as a change to upload.
  EXPECT_EQ(uploads(), 0);
}

class TournamentsReadTest : public test::StoreFixture,
                            public ::testing::WithParamInterface<ReadCase> {};

// Here a lenient load forgives wrong element types as well: "[1]" gives no tournaments, where the
// list files throw a TypeError.
TEST_P(TournamentsReadTest, LenientLoadReadsAnyDamageAsEmptyStrictRaises) {
  const ReadCase& c = GetParam();
  if (c.content) _prefs.setString("tournaments", QString::fromUtf8(*c.content));
  EXPECT_TRUE(_store->tournaments().load(false).empty());
  // Only the Blank case is changed by this. Missing also expects empty, but it has no content, so
  // the condition fails and its outcome stays as it is in the table.
  const Outcome strict = c.strict == Outcome::empty && c.content && c.content->trimmed().isEmpty()
                             ? Outcome::formatError  // white space is no JSON text here
                             : c.strict;
  expectOutcome(strict, [&] { return _store->tournaments().load(true).size(); }, "tournaments");
}

// The case name becomes the end of the test name, so names in the table must be unique and hold
// only characters GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ListFileReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Cases, TournamentsReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

using LocalStorageFilesTest = test::StoreFixture;

// One unreadable entry costs the whole lenient list: t1 is well formed, yet it is not returned
// either, because t2 has no createdAt.
TEST_F(LocalStorageFilesTest, TournamentWithoutCreationTimeEmptiesTheLenientList) {
  _prefs.setString("tournaments",
                   R"([{"id":"t1","name":"A","createdAt":"2026-01-01T00:00:00.000"},{"id":"t2","name":"B"}])");
  EXPECT_TRUE(_store->tournaments().load().empty());
  EXPECT_THROW((void)_store->tournaments().load(true), json::TypeError);
}

// End scores have no lenient reading: damage throws from a plain load(), so it cannot be mistaken
// for a list without scores.
TEST_F(LocalStorageFilesTest, EndScoresAreAlwaysRead) {
  EXPECT_TRUE(_store->endScores().load().empty());
  _prefs.setString("end_scores", "");
  EXPECT_TRUE(_store->endScores().load().empty());
  // In turn: text cut off, no list, an element that is no object, and a record with three of the
  // four values an EndScore is built from. JsonError covers both the format and the type errors.
  for (const char* bad : {"[{\"gameId\":", "{}", "[1]", R"([{"gameId":"g","endNumber":1,"redScore":2}])"}) {
    _prefs.setString("end_scores", bad);
    EXPECT_THROW((void)_store->endScores().load(), json::JsonError) << bad;
    // upsert must read the old list before it can change it, so it fails at that point and the
    // stored value stays as it was, which the next check confirms.
    EXPECT_THROW(_store->endScores().upsert(EndScore{"g", 1, 0, 1}), json::JsonError) << bad;
    EXPECT_EQ(_prefs.getString("end_scores"), QString(bad));
  }
  EXPECT_EQ(uploads(), 0);
}

// The lenient load hides the damage as an empty list, so the write that follows would destroy the
// old bytes if it did not first set the file aside.
TEST_F(LocalStorageFilesTest, DamagedShotsFileSurvivesBesideTheNewOne) {
  const QByteArray damaged = "[{\"gameId\":\"g\",\"endNumber\":1,";
  writeBytes(path("shots.json"), damaged);
  ASSERT_TRUE(_store->deliveries().loadShots().empty());
  _store->deliveries().addShot(test::shot("g", 1, 1));

  const QStringList aside = QDir(_dir.path()).entryList({"shots.json.damaged-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readBytes(path(aside.first())), damaged);
  EXPECT_EQ(reopen()->deliveries().loadShots(true).size(), 1u);
  // Setting the damaged file aside adds nothing to the count; the one upload belongs to the added
  // shot.
  EXPECT_EQ(uploads(), 1);
}

// A list cut off and filled with zeros reads as damaged, and is kept whole before a write.
TEST_F(LocalStorageFilesTest, ListOfZerosIsKeptWholeBesideTheNewOne) {
  // The opening bracket passes for the start of a list, so the damage shows only further on, in
  // the 1048576 zero bytes after it.
  const QByteArray damaged = QByteArray("[") + QByteArray(1 << 20, '\0');
  // Each entry loads before it writes, in the same store, so the write starts from a damaged list
  // already taken as empty.
  const std::vector<std::pair<QString, std::function<void(LocalStorage&)>>> lists = {
      {"games.json",
       [](LocalStorage& s) {
         EXPECT_TRUE(s.games().load().empty());
         s.gameStore().addGame(test::game("g"));
       }},
      {"shots.json",
       [](LocalStorage& s) {
         EXPECT_TRUE(s.deliveries().loadShots().empty());
         s.deliveries().addShot(test::shot("g", 1, 1));
       }},
      {"teams.json",
       [](LocalStorage& s) {
         EXPECT_TRUE(s.teams().loadClassic().empty());
         s.teams().save({Team{QString("t"), "T", {}}});
       }},
  };
  for (const auto& [name, loadThenWrite] : lists) {
    writeBytes(path(name), damaged);
    loadThenWrite(*reopen());
    const QStringList aside = QDir(_dir.path()).entryList({name + ".damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << name.toStdString();
    EXPECT_EQ(readBytes(path(aside.first())), damaged) << name.toStdString();
    // A zero byte here would mean that the new record had been written into the damaged text
    // instead of a list made anew.
    EXPECT_FALSE(readBytes(path(name)).contains('\0')) << name.toStdString();
  }
}

// No load comes first, so save() itself has to find out that the file it replaces is no list.
TEST_F(LocalStorageFilesTest, SaveOverAnUnreadDamagedFileKeepsItToo) {
  writeBytes(path("tactic_boards.json"), "{\"not\":\"a list\"}");
  _store->tacticBoards().save({test::board("b1")});
  EXPECT_EQ(QDir(_dir.path()).entryList({"tactic_boards.json.damaged-*"}, QDir::Files).size(), 1);
  // Readable files are replaced without copies.
  _store->tacticBoards().save({});
  _store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
  _store->deliveries().addStonePositions({test::stone("g", 1, 2, 0.2)});
  // The pattern covers every list in the folder: the count is still the one from the first save,
  // so neither the boards saved again nor the stones left a copy.
  EXPECT_EQ(QDir(_dir.path()).entryList({"*.damaged-*"}, QDir::Files).size(), 1);
}

// A preference value cannot be renamed like a file, so its raw text is kept under a second key.
TEST_F(LocalStorageFilesTest, DamagedTournamentsValueIsKeptBeforeItIsReplaced) {
  _prefs.setString("tournaments", "[{\"id\":");
  _store->tournaments().add(test::tournament("t1"));
  EXPECT_EQ(_prefs.getString("tournaments.damaged"), QString("[{\"id\":"));
  EXPECT_EQ(_store->tournaments().load(true).size(), 1u);
  _store->tournaments().add(test::tournament("t2"));  // nothing damaged any more
  // Had the second add copied the value again, the kept text would now be the list holding t1, and
  // the damaged original would be lost.
  EXPECT_EQ(_prefs.getString("tournaments.damaged"), QString("[{\"id\":"));
  EXPECT_EQ(_store->tournaments().load(true).size(), 2u);
}

// The first holder of an id keeps it, and a repeated one gets a new random id. A team without an
// id gets one derived from its name, which is why the third has legacyC. The last has a number as
// its id and is also named C, but legacyC is taken by then, so it must end up with something else.
TEST_F(LocalStorageFilesTest, TeamIdsAreRepairedOnceKeepingUnknownKeys) {
  writeBytes(path("teams.json"),
             R"([{"id":"a","name":"A","extra":1},{"id":"a","name":"B"},{"name":"C","colour":"x"},)"
             R"({"id":"","name":"D","players":[]},{"id":7,"name":"C"}])");
  const std::vector<Team> teams = _store->teams().loadClassic();
  ASSERT_EQ(teams.size(), 5u);
  const QString legacyC = legacyTeamId(kClassicDisciplineWord, "C");
  EXPECT_EQ(teams[0].id, QString("a"));
  EXPECT_NE(teams[1].id, QString("a"));
  // 32 hexadecimal digits and four hyphens, so the id is stored without braces.
  EXPECT_EQ(teams[1].id->size(), 36);  // a fresh UUID
  EXPECT_EQ(teams[2].id, legacyC);
  EXPECT_EQ(teams[3].id, legacyTeamId(kClassicDisciplineWord, "D"));
  EXPECT_NE(teams[4].id, legacyC);
  // The load itself wrote the repaired ids back, and that one write is counted.
  EXPECT_EQ(uploads(), 1);

  const QByteArray repaired = readBytes(path("teams.json"));
  // Parsed as plain JSON, not as teams, to see the keys that a Team does not carry: the repair has
  // to change the stored objects, not write them again from Team records.
  const json::Array stored = json::parse(repaired.toStdString()).as_array();
  EXPECT_EQ(stored[0].as_object().at("extra"), json::Value(1));
  EXPECT_EQ(stored[2].as_object().at("colour"), json::Value("x"));
  for (size_t i = 0; i < teams.size(); ++i) {
    EXPECT_EQ(json::toQString(stored[i].as_object().at("id").as_string()), *teams[i].id);
  }

  // The new random id must survive a second load. If the repair ran again, the second team would
  // get another id, and the bytes and the upload count would change.
  const std::vector<Team> again = reopen()->teams().loadClassic(true);
  EXPECT_EQ(readBytes(path("teams.json")), repaired);
  EXPECT_EQ(again[1].id, teams[1].id);
  EXPECT_EQ(uploads(), 1);
}

// The cache is absent until a load or save succeeds, which differs from a cache that holds an
// empty list.
TEST_F(LocalStorageFilesTest, GamesCacheFollowsSuccessfulWritesOnly) {
  EXPECT_FALSE(_store->games().cached().has_value());
  _store->games().save({});
  ASSERT_TRUE(_store->games().cached().has_value());
  EXPECT_TRUE(_store->games().cached()->empty());

  _store->gameStore().addGame(test::game("g1"));
  // A folder now stands where the write needs its temporary file, and the folder inside it keeps
  // it from being empty, so the next write fails.
  ASSERT_TRUE(QDir().mkpath(path("games.json.tmp/blocker")));
  EXPECT_THROW(_store->gameStore().addGame(test::game("g2")), StorageError);
  // g2 never reached the disk, so it must not be in memory either, or later loads would show a
  // game that is not stored.
  EXPECT_EQ(_store->games().cached()->size(), 1u);
  EXPECT_EQ(_store->games().load().size(), 1u);
  ASSERT_TRUE(QDir(path("games.json.tmp")).removeRecursively());

  // A lenient load is served from the cache; a strict one reads the file again.
  writeBytes(path("games.json"), "[]");
  EXPECT_EQ(_store->games().load().size(), 1u);
  EXPECT_EQ(_store->games().load(true).size(), 0u);
  writeBytes(path("games.json"), QByteArray("[") + json::write(test::game("x").toJson()).c_str() + "]");
  // The file holds game x by now, but the strict load before it saw "[]" and put that in the
  // cache, so the lenient answer is 0 and no longer 1.
  EXPECT_EQ(_store->games().load().size(), 0u);
}

// A games list saved with its text puts a file written ahead with exactly that text in place
// (only the folder is flushed then); another text is written as usual and leaves that file.
TEST_F(LocalStorageFilesTest, GamesSavedWithTheirTextTakeTheFileWrittenAheadOfThatText) {
  _store->games().save({test::game("a")});
  const std::vector<Game> ahead{test::game("a"), test::game("b")};
  const std::vector<Game> other{test::game("a"), test::game("c")};
  // Both lists hold two games, so the size check below suits either pass; the byte comparison is
  // what tells them apart.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "same text" : "other text");
    const EncodedList made = GamesTable::encode(ahead);
    std::unique_ptr<AtomicFile::Prepared> prepared = _store->games().prepare(made);
    const std::vector<Game>& saved = same ? ahead : other;
    const EncodedList text = GamesTable::encode(saved);
    // Counted after prepare(), so that flushing the file written ahead is not part of the
    // difference.
    const int before = test::fsyncCount();
    _store->games().save(saved, text);
    EXPECT_EQ(prepared->taken(), same);
    // One flush for the folder when the prepared file is taken; otherwise the newly written file
    // needs its own as well, which makes two.
    EXPECT_EQ(test::fsyncCount() - before, same ? 1 : 2);
    EXPECT_EQ(readBytes(path("games.json")), QByteArray::fromStdString(text.text));
    EXPECT_EQ(reopen()->games().load(true).size(), 2u);
    // Letting go of the prepared file must leave nothing behind: in the first pass it has become
    // games.json, in the second it was not taken and has to be removed.
    prepared.reset();
    EXPECT_FALSE(QFile::exists(path("games.json.ahead")));
  }
}

// Two updates raise the count by one: the game that is not in the list is neither added nor a
// reason to write.
TEST_F(LocalStorageFilesTest, UpdateGameReplacesInPlaceOrWritesNothing) {
  _store->games().save({test::game("a"), test::game("b")});
  const std::int64_t before = uploads();
  Game changed = test::game("a");
  changed.redTeamName = "New";
  _store->games().update(changed);
  _store->games().update(test::game("missing"));
  const auto games = reopen()->games().load();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].redTeamName, QString("New"));
  EXPECT_EQ(uploads(), before + 1);
}

// What a load answered stays as it was until the next load, whatever changes meanwhile. The
// games as last read or written follow every change; a file changed outside shows only in a
// strict load, and a change made then goes to that file without losing the games as written.
TEST_F(LocalStorageFilesTest, GamesAsLastReadOrWrittenAndWhatALoadAnswered) {
  GamesTable& games = _store->games();
  games.save({test::game("a"), test::game("b")});
  // Bound by reference, with no copy made here. The update, add and remove below must not show
  // through it, and since that holds only until the next load, it is checked before load() is
  // called again.
  const std::vector<Game>& answered = games.load();
  Game changed = test::game("a");
  changed.redTeamName = "New";
  games.update(changed);
  games.add(test::game("c"));
  games.remove({"b"});
  ASSERT_EQ(answered.size(), 2u);
  EXPECT_EQ(answered[0].redTeamName, test::game("a").redTeamName);
  EXPECT_EQ(answered[1].id, QString("b"));

  const auto ids = [](const std::vector<Game>& list) {
    QStringList out;
    for (const Game& g : list) out.append(g.id + ":" + g.redTeamName);
    return out;
  };
  EXPECT_EQ(ids(games.load()), QStringList({"a:New", "c:RED"}));
  EXPECT_EQ(ids(reopen()->games().load(true)), QStringList({"a:New", "c:RED"}));

  // Changed outside with another game where the changed one stood: the whole list is written.
  const auto outside = [&](const std::vector<Game>& list) {
    writeBytes(path("games.json"), QByteArray::fromStdString(encodeRecordList(list)));
  };
  outside({test::game("x"), test::game("y")});
  EXPECT_EQ(ids(games.load()), QStringList({"a:New", "c:RED"}));
  changed.redTeamName = "Again";
  // The file has x in the first place, where this table knows a. Replacing that record would lose
  // x and still not give the right list, so the table writes its own games, and x and y are gone.
  games.update(changed);
  EXPECT_EQ(ids(reopen()->games().load(true)), QStringList({"a:Again", "c:RED"}));

  // Changed outside with the changed game where it stood: only that game is written into the
  // file as it is now, and the games as last written keep theirs.
  Game kept = test::game("a");
  kept.redTeamName = "Outside";
  outside({kept, test::game("z")});
  changed.redTeamName = "Third";
  // Now a does stand first in the file, so only its record is replaced: the file becomes a and z,
  // while the table in memory keeps a and c.
  games.update(changed);
  EXPECT_EQ(ids(games.load()), QStringList({"a:Third", "c:RED"}));
  EXPECT_EQ(ids(reopen()->games().load(true)), QStringList({"a:Third", "z:RED"}));
  // The strict load ends the difference: the table takes over the file's list, with z in place of
  // c.
  EXPECT_EQ(ids(games.load(true)), QStringList({"a:Third", "z:RED"}));
}

// A delivery is known by game, end and shot number. Of the three shots saved, the first and last
// share a key: the later content wins but takes the earlier place, so "dup" comes first and "b"
// second.
TEST_F(LocalStorageFilesTest, AddShotReplacesInPlaceAndSavesTheDeduplicatedList) {
  _store->deliveries().saveShots({test::shot("g", 1, 1, "a"), test::shot("g", 1, 2, "b"),
                     test::shot("g", 1, 1, "dup")});
  EXPECT_EQ(_store->deliveries().loadShots().size(), 2u);
  _store->deliveries().addShot(test::shot("g", 1, 2, "b2"));
  auto shots = reopen()->deliveries().loadShots(true);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].note, QString("dup"));
  EXPECT_EQ(shots[1].note, QString("b2"));
  _store->deliveries().addShot(test::shot("g", 1, 3, "c"));
  EXPECT_EQ(reopen()->deliveries().loadShots().size(), 3u);
}

TEST_F(LocalStorageFilesTest, DeleteShotRemovesThatDeliveryAndItsSnapshotOnly) {
  _store->deliveries().addShot(test::shot("g", 1, 1));
  _store->deliveries().addShot(test::shot("g", 1, 2));
  _store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1), test::stone("g", 1, 1, 0.2)});
  _store->deliveries().addStonePositions({test::stone("g", 1, 2, 0.3), test::stone("h", 1, 2, 0.4)});
  const std::int64_t before = uploads();
  _store->deliveries().deleteShot("g", 1, 2);
  // One write for the shots and one for the stones, each counted.
  EXPECT_EQ(uploads(), before + 2);
  auto store = reopen();
  const auto shots = store->deliveries().loadShots(true);
  const auto stones = store->deliveries().loadStonePositions(true);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].shotNumber, 1);
  // Four stones less the one of g, end 1, shot 2. The stone of h has the same end and shot number
  // and must stay, which puts it at index 2.
  ASSERT_EQ(stones.size(), 3u);
  EXPECT_EQ(stones[2].gameId, QString("h"));
}

// Edits made on the kept text must give the same bytes as writing the records afresh.
TEST_F(LocalStorageFilesTest, EditedFilesEqualAFreshEncodingOfTheirRecords) {
  for (int s = 1; s <= 4; ++s) {
    _store->deliveries().addShot(test::shot("g", 1, s, QStringLiteral("n%1").arg(s)));
    _store->deliveries().addStonePositions({test::stone("g", 1, s, 0.1 * s), test::stone("g", 1, s, 0.2)});
  }
  // The new text is longer than the one it replaces, so the records after it move; the next
  // replacement changes the length again.
  _store->deliveries().addShot(test::shot("g", 1, 2, QStringLiteral("longer replacement note")));
  _store->deliveries().addShot(test::shot("g", 1, 3, QString()));
  // This takes the first record and the next call the last one, the two places where a comma has
  // to go on a different side.
  _store->deliveries().deleteShot("g", 1, 1);
  _store->deliveries().deleteShot("g", 1, 4);
  _store->deliveries().addStonePositions({test::stone("g", 2, 1, 0.7)});
  // Matches no shot and no stone, so it must leave both files as they are.
  _store->deliveries().deleteShot("g", 9, 9);

  auto fresh = reopen();
  const auto shots = fresh->deliveries().loadShots(true);
  const auto stones = fresh->deliveries().loadStonePositions(true);
  ASSERT_EQ(shots.size(), 2u);
  // Two stones for each of four shots make eight; deleting shots 1 and 4 takes four away, and the
  // stone of end 2 makes five.
  ASSERT_EQ(stones.size(), 5u);
  // The bytes are taken before the saves below, which write the same files from the decoded
  // records.
  const QByteArray shotBytes = readBytes(path("shots.json"));
  const QByteArray stoneBytes = readBytes(path("stones.json"));
  fresh->deliveries().saveShots(shots);
  fresh->deliveries().saveStonePositions(stones);
  EXPECT_EQ(readBytes(path("shots.json")), shotBytes);
  EXPECT_EQ(readBytes(path("stones.json")), stoneBytes);
}

// Unlike a lenient games load, these loads notice a file changed by another store. The second add
// must build on the three stones now in the file, not on the one this store wrote, or the other
// store's two would be lost.
TEST_F(LocalStorageFilesTest, ChangesMadeOutsideAreSeenByTheNextLoad) {
  _store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
  auto other = reopen();
  other->deliveries().addStonePositions({test::stone("g", 1, 2, 0.2), test::stone("g", 1, 2, 0.3)});
  EXPECT_EQ(_store->deliveries().loadStonePositions().size(), 3u);
  _store->deliveries().addStonePositions({test::stone("g", 1, 3, 0.4)});
  EXPECT_EQ(other->deliveries().loadStonePositions().size(), 4u);
}

// A game that names a tournament which is not stored counts as standalone too; otherwise "orphan"
// would be in neither kind of list.
TEST_F(LocalStorageFilesTest, StandaloneGamesAreThoseWithoutAStoredTournament) {
  _store->tournaments().save({test::tournament("t1")});
  _store->games().save({test::game("free"), test::game("in", "t1"), test::game("orphan", "gone")});
  const auto games = _store->gameStore().loadStandaloneGames();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].id, QString("free"));
  EXPECT_EQ(games[1].id, QString("orphan"));
}

// Six elements give three entries. The first a has ends that are no list but still counts, the
// elements with the id 5 and the bare 7 are skipped, and b and c are present without a time. The
// second a replaces the first, so its time is that of 2025.
TEST_F(LocalStorageFilesTest, RawCreationTimesNeedNoReadableRecords) {
  writeBytes(path("games.json"),
             R"([{"id":"a","createdAt":"2026-03-05T14:07:09.250","ends":"x"},{"id":5,"createdAt":"2026-01-01"},)"
             R"({"id":"b","createdAt":"no date"},{"id":"c"},{"id":"a","createdAt":"2025-01-02"},7])");
  const auto times = _store->games().loadRawCreatedAt();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times.at("a"), DateTime::local(2025, 1, 2));
  EXPECT_EQ(times.at("b"), std::nullopt);
  EXPECT_EQ(times.at("c"), std::nullopt);
  writeBytes(path("games.json"), "{");
  // Text that does not parse gives no times and no exception.
  EXPECT_TRUE(_store->games().loadRawCreatedAt().empty());
}

}  // namespace
}  // namespace brumora
