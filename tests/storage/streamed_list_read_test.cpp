// A long list file read as its bytes come in, piece by piece (several pieces here): the records,
// whether the file still counts as our own text (appends in place, spans of records), and the
// errors of damaged files, with their offsets, as a read of the whole text gives them.
#include "json/json.h"
#include "models/stone_position.h"
#include "storage/data_paths.h"
#include "storage/deletion_records.h"
#include "storage/deliveries_table.h"
#include "storage/game_runs_index.h"
#include "storage/list_decoder.h"
#include "storage/list_files.h"
#include "storage/memory_preference_store.h"
#include "storage/store_layout.h"
#include "storage/store_notices.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brumora {
namespace {

// About 10 MB of stone positions as our writer writes them: more than two of the read's pieces.
std::vector<StonePosition> manyPositions() {
  std::vector<StonePosition> out;
  for (int i = 0; i < 80000; ++i) {
    StonePosition p;
    p.gameId = QStringLiteral("game-%1").arg(i / 2000);
    p.endNumber = i % 10 + 1;
    p.shotNumber = i % 16 + 1;
    p.team = i % 3 == 0 ? QStringLiteral("yellow") : QStringLiteral("red \"Ж\"");
    p.x = 0.1 * i - 7.25;
    p.y = 1e-7 * i;
    if (i % 4 != 0) p.stoneNumber = i % 8;
    if (i % 5 != 0) p.xm = -0.0003 * i;
    if (i % 7 != 0) p.ym = 123456.789 + i;
    out.push_back(p);
  }
  return out;
}

const std::string& ourText() {
  static const std::string text = encodeRecordList(manyPositions());
  return text;
}

// Where the second piece starts (see ListFiles: 4 MiB pieces), and a little after it.
constexpr std::size_t kSecondPiece = std::size_t{4} << 20;
// In the second piece's last blocks of records (1 MiB each), which another thread parses.
constexpr std::size_t kLateInSecondPiece = kSecondPiece + (std::size_t{13} << 18);

// The deliveries of a classic store over a folder, whose stone positions are "stones.json".
struct Deliveries {
  explicit Deliveries(const QString& dir) : files(DataPaths(dir)) {}
  ListFiles files;
  MemoryPreferenceStore prefs;
  DeletionRecords deletions{prefs};
  StoreChanges changes{GameDiscipline::classic};
  StoreNotices notices{changes};
  DeliveriesTable table{TableContext{StoreLayout::classic(), files, prefs, deletions, notices}, {}};
};

struct PieceCase {
  const char* name;
  std::function<std::string()> text;
  bool ours;  // the file holds exactly what the writer gives its records
};
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

// Our text with `change` made at the first record boundary (",{") at or after `from`.
std::string changedAtBoundary(std::size_t from, const std::string& replacement) {
  std::string text = ourText();
  const std::size_t at = text.find(",{", from);
  text.replace(at, 1, replacement);
  return text;
}

const std::vector<PieceCase>& pieceCases() {
  static const std::vector<PieceCase> cases = {
      {"our text", [] { return ourText(); }, true},
      {"our text with the record separator inside texts",
       [] {
         std::vector<StonePosition> positions = manyPositions();
         for (std::size_t i = 0; i < positions.size(); i += 997) {
           positions[i].team = QStringLiteral("},{\"x\":1},{");
         }
         return encodeRecordList(positions);
       },
       true},
      {"a blank after a comma in the second piece",
       [] { return changedAtBoundary(kSecondPiece + 1000, ", "); }, false},
      {"a blank after a comma in the first piece", [] { return changedAtBoundary(1000, ", "); },
       false},
      {"a line break before the closing bracket",
       [] {
         std::string text = ourText();
         text.insert(text.size() - 1, "\n");
         return text;
       },
       false},
      {"a line break after the list",
       [] { return ourText() + "\n"; }, false},
      {"blanks before the list", [] { return "  " + ourText(); }, false},
      {"a real written another way in the second piece",
       [] {
         std::string text = ourText();
         const std::size_t at = text.find("\"x\":", kSecondPiece + 5000) + 4;
         const std::size_t end = text.find(',', at);
         text.insert(end, "e0");
         return text;
       },
       false},
      {"a real written another way late in the second piece (parsed beside the earlier blocks)",
       [] {
         std::string text = ourText();
         const std::size_t at = text.find("\"x\":", kLateInSecondPiece) + 4;
         const std::size_t end = text.find(',', at);
         text.insert(end, "e0");
         return text;
       },
       false},
      {"a number the fast reader leaves to the event reader late in the second piece",
       [] {
         std::string text = ourText();
         const std::size_t at = text.find("\"x\":", kLateInSecondPiece) + 4;
         text.replace(at, text.find(',', at) - at, "-0");
         return text;
       },
       false},
  };
  return cases;
}

class ListPiecesTest : public ::testing::TestWithParam<PieceCase> {
 protected:
  void write(const std::string& text) {
    QFile file(_dir.filePath(QStringLiteral("stones.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
  }

  QTemporaryDir _dir;
  Deliveries _store{_dir.path()};
};

TEST_P(ListPiecesTest, RecordsAndOurTextAsTheWholeTextGivesThem) {
  const std::string text = GetParam().text();
  ASSERT_GT(text.size(), 2 * kSecondPiece);
  write(text);
  const std::vector<StonePosition> records = _store.table.loadStonePositions(true);
  EXPECT_EQ(encodeRecordList(records), encodeRecordList(decodeList<StonePosition>(text, "t")));
  // Held as our text: the index of games kept beside the list gives every record's span, and
  // each game's spans read back are its records' text as the writer gives it.
  _store.table.keepIndex(DeliveriesTable::List::stones);
  const QString listPath = _dir.filePath(QStringLiteral("stones.json"));
  const std::optional<GameRunsIndex> index = GameRunsIndex::loadFitting(listPath);
  EXPECT_EQ(index.has_value(), GetParam().ours);
  if (GetParam().ours && index) {
    std::vector<QString> games;
    for (const StonePosition& p : records) {
      if (games.empty() || games.back() != p.gameId) games.push_back(p.gameId);
    }
    std::size_t spans = 0;
    for (const QString& game : games) {
      std::vector<StonePosition> ofGame;
      std::copy_if(records.begin(), records.end(), std::back_inserter(ofGame),
                   [&](const StonePosition& p) { return p.gameId == game; });
      const std::optional<std::string> read = index->readGames(listPath, {game});
      ASSERT_TRUE(read.has_value()) << game.toStdString();
      EXPECT_EQ(*read, encodeRecordList(ofGame)) << game.toStdString();
      spans += decodeList<StonePosition>(*read, "index").size();
    }
    EXPECT_EQ(spans, records.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ListPiecesTest, ::testing::ValuesIn(pieceCases()),
                         [](const ::testing::TestParamInfo<PieceCase>& info) {
                           std::string name;
                           for (const char c : std::string_view(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// The message a read of the whole text gives, with its offset.
std::string wholeTextError(const std::string& text) {
  try {
    (void)decodeList<StonePosition>(text, "stones.json");
  } catch (const json::JsonError& e) {
    return e.what();
  }
  return "no error";
}

// A damaged byte in the first, second (early or late) or last piece: the strict read reports it
// as a read of the whole text does, at the same offset; the lenient read finds the file damaged.
TEST(ListPiecesDamage, DamagedByteKeepsItsMessageAndOffset) {
  for (const std::size_t from :
       {std::size_t{2000}, kSecondPiece + 12345, kLateInSecondPiece, ourText().size() - 300}) {
    for (const char byte : {'x', '}', '"'}) {
      std::string text = ourText();
      const std::size_t at = text.find("\"y\":", from) + 4;
      text[at] = byte;
      const std::string expected = wholeTextError(text);
      ASSERT_NE(expected, "no error");
      QTemporaryDir dir;
      QFile file(dir.filePath(QStringLiteral("stones.json")));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text.data(), static_cast<qint64>(text.size()));
      file.close();
      Deliveries store(dir.path());
      std::string got = "no error";
      try {
        (void)store.table.loadStonePositions(true);
      } catch (const json::JsonError& e) {
        got = e.what();
      }
      EXPECT_EQ(got, expected) << "byte " << byte << " at " << at;
      EXPECT_EQ(store.files.read(QStringLiteral("stones.json"), false).kind,
                ListRead::Kind::damaged);
    }
  }
}

// A delivery among the list's last stored records recorded again (its records dropped, new ones
// put at the end) while the list is read ahead piece by piece, at whatever moment the change meets
// the read: before it, while it takes pieces without the lock, once its bytes are in, or after it.
// The read never takes bytes of two versions of the file: memory and the file end as the change
// made once the list is in memory leaves them.
TEST(ListPiecesChangedAhead, LastRecordsChangedAtAnyMomentOfTheRead) {
  const std::vector<StonePosition> all = manyPositions();
  const QString game = all.back().gameId;
  const std::int64_t end = all.back().endNumber;
  const std::int64_t shot = all.back().shotNumber;
  const auto ofDelivery = [&](const StonePosition& p) {
    return p.gameId == game && p.endNumber == end && p.shotNumber == shot;
  };
  std::vector<StonePosition> added(2, all.back());
  added[0].x = 0.25;
  added[1].x = 0.75;
  std::vector<StonePosition> expected = all;
  std::erase_if(expected, ofDelivery);
  expected.insert(expected.end(), added.begin(), added.end());
  const auto putList = [](const QTemporaryDir& dir) {
    QFile file(dir.filePath(QStringLiteral("stones.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ourText().data(), static_cast<qint64>(ourText().size()));
  };
  // The moments are shares of how long a read takes here (a change after the read's end is one
  // made to the list in memory).
  std::chrono::steady_clock::duration readTime;
  {
    QTemporaryDir dir;
    putList(dir);
    Deliveries store(dir.path());
    store.table.expectReadAhead();
    const auto started = std::chrono::steady_clock::now();
    (void)store.table.loadStonePositions();
    readTime = std::chrono::steady_clock::now() - started;
  }
  for (const double share : {0.0, 0.5, 0.9, 0.97, 1.05, 2.0}) {
    SCOPED_TRACE(share);
    QTemporaryDir dir;
    putList(dir);
    Deliveries store(dir.path());
    store.table.expectReadAhead();
    std::thread reader([&] { (void)store.table.loadStonePositions(); });
    std::this_thread::sleep_for(
        std::chrono::duration_cast<std::chrono::microseconds>(readTime * share));
    // The delivery's positions replaced: ahead of the read where it can be, else in memory.
    store.table.replaceStonePositions(game, end, shot, added);
    reader.join();
    EXPECT_EQ(encodeRecordList(store.table.loadStonePositions()), encodeRecordList(expected));
    QFile file(dir.filePath(QStringLiteral("stones.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), encodeRecordList(expected));
  }
}

}  // namespace
}  // namespace brumora
