// The live screen's undo of an end's last delivery takes the delivery and the end's score back as
// one step: done whole, or, when a kill interrupted it, finished by the next start.
#include "records.h"
#include "storage/local_storage.h"
#include "storage_fixture.h"

#include <QFile>

#include <gtest/gtest.h>


namespace brumora {
namespace {

using test::writeBytes;

class UndoDeliveryTest : public test::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    _store->gameStore().addGame(test::game("g"));
    for (int n = 1; n <= 16; ++n) {
      _store->deliveries().recordDelivery(test::shot("g", 1, n), {test::stone("g", 1, n, 0.1)});
    }
    _store->endScores().upsert(EndScore{.gameId = "g", .endNumber = 1, .redScore = 2, .yellowScore = 0});
  }
  [[nodiscard]] static bool holdsLastDelivery(LocalStorage& store) {
    for (const ShotRecord& s : store.deliveries().loadShots(true)) {
      if (s.gameId == "g" && s.endNumber == 1 && s.shotNumber == 16) return true;
    }
    return false;
  }
  [[nodiscard]] static bool holdsScore(LocalStorage& store) {
    for (const EndScore& e : store.endScores().load()) {
      if (e.gameId == "g" && e.endNumber == 1) return true;
    }
    return false;
  }
  [[nodiscard]] QString record() const { return path("shots.json.undo"); }
};

TEST_F(UndoDeliveryTest, TakesTheDeliveryAndItsEndsScoreTogether) {
  _store->gameStore().undoDelivery("g", 1, 16, true);
  EXPECT_FALSE(holdsLastDelivery(*_store));
  EXPECT_FALSE(holdsScore(*_store));
  EXPECT_FALSE(QFile::exists(record()));
  auto fresh = reopen();
  EXPECT_FALSE(holdsLastDelivery(*fresh));
  EXPECT_FALSE(holdsScore(*fresh));
  EXPECT_EQ(fresh->deliveries().loadShots(true).size(), 15u);
}

// Where a kill may stop the undo, as the files stand then; the next start finds the delivery and
// the score both there or both gone.
struct UndoKillCase {
  const char* name;
  void (*done)(LocalStorage&);  // the steps made before the kill
  const char* record;           // the record found, none when null
  bool undone;
};

constexpr const char* kUndoneRecord = R"({"gameId":"g","endNumber":1,"shotNumber":16})";

class UndoKillTest : public UndoDeliveryTest, public ::testing::WithParamInterface<UndoKillCase> {};

TEST_P(UndoKillTest, IsFinishedOrLeftWholeAtTheNextStart) {
  const UndoKillCase& c = GetParam();
  c.done(*_store);
  if (c.record != nullptr) writeBytes(record(), QByteArray(c.record));
  _store.reset();
  auto started = reopen();
  EXPECT_EQ(holdsLastDelivery(*started), !c.undone);
  EXPECT_EQ(holdsScore(*started), !c.undone);
  EXPECT_EQ(started->deliveries().loadShots(true).size(), c.undone ? 15u : 16u);
  EXPECT_FALSE(QFile::exists(record()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoKillTest,
    ::testing::Values(
        UndoKillCase{"beforeTheRecord", [](LocalStorage&) {}, nullptr, false},
        UndoKillCase{"recordWritten", [](LocalStorage&) {}, kUndoneRecord, true},
        UndoKillCase{"scoreRemoved", [](LocalStorage& s) { s.endScores().remove("g", 1); },
                     kUndoneRecord, true},
        UndoKillCase{"bothRemovedRecordLeft",
                     [](LocalStorage& s) {
                       s.endScores().remove("g", 1);
                       s.deliveries().deleteShot("g", 1, 16);
                     },
                     kUndoneRecord, true},
        UndoKillCase{"recordOfNoJson", [](LocalStorage&) {}, R"({"gameId":"g","endNum)", false},
        UndoKillCase{"recordNamingNoGame", [](LocalStorage&) {}, R"({"gameId":"","endNumber":1})",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
