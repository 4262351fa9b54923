// A whole list changed from a copy on another thread is saved only while the stored list is still
// the version copied: whatever was stored meanwhile, here or by another program, is never replaced.
#include "records.h"
#include "storage/local_storage.h"
#include "storage_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

bool holdsShot(const std::vector<ShotRecord>& shots, std::int64_t end, std::int64_t number,
               const QString& note) {
  return std::any_of(shots.begin(), shots.end(), [&](const ShotRecord& s) {
    return s.endNumber == end && s.shotNumber == number && s.note == note;
  });
}

// What happens between the copy and the save, and whether the save then writes.
struct MeanwhileCase {
  const char* name;
  void (*meanwhile)(LocalStorage& store, const QString& shotsPath);
  bool saved;
};

void PrintTo(const MeanwhileCase& c, std::ostream* os) { *os << c.name; }

class SaveIfUnchanged : public test::StoreFixture,
                        public ::testing::WithParamInterface<MeanwhileCase> {
 protected:
  void SetUp() override {
    test::StoreFixture::SetUp();
    _store->gameStore().addGame(test::game("g"));
    for (int shot = 1; shot <= 3; ++shot) _store->deliveries().addShot(test::shot("g", 1, shot, "first"));
  }
};

TEST_P(SaveIfUnchanged, WritesOnlyOverTheVersionCopied) {
  const MeanwhileCase& c = GetParam();
  std::uint64_t version = 0;
  std::vector<ShotRecord> merged = _store->deliveries().loadShotsVersioned(true, version);
  merged.push_back(test::shot("g", 2, 1, "pulled"));
  const EncodedList text = DeliveriesTable::encodeShots(merged);

  c.meanwhile(*_store, path("shots.json"));
  const QByteArray stored = readBytes(path("shots.json"));
  _changes.clear();
  EXPECT_EQ(_store->deliveries().saveShotsIfUnchanged(version, merged, text), c.saved);
  // The caller tells of the write.
  EXPECT_TRUE(_changes.changes().empty());

  if (c.saved) {
    EXPECT_EQ(readBytes(path("shots.json")), QByteArray::fromStdString(text.text));
    EXPECT_TRUE(holdsShot(_store->deliveries().loadShots(true), 2, 1, "pulled"));
    EXPECT_TRUE(holdsShot(reopen()->deliveries().loadShots(true), 2, 1, "pulled"));
    // Saved once: the version it was made from is gone.
    EXPECT_FALSE(_store->deliveries().saveShotsIfUnchanged(version, merged, text));
  } else {
    EXPECT_EQ(readBytes(path("shots.json")), stored);
    EXPECT_FALSE(holdsShot(_store->deliveries().loadShots(true), 2, 1, "pulled"));
  }
  // What is stored after a save or a refusal reads the same in a new process.
  EXPECT_EQ(_store->deliveries().loadShots(true).size(), reopen()->deliveries().loadShots(true).size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveIfUnchanged,
    ::testing::Values(
        MeanwhileCase{"NothingStored", [](LocalStorage&, const QString&) {}, true},
        MeanwhileCase{"ListOnlyRead",
                      [](LocalStorage& store, const QString&) { (void)store.deliveries().loadShots(true); },
                      true},
        MeanwhileCase{"ADeliveryAppended",
                      [](LocalStorage& store, const QString&) {
                        store.deliveries().addShot(test::shot("g", 1, 4, "user"));
                      },
                      false},
        // The last delivery's text rewritten in place at the same length.
        MeanwhileCase{"TheLastDeliveryRecordedAgainAtTheSameSize",
                      [](LocalStorage& store, const QString&) {
                        store.deliveries().addShot(test::shot("g", 1, 3, "again"));
                      },
                      false},
        MeanwhileCase{"ADeliveryDeleted",
                      [](LocalStorage& store, const QString&) { store.deliveries().deleteShot("g", 1, 3); },
                      false},
        MeanwhileCase{"TheWholeListSaved",
                      [](LocalStorage& store, const QString&) {
                        store.deliveries().saveShots({test::shot("g", 1, 1, "whole")});
                      },
                      false},
        MeanwhileCase{"AnotherProgramRewroteTheFile",
                      [](LocalStorage&, const QString& shots) {
                        writeBytes(shots, QByteArray("[]"));
                      },
                      false}),
    [](const ::testing::TestParamInfo<MeanwhileCase>& info) { return std::string(info.param.name); });

using SaveIfUnchangedStones = test::StoreFixture;

TEST_F(SaveIfUnchangedStones, APositionsWriteMeanwhileIsKept) {
  _store->gameStore().addGame(test::game("g"));
  _store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
  std::uint64_t version = 0;
  std::vector<StonePosition> merged = _store->deliveries().loadStonePositionsVersioned(true, version);
  merged.push_back(test::stone("g", 2, 1, 0.5));
  const EncodedList text = DeliveriesTable::encodeStonePositions(merged);

  _store->deliveries().replaceStonePositions("g", 1, 2, {test::stone("g", 1, 2, 0.2)});
  EXPECT_FALSE(_store->deliveries().saveStonePositionsIfUnchanged(version, merged, text));
  EXPECT_EQ(reopen()->deliveries().loadStonePositions(true).size(), 2u);

  merged = _store->deliveries().loadStonePositionsVersioned(true, version);
  merged.push_back(test::stone("g", 2, 1, 0.5));
  EXPECT_TRUE(_store->deliveries().saveStonePositionsIfUnchanged(version, merged,
                                                    DeliveriesTable::encodeStonePositions(merged)));
  EXPECT_EQ(reopen()->deliveries().loadStonePositions(true).size(), 3u);
}

// A save given no text makes it as it writes: the file holds what the text made ahead would
// have, and where each record ends is known, so that a delivery recorded again afterwards
// rewrites only the tail. A long list is written in many blocks.
class SaveIfUnchangedWithoutText : public test::StoreFixture,
                                   public ::testing::WithParamInterface<int> {};

TEST_P(SaveIfUnchangedWithoutText, WritesTheTextAsItIsMade) {
  _store->gameStore().addGame(test::game("g"));
  _store->deliveries().addShot(test::shot("g", 1, 1, "first"));
  std::uint64_t version = 0;
  std::vector<ShotRecord> merged = _store->deliveries().loadShotsVersioned(true, version);
  for (int shot = 1; shot <= GetParam(); ++shot) {
    merged.push_back(test::shot("g", 2 + shot / 16, shot % 16 + 1, "pulled"));
  }
  const EncodedList text = DeliveriesTable::encodeShots(merged);

  EXPECT_TRUE(_store->deliveries().saveShotsIfUnchanged(version, merged, EncodedList{}));
  EXPECT_EQ(readBytes(path("shots.json")), QByteArray::fromStdString(text.text));
  EXPECT_FALSE(QFile::exists(path("shots.json.tmp")));

  ShotRecord again = merged.back();
  again.note = QStringLiteral("again");
  merged.back() = again;
  _store->deliveries().addShot(again);
  EXPECT_EQ(readBytes(path("shots.json")),
            QByteArray::fromStdString(DeliveriesTable::encodeShots(merged).text));
  EXPECT_EQ(reopen()->deliveries().loadShots(true).size(), merged.size());
}

INSTANTIATE_TEST_SUITE_P(Records, SaveIfUnchangedWithoutText, ::testing::Values(2, 20000),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param < 100 ? std::string("AFew") : std::string("Many");
                         });

// A save on another thread while this one records deliveries: whichever comes first, every
// delivery stays, and a save that wrote holds its own record.
using SaveIfUnchangedThreads = test::StoreFixture;

TEST_F(SaveIfUnchangedThreads, DeliveriesRecordedWhileAnotherThreadSavesAllStay) {
  _store->gameStore().addGame(test::game("g"));
  _store->deliveries().addShot(test::shot("g", 1, 1));
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    bool saved = false;
    std::thread worker([&] {
      std::uint64_t version = 0;
      std::vector<ShotRecord> merged = _store->deliveries().loadShotsVersioned(true, version);
      merged.push_back(test::shot("g", 100 + round, 1, "pulled"));
      const EncodedList text = DeliveriesTable::encodeShots(merged);
      saved = _store->deliveries().saveShotsIfUnchanged(version, std::move(merged), text);
    });
    _store->deliveries().addShot(test::shot("g", 2, round + 1, "user"));
    worker.join();
    const std::vector<ShotRecord> shots = reopen()->deliveries().loadShots(true);
    for (int earlier = 0; earlier <= round; ++earlier) {
      ASSERT_TRUE(holdsShot(shots, 2, earlier + 1, "user")) << round << " " << earlier;
    }
    EXPECT_EQ(holdsShot(shots, 100 + round, 1, "pulled"), saved) << round;
  }
}

}  // namespace
}  // namespace brumora
