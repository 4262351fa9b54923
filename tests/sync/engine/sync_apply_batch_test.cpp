/*
 * Checks that applying a whole pass of synchronisation steps at once leaves a device as applying
 * the same steps one at a time does. Two temporary devices are seeded alike; one takes the steps
 * through applyOneByOne, the other through a batch or a prepared pass, and their files and
 * preferences are then compared. Wrapped save functions count writes under a list name, which
 * shows that a pass doesn't write a list twice, and can throw for one chosen list. Random passes
 * mix the entity kinds, written-out cases cover teams, and the last suite fails one list after
 * another.
 */
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "sync/engine/sync_core_fixture.h"

#include "models/legacy_team_id.h"
#include "storage/storage_error.h"
#include "support/await_task.h"

#include <map>

namespace brumora::test {
namespace {

// One device: a folder, its preferences and both stores, with every list save counted and
// failing on demand.
struct Device {
  // Declared before the storages, so it is destroyed after them and the folder outlives its users.
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  // Writes per list name, such as "classic:shots" or "tactics". A list that was not written has no
  // entry, so a loop over the map sees only the lists a pass touched.
  std::map<QString, int> saves;
  // The list name for which count() throws. It is read at the time of the save, so it can be set
  // after stores() has handed out its functions.
  QString failing;

  test::StoreChangeLog changes;

  Device() {
    // Both disciplines share one folder and one preference store, so a comparison of contents()
    // covers the two together.
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
    changes.watch(classic->changes());
    changes.watch(dm->changes());
  }

  // Whether a store's writes are still marked as the synchronisation's.
  [[nodiscard]] bool marked() const {
    return classic->changes().syncWrites() || dm->changes().syncWrites();
  }

  // Throws before the increment, so a failing list gains no count. Wrappers that call this ahead
  // of the real save also leave the stored list untouched when it throws.
  void count(const QString& list) {
    if (list == failing) throw StorageError("cannot write " + list.toStdString());
    ++saves[list];
  }

  // Wraps a save that takes one value. The returned function holds a pointer to this device, so it
  // must not be used once the device is gone.
  template <class F>
  auto counted(const QString& list, F save) {
    return [this, list, save](auto value) {
      count(list);
      save(std::move(value));
    };
  }

  // Builds a new set of save functions on each call, wrapped around fresh ones from
  // SyncStores::of, so calling it twice doesn't count a write twice. All sets add to the same
  // counters in this device.
  SyncStores stores() {
    SyncStores s = SyncStores::of(disciplinesOver(*classic, *dm));
    for (GameTables* t : {&s.classic, &s.doubleMixed}) {
      // Gives the names their discipline prefix, for example "classic:" + "games" for
      // "classic:games". The failing names in the last suite must match these spellings exactly.
      const QString p = t->discipline + ":";
      t->saveGames = counted(p + "games", t->saveGames);
      t->saveShots = counted(p + "shots", t->saveShots);
      t->saveStonePositions = counted(p + "stones", t->saveStonePositions);
      // The capture copies the present function before the assignment replaces it, so f is the
      // real save and not this wrapper. The list comes in by reference, where counted() would copy
      // it.
      t->saveEndScores = [this, p, f = t->saveEndScores](const std::vector<EndScore>& v) {
        count(p + "endScores");
        f(v);
      };
      t->saveTournaments = [this, p, f = t->saveTournaments](const std::vector<Tournament>& v) {
        count(p + "tournaments");
        f(v);
      };
      // This saves the lineups of one id per call, under the same name as the two bulk writes
      // below. A pass that saved lineups game by game would therefore show a count above 1.
      t->saveLineups = [this, p, f = t->saveLineups](const QString& id, const json::Object& v) {
        count(p + "lineups");
        f(id, v);
      };
      t->writeLineups = [this, p, f = t->writeLineups](const GameTables::LineupWrites& v) {
        count(p + "lineups");
        f(v);
      };
      t->writeLineupTexts = [this, p, f = t->writeLineupTexts](const GameTables::LineupTextWrites& v) {
        count(p + "lineups");
        f(v);
      };
      // Counted as "games" just like saveGames, so a pass that wrote the games both ways would
      // show 2.
      t->saveEncodedGames = [this, p, f = t->saveEncodedGames](std::vector<Game> v, EncodedList text) {
        count(p + "games");
        f(std::move(v), std::move(text));
      };
      t->saveEndScoresOver = [this, p, f = t->saveEndScoresOver](
                                 std::string_view stored, std::vector<EndScore> v, QString text,
                                 std::string_view utf8) {
        const bool saved = f(stored, std::move(v), std::move(text), utf8);
        // Counted only after a save that went through. A refused one returns false and leaves no
        // count, so the caller can still write the end scores another way and end at 1.
        if (saved) count(p + "endScores");
        return saved;
      };
    }
    // Tactic boards belong to no discipline here, so the name has no prefix.
    s.saveTacticBoards = counted("tactics", s.saveTacticBoards);
    // Goes over pointers because both members are replaced in place. Either way of writing the
    // teams adds to one counter, and copying *f into the capture first keeps the wrapper from
    // calling itself.
    for (auto* f : {&s.classicTeams.save, &s.classicTeams.write}) {
      *f = [this, f = *f](const std::vector<Team>& v) {
        count("classic:teams");
        f(v);
      };
    }
    for (auto* f : {&s.dmTeams.save, &s.dmTeams.write}) {
      *f = [this, f = *f](const std::vector<DmTeam>& v) {
        count("double_mixed:teams");
        f(v);
      };
    }
    return s;
  }

  // The stored state as a map that two devices can be compared by: file name to bytes, and "pref:"
  // plus key to the preference's text. A file that can't be opened is left out.
  [[nodiscard]] std::map<QString, QByteArray> contents() const {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files, QDir::Name)) {
      QFile f(dir.path() + "/" + name);
      if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
    }
    for (const QString& key : prefs.keys()) {
      QString text;
      // The preference's type isn't known from its key, so a string is tried first and a throw
      // leads to the string list, joined with '|'.
      try {
        text = prefs.getString(key).value_or(QString());
      } catch (const std::exception&) {
        text = prefs.getStringList(key).value_or(QStringList()).join('|');
      }
      // The prefix keeps a preference from landing on the entry of a file with the same name.
      out["pref:" + key] = text.toUtf8();
    }
    return out;
  }
};

// Applies each op alone; answers how many failed.
int applyOneByOne(Device& d, const std::vector<SyncApplyOp>& ops) {
  // One store serves all the steps, without a digest cache, so each step meets what the steps
  // before it left behind.
  DeviceSyncLocalStore one(d.stores(), nullptr);
  int failed = 0;
  for (const SyncApplyOp& op : ops) {
    try {
      // An op with an entity is a write; without one it is a removal and only its key counts.
      if (op.entity) {
        one.applyEntity(*op.entity);
      } else {
        one.deleteEntity(op.key);
      }
    } catch (const std::exception&) {
      // A failed step is counted and the loop goes on, which matches a batch that skips a bad step
      // and applies the rest.
      ++failed;
    }
  }
  return failed;
}

// The same random pass over two copies of one device: one by one, and as one batch.
class ApplyBatchTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  // Everything stored here depends on the seed alone, so two devices given the same seed start out
  // equal. The deletion record for "gone-1" lets a pass remove a game that is already recorded as
  // deleted.
  static void seed(Device& d, std::uint32_t seed) {
    SyncFixtureGenerator gen(seed);
    SyncFixtureShape shape;
    shape.games = 12;
    shape.dmEvery = 3;
    shape.ends = 2;
    shape.deliveriesPerEnd = 4;
    shape.seed = seed;
    storeFixture(gen.make(shape), *d.classic, *d.dm);
    d.classic->deletions().markGameDeleted("gone-1");
  }

  // Both copies seeded alike, and the pass planned over the first.
  std::vector<SyncApplyOp> seedBothAndPlan(Device& single, Device& other) const {
    seed(single, GetParam());
    seed(other, GetParam());
    // The plan comes from a snapshot of the first device only. It fits the other one because both
    // hold the same entities under the same keys.
    SyncDigestCache cache;
    return randomPass(DeviceSyncLocalStore(single.stores(), &cache).snapshot(), GetParam());
  }

  // Writes of changed and new entities of every kind, deletions, and one unreadable step; every
  // key once.
  static std::vector<SyncApplyOp> randomPass(const SyncEntities& device, std::uint32_t seed) {
    // A generator apart from the one used for seeding, so the choices here don't depend on how
    // many numbers the fixture drew.
    SyncFixtureGenerator gen(seed + 100);
    std::vector<SyncApplyOp> ops;
    for (const LocalEntity& e : device) {
      // Of the six rolls, 0 removes the entity, 1 and 2 rewrite it, and 3 to 5 leave it out of the
      // pass. Some stored entities thus stay untouched and must come through the list writes
      // unchanged.
      const int roll = gen.below(6);
      if (roll == 0) {
        ops.push_back(SyncApplyOp::remove(e.key));
      } else if (roll <= 2) {
        json::Object data = e.data();
        if (e.kind == SyncKind::game) {
          json::Array& shots = data["shots"].as_array();
          // Dropping one stored shot and adding another makes the write both delete and insert
          // within the game's shots, so merely appending to the list would not be enough.
          if (!shots.empty()) shots.erase(shots.begin());
          // mid(5) cuts off "game:", so the key "game:new-1-0" gives the id "new-1-0".
          ShotRecord s = gen.shot(e.key.mid(5), 9, 1);
          shots.emplace_back(s.toJson());
          data["redTeamName"] = "Pulled";
        } else if (e.kind == SyncKind::tactic || e.kind == SyncKind::tournament) {
          data["name"] = "Pulled name";
        } else {
          // The end of the key goes into the name, so entities whose keys end differently get
          // different names.
          data["name"] = json::str("Pulled " + e.key.right(4));
        }
        ops.push_back(SyncApplyOp::write(LocalEntity(e.key, e.kind, e.discipline, data)));
      }
    }
    // Four games the device doesn't hold yet. Numbers 1 and 3 are mixed doubles, 0 and 2 classic;
    // with seed 2 the ids run from "new-2-0" to "new-2-3".
    for (int i = 0; i < 4; ++i) {
      const bool dm = i % 2 == 1;
      const QString id = QStringLiteral("new-%1-%2").arg(seed).arg(i);
      std::vector<ShotRecord> shots{gen.shot(id, 1, 1), gen.shot(id, 1, 2)};
      std::vector<StonePosition> stones = gen.stones(id, 1, 1, 3);
      const Game g = gen.game(id, dm);
      const json::Object data = SyncPackages::gamePackage(
          dm ? u"double_mixed" : u"classic", std::vector<EndScore>{EndScore{id, 1, 2, 0}}, g,
          std::nullopt, shots, stones);
      ops.push_back(SyncApplyOp::write(
          LocalEntity(SyncKeys::game(id), SyncKind::game, dm ? "double_mixed" : "classic", data)));
    }
    // Two removals with no stored game behind them: the first has a deletion record from seed(),
    // the second has nothing at all. Both must count as applied.
    ops.push_back(SyncApplyOp::remove("game:gone-1"));
    ops.push_back(SyncApplyOp::remove("game:never-stored"));
    ops.push_back(SyncApplyOp::write(
        LocalEntity("tactic:new-board", SyncKind::tactic, "", gen.tactic(9, 16).toJson())));
    // The one step that must fail, because its ends are a text where a game package holds a list.
    // The tests expect exactly this key to be refused, so a further bad step would break their
    // counts.
    ops.push_back(SyncApplyOp::write(LocalEntity("game:bad", SyncKind::game, "classic",
                                                 json::parse(R"({"ends":"ten"})").as_object())));
    // Shuffled with the generator's own engine, so the order follows from the seed. The bad step
    // can then fall anywhere, with good steps before and after it.
    std::shuffle(ops.begin(), ops.end(), gen.rng());
    return ops;
  }

};

// Runs the plan through applyEntities. Equal contents alone would also come from a batch that
// simply looped over the steps, so the save counts are checked as well.
TEST_P(ApplyBatchTest, EqualsOneByOneAndWritesEachListOnce) {
  Device single;
  Device batch;
  seed(single, GetParam());
  seed(batch, GetParam());
  // Stops here if the devices differ before the pass, since the comparison at the end would then
  // say nothing about the batch.
  ASSERT_EQ(single.contents(), batch.contents());
  SyncDigestCache cache;
  const std::vector<SyncApplyOp> ops =
      randomPass(DeviceSyncLocalStore(single.stores(), &cache).snapshot(), GetParam());

  EXPECT_EQ(applyOneByOne(single, ops), 1);

  batch.saves.clear();
  const SyncApplyOutcome outcome = DeviceSyncLocalStore(batch.stores(), nullptr).applyEntities(ops);
  int skipped = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // The outcome is asked by position in ops, so applied(i) speaks of ops[i] even though the
    // batch groups its writes by list.
    if (!outcome.applied(i)) {
      ++skipped;
      EXPECT_EQ(ops[i].key, "game:bad");
    }
  }
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(single.contents(), batch.contents());
  for (const auto& [list, count] : batch.saves) EXPECT_EQ(count, 1) << list.toStdString();
  // The mark must be gone after both ways of applying, or later writes by the user would pass for
  // the synchronisation's.
  EXPECT_FALSE(single.marked() || batch.marked());
}

// Read on a worker, where the whole shot and stone lists are merged and encoded too, then written.
TEST_P(ApplyBatchTest, MergedOnAWorkerEqualsOneByOne) {
  Device single;
  Device ahead;
  const std::vector<SyncApplyOp> ops = seedBothAndPlan(single, ahead);
  EXPECT_EQ(applyOneByOne(single, ops), 1);

  // Taken straight from the storages, without the device's counters. Only the two encoded saves
  // wrapped below are counted in this test.
  SyncStores stores = SyncStores::of(disciplinesOver(*ahead.classic, *ahead.dm));
  int savedAhead = 0;
  for (GameTables* t : {&stores.classic, &stores.doubleMixed}) {
    t->saveEncodedShots = [&savedAhead, f = t->saveEncodedShots](std::vector<ShotRecord> v,
                                                                  EncodedList text) {
      ++savedAhead;
      f(std::move(v), std::move(text));
    };
    t->saveEncodedStonePositions = [&savedAhead, f = t->saveEncodedStonePositions](
                                       std::vector<StonePosition> v, EncodedList text) {
      ++savedAhead;
      f(std::move(v), std::move(text));
    };
  }
  DeviceSyncLocalStore store(stores, nullptr);
  const std::shared_ptr<SyncPreparedPass> pass = awaitTask(store.prepareEntities(ops));
  // The callback answers true for every index, so it holds no step back and only the unreadable
  // one may be missing from the outcome.
  const SyncApplyOutcome outcome = store.writePrepared(*pass, [](std::size_t) { return true; });
  for (std::size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(outcome.applied(i), ops[i].key != "game:bad") << ops[i].key.toStdString();
  }
  EXPECT_EQ(single.contents(), ahead.contents());
  // Both disciplines' shots and stone positions, as merged on the worker.
  EXPECT_EQ(savedAhead, 4);
  EXPECT_FALSE(ahead.marked());
}

// The lists saved ahead one at a time: the stone positions are merged again from the stored list
// once the shots are saved, so stones the user stored after the pass was read go down with the
// pass's own instead of making the write merge that list anew; the end is the same.
TEST_P(ApplyBatchTest, StonesStoredAfterThePassWasReadAreSavedAheadWithIt) {
  Device single;
  Device ahead;
  const std::vector<SyncApplyOp> ops = seedBothAndPlan(single, ahead);
  SyncFixtureGenerator gen(GetParam() + 200);
  // The same stones go to both devices at different times: here before the single steps, on the
  // other device between reading the pass and saving its lists. Using one vector keeps the final
  // contents comparable.
  const std::vector<StonePosition> users = gen.stones("users-game", 1, 1, 2);
  single.classic->deliveries().addStonePositions(users);
  EXPECT_EQ(applyOneByOne(single, ops), 1);

  SyncStores stores = ahead.stores();
  std::map<QString, int> savedAhead;
  for (GameTables* t : {&stores.classic, &stores.doubleMixed}) {
    // Counts only a save that returned true. An attempt refused because the list's version has
    // moved on adds nothing, so a retry that succeeds still ends at 1.
    t->saveEncodedShotsIfUnchanged = [&savedAhead, p = t->discipline,
                                      f = t->saveEncodedShotsIfUnchanged](
                                         std::uint64_t version, std::vector<ShotRecord> v,
                                         EncodedList text) {
      const bool saved = f(version, std::move(v), std::move(text));
      if (saved) ++savedAhead[p + ":shots"];
      return saved;
    };
    t->saveEncodedStonePositionsIfUnchanged = [&savedAhead, p = t->discipline,
                                               f = t->saveEncodedStonePositionsIfUnchanged](
                                                  std::uint64_t version,
                                                  std::vector<StonePosition> v, EncodedList text) {
      const bool saved = f(version, std::move(v), std::move(text));
      if (saved) ++savedAhead[p + ":stones"];
      return saved;
    };
  }
  // The games and end scores too.
  std::map<QString, int> madeAhead;
  for (GameTables* t : {&stores.classic, &stores.doubleMixed}) {
    // Wraps the function that stores() has already wrapped, so one call adds to madeAhead and to
    // the device's own counter. It returns nothing, so each call counts.
    t->saveEncodedGames = [&madeAhead, p = t->discipline, f = t->saveEncodedGames](
                              std::vector<Game> v, EncodedList text) {
      ++madeAhead[p + ":games"];
      f(std::move(v), std::move(text));
    };
    t->saveEndScoresOver = [&madeAhead, p = t->discipline, f = t->saveEndScoresOver](
                               std::string_view stored, std::vector<EndScore> v, QString text,
                               std::string_view utf8) {
      const bool saved = f(stored, std::move(v), std::move(text), utf8);
      if (saved) ++madeAhead[p + ":endScores"];
      return saved;
    };
  }
  DeviceSyncLocalStore store(stores, nullptr);
  const std::shared_ptr<SyncPreparedPass> pass = awaitTask(store.prepareEntities(ops));
  // Must stay between prepareEntities and saveListsAhead. Any earlier and the pass would already
  // have read these stones; any later and the lists would be saved without a change to catch up
  // with.
  ahead.classic->deliveries().addStonePositions(users);
  // Drops what was counted up to here, so that the check at the end sees only saveListsAhead and
  // writePrepared.
  ahead.saves.clear();
  // True here means that the lists were saved ahead, even though the stone list changed after it
  // was read.
  EXPECT_TRUE(awaitTask(store.saveListsAhead(pass)));
  const SyncApplyOutcome outcome = store.writePrepared(*pass, [](std::size_t) { return true; });
  for (std::size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(outcome.applied(i), ops[i].key != "game:bad") << ops[i].key.toStdString();
  }
  EXPECT_EQ(single.contents(), ahead.contents());
  const std::map<QString, int> everyList{{"classic:shots", 1},
                                         {"classic:stones", 1},
                                         {"double_mixed:shots", 1},
                                         {"double_mixed:stones", 1}};
  EXPECT_EQ(savedAhead, everyList);
  // The games and end scores were made with the lists saved ahead.
  EXPECT_EQ(madeAhead, (std::map<QString, int>{{"classic:games", 1},
                                               {"classic:endScores", 1},
                                               {"double_mixed:games", 1},
                                               {"double_mixed:endScores", 1}}));
  // The saves that check the version are not counted by the device, so an entry for shots or
  // stones here would mean that writePrepared wrote the list again by the ordinary way.
  for (const auto& [list, count] : everyList) {
    EXPECT_FALSE(ahead.saves.contains(list)) << list.toStdString();
  }
  EXPECT_FALSE(ahead.marked());
}

// Each of the three tests above runs with five seeds, which makes 15 runs. The seed decides the
// fixture, the plan and the order, so a failing run can be repeated exactly.
INSTANTIATE_TEST_SUITE_P(Seeds, ApplyBatchTest, ::testing::Values(1u, 2u, 3u, 4u, 5u));

// Team steps of one pass: stored teams (a name alone is stored without an id, as older versions
// stored teams), deletion records held before, the steps in their order.
struct TeamPassCase {
  // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
  // digits or underscores.
  const char* name;
  std::vector<const char*> classic;  // "id=name" or "name"
  std::vector<const char*> dm;
  // Names and ids of teams whose deletion is already on record when the pass starts, to see how a
  // pulled team with such a name or id changes those records.
  std::vector<const char*> deletedNames;
  std::vector<const char*> deletedIds;
  // "classic:id=name" or "dm:id=name" writes; "classic:id" or "dm:id" removes; an id "~name" is
  // the legacy id of that name.
  std::vector<const char*> steps;
};

// GoogleTest finds this by the parameter's type and prints the case name in its messages in place
// of the struct's raw bytes.
void PrintTo(const TeamPassCase& c, std::ostream* os) { *os << c.name; }

class TeamPassTest : public ::testing::TestWithParam<TeamPassCase> {
 protected:
  // Turns "~A" into the legacy id of the name "A" in the given discipline; any other id is
  // returned as it is. The same name gives its id from a different discipline word in each
  // discipline.
  static QString idOf(const QString& given, bool dm) {
    if (!given.startsWith('~')) return given;
    return legacyTeamId(dm ? kDmDisciplineWord : kClassicDisciplineWord, given.mid(1));
  }

  // Writes the team files and deletion records directly, past the storages, because a case may
  // need a team without an id. The generator's seed is fixed, so two devices given one case get
  // the same bytes.
  static void store(Device& d, const TeamPassCase& c) {
    SyncFixtureGenerator gen(7);
    for (const bool dm : {false, true}) {
      json::Array teams;
      int n = 0;
      for (const char* given : dm ? c.dm : c.classic) {
        // "a=A" splits into two parts and "A" into one, so the last part is the name in both
        // forms, and an id is set only when there are two.
        const QStringList parts = QString::fromUtf8(given).split('=');
        json::Object team = dm ? gen.dmTeam(++n, false).toJson() : Team{}.toJson();
        team.erase("id");
        team["name"] = json::str(parts.back());
        if (parts.size() == 2) team["id"] = json::str(parts.front());
        teams.emplace_back(std::move(team));
      }
      QFile file(d.dir.path() + (dm ? "/dm_teams.json" : "/teams.json"));
      // Both files are written even for a case without teams, as an empty list. A failed assertion
      // leaves only this helper, not the test that called it.
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromStdString(json::write(teams)));
    }
    QStringList names;
    for (const char* name : c.deletedNames) names.append(QString::fromUtf8(name));
    QStringList ids;
    for (const char* id : c.deletedIds) ids.append(QString::fromUtf8(id));
    if (!names.isEmpty()) {
      // Each deleted name goes into both lists, the pending and the lasting record. Without names
      // neither key is created.
      d.prefs.setStringList("pending_deleted_team_names", names);
      d.prefs.setStringList("tombstone_deleted_team_names", names);
    }
    if (!ids.isEmpty()) d.prefs.setStringList("tombstone_deleted_team_ids_v3", ids);
  }

  static std::vector<SyncApplyOp> ops(const TeamPassCase& c) {
    SyncFixtureGenerator gen(8);
    std::vector<SyncApplyOp> out;
    int n = 0;
    for (const char* given : c.steps) {
      const QString step = QString::fromUtf8(given);
      const bool dm = step.startsWith("dm:");
      // Cuts the discipline off first: "classic:~A=A renamed" leaves "~A=A renamed", which splits
      // into the id "~A" and the name "A renamed". With "classic:~B" there is no '=', so it
      // becomes a removal.
      const QStringList parts = step.mid(step.indexOf(':') + 1).split('=');
      const QString key = (dm ? "team:dm:" : "team:classic:") + idOf(parts.front(), dm);
      if (parts.size() == 1) {
        out.push_back(SyncApplyOp::remove(key));
        continue;
      }
      json::Object data = dm ? gen.dmTeam(++n, false).toJson() : Team{}.toJson();
      // The team's id travels in the key alone, as in "team:dm:p", so the data must not bring a
      // generated one with it.
      data.erase("id");
      data["name"] = json::str(parts.back());
      out.push_back(SyncApplyOp::write(LocalEntity(key, SyncKind::team, "", data)));
    }
    return out;
  }
};

// The pass writes each team list once and edits the deletion records once, ending as the steps
// applied one at a time: the same files and the same records.
TEST_P(TeamPassTest, EqualsOneStepAtATime) {
  Device single;
  Device batch;
  store(single, GetParam());
  store(batch, GetParam());
  ASSERT_EQ(single.contents(), batch.contents());
  const std::vector<SyncApplyOp> given = ops(GetParam());
  // No step may fail, and that includes removing teams that aren't stored.
  EXPECT_EQ(applyOneByOne(single, given), 0);

  batch.saves.clear();
  const SyncApplyOutcome outcome = DeviceSyncLocalStore(batch.stores(), nullptr).applyEntities(given);
  for (std::size_t i = 0; i < given.size(); ++i) EXPECT_TRUE(outcome.applied(i)) << i;
  EXPECT_EQ(single.contents(), batch.contents());
  EXPECT_EQ(single.prefs.keys(), batch.prefs.keys());
  for (const auto& [list, count] : batch.saves) EXPECT_EQ(count, 1) << list.toStdString();
}

// Most cases turn on the order of steps within one pass. In "OneTeamPulledTwice" team a goes from
// A to A1, A2 and back to A, and the batch must leave the same deletion records as three separate
// writes, although it saves the list once. Others let a name pass to another id, repeat a name
// within a list or share it between the disciplines.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamPassTest,
    ::testing::Values(
        TeamPassCase{"NewTeamsIntoEmptyLists", {}, {}, {}, {}, {"classic:a=A", "dm:p=P", "classic:b=B"}},
        TeamPassCase{"RenamesMarkTheOldNames",
                     {"a=A", "b=B", "c=C"}, {}, {}, {}, {"classic:b=B2", "classic:a=A2"}},
        TeamPassCase{"LegacyTeamTakenOverByAPulledId",
                     {"A", "b=B"}, {"P"}, {}, {}, {"classic:n=A", "dm:q=P", "classic:b=B"}},
        TeamPassCase{"LegacyIdPulledAndRemoved",
                     {"A", "B"}, {}, {}, {}, {"classic:~A=A renamed", "classic:~B"}},
        TeamPassCase{"RemovedThenPutBack",
                     {"a=A", "b=B"}, {}, {}, {}, {"classic:a", "classic:b", "classic:a=A"}},
        TeamPassCase{"RemovedThenItsNameTakenByAnotherId",
                     {"a=A", "b=B"}, {}, {}, {}, {"classic:a", "classic:z=A", "classic:b=A"}},
        TeamPassCase{"RemovalOfTeamsNotStored", {"a=A"}, {"p=P"}, {}, {}, {"classic:x", "dm:y", "dm:p"}},
        TeamPassCase{"OneNameInBothDisciplines",
                     {"a=Same", "b=B"}, {"p=Same"}, {}, {},
                     {"dm:q=Q", "classic:a", "dm:r=R", "classic:b=B2", "dm:p=Same", "classic:c=C"}},
        TeamPassCase{"DeletedNamesAndIdsComeBack",
                     {"a=A"}, {"p=P"}, {"Old", "A2", "Gone"}, {"old-id", "b"},
                     {"classic:a=A2", "classic:b=Old", "dm:old-id=Gone", "classic:a=A"}},
        TeamPassCase{"DuplicateNamesKeepTheirRecords",
                     {"a=Twin", "b=Twin", "c=C"}, {}, {"Twin"}, {},
                     {"classic:a=Other", "classic:b", "classic:c=Twin"}},
        TeamPassCase{"OneTeamPulledTwice", {"a=A"}, {}, {}, {}, {"classic:a=A1", "classic:a=A2", "classic:a=A"}}),
    [](const ::testing::TestParamInfo<TeamPassCase>& info) { return std::string(info.param.name); });

// The parameter is the name of the list whose save throws, spelled as Device::count() receives it.
class FailingListTest : public ::testing::TestWithParam<const char*> {};

// Changes every stored entity so that the pass has to write each kind of list, then lets one of
// them throw.
TEST_P(FailingListTest, FailsThePassWithTheFlagClearAndNoUpload) {
  Device d;
  SyncFixtureGenerator gen(4);
  SyncFixtureShape shape;
  shape.games = 6;
  shape.dmEvery = 2;
  shape.ends = 1;
  storeFixture(gen.make(shape), *d.classic, *d.dm);
  const SyncEntities all = DeviceSyncLocalStore(d.stores(), nullptr).snapshot();
  std::vector<SyncApplyOp> ops;
  for (const LocalEntity& e : all) {
    json::Object data = e.data();
    if (e.kind == SyncKind::game) {
      // Gives every game a lineup in the form of its discipline, so the lineup lists are written
      // too and their failing names have something to stop.
      data["lineups"] = e.discipline == "classic"
                            ? json::parse(R"({"red":[]})")
                            : json::Value(DmActiveLineup{gen.dmTeam(1, true), gen.dmTeam(2, true),
                                                         std::nullopt, std::nullopt}
                                              .toJson());
    }
    data["name"] = "Changed";
    ops.push_back(SyncApplyOp::write(LocalEntity(e.key, e.kind, e.discipline, data)));
  }
  // Forgets the changes made while seeding, so the upload count at the end belongs to the failed
  // pass.
  d.changes.clear();
  // Set only after the fixture and the snapshot are done, so the failure falls within
  // applyEntities.
  d.failing = GetParam();
  // The save throws a StorageError, which must reach the caller as a SyncStorageException and not
  // be taken for a single skipped step.
  EXPECT_THROW((void)DeviceSyncLocalStore(d.stores(), nullptr).applyEntities(ops),
               SyncStorageException);
  EXPECT_FALSE(d.marked());
  EXPECT_EQ(d.changes.uploads(), 0);
}

// One run for each name that Device::count() can receive. A new list there needs its name here as
// well, or its failure goes untested.
INSTANTIATE_TEST_SUITE_P(
    Lists, FailingListTest,
    ::testing::Values("classic:games", "classic:shots", "classic:stones", "classic:endScores",
                      "classic:lineups", "classic:tournaments", "double_mixed:games",
                      "double_mixed:shots", "double_mixed:stones", "double_mixed:endScores",
                      "double_mixed:lineups", "double_mixed:tournaments", "tactics",
                      "classic:teams", "double_mixed:teams"),
    [](const auto& info) {
      // A test name can't hold a colon, so "classic:games" runs as "classic_games".
      QString name = QString::fromLatin1(info.param);
      return name.replace(':', '_').toStdString();
    });

}  // namespace
}  // namespace brumora::test
