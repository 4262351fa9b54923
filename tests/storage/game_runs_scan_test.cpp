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

// A long list is scanned in parts side by side, each later part taken to start at a record
// after another. Wherever the parts fall — inside texts that look like records, inside nested
// lists of objects, in another tool's spacing — and wherever a list is damaged, the scan serves
// or refuses a list as a scan in one piece does, with the same records for every game.
struct PartsCase {
  std::string name;
  std::string text;
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

std::string repeatedList(const std::vector<std::string>& records, size_t count) {
  std::vector<std::string> many;
  many.reserve(count);
  for (size_t i = 0; i < count; ++i) many.push_back(records[i % records.size()]);
  return listOf(many);
}

std::vector<PartsCase> partsCases() {
  std::vector<PartsCase> cases;
  const std::vector<std::string> tricky = trickyRecords();
  const std::string writers = repeatedList(tricky, 1500);
  cases.push_back({"writers_text_with_ids_brackets_and_escapes_in_texts", writers});
  {
    std::vector<std::string> stones;
    for (int i = 0; i < 3000; ++i) {
      stones.push_back(json::write(
          test::stone(i % 7 < 4 ? "a-2" : "g-1", 1 + i / 16, 1 + i % 16, 0.001 * i).toJson()));
    }
    cases.push_back({"runs_of_one_game_across_the_parts", listOf(stones)});
  }
  cases.push_back({"nested_lists_of_objects",
                   repeatedList({R"({"gameId":"a-2","extra":[{"a":1},{"gameId":"g-1"},{"b":[{"c":2},{"d":3}]}]})",
                                 R"({"extra":[{"gameId":"a-2"},{"x":"},{"gameId":"a-2"}"}],"gameId":"g-1"})"},
                                6000)});
  {
    // Long enough that a part can start and end inside one record's list, where its objects
    // look like records of another game.
    std::vector<std::string> records;
    for (int r = 0; r < 60; ++r) {
      std::string record = std::string(R"({"gameId":")") + (r % 2 == 0 ? "a-2" : "missing") +
                           R"(","extra":[)";
      for (int i = 0; i < 80; ++i) {
        record += std::string(i > 0 ? "," : "") + R"({"gameId":"g-1","n":)" + std::to_string(i) + "}";
      }
      records.push_back(record + "]}");
    }
    cases.push_back({"long_nested_lists_of_objects_with_games_of_their_own", listOf(records)});
  }
  {
    std::string spaced = writers;
    for (size_t at = spaced.find("},{"); at != std::string::npos; at = spaced.find("},{", at + 5)) {
      spaced.replace(at, 3, "} ,\n {");
    }
    cases.push_back({"another_tools_spacing", spaced});
  }
  // Damage early, in the middle and late, so that it lies in the first, a middle or the last part.
  for (const auto& [what, damage] : std::vector<std::pair<const char*, std::string>>{
           {"two_commas", ","}, {"a_quote_alone", "\""}, {"a_closing_bracket", "]"},
           {"a_record_without_a_game", R"({"endNumber":1},)"}}) {
    for (const auto& [where, fraction] :
         std::vector<std::pair<const char*, double>>{{"early", 0.1}, {"middle", 0.5}, {"late", 0.9}}) {
      std::string damaged = writers;
      const size_t at = damaged.find("},{", static_cast<size_t>(damaged.size() * fraction)) + 2;
      damaged.insert(at, damage);
      cases.push_back({std::string(what) + "_" + where, damaged});
    }
  }
  return cases;
}

class GameRunsScanPartsTest : public ::testing::TestWithParam<PartsCase> {
 protected:
  [[nodiscard]] QString path() const { return _dir.path() + "/shots.json"; }
  QTemporaryDir _dir;
};

TEST_P(GameRunsScanPartsTest, ScannedInPartsAsInOnePiece) {
  const PartsCase& c = GetParam();
  test::writeBytes(path(), QByteArray::fromStdString(c.text));
  std::optional<GameRunsIndex> whole = GameRunsIndex::forFile(path());
  ASSERT_TRUE(whole.has_value());
  const bool served = whole->scanRuns(path(), std::nullopt, 0);
  for (const std::int64_t partLength : {1000, 7777, 65536, 200000}) {
    SCOPED_TRACE(partLength);
    std::optional<GameRunsIndex> parts = GameRunsIndex::forFile(path());
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->scanRuns(path(), std::nullopt, partLength), served);
    if (!served) continue;
    for (const QString& game : {QStringLiteral("a-2"), QStringLiteral("g-1"),
                               QString::fromUtf8("game-7 «Кубок»"), QStringLiteral("missing")}) {
      SCOPED_TRACE(game.toStdString());
      const std::optional<std::string> alone = parts->readGames(path(), {game});
      ASSERT_TRUE(alone.has_value());
      EXPECT_EQ(*alone, *whole->readGames(path(), {game}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, GameRunsScanPartsTest, ::testing::ValuesIn(partsCases()),
                         [](const auto& info) { return info.param.name; });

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
