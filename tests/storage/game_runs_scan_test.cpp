// Each game's records found from a list file's bytes alone (before any parse, as at a first start
// without an index) are exactly those a whole parse gives the game, whatever the texts hold and
// wherever the 64-byte blocks and the reading pieces fall; a list that the bytes alone cannot
// tell is left to the whole read.
#include "records.h"
#include "json/json.h"
#include "storage/byte_classes.h"
#include "storage/game_runs_index.h"
#include "storage/list_decoder.h"
#include "storage_fixture.h"

#include <QSet>
#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brumora {
namespace {

std::string recordText(const ShotRecord& shot) { return json::write(shot.toJson()); }

std::string listOf(const std::vector<std::string>& records) {
  std::string text = "[";
  for (const std::string& r : records) {
    if (text.size() > 1) text.push_back(',');
    text += r;
  }
  return text + "]";
}

// Notes that hold what a scan could take for a record's start, its game or its end.
std::vector<std::string> trickyRecords() {
  const QString kubok = QString::fromUtf8("game-7 «Кубок»");
  const std::vector<QString> notes = {
      QStringLiteral("he said \"a-2\""),
      QStringLiteral("{\"gameId\":\"a-2\"}"),
      QStringLiteral("},{\"gameId\":\"a-2\",\"x\":["),
      QStringLiteral("ends in a backslash \\"),
      QStringLiteral("two \\\\"),
      QStringLiteral("\""),
      QStringLiteral("gameId"),
      QStringLiteral("] , ["),
      QString::fromUtf8("«game-7 «Кубок»»"),
  };
  std::vector<std::string> out;
  int n = 0;
  for (const QString& note : notes) {
    for (const QString& game : {QStringLiteral("g-1"), QStringLiteral("a-2"), kubok}) {
      ShotRecord s = test::shot(game, 1 + n / 8, 1 + n % 8, note);
      s.contactShiftsJson = QStringLiteral("[{\"gameId\":\"g-1\",\"x\":0.5}]");
      out.push_back(recordText(s));
      ++n;
    }
  }
  // Runs of backslashes before a quote, so that escapes meet every place of a 64-byte block.
  for (int length = 0; length < 140; ++length) {
    out.push_back(recordText(test::shot(length % 3 == 0 ? "a-2" : "g-1", 20, length,
                                        QString(length, QChar('\\')) + "\"}]")));
  }
  return out;
}

struct ScanCase {
  const char* name;
  std::string text;
  bool served;  // whether the bytes alone tell the records
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

std::vector<ScanCase> scanCases() {
  std::vector<ScanCase> cases;
  const std::vector<std::string> tricky = trickyRecords();
  cases.push_back({"writers_text_with_ids_brackets_and_escapes_in_texts", listOf(tricky), true});
  {
    // Another tool's spacing, and records whose game is not their first key.
    std::string spaced = "\n[\n  " + tricky[0] + " ,\n  " + tricky[1] + "\r\n\t]\n";
    for (const char* from : {"\"endNumber\":", "\"gameId\":"}) {
      const std::string to = std::string(from).insert(std::string(from).size() - 1, " ");
      for (size_t at = spaced.find(from); at != std::string::npos; at = spaced.find(from, at + 1)) {
        spaced.replace(at, std::string(from).size(), to);
      }
    }
    spaced.insert(spaced.size() - 3, R"(, {"endNumber":3,"shotNumber":1, "gameId" :"a-2" })");
    cases.push_back({"another_tools_spacing_and_key_order", spaced, true});
  }
  cases.push_back({"nested_values_with_a_game_of_their_own",
                   R"([{"gameId":"a-2","extra":{"gameId":"g-1"},"more":[{"gameId":"g-1"},[]],"endNumber":4},)"
                   R"({"extra":[{"gameId":"a-2"}],"gameId":"g-1"}])",
                   true});
  cases.push_back({"empty_list", "[ ]", true});
  {
    // Longer than the piece the scan reads at a time.
    std::vector<std::string> many;
    for (int i = 0; many.size() < 9000; ++i) many.push_back(tricky[static_cast<size_t>(i) % tricky.size()]);
    cases.push_back({"list_longer_than_a_reading_piece", listOf(many), true});
  }
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"unclosed_text", R"([{"gameId":"a-2","note":"abc}])"},
      {"no_closing_bracket", R"([{"gameId":"a-2"})"},
      {"comma_after_the_last_record", R"([{"gameId":"a-2"},])"},
      {"two_commas", R"([{"gameId":"a-2"},,{"gameId":"a-2"}])"},
      {"comma_before_the_first_record", R"([,{"gameId":"a-2"}])"},
      {"element_that_is_no_object", R"([{"gameId":"a-2"},7])"},
      {"text_after_the_list", R"([{"gameId":"a-2"}] x)"},
      {"second_list_after_the_list", R"([{"gameId":"a-2"}][])"},
      {"the_game_key_twice", R"([{"gameId":"a-2","gameId":"g-1"}])"},
      {"escaped_game_key", R"([{"game\u0049d":"a-2"}])"},
      {"game_key_escaped_from_its_first_letter", R"([{"\u0067ameId":"a-2"}])"},
      {"escaped_game_id", R"([{"gameId":"\u0061-2"}])"},
      {"record_without_a_game", R"([{"gameId":"a-2"},{"endNumber":1}])"},
      {"game_that_is_no_text", R"([{"gameId":null}])"},
      {"brackets_that_do_not_match", R"([{"gameId":"a-2","x":[1}]}])"},
      {"object_instead_of_a_list", R"({"gameId":"a-2"})"},
      {"blank_file", "  \n"},
  };
  for (const auto& [name, text] : refused) cases.push_back({name, text, false});
  return cases;
}

class GameRunsScanTest : public ::testing::TestWithParam<ScanCase> {
 protected:
  [[nodiscard]] QString path() const { return _dir.path() + "/shots.json"; }
  QTemporaryDir _dir;
};

TEST_P(GameRunsScanTest, GamesFoundFromTheBytesAreWhatAWholeParseGivesThem) {
  const ScanCase& c = GetParam();
  // Leading blanks move every record against the 64-byte blocks.
  for (const int shift : {0, 1, 17, 63}) {
    SCOPED_TRACE(shift);
    const std::string text = std::string(static_cast<size_t>(shift), ' ') + c.text;
    test::writeBytes(path(), QByteArray::fromStdString(text));
    std::optional<GameRunsIndex> index = GameRunsIndex::forFile(path());
    ASSERT_TRUE(index.has_value());
    const bool served = index->scanRuns(path());
    ASSERT_EQ(served, c.served);
    if (!served) continue;
    const std::vector<ShotRecord> whole = decodeList<ShotRecord>(text, "whole");
    QSet<QString> games{QStringLiteral("missing")};
    for (const ShotRecord& s : whole) games.insert(s.gameId);
    size_t found = 0;
    for (const QString& g : games) {
      SCOPED_TRACE(g.toStdString());
      std::vector<ShotRecord> expected;
      for (const ShotRecord& s : whole) {
        if (s.gameId == g) expected.push_back(s);
      }
      const std::optional<std::string> read = index->readGames(path(), {g});
      ASSERT_TRUE(read.has_value());
      const std::vector<ShotRecord> alone = decodeList<ShotRecord>(*read, "alone");
      EXPECT_EQ(encodeRecordList(alone), encodeRecordList(expected));
      found += alone.size();
    }
    EXPECT_EQ(found, whole.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, GameRunsScanTest, ::testing::ValuesIn(scanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Records appended to the list since the index was started lie after the bytes the scan takes:
// only those before are found, and a game reads with them alone.
TEST(GameRunsScanAppended, OnlyTheRecordsBeforeTheAppendsAreFound) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/stones.json";
  const std::string before = listOf({json::write(test::stone("a-2", 1, 1, 0.1).toJson()),
                                     json::write(test::stone("g-1", 1, 1, 0.2).toJson())});
  test::writeBytes(path, QByteArray::fromStdString(before));
  std::optional<GameRunsIndex> index = GameRunsIndex::forFile(path);
  ASSERT_TRUE(index.has_value());
  std::string after = before;
  after.back() = ',';
  after += json::write(test::stone("a-2", 2, 1, 0.3).toJson()) + "]";
  test::writeBytes(path, QByteArray::fromStdString(after));
  const auto closing = static_cast<std::int64_t>(before.size() - 1);
  ASSERT_TRUE(index->scanRuns(path, closing));
  const std::optional<std::string> read = index->readGames(path, {QStringLiteral("a-2")}, true);
  ASSERT_TRUE(read.has_value());
  const std::vector<StonePosition> alone = decodeList<StonePosition>(*read, "alone");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].x, 0.1);
  // Cut in the middle of a record, the bytes make no list.
  std::optional<GameRunsIndex> cut = GameRunsIndex::forFile(path);
  ASSERT_TRUE(cut.has_value());
  EXPECT_FALSE(cut->scanRuns(path, closing - 3));
}

// Every way of telling the bytes apart that this processor runs gives the masks the plain one
// gives, wherever a byte lies in a block: every byte value at every place, and random texts made
// mostly of the bytes that matter (the brackets' neighbours "Z", "\\", "z", "|" and the bytes
// past 0x7f among them).
class ByteClassesTest : public ::testing::TestWithParam<byteclass::Classifier> {};

TEST_P(ByteClassesTest, GivesThePlainMasks) {
  const byteclass::Classifier& way = GetParam();
  if (!way.runsHere) GTEST_SKIP() << way.name << " does not run on this processor";
  const byteclass::ClassifyBlocks plain = byteclass::classifiers().front().classify;
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    for (size_t at = 0; at < byteclass::kBlockBytes; ++at) {
      std::string block(byteclass::kBlockBytes, 'a');
      block[at] = static_cast<char>(value);
      bytes += block;
    }
  }
  const std::string alphabet = "\"\\{}[],: \t\n\r\fgG{Z[\\]z|}ab\x7f\x80\xdb\xfb\xfd\xa0\x1b\x3b";
  std::mt19937 rng(11);
  for (int block = 0; block < 4000; ++block) {
    for (size_t i = 0; i < byteclass::kBlockBytes; ++i) bytes.push_back(alphabet[rng() % alphabet.size()]);
  }
  const size_t blocks = bytes.size() / byteclass::kBlockBytes;
  std::vector<byteclass::BlockMasks> expected(blocks), got(blocks);
  plain(bytes.data(), blocks, expected.data());
  way.classify(bytes.data(), blocks, got.data());
  for (size_t k = 0; k < blocks; ++k) {
    const byteclass::BlockMasks& e = expected[k];
    const byteclass::BlockMasks& g = got[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(g.backslash, e.backslash);
    EXPECT_EQ(g.quote, e.quote);
    EXPECT_EQ(g.open, e.open);
    EXPECT_EQ(g.close, e.close);
    EXPECT_EQ(g.comma, e.comma);
    EXPECT_EQ(g.blank, e.blank);
    EXPECT_EQ(g.keyStart, e.keyStart);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ByteClassesTest, ::testing::ValuesIn(byteclass::classifiers()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
