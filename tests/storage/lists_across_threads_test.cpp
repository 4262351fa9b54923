// A list read on one thread while another thread replaces it: the reader gets a whole list, and
// the writer never changes records a reader may still be reading (under ThreadSanitizer: no
// report; under AddressSanitizer: no use of freed memory).

#include "storage_fixture.h"

#include "records.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace brumora::test {
namespace {

class ListsAcrossThreads : public StoreFixture {};

std::vector<TacticBoard> boardsNamed(int count, const QString& name) {
  std::vector<TacticBoard> boards;
  for (int i = 0; i < count; ++i) {
    TacticBoard b = board(QStringLiteral("b%1").arg(i));
    b.name = name;
    boards.push_back(b);
  }
  return boards;
}

// Each read holds one of the lists written, whole: every board of it with one name.
bool oneWholeList(const std::vector<TacticBoard>& boards, int count) {
  if (boards.size() != static_cast<size_t>(count)) return false;
  for (const TacticBoard& b : boards) {
    if (b.name != boards.front().name) return false;
  }
  return true;
}

// The boards are read on another thread (as the synchronisation's worker reads them, or the
// window while the worker saves them) while this thread saves them again and again: the saves
// replace the list's records in place whenever no reader holds them, so a reader's last look at
// the records must come before such a change, not merely its taking them.
TEST_F(ListsAcrossThreads, BoardsReadWhileTheyAreSavedAreWholeLists) {
  constexpr int kBoards = 64;
  constexpr int kSaves = 400;
  TacticBoardsTable& table = _store->tacticBoards();
  table.save(boardsNamed(kBoards, QStringLiteral("save 0")));

  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (!done.load()) {
      const std::vector<TacticBoard> seen = table.load();
      if (!oneWholeList(seen, kBoards)) broken.fetch_add(1);
      reads.fetch_add(1);
    }
  });
  for (int i = 1; i <= kSaves; ++i) {
    table.save(boardsNamed(kBoards, QStringLiteral("save %1").arg(i)));
    // Some saves through the synchronisation's way: only while nothing was stored meanwhile.
    if (i % 4 == 0) {
      std::uint64_t version = 0;
      std::vector<TacticBoard> again = table.loadVersioned(false, version);
      for (TacticBoard& b : again) b.name = QStringLiteral("synced %1").arg(i);
      const EncodedList text = TacticBoardsTable::encode(again);
      EXPECT_TRUE(table.saveIfUnchanged(version, std::move(again), text));
    }
  }
  done = true;
  reader.join();
  EXPECT_EQ(broken.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_TRUE(oneWholeList(table.load(true), kBoards));
}

}  // namespace
}  // namespace brumora::test
