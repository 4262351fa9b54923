/*
 * Pins down the exact text the JSON writer produces and checks that the reader takes it back
 * without loss. Tables and seeded random texts go through write and parse, often in both
 * directions, covering real numbers, escaping, lone surrogates and malformed input. The last tests
 * build on both: canonicalJson must give one text for equal content whatever the key order, and
 * etagOf derives its tag from that text, so a change in number or string formatting would change
 * tags too.
 */
#include "json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace brumora::json {
namespace {

struct RealCase {
  const char* name;
  double value;
  const char* text;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealForm : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealForm, WritesShortestRoundTrip) {
  const RealCase& c = GetParam();
  EXPECT_EQ(write(Value(c.value)), c.text);
  // Reading the text back gives the same double, and the same text again.
  const Value back = parse(c.text);
  ASSERT_TRUE(back.is_double());
  // Compared separately because -0.0 == 0.0 holds, so the equality below would not notice a lost
  // minus sign.
  EXPECT_EQ(std::signbit(back.get_double()), std::signbit(c.value));
  EXPECT_EQ(back.get_double(), c.value);
  EXPECT_EQ(write(back), c.text);
}

// Whole values carry ".0" so that they read back as doubles and not integers. Plain decimals run
// from 1e-6 up to below 1e21: 1e20 is written with all its zeros, while 1e21 becomes 1e+21 and
// 9.99e-7 keeps its exponent. The sum 0.1 + 0.2 needs 17 significant digits to be told apart from
// 0.3.
INSTANTIATE_TEST_SUITE_P(
    Writer, RealForm,
    ::testing::Values(RealCase{"one", 1.0, "1.0"}, RealCase{"two", 2.0, "2.0"},
                      RealCase{"hundred", 100.0, "100.0"}, RealCase{"zero", 0.0, "0.0"},
                      RealCase{"negZero", -0.0, "-0.0"}, RealCase{"half", 0.5, "0.5"},
                      RealCase{"sum", 0.1 + 0.2, "0.30000000000000004"},
                      RealCase{"buttonRadius", 1.6, "1.6"}, RealCase{"negative", -2.75, "-2.75"},
                      RealCase{"microLimit", 1e-6, "0.000001"},
                      RealCase{"belowMicro", 1.5e-7, "1.5e-7"},
                      RealCase{"justBelowMicro", 9.99e-7, "9.99e-7"},
                      RealCase{"bigDecimal", 1e20, "100000000000000000000.0"},
                      RealCase{"e21", 1e21, "1e+21"}, RealCase{"e21Fraction", 1.25e21, "1.25e+21"},
                      RealCase{"denormalMin", 5e-324, "5e-324"},
                      RealCase{"max", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                      RealCase{"negSmall", -1.5e-7, "-1.5e-7"},
                      RealCase{"fraction", 0.123456789012345, "0.123456789012345"},
                      RealCase{"metres", 1.8288, "1.8288"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Writer, IntegersArePlain) {
  EXPECT_EQ(write(Value(std::int64_t{0})), "0");
  EXPECT_EQ(write(Value(std::int64_t{-42})), "-42");
  // This is 2^53 + 1, which no double holds; an integer sent through a double on its way out would
  // end in 992.
  EXPECT_EQ(write(Value(std::int64_t{9007199254740993})), "9007199254740993");
  // The largest 64-bit unsigned value lies beyond the signed range, so it must not be written as a
  // negative number.
  EXPECT_EQ(write(Value(std::uint64_t{18446744073709551615ull})), "18446744073709551615");
}

TEST(Writer, NonFiniteNumbersFail) {
  EXPECT_THROW((void)write(Value(std::nan(""))), WriteError);
  EXPECT_THROW((void)write(Value(std::numeric_limits<double>::infinity())), WriteError);
  // The bad number sits inside an array, so the failure has to come out of nested values as well.
  Array list{1, -std::numeric_limits<double>::infinity()};
  EXPECT_THROW((void)write(list), WriteError);
}

struct StringCase {
  const char* name;
  QString value;
  const char* text;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class StringForm : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringForm, EscapesOnlyWhatMustBe) {
  EXPECT_EQ(write(str(GetParam().value)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Writer, StringForm,
    ::testing::Values(
        StringCase{"plain", QStringLiteral("abc"), "\"abc\""},
        StringCase{"quoteAndBackslash", QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
        StringCase{"shortControls", QStringLiteral("\b\t\n\f\r"), "\"\\b\\t\\n\\f\\r\""},
        StringCase{"otherControls", QString(QChar(0x01)) + QChar(0x1F) + QChar(0x00),
                   "\"\\u0001\\u001f\\u0000\""},
        StringCase{"solidusAndDel", QStringLiteral("/") + QChar(0x7F), "\"/\x7f\""},
        StringCase{"cyrillic", QStringLiteral("Бросок"), "\"Бросок\""},
        StringCase{"emoji", QString::fromUtf8("🥌"), "\"🥌\""},
        StringCase{"loneHighSurrogate", QString(QChar(0xD83E)) + QStringLiteral("x"),
                   "\"\\ud83ex\""},
        StringCase{"loneLowSurrogate", QString(QChar(0xDC00)), "\"\\udc00\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer's escaping, byte by byte, for texts of every length around the widths the writer
// scans at once, with what needs escaping at every place in them: keys, values and texts inside
// arrays agree with this plain rendering exactly.
std::string escapedByteByByte(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == 0xED && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xA0 &&
               static_cast<unsigned char>(s[i + 1]) <= 0xBF) {
      const unsigned unit = 0xD000u | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
      // Passes over the two bytes already used; the loop's own step passes over the leading 0xED.
      i += 2;
    } else {
      // ED 9F BF, the last character before the surrogates, comes through here byte by byte, as
      // does an ED with fewer than two bytes after it.
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

TEST(Writer, EscapesTextsOfEveryLengthExactly) {
  // A fixed seed gives the same sequence on each run, so the length and round printed on failure
  // are enough to find the text again.
  std::mt19937 random(1214);
  // The NUL is built by count because a "\0" literal would convert to an empty string.
  const std::vector<std::string> special = {"\"", "\\", std::string(1, '\0'), "\x01", "\n", "\x1f",
                                            "\xed\xa0\x80", "\xed\x9f\xbf", "\xed", "\x7f",
                                            "\xd0\x96", " "};
  for (std::size_t length = 0; length <= 70; ++length) {
    for (int round = 0; round < 40; ++round) {
      std::string text;
      while (text.size() < length) text += static_cast<char>('a' + random() % 26);
      // None, one or a few bytes that need a look, anywhere (also at the very end).
      const int specials = round == 0 ? 0 : round % 4;
      // The length test guards the remainder below: with empty text, random() % 0 would be
      // undefined.
      for (int k = 0; k < specials && length > 0; ++k) {
        const std::string& piece = special[random() % special.size()];
        const std::size_t at = random() % length;
        // Overwrites in place and cuts the piece at the end, so the text keeps its length. With
        // length 10 and position 9, a three-byte surrogate leaves just its first byte, which tests
        // a sequence broken off by the end of the text.
        text.replace(at, std::min(piece.size(), length - at), piece.substr(0, length - at));
      }
      // Built from raw bytes and not through QString, so broken UTF-8 reaches the writer
      // unchanged.
      const Value value = boost::json::string(text);
      ASSERT_EQ(write(value), escapedByteByByte(text)) << length << " " << round;
      Object o;
      o[boost::json::string_view(text)] = value;
      o["k"] = Array{value, 1};
      ASSERT_EQ(write(o), "{" + escapedByteByByte(text) + ":" + escapedByteByByte(text) +
                              ",\"k\":[" + escapedByteByByte(text) + ",1]}")
          << length << " " << round;
    }
  }
}

TEST(Writer, ObjectsKeepTheirOrderAndAreCompact) {
  Object o;
  o["z"] = 1;
  o["a"] = Array{true, false, nullptr};
  o["m"] = Object{{"k", "v"}};
  // "z" stays ahead of "a" because write keeps insertion order; sorting is left to canonicalJson.
  EXPECT_EQ(write(o), R"({"z":1,"a":[true,false,null],"m":{"k":"v"}})");
}

TEST(Reader, KeepsIntegersAndRealsApart) {
  // A fraction or an exponent makes a number real even when its value is whole, so 1e2 is read as
  // a double and written as 100.0. The kind of number survives the trip, not its spelling.
  const Value v = parse(R"({"i":10,"r":10.0,"e":1e2,"n":-3})");
  const Object& o = v.get_object();
  EXPECT_TRUE(o.at("i").is_int64());
  EXPECT_TRUE(o.at("r").is_double());
  EXPECT_TRUE(o.at("e").is_double());
  EXPECT_EQ(write(v), R"({"i":10,"r":10.0,"e":100.0,"n":-3})");
}

// For instance, 9007199254740993.0 lies halfway between two doubles and must round to the even
// one, ending in 992.
TEST(Reader, ReadsRealsExactly) {
  // Texts whose nearest double a naive decimal conversion misses by one unit.
  for (const char* text : {"0.1", "2.2250738585072011e-308", "9007199254740993.0",
                           "0.30000000000000004", "1.7976931348623157e308", "4.9406564584124654e-324",
                           "123456789.12345678", "0.000001234567890123456789"}) {
    const Value v = parse(text);
    ASSERT_TRUE(v.is_double()) << text;
    // Exact equality is intended: strtod serves as the reference, and a tolerance would hide an
    // error of one unit.
    EXPECT_EQ(v.get_double(), std::strtod(text, nullptr)) << text;
  }
}

// A number can be too large without any exponent: 1 followed by 400 zeros is refused just as 1e999
// is. The surrogate rows check that accepting lone escapes does not also let in raw bytes that are
// not UTF-8.
TEST(Reader, RejectsBadTextWithItsSource) {
  // Numbers no double holds; a lone surrogate escape beside text that is not UTF-8.
  for (const std::string& text :
       {std::string(), std::string("{"), std::string("[1,]"), std::string("{\"a\":1} x"),
        std::string("nul"), std::string("1e999"), std::string("[-1e400]"),
        "{\"x\":1" + std::string(400, '0') + "}", std::string("\"\\ud800\\u\""),
        std::string("[\"\\ud800\",\"\xed\xa0\x80\"]"), std::string("\"\xff\\udc00\"")}) {
    try {
      (void)parse(text, "shots.json");
      // FAIL returns from the test, so the first text wrongly accepted ends the loop.
      FAIL() << "accepted: " << text;
    } catch (const FormatError& e) {
      EXPECT_EQ(e.source(), "shots.json");
      EXPECT_FALSE(e.message().empty());
    }
  }
  // Blanks around the value are fine, unlike the stray x after the object above.
  EXPECT_NO_THROW((void)parse(" [1] \n"));
}

struct SurrogateCase {
  const char* name;
  const char* text;
  QString value;
};

void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << c.name; }

class LoneSurrogates : public ::testing::TestWithParam<SurrogateCase> {};

// What the writer writes for a text holding a lone surrogate reads back as that same text.
TEST_P(LoneSurrogates, ReadBackAsTheUnitsTheyName) {
  const Value v = parse(GetParam().text);
  const Object& o = v.get_object();
  EXPECT_EQ(toQString(o.at("k").get_string()), GetParam().value);
  EXPECT_EQ(write(v), write(Object{{"k", str(GetParam().value)}}));
}

INSTANTIATE_TEST_SUITE_P(
    Reader, LoneSurrogates,
    ::testing::Values(
        SurrogateCase{"high", R"({"k":"\ud83d"})", QString(QChar(0xD83D))},
        SurrogateCase{"lowUpperCase", R"({"k":"a\uDC00b"})",
                      QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b")},
        SurrogateCase{"highBeforeAnotherEscape", R"({"k":"\ud83d\u0041\n"})",
                      QString(QChar(0xD83D)) + QStringLiteral("A\n")},
        SurrogateCase{"twoHighs", R"({"k":"\ud83d\ud83d"})",
                      QString(QChar(0xD83D)) + QChar(0xD83D)},
        SurrogateCase{"pairStaysOneCharacter", R"({"k":"\ud83e\udd4c\udc00"})",
                      QString::fromUtf8("🥌") + QChar(0xDC00)},
        SurrogateCase{"escapedBackslashIsNoEscape", R"({"k":"\\ud800\udfff"})",
                      QStringLiteral("\\ud800") + QChar(0xDFFF)},
        SurrogateCase{"beside Cyrillic", R"({"k":"Бр\udbff"})",
                      QStringLiteral("Бр") + QChar(0xDBFF)}),
    [](const auto& info) {
      std::string name = info.param.name;
      // GoogleTest does not allow spaces in test names, and one row's name has one.
      std::erase(name, ' ');
      return name;
    });

// Random texts of every kind of character a user or another client can put into a record.
TEST(Reader, EveryTextRoundTripsThroughWriterAndReader) {
  std::mt19937 random(20261214);
  // Several high and low surrogates are in the pool, so random neighbours form valid pairs as well
  // as lone and reversed halves.
  const std::vector<char16_t> pool = {u'a', u'Z', u'0', u' ', u'"', u'\\', u'/', 0x00, 0x01, 0x1F,
                                      u'\n', u'\t', 0x7F, 0x80, 0x416, 0x44F, 0x2028, 0xFEFF,
                                      0xFFFD, 0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83E,
                                      0xDD4C, 0xE000};
  for (int round = 0; round < 2000; ++round) {
    // Every fiftieth round uses 5000 units; the others use 0 to 23, which includes the empty text.
    const int length = round % 50 == 0 ? 5000 : static_cast<int>(random() % 24);
    QString text;
    for (int i = 0; i < length; ++i) text += QChar(pool[random() % pool.size()]);
    // The same text goes in as a value and as an object key, since both must survive.
    const std::string written = write(Array{str(text), Object{{fromQString(text), 1}}});
    const Value back = parse(written);
    ASSERT_EQ(toQString(back.get_array()[0].get_string()), text) << written;
    const auto& key = back.get_array()[1].get_object().begin()->key();
    ASSERT_EQ(toQString(boost::json::string(key)), text) << written;
    ASSERT_EQ(write(back), written);
  }
}

TEST(Reader, LimitsNesting) {
  // A depth of 100 exceeds the default limit but passes when 200 is allowed. The limit itself is
  // still accepted: ten levels pass with a limit of 10.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  EXPECT_THROW((void)parse(deep), FormatError);
  EXPECT_NO_THROW((void)parse(deep, {}, 200));
  const std::string shallow = std::string(10, '[') + std::string(10, ']');
  EXPECT_NO_THROW((void)parse(shallow, {}, 10));
}

TEST(Canonical, SortsKeysRecursivelyAndKeepsArrayOrder) {
  EXPECT_EQ(canonicalJson(parse(R"({"b":1,"a":[{"d":2.0,"c":null}]})")),
            R"({"a":[{"c":null,"d":2.0}],"b":1})");
  // The array keeps 3 before 1 and [2,1] as it stands; just the keys of the object inside it are
  // sorted.
  EXPECT_EQ(canonicalJson(parse(R"([3,1,{"y":[2,1],"x":0}])")), R"([3,1,{"x":0,"y":[2,1]}])");
}

TEST(Canonical, OrdersKeysByUtf16CodeUnits) {
  // Upper case before lower case; U+FF21 (one unit, 0xFF21) after U+1F600 (surrogates 0xD83D...),
  // although its UTF-8 bytes sort first.
  Object o;
  o["a"] = 1;
  o["B"] = 2;
  o[json::fromQString(QString(QChar(0xFF21)))] = 3;
  o[json::fromQString(QString::fromUtf8("😀"))] = 4;
  o["\xd0\xb0"] = 5;  // Cyrillic а
  // The first units compared are 0x42, 0x61, 0x430, 0xD83D and 0xFF21, in that order.
  EXPECT_EQ(canonicalJson(o), "{\"B\":2,\"a\":1,\"а\":5,\"😀\":4,\"Ａ\":3}");
}

struct KeyOrderCase {
  const char* name;
  const char* input;
  const char* canonical;
};

void PrintTo(const KeyOrderCase& c, std::ostream* os) { *os << c.name; }

class CanonicalKeyOrder : public ::testing::TestWithParam<KeyOrderCase> {};

// Lone surrogates sort by their own code unit, never as the replacement character.
TEST_P(CanonicalKeyOrder, SortsLoneSurrogatesByTheirCodeUnit) {
  EXPECT_EQ(canonicalJson(parse(GetParam().input)), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CanonicalKeyOrder,
    ::testing::Values(
        KeyOrderCase{"HighLoneBeforePairAndMaxUnit",
                     R"({"\ud800":1,"\uffff":2,"\ud800\udc00":3})",
                     "{\"\\ud800\":1,\"\xF0\x90\x80\x80\":3,\"\xEF\xBF\xBF\":2}"},
        KeyOrderCase{"TwoHighLonesByUnit", R"({"\ud801":1,"\ud800":2})",
                     R"({"\ud800":2,"\ud801":1})"},
        KeyOrderCase{"LowLoneBeforePrivateUse", R"({"\ue000":1,"\udfff":2})",
                     "{\"\\udfff\":2,\"\xEE\x80\x80\":1}"},
        KeyOrderCase{"LoneAfterAsciiAndCyrillic", R"({"\udc00":1,"\u0430":2,"z":3})",
                     "{\"z\":3,\"\xD0\xB0\":2,\"\\udc00\":1}"}),
    [](const ::testing::TestParamInfo<KeyOrderCase>& info) { return std::string(info.param.name); });

TEST(Canonical, EtagIsTruncatedSha256OfCanonicalText) {
  const Value a = parse(R"({"b":1,"a":2})");
  const Value b = parse(R"({"a":2,"b":1})");
  const std::string tag = etagOf(a);
  // Sixteen bytes at two hex digits each.
  ASSERT_EQ(tag.size(), 32u);
  EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The two inputs differ just in key order, which canonical text removes before hashing.
  EXPECT_EQ(tag, etagOf(b));
  // sha256('{"a":2,"b":1}'), first 16 bytes.
  EXPECT_EQ(tag, "d3626ac30a87e6f7a6428233b3c68299");
  // 2.0 and 2 are equal as numbers but differ in canonical text, so they must give different tags.
  EXPECT_NE(etagOf(parse(R"({"a":2.0,"b":1})")), tag);
}

}  // namespace
}  // namespace brumora::json
