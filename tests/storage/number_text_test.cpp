// Numbers as another program or a hand may write them in the list files: every real reads back
// as the double nearest to its text, and every integer as itself, whichever reader reads the
// list (the SIMD reader as the file comes in, the whole text's reader, the strict load), and the
// next save writes that value back.
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "storage/data_paths.h"
#include "storage/list_decoder.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/simd_list_reader.h"
#include "storage/storage_error.h"
#include "json/json.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brumora {
namespace {

// Long enough for the SIMD readers to take the list in several blocks.
constexpr int kNumberRecords = 3000;

// The number is kept as text, since a literal in the code would already be rounded by the compiler
// before a reader saw it.
struct NumberCase {
  const char* name;
  const char* text;
};
// Shows name and text in a failure, in place of two pointer values.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name << " " << c.text; }

// The texts aim at the places where a quick conversion goes wrong: more digits than a 64-bit
// integer holds, ties between two doubles, exponents, the smallest and largest values, and signed
// zeros. For example, 9007199254740993.0 is 2^53 + 1, exactly halfway between two doubles; the tie
// goes to the even one, 9007199254740992.
const std::vector<NumberCase>& realCases() {
  static const std::vector<NumberCase> cases = {
      {"digits15", "0.123456789012345"},
      {"digits16", "1.234567890123456"},
      {"digits17", "1.2345678901234567"},
      {"digits17Small", "0.012345678901234567"},
      {"digits18", "12345.6789012345678"},
      {"digits19", "1.029876212751218953"},
      {"digits19Large", "123456789.0123456789"},
      {"digits19Mid", "45.12345678901234567"},
      {"digits19Negative", "-7350775200.258192034"},
      {"digits19Fraction", "0.1029876212751218953"},
      {"digits20", "5076.2154568246985860"},
      {"digits21", "242.741047040963190953"},
      {"digits25", "918210.6912011105631693293"},
      {"digits31", "3.141592653589793238462643383279"},
      {"digits31Negative", "-27182818284590.45235360287471352"},
      {"halfwayUp", "9007199254740993.0"},
      {"halfwayLong", "1.00000000000000011102230246251565404"},
      {"exponent", "1.029876212751218953e2"},
      {"exponentNegative", "-4.5123456789012345678e-5"},
      {"exponentUpper", "6.02214076E+23"},
      {"exponentLong", "12345678901234567890123e-10"},
      {"largest", "1.7976931348623157e308"},
      {"smallestNormal", "2.2250738585072014e-308"},
      {"subnormal", "4.9406564584124654e-324"},
      {"subnormalLong", "2.4703282292062327208828439643411e-320"},
      {"subnormalPlain",
       "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000049406564584124654"},
      {"underflow", "1e-400"},
      {"negativeZero", "-0.0"},
      {"negativeZeroExponent", "-0e0"},
      {"zeroLong", "0.0000000000000000000000000000"},
      {"integerPast2to53", "9007199254740993"},
      {"integerPast2to53Negative", "-9007199254740995"},
      {"integerPast2to63", "9223372036854775809"},
      {"integerPast2to64", "18446744073709551617"},
      {"integerPast2to64Long", "123456789012345678901234567890"},
  };
  return cases;
}

// The double nearest to the text, as the C library reads it.
double nearest(const char* text) { return std::strtod(text, nullptr); }

// Compares bytes because == holds -0.0 and 0.0 equal, and a reader that lost the sign of "-0.0"
// would pass.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Seventeen significant digits tell any two different doubles apart, so a message never shows the
// same text for the value read and the value expected when they differ in the last bit.
std::string bitsOf(double d) {
  char out[64];
  std::snprintf(out, sizeof out, "%.17g", d);
  return out;
}

// The list's text with the number written in every numeric field of each record.
std::string shotsText(const std::string& number) {
  std::string text = "[";
  for (int i = 0; i < kNumberRecords; ++i) {
    if (i > 0) text += ',';
    // The shot number changes from record to record, so no two records of the list are the same
    // shot.
    text += R"({"gameId":"g","endNumber":1,"shotNumber":)" + std::to_string(i + 1) +
            R"(,"team":"red","shotCategory":"draw","difficulty":2,"turn":"in","playerName":"P")";
    // These keys must match the fields that realsOf returns for a shot: a field listed there but
    // not written here would read as absent and fail.
    for (const char* key : {"targetX", "targetY", "broomX", "broomY", "firstContactX",
                            "firstContactY", "stoneEndX", "stoneEndY", "targetXm", "targetYm",
                            "broomXm", "broomYm", "firstContactXm", "firstContactYm", "stoneEndXm",
                            "stoneEndYm"}) {
      text += std::string(",\"") + key + "\":" + number;
    }
    text += '}';
  }
  return text + "]";
}

std::string stonesText(const std::string& number) {
  std::string text = "[";
  for (int i = 0; i < kNumberRecords; ++i) {
    if (i > 0) text += ',';
    // The number goes into x, y, xm and ym, the four fields that realsOf returns for a stone.
    text += R"({"gameId":"g","endNumber":1,"shotNumber":)" + std::to_string(i + 1) +
            R"(,"team":"red","x":)" + number + ",\"y\":" + number + R"(,"stoneNumber":3,"xm":)" +
            number + ",\"ym\":" + number + "}";
  }
  return text + "]";
}

// The order gives the field index in a failure message: field 0 is targetX, field 8 is targetXm.
std::vector<std::optional<double>> realsOf(const ShotRecord& s) {
  return {s.targetX,  s.targetY,  s.broomX,  s.broomY,  s.firstContactX,  s.firstContactY,
          s.stoneEndX, s.stoneEndY, s.targetXm, s.targetYm, s.broomXm, s.broomYm,
          s.firstContactXm, s.firstContactYm, s.stoneEndXm, s.stoneEndYm};
}

std::vector<std::optional<double>> realsOf(const StonePosition& p) { return {p.x, p.y, p.xm, p.ym}; }

// Every real of every record is `expected`, to the bit; the first difference is named.
template <class T>
void expectReals(const std::vector<T>& records, double expected, const std::string& reader) {
  // The count comes first, so a reader that drops or repeats a record, say at the edge of a block,
  // is reported as such. ASSERT leaves only this function, so the caller goes on to the next
  // reader.
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kNumberRecords)) << reader;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::vector<std::optional<double>> reals = realsOf(records[i]);
    for (std::size_t f = 0; f < reals.size(); ++f) {
      // A field that was skipped is reported apart from one misread, and the check guards the
      // dereference below.
      ASSERT_TRUE(reals[f].has_value()) << reader << ": record " << i << ", field " << f;
      ASSERT_TRUE(sameBits(*reals[f], expected))
          << reader << ": record " << i << ", field " << f << " reads " << bitsOf(*reals[f])
          << ", not " << bitsOf(expected);
    }
  }
}

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(_dir.isValid()); }

  // Each call gives a new store over the same folder, so a load has to read the file and cannot
  // answer from the memory of an earlier store.
  [[nodiscard]] std::unique_ptr<LocalStorage> open() {
    return std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
  }
  // Writes the bytes as they are, past the store, which would put its own form of the number into
  // the file.
  void put(const QString& name, const std::string& text) {
    QFile file(_dir.path() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
  }

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
};

TEST_P(NumberTextTest, RealsReadAsTheNearestDoubleByEveryReader) {
  // The C library's conversion is the yardstick, independent of the readers under test.
  const double expected = nearest(GetParam().text);
  const std::string shots = shotsText(GetParam().text);
  const std::string stones = stonesText(GetParam().text);

  // The whole text's readers: the SIMD reader (when it takes the text) and the list decoder.
  for (const std::size_t block : {std::size_t{4096}, kSimdListBlock}) {
    // The fast reader may decline a text by returning nothing, which is no failure here; the list
    // decoder below must read every one. The two block sizes move the block edges to different
    // places in the list, so numbers are cut at different digits.
    if (const auto fast = readFlatListFast<ShotRecord>(shots, block)) {
      expectReals(*fast, expected, "whole shots, SIMD");
    }
    if (const auto fast = readFlatListFast<StonePosition>(stones, block)) {
      expectReals(*fast, expected, "whole stones, SIMD");
    }
  }
  expectReals(decodeList<ShotRecord>(shots, "shots.json"), expected, "whole shots");
  expectReals(decodeList<StonePosition>(stones, "stones.json"), expected, "whole stones");

  // The store's loads, ordinary and strict, each by a store that opens the folder.
  put("shots.json", shots);
  put("stones.json", stones);
  expectReals(open()->deliveries().loadShots(), expected, "loaded shots");
  expectReals(open()->deliveries().loadStonePositions(), expected, "loaded stones");
  expectReals(open()->deliveries().loadShots(true), expected, "strictly loaded shots");
  expectReals(open()->deliveries().loadStonePositions(true), expected, "strictly loaded stones");

  // What a save writes reads back the same.
  {
    // One store loads and saves, and it is gone before the checks below, which therefore see the
    // text that the save produced and no longer the one planted above.
    auto store = open();
    store->deliveries().saveShots(store->deliveries().loadShots());
    store->deliveries().saveStonePositions(store->deliveries().loadStonePositions());
  }
  expectReals(open()->deliveries().loadShots(true), expected, "shots saved again");
  expectReals(open()->deliveries().loadStonePositions(true), expected, "stones saved again");
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberTextTest, ::testing::ValuesIn(realCases()),
                         [](const ::testing::TestParamInfo<NumberCase>& info) {
                           // The name alone becomes the test's suffix; the text holds dots and
                           // signs, which a test name may not contain.
                           return std::string(info.param.name);
                         });

// The integer field `key` of a record read, for the integer test below.
std::int64_t integerField(const ShotRecord& s, std::string_view key) {
  // A key without a branch of its own falls through to throwingStoneNumber, so a key added to the
  // test below needs a branch here as well.
  if (key == "endNumber") return s.endNumber;
  if (key == "difficulty") return s.difficulty;
  if (key == "scorePercent") return s.scorePercent.value_or(0);
  return s.throwingStoneNumber.value_or(0);
}

std::int64_t integerField(const StonePosition& p, std::string_view key) {
  // Any key other than "endNumber" reads the stone number.
  return key == "endNumber" ? p.endNumber : p.stoneNumber.value_or(0);
}

// The records carry only their game, their shot number and the field under test, so a refusal can
// come only from that field.
template <class T>
void expectIntegerField(const char* key, const char* number, std::optional<std::int64_t> value) {
  std::string text = "[";
  for (int i = 0; i < kNumberRecords; ++i) {
    if (i > 0) text += ',';
    text += R"({"gameId":"g","shotNumber":)" + std::to_string(i + 1) + ",\"" + key + "\":" +
            number + "}";
  }
  text += "]";
  const std::string label = std::string(key) + " " + number;
  // The two readers refuse in different ways: the decoder throws, while the fast reader returns
  // nothing and leaves the decision to its caller. A single field out of range costs the whole
  // list, not just its record.
  if (!value) {
    EXPECT_ANY_THROW((void)decodeList<T>(text, "list.json")) << label;
    EXPECT_FALSE(readFlatListFast<T>(text).has_value()) << label;
    return;
  }
  const std::vector<T> records = decodeList<T>(text, "list.json");
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kNumberRecords)) << label;
  for (const T& record : records) ASSERT_EQ(integerField(record, key), *value) << label;
}

// Integer fields hold integers of 64 bits with a sign: those read as themselves ("-0" is zero),
// any other number refuses the list, whichever reader reads it.
TEST(NumberTextIntegerTest, IntegersReadAsThemselvesAndOthersRefuseTheList) {
  struct IntegerCase {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // The cases sit on the edges. 9007199254740993 is 2^53 + 1 and would come back as
  // 9007199254740992 if it passed through a double. INT64_MAX and INT64_MIN are taken, and one
  // step beyond either is refused. 18446744073709551617 is 2^64 + 1, which would wrap to 1 if
  // overflow went unnoticed.
  const IntegerCase cases[] = {
      {"-0", 0},
      {"9007199254740993", 9007199254740993},
      {"-9007199254740993", -9007199254740993},
      {"1234567890123456789", 1234567890123456789},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551617", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1.029876212751218953", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    // Plain and optional fields are both covered: the first two always hold a value, the other two
    // may be absent.
    for (const char* key : {"endNumber", "difficulty", "scorePercent", "throwingStoneNumber"}) {
      expectIntegerField<ShotRecord>(key, c.text, c.value);
    }
    for (const char* key : {"endNumber", "stoneNumber"}) {
      expectIntegerField<StonePosition>(key, c.text, c.value);
    }
  }
}

}  // namespace
}  // namespace brumora
