// The list decoder against the reading it replaces: the text parsed into a value tree, then each
// element read with its record's fromJson. Both must give the same records or the same error.
// The SIMD reader of whole lists gives the same records too, or leaves the text to the decoder.
#include "json/json.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "json/parse_stop.h"
#include "storage/list_decoder.h"
#include "storage/simd_list_reader.h"
#include "records.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <cmath>
#include <optional>
#include <span>
#include <random>
#include <string>
#include <vector>

namespace brumora {
namespace {

// What a reading gave, as text: each record written with its flags of empty-but-present texts,
// or the error's kind and message.
template <class T>
std::string describe(const std::vector<T>& records) {
  std::string out = "records " + std::to_string(records.size()) + ":";
  // Sizes and fields go into one text, so a single string comparison covers the whole list and a
  // mismatch prints as readable JSON.
  for (const T& r : records) {
    out += json::write(r.toJson());
    // Qt's == treats a null QString and an empty one as equal, and the written JSON need not tell
    // them apart either, so nullness is added as a flag of its own.
    out += r.gameId.isNull() ? "|null-id" : "|id";
    // The type test is made at compile time because a stone has no playerName; a plain if would
    // not compile for StonePosition.
    if constexpr (std::is_same_v<T, ShotRecord>) out += r.playerName.isNull() ? "|null-player" : "|player";
    out += '\n';
  }
  return out;
}

// Runs a reading and turns either its description or one of three JSON errors into text. The kind
// goes in front, so two errors with the same message but different kinds still compare as unequal.
// The damage tests further down recognise a failed reading by these same prefixes, so the two must
// change together. An exception of another type passes through and fails the test.
template <class F>
std::string outcome(F read) {
  try {
    return read();
  } catch (const json::RangeError& e) {
    return std::string("range error: ") + e.what();
  } catch (const json::FormatError& e) {
    return std::string("format error: ") + e.what();
  } catch (const json::TypeError& e) {
    return std::string("type error: ") + e.what();
  }
}

// The reference reading. The whole text is parsed before a record is looked at, so damage anywhere
// in it outranks a wrong field type in an earlier element: [{"endNumber":"x"},{"gameId": gives the
// parser's error, not the one about endNumber. After that the elements are read in order and the
// first failing one decides the error.
template <class T>
std::string throughValues(std::string_view text) {
  return outcome([&] {
    const json::Value value = json::parse(text, "list.json");
    if (!value.is_array()) throw json::FormatError("Not a JSON list", "list.json");
    std::vector<T> records;
    for (const json::Value& item : value.get_array()) {
      records.push_back(T::fromJson(json::asObject(item, "list element")));
    }
    return describe(records);
  });
}

// Uses the same source name as throughValues, because the name is part of some messages, as in
// "Not a JSON list (list.json)", and the texts are compared whole.
template <class T>
std::string decoded(std::string_view text) {
  return outcome([&] { return describe(decodeList<T>(text, "list.json")); });
}

struct Case {
  const char* name;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing parameter show its name instead of its raw bytes or a text of many kilobytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Repeats a unit of 18 bytes, "ab" and four escapes, 3000 times, which makes a note of 54000 bytes
// that decodes to 18000 UTF-16 units. Raw and decoded lengths differ by a factor of three, and
// hardly any stretch is free of escapes.
std::string longEscapedNote() {
  std::string note;
  for (int i = 0; i < 3000; ++i) note += "ab\\n\\\"\\u00e9\\u0416";
  return R"([{"gameId":"g","note":")" + note + R"("}])";
}

// The brackets sit inside the list and its object, so the real nesting is two levels more than the
// argument: 61 gives 63 open levels. They belong to a key that no record has, so the depth is met
// while a value is being skipped.
std::string deepValue(int depth) {
  return R"([{"gameId":"g","extra":)" + std::string(depth, '[') + std::string(depth, ']') + "}]";
}

// The third entry, index 2, is taken by position as the sound sample in DamagedTextAtManyOffsets
// and in fastCases, so new cases belong after it. Names must stay distinct once caseName has
// replaced their punctuation, since GoogleTest refuses duplicate test names.
const std::vector<Case>& shotCases() {
  // A function-local static is built at the first call. The suites below are set up during static
  // initialisation and fastCases calls this function too, so a namespace-level vector would bring
  // in questions of initialisation order.
  static const std::vector<Case> cases = {
      {"empty", "[]"},
      {"blank inside", " [ \n\t] \r\n"},
      {"our writer's text",
       R"([{"gameId":"a1","endNumber":3,"shotNumber":7,"team":"yellow","shotCategory":"takeout","difficulty":2,"scorePercent":75,"turn":"out","playerName":"Иван Петров","note":"line\nnext \"q\" \\ \u0001","tacticNote":null,"teamNote":"","targetX":0.5,"targetY":0.123456789,"broomX":null,"broomY":null,"firstContactX":1.0,"firstContactY":-0.0,"contactShiftsJson":"[{\"x\":1}]","stoneEndX":1e-7,"stoneEndY":1.5e+21,"stoneOutsJson":null,"throwingStoneNumber":4,"targetXm":0.25,"targetYm":-1.75}])"},
      {"defaults of an empty object", "[{}]"},
      {"pretty printed", "[\n  {\n    \"gameId\" : \"g\" ,\n    \"endNumber\" : 2\n  }\n]\n"},
      {"keys in another order", R"([{"turn":"out","shotNumber":4,"gameId":"g","endNumber":2}])"},
      {"unknown keys with nested values",
       R"([{"gameId":"g","extra":{"a":[1,{"b":null}],"gameId":"x"},"more":[{"endNumber":"x"}],"endNumber":5}])"},
      {"duplicate key, the last wins", R"([{"endNumber":2,"endNumber":9,"team":"red","team":"yellow"}])"},
      {"duplicate key ending in null", R"([{"endNumber":2,"endNumber":null}])"},
      {"duplicate key, a wrong type first", R"([{"endNumber":"x","endNumber":4}])"},
      {"duplicate key, a wrong type last", R"([{"endNumber":4,"endNumber":"x"}])"},
      {"nulls everywhere", R"([{"gameId":null,"endNumber":null,"team":null,"targetX":null,"playerName":null}])"},
      {"technique note read when the tactic note is missing", R"([{"techniqueNote":"old"}])"},
      {"technique note read when the tactic note is null", R"([{"tacticNote":null,"techniqueNote":"old"}])"},
      {"tactic note wins", R"([{"tacticNote":"new","techniqueNote":"old"}])"},
      {"technique note of a wrong type beside a tactic note", R"([{"tacticNote":"new","techniqueNote":5}])"},
      {"technique note of a wrong type alone", R"([{"techniqueNote":5}])"},
      {"integer as text", R"([{"endNumber":"3"}])"},
      {"integer as real", R"([{"endNumber":3.0}])"},
      {"integer above the signed range", R"([{"endNumber":18446744073709551615}])"},
      {"largest signed integer", R"([{"endNumber":9223372036854775807,"difficulty":-9223372036854775808}])"},
      {"number as text", R"([{"targetX":"0.5"}])"},
      {"number as boolean", R"([{"targetX":true}])"},
      {"number as list", R"([{"targetX":[]}])"},
      {"number as object", R"([{"targetX":{}}])"},
      {"text as number", R"([{"gameId":5}])"},
      {"text as boolean", R"([{"note":false}])"},
      {"integers and big integers as numbers", R"([{"targetX":2,"targetY":18446744073709551615,"broomX":-3}])"},
      {"reals that need their full text",
       R"([{"targetX":0.1,"targetY":2.2250738585072014e-308,"broomX":5e-324,"broomY":1e-400,"stoneEndX":9007199254740993,"stoneEndY":0.30000000000000004,"targetXm":1.7976931348623157e308}])"},
      {"real out of range", R"([{"targetX":1e400}])"},
      {"real out of range in an unknown key", R"([{"extra":[-1e999]}])"},
      {"first error by the record reader's order", R"([{"shotNumber":"y","endNumber":"x"}])"},
      {"first failing element wins", R"([{"shotNumber":"y"},{"endNumber":"x"}])"},
      {"element that is a number", "[1]"},
      {"element that is text", R"(["x"])"},
      {"element that is null", "[null]"},
      {"element that is a list", R"([[{"gameId":"g"}]])"},
      {"element that is a list of scalars", "[[1,\"a\",null]]"},
      {"a good element then a bad one", R"([{"gameId":"g"},5])"},
      {"a record error before damaged text", R"([{"endNumber":"x"},{"gameId":)"},
      {"a record error before a real out of range", R"([{"endNumber":"x"},{"targetX":1e999}])"},
      {"not a list: object", R"({"gameId":"g"})"},
      {"not a list: number", "5"},
      {"not a list: text", "\"x\""},
      {"text after the list", "[] x"},
      {"a second value", "[] []"},
      {"cut short", R"([{"gameId":"g","endNumber":)"},
      {"missing comma", R"([{"gameId":"g"} {"gameId":"h"}])"},
      {"trailing comma", R"([{"gameId":"g"},])"},
      {"escaped key", R"([{"game\u0049d":"escaped","end\u004eumber":4}])"},
      {"escapes in values", R"([{"gameId":"\u00e9\ud83d\ude00\/\b\f\r\t","playerName":"\u0000"}])"},
      {"lone surrogate escapes", R"([{"gameId":"g","note":"a\ud800b","teamNote":"\udfff"}])"},
      {"lone surrogate with invalid bytes elsewhere", "[{\"note\":\"\\ud800\",\"gameId\":\"\xff\"}]"},
      {"invalid UTF-8", "[{\"gameId\":\"\xc3\x28\"}]"},
      {"long escaped text", longEscapedNote()},
      {"nesting at the limit", deepValue(61)},
      {"nesting past the limit", deepValue(70)},
      {"control character in text", "[{\"gameId\":\"a\tb\"}]"},
      {"leading byte order mark", "\xEF\xBB\xBF[]"},
      {"comment", "[/* c */]"},
  };
  return cases;
}

// The TEST_P bodies of this suite are spread over the file: the event reader here, the SIMD reader
// and the streamed reading further down. All of them run over the one instantiation of shotCases.
class ShotListDecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShotListDecoderTest, GivesWhatTheValueTreeGives) {
  const std::string expected = throughValues<ShotRecord>(GetParam().text);
  EXPECT_EQ(decoded<ShotRecord>(GetParam().text), expected);
  // The same texts read as stones turn most shot keys into unknown ones, so a wrong type that is
  // an error for a shot may have to be skipped here. The two readings must agree on that as well.
  EXPECT_EQ(throughValues<StonePosition>(GetParam().text), decoded<StonePosition>(GetParam().text));
}

// Test names may hold just ASCII letters, digits and underscores, so "not a list: text" becomes
// not_a_list__text.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : std::string_view(info.param.name)) {
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
    // for bytes above 0x7F.
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, ShotListDecoderTest, ::testing::ValuesIn(shotCases()), caseName);

TEST(ListDecoderTest, StonePositionsOfEveryFieldAndType) {
  // No record in the shot cases has a key x, y, stoneNumber, xm or ym, so these texts cover the
  // stone's own fields: null, a real in an integer field, an object in a number field, and several
  // elements in a row.
  const std::vector<std::string> texts = {
      R"([{"gameId":"g","endNumber":2,"shotNumber":3,"team":"yellow","x":0.5,"y":1,"stoneNumber":4,"xm":-0.0,"ym":1e-7}])",
      R"([{"x":"0.5"}])",
      R"([{"y":null,"x":2}])",
      R"([{"stoneNumber":1.0}])",
      R"([{"xm":false}])",
      R"([{"team":7}])",
      R"([{"ym":{"a":1}}])",
      R"([{"gameId":"g"},{"gameId":"g"},{"gameId":"h","team":"red"}])",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(decoded<StonePosition>(text), throughValues<StonePosition>(text)) << text;
  }
}

// The other tests compare two readings with each other and would not notice if both changed their
// wording together. Here the messages are fixed literally, including the key's name, or "list
// element" when the element itself is not an object.
TEST(ListDecoderTest, ErrorsNameTheSourceAndTheKey) {
  EXPECT_EQ(decoded<ShotRecord>("[{\"gameId\":"),
            "format error: Invalid JSON: incomplete JSON (list.json)");
  EXPECT_EQ(decoded<ShotRecord>("{}"), "format error: Not a JSON list (list.json)");
  EXPECT_EQ(decoded<ShotRecord>(R"([{"targetX":"a"}])"),
            "type error: JSON type error at \"targetX\": expected number");
  EXPECT_EQ(decoded<StonePosition>("[3]"),
            "type error: JSON type error at \"list element\": expected object");
}

// Our own list, damaged at many places: cut short, or a byte replaced.
TEST(ListDecoderTest, DamagedTextAtManyOffsets) {
  const std::string good = shotCases()[2].text;
  // Structural characters, a backslash that swallows the byte after it, a NUL, and 0x80, which is
  // invalid UTF-8 when it stands alone. Some replacements leave a readable text, for instance an x
  // inside a note; the test asks for equal outcomes, not for errors.
  const char replacements[] = {'x', '"', '{', ']', ',', ':', '\\', '\0', '\x80'};
  // The step of 3 keeps the run short, at the price of leaving two of three offsets untested. The
  // end is included, so a length divisible by 3 also gets the undamaged text compared.
  for (std::size_t at = 0; at <= good.size(); at += 3) {
    const std::string cut = good.substr(0, at);
    EXPECT_EQ(decoded<ShotRecord>(cut), throughValues<ShotRecord>(cut)) << "cut at " << at;
    // At the end there is no byte to replace: changed[size()] is the string's terminator, and
    // writing another value there is undefined.
    if (at == good.size()) break;
    for (const char c : replacements) {
      std::string changed = good;
      changed[at] = c;
      EXPECT_EQ(decoded<ShotRecord>(changed), throughValues<ShotRecord>(changed))
          << "byte " << at << " replaced by " << int(c);
    }
  }
}

// Random records: keys of both records and others, in random order, with values of every JSON
// type; some texts damaged afterwards.
class RandomList {
 public:
  // The same seed repeats the same lists with one build. The standard leaves the algorithms of its
  // distributions open, so another standard library may give other lists; the tests depend on no
  // particular one.
  explicit RandomList(std::uint32_t seed) : _rng(seed) {}

  // Builds a list of 0 to 4 elements. One element in 31 is a bare value instead of an object, and
  // one text in six is damaged afterwards, by a cut or by one replaced byte. The result may
  // therefore be invalid JSON, or empty when the cut falls at 0.
  std::string next() {
    std::string text = "[";
    const int count = pick(0, 4);
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ',';
      text += pick(0, 30) == 0 ? value(0) : object();
    }
    text += ']';
    if (pick(0, 5) == 0 && !text.empty()) {
      const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
      if (pick(0, 1) == 0) {
        text.resize(at);
      } else {
        // Picks from 11 characters, so the bounds are 0 and 10. The \\0 in the literal is a
        // backslash followed by the digit 0, not a NUL byte.
        text[at] = "x\"{}[],:\\0 "[pick(0, 10)];
      }
    }
    return text;
  }

 private:
  // Both bounds are included, so pick(0, 5) == 0 comes true one time in six, and an index into a
  // table needs its size minus one.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }

  // Up to 12 keys are drawn from 40 with repetition, so duplicate keys arise by themselves and
  // test that the last one wins. "gameid" and the empty key are near misses that must not be taken
  // for a field.
  std::string object() {
    static const std::vector<std::string> keys = {
        "gameId", "endNumber", "shotNumber", "team", "shotCategory", "difficulty", "scorePercent",
        "turn", "playerName", "note", "tacticNote", "techniqueNote", "teamNote", "targetX",
        "targetY", "broomX", "broomY", "firstContactX", "firstContactY", "contactShiftsJson",
        "stoneEndX", "stoneEndY", "stoneOutsJson", "throwingStoneNumber", "targetXm", "targetYm",
        "broomXm", "broomYm", "firstContactXm", "firstContactYm", "stoneEndXm", "stoneEndYm", "x",
        "y", "stoneNumber", "xm", "ym", "other", "gameid", ""};
    std::string text = "{";
    const int count = pick(0, 12);
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ',';
      text += '"' + keys[static_cast<std::size_t>(pick(0, static_cast<int>(keys.size()) - 1))] + "\":";
      text += value(1);
    }
    return text + "}";
  }

  // Containers are choices 10 and 11, which are out of reach once depth exceeds 2. A field starts
  // at depth 1, so it can nest containers at depths 1 and 2 and holds scalars at 3; without that
  // bound the recursion could go on at length.
  std::string value(int depth) {
    // Mostly the types records hold.
    switch (pick(0, depth > 2 ? 9 : 11)) {
      case 0: return "null";
      case 1: return pick(0, 1) ? "true" : "false";
      case 2: case 3: return std::to_string(pick(-5, 20));
      // Drawn from the full unsigned range, so about half of these lie above the largest signed
      // integer, where an integer field and a number field take different ways.
      case 4: return std::to_string(std::uniform_int_distribution<std::uint64_t>()(_rng));
      case 5: case 6: {
        char buffer[64];
        // One to 17 significant digits: 17 are enough to identify a double exactly, while few
        // digits may give an integer spelling, as 2.4 with one digit becomes 2. The exponent form
        // of %g, such as 3e+08, is valid JSON too.
        std::snprintf(buffer, sizeof buffer, "%.*g", pick(1, 17),
                      std::uniform_real_distribution<double>(-3, 3)(_rng) *
                          std::pow(10.0, pick(-8, 8)));
        return buffer;
      }
      // One time in 11 the number is too large for a double and should raise the range error, even
      // under a key that no record reads.
      case 7: return pick(0, 10) == 0 ? "1e999" : "0.5e-3";
      case 8: case 9: {
        // The bounds of the pick below must follow the seven entries. The sixth holds a high
        // surrogate without its partner, the last a proper pair.
        static const char* texts[] = {"\"g1\"", "\"red\"", "\"\"", "\"Иван\"", "\"a\\u0041\\n\"",
                                      "\"\\ud800x\"", "\"\\ud83d\\ude00\""};
        return texts[pick(0, 6)];
      }
      case 10: return "[" + value(depth + 1) + "," + value(depth + 1) + "]";
      default: return "{\"k\":" + value(depth + 1) + "}";
    }
  }

  std::mt19937 _rng;
};

TEST(ListDecoderTest, RandomListsGiveWhatTheValueTreeGives) {
  RandomList lists(20261214);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = lists.next();
    // ASSERT ends the test at the first difference, and the text is printed with it, so the
    // failing list can be copied into the named cases.
    ASSERT_EQ(decoded<ShotRecord>(text), throughValues<ShotRecord>(text)) << text;
    ASSERT_EQ(decoded<StonePosition>(text), throughValues<StonePosition>(text)) << text;
  }
}

// Records written field by field against their objects written by the value writer.
class RandomRecords {
 public:
  explicit RandomRecords(std::uint32_t seed) : _rng(seed) {}

  // Sets the fields by hand. One that is added to ShotRecord but not here would be compared at its
  // default value alone, so the two writers could differ on it unnoticed.
  ShotRecord shot() {
    ShotRecord s;
    s.gameId = text();
    s.endNumber = integer();
    s.shotNumber = integer();
    s.team = text();
    s.shotCategory = text();
    s.difficulty = integer();
    s.scorePercent = maybe(integer());
    s.turn = text();
    s.playerName = text();
    s.note = maybe(text());
    s.tacticNote = maybe(text());
    s.teamNote = maybe(text());
    // Sixteen optional reals are filled through pointers, each with its own draw, so present and
    // absent coordinates mix freely, such as targetX without targetY.
    for (std::optional<double>* v :
         {&s.targetX, &s.targetY, &s.broomX, &s.broomY, &s.firstContactX, &s.firstContactY,
          &s.stoneEndX, &s.stoneEndY, &s.targetXm, &s.targetYm, &s.broomXm, &s.broomYm,
          &s.firstContactXm, &s.firstContactYm, &s.stoneEndXm, &s.stoneEndYm}) {
      *v = maybe(real());
    }
    s.contactShiftsJson = maybe(text());
    s.stoneOutsJson = maybe(text());
    s.throwingStoneNumber = maybe(integer());
    return s;
  }

  StonePosition stone() {
    StonePosition p;
    p.gameId = text();
    p.endNumber = integer();
    p.shotNumber = integer();
    p.team = text();
    p.x = real();
    p.y = real();
    p.stoneNumber = maybe(integer());
    p.xm = maybe(real());
    p.ym = maybe(real());
    return p;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
  template <class V>
  std::optional<V> maybe(V v) {
    // One value in three is dropped. The argument is evaluated before the call, so the generator
    // moves on by the value's draw whether or not it is kept.
    return pick(0, 2) == 0 ? std::nullopt : std::optional<V>(std::move(v));
  }
  std::int64_t integer() {
    // One in five covers the whole signed 64-bit range, which brings long and negative numbers;
    // the rest are of everyday size.
    return pick(0, 4) == 0 ? std::uniform_int_distribution<std::int64_t>(INT64_MIN, INT64_MAX)(_rng)
                           : pick(-3, 20);
  }
  // Finite values alone, since the writers refuse others. Negative zero is there because its sign
  // must survive, and whole values such as 7.0 because both writers must agree on how a real
  // without a fraction is spelled.
  double real() {
    switch (pick(0, 6)) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return std::pow(10.0, pick(-30, 30)) * std::uniform_real_distribution<double>(-1, 1)(_rng);
      case 3: return static_cast<double>(pick(-100, 100));
      default: return std::uniform_real_distribution<double>(-2, 2)(_rng);
    }
  }
  QString text() {
    // Units are drawn one by one, so surrogates mostly stand alone and form a pair by chance, as
    // when 0xD83D is followed by 0xDE00. Quote, backslash, control characters and 0x7F test where
    // escaping begins and ends.
    static const char16_t units[] = {u'a', u'Z', u'"', u'\\', u'\n', u'\t', 0x01, 0x1F, 0x7F, u'/',
                                     0xE9, 0x416, 0x20AC, 0xD83D, 0xDE00, 0xD800, 0xDFFF, u' '};
    QString s;
    const int n = pick(0, 3) == 0 ? 0 : pick(1, 40);
    for (int i = 0; i < n; ++i) s += QChar(units[pick(0, static_cast<int>(std::size(units)) - 1)]);
    // One text in six is a null QString, as distinct from the empty one that n == 0 gives, so both
    // writers are compared on the two kinds.
    return pick(0, 5) == 0 ? QString() : s;
  }

  std::mt19937 _rng;
};

TEST(RecordTextTest, FieldByFieldWritesWhatTheValueWriterWrites) {
  RandomRecords records(7);
  for (int i = 0; i < 2000; ++i) {
    const ShotRecord shot = records.shot();
    // The prefix shows that writeRecordTo appends to what is already there and does not overwrite
    // it, which the writing of a list into one string needs.
    std::string direct = "prefix";
    writeRecordTo(direct, shot);
    ASSERT_EQ(direct, "prefix" + json::write(shot.toJson())) << i;
    const StonePosition stone = records.stone();
    direct.clear();
    writeRecordTo(direct, stone);
    ASSERT_EQ(direct, json::write(stone.toJson())) << i;
  }
  std::vector<StonePosition> list{records.stone(), records.stone()};
  // The list form is pinned to the byte: brackets, single commas, no blanks.
  std::string expected = "[" + json::write(list[0].toJson()) + "," + json::write(list[1].toJson()) + "]";
  EXPECT_EQ(encodeRecordList(list), expected);
}

TEST(RecordTextTest, NonFiniteRealsAreRefusedAsByTheValueWriter) {
  // NaN and both infinities have no JSON spelling. Both writers have to throw the same error type;
  // what the target string holds after the throw is not checked.
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    StonePosition p;
    p.ym = bad;
    std::string out;
    EXPECT_THROW(writeRecordTo(out, p), json::WriteError);
    EXPECT_THROW((void)json::write(p.toJson()), json::WriteError);
    ShotRecord s;
    s.broomX = bad;
    EXPECT_THROW(writeRecordTo(out, s), json::WriteError);
  }
}


// ---- The SIMD reader: exactly the records of the reading above, or nothing ----

template <class T>
std::string fastOutcome(std::string_view text, std::size_t block) {
  const std::optional<std::vector<T>> records = readFlatListFast<T>(text, block);
  // The fallback text can equal neither a description, which begins with "records ", nor an error
  // from outcome. Comparing it with throughValues therefore fails whenever the reader has given
  // up.
  return records ? describe(*records) : std::string("left to the event reader");
}

// Whatever the text, the SIMD reader gives what the value tree gives, or leaves the text to the
// event reader; never records for a text that does not read.
template <class T>
void expectFastAgrees(std::string_view text, std::size_t block, const std::string& label) {
  const std::string expected = throughValues<T>(text);
  const std::optional<std::vector<T>> records = readFlatListFast<T>(text, block);
  // Leaving the text is allowed here, so nothing is checked. Records for a text that the value
  // tree refuses do fail below, since a description can't equal an error text.
  if (!records) return;
  EXPECT_EQ(describe(*records), expected) << label << " in blocks of " << block;
}

// The small sizes are meant to put block borders inside short texts as well. The outcome may
// depend on the size in no case where records are given.
constexpr std::size_t kBlocks[] = {1, 16, 200, kSimdListBlock};

TEST_P(ShotListDecoderTest, SimdReaderGivesTheSameRecordsOrLeavesTheText) {
  for (const std::size_t block : kBlocks) {
    expectFastAgrees<ShotRecord>(GetParam().text, block, GetParam().name);
    expectFastAgrees<StonePosition>(GetParam().text, block, GetParam().name);
  }
}

// Texts the SIMD reader must take itself: what our writer writes, and what other writers of
// valid lists give without nesting.
// Shots as our writer writes them: texts with escapes and non-ASCII letters, numbers of every
// kind a delivery holds.
std::string ourShots(std::uint32_t seed, int count) {
  std::mt19937 rng(seed);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // The first two look alike but differ in nullness, which describe reports. The pick below has to
  // match the seven entries.
  const QString texts[] = {QString(), QStringLiteral(""), QStringLiteral("g-1"),
                           QStringLiteral("Иван \"Ваня\" Петров"), QStringLiteral("line\nnext\t\\ /"),
                           QString::fromUtf8("\x01 ctrl \x7f"), QString::fromUtf8("😀 é")};
  const auto text = [&] { return texts[pick(0, 6)]; };
  const auto real = [&] {
    return std::uniform_real_distribution<double>(-3, 3)(rng) * std::pow(10.0, pick(-9, 9));
  };
  std::vector<ShotRecord> shots;
  for (int i = 0; i < count; ++i) {
    ShotRecord s;
    s.gameId = text();
    s.endNumber = pick(-2, 12);
    // Half of the numbers lie within 3 of the smallest signed integer, whose spelling takes 20
    // characters with the sign, the longest an int64 can need.
    s.shotNumber = pick(0, 1) ? pick(1, 16) : std::int64_t{INT64_MIN} + pick(0, 3);
    s.team = text();
    s.playerName = text();
    s.scorePercent = pick(0, 2) ? std::optional<std::int64_t>(pick(0, 100)) : std::nullopt;
    s.note = pick(0, 1) ? std::optional<QString>(text()) : std::nullopt;
    s.targetX = real();
    s.targetY = pick(0, 3) ? std::optional<double>(real()) : std::nullopt;
    s.broomX = pick(0, 1) ? -0.0 : 1e21;
    s.stoneEndXm = pick(0, 1) ? std::optional<double>(1.5e-7) : std::nullopt;
    // JSON inside a text: its braces, commas and escaped quotes are data. A reader that takes them
    // for structure would split the record in the wrong place.
    s.contactShiftsJson = QStringLiteral("[{\"x\":1,\"y\":-0.5}]");
    shots.push_back(s);
  }
  return encodeRecordList(shots);
}

struct FastCase {
  const char* name;
  std::string text;
};
void PrintTo(const FastCase& c, std::ostream* os) { *os << c.name; }

// SimdListReaderTest reads each of these as shots and as stones and accepts no giving up, so a new
// case must be a valid list without nested values whose fields suit both types. Texts that may be
// left to the event reader belong in shotCases.
const std::vector<FastCase>& fastCases() {
  static const std::vector<FastCase> cases = {
      {"empty", "[]"},
      {"blanks around", " \r\n\t[ \n {\"gameId\" : \"g\" } , {}\t]\n "},
      {"our writer's text", shotCases()[2].text},
      {"defaults of empty objects", "[{},{},{}]"},
      {"missing fields", R"([{"gameId":"g","targetX":0.5},{"endNumber":4,"x":1.5}])"},
      {"unknown scalar keys",
       R"([{"gameId":"g","extra":1,"more":"x\n","flag":true,"none":null,"big":-1e300,"x":2}])"},
      {"keys in another order", R"([{"y":-2,"turn":"out","shotNumber":4,"gameId":"g","x":3}])"},
      {"duplicate keys, the last wins", R"([{"endNumber":2,"endNumber":9,"team":"red","team":null}])"},
      {"escapes and unicode",
       R"([{"gameId":"\u00e9\ud83d\ude00\/\b\f\r\t\"\\","playerName":"\u0000Иван 😀","note":"a\u0041\n"}])"},
      {"escaped keys", R"([{"game\u0049d":"escaped","end\u004eumber":4,"\u0078":1}])"},
      {"integers at the edges",
       R"([{"endNumber":9223372036854775807,"difficulty":-9223372036854775808,"targetX":18446744073709551615,"x":-3}])"},
      {"reals that need their full text",
       R"([{"targetX":0.1,"targetY":2.2250738585072014e-308,"broomX":5e-324,"stoneEndX":0.30000000000000004,"targetXm":1.7976931348623157e308,"x":-0.0,"y":1E+2,"xm":12.5e-1}])"},
      {"wrong types the records read anyway", R"([{"targetX":3,"x":7,"note":null}])"},
      {"many records", ourShots(5, 40)},
  };
  return cases;
}

class SimdListReaderTest : public ::testing::TestWithParam<FastCase> {};

TEST_P(SimdListReaderTest, TakesTheTextItselfWithTheSameRecords) {
  const std::string& text = GetParam().text;
  for (const std::size_t block : kBlocks) {
    // Unlike expectFastAgrees, this fails if the reader leaves the text, because the fallback
    // marker never equals the reference here.
    EXPECT_EQ(fastOutcome<ShotRecord>(text, block), throughValues<ShotRecord>(text)) << block;
    EXPECT_EQ(fastOutcome<StonePosition>(text, block), throughValues<StonePosition>(text)) << block;
  }
}

// Repeats the mapping of caseName, which can't be reused because it takes the parameter info of
// Case.
INSTANTIATE_TEST_SUITE_P(Texts, SimdListReaderTest, ::testing::ValuesIn(fastCases()),
                         [](const ::testing::TestParamInfo<FastCase>& info) {
                           std::string name;
                           for (const char c : std::string_view(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Numbers at the edges of what each reader takes, in an integer field, a number field and a key of
// no field: the same records or the same error, whichever reader reads them.
class SimdNumberTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SimdNumberTest, GiveWhatTheValueTreeGives) {
  // endNumber is an integer in both records, targetX a number of shots, x a number of stones, and
  // "other" belongs to neither, so one spelling goes through every way a number can be read or
  // skipped.
  for (const char* key : {"endNumber", "targetX", "x", "other"}) {
    // The number stands in the second record and is followed by another field. With endNumber and
    // 01 the text is [{"gameId":"g"},{"endNumber":01,"team":"red"}].
    const std::string text =
        std::string(R"([{"gameId":"g"},{")") + key + "\":" + GetParam() + R"(,"team":"red"}])";
    for (const std::size_t block : kBlocks) {
      expectFastAgrees<ShotRecord>(text, block, text);
      expectFastAgrees<StonePosition>(text, block, text);
    }
    // expectFastAgrees says nothing when the SIMD reader gives up, so the errors for bad numbers
    // are compared here, through decodeList.
    EXPECT_EQ(decoded<ShotRecord>(text), throughValues<ShotRecord>(text)) << text;
  }
}

// The integers stand on either side of the signed and unsigned 64-bit limits. 2.4e-324 lies below
// half the smallest double and rounds to 0, while 4.9e-324 rounds to that smallest double. The
// long decimal is just under the midpoint between 1 and the next double, so it must round to 1.
// From "01" onward the spellings are not JSON numbers.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SimdNumberTest,
    ::testing::Values("0", "-0", "-0.0", "0e0", "-0e-0", "1E+2", "9223372036854775807",
                      "-9223372036854775808", "9223372036854775808", "-9223372036854775809",
                      "18446744073709551615", "18446744073709551616",
                      "123456789012345678901234567890", "1e308", "1e309", "-1e400", "1e-400",
                      "4.9e-324", "2.4e-324", "0.1e1", "1.00000000000000011102230246251565404",
                      "01", "1.", ".5", "-", "+1", "1e", "0x10", "NaN", "Infinity"));

// A list of our own, damaged at every offset: cut short, or a byte replaced. Whatever the block
// the damage falls in, the SIMD reader gives no records, and the list's reader reports what the
// value tree reports.
TEST(SimdListReaderTest, DamagedListsAreLeftToTheEventReader) {
  const std::string good = ourShots(11, 4);
  const char replacements[] = {'x', '"', '{', '}', '[', ']', ',', ':', '\\', ' ', '\0', '\x80'};
  // Goes one past the last byte, where the cut is the whole list unharmed and the replacements are
  // skipped.
  for (std::size_t at = 0; at <= good.size(); ++at) {
    std::vector<std::string> damaged{good.substr(0, at)};
    for (const char c : replacements) {
      // A byte replaced by itself would be no damage, and at the end there is no byte to replace.
      if (at == good.size() || good[at] == c) continue;
      damaged.push_back(good);
      damaged.back()[at] = c;
    }
    for (const std::string& text : damaged) {
      const std::string expected = throughValues<ShotRecord>(text);
      ASSERT_EQ(decoded<ShotRecord>(text), expected) << "damaged at " << at;
      for (const std::size_t block : {std::size_t{1}, std::size_t{300}}) {
        const std::string fast = fastOutcome<ShotRecord>(text, block);
        // Not all damage breaks the list: a letter of a text turned into x still reads. The
        // reference decides which of the two rules below applies.
        const bool fails = expected.starts_with("format error") ||
                           expected.starts_with("range error") || expected.starts_with("type error");
        if (fails) {
          // For a text that fails, even records read before the damage must not come out; the
          // reader has to return nothing at all.
          ASSERT_EQ(fast, "left to the event reader") << "damaged at " << at << ": " << text;
        } else if (fast != "left to the event reader") {
          ASSERT_EQ(fast, expected) << "damaged at " << at;
        }
      }
    }
  }
}

TEST(SimdListReaderTest, RandomListsInSmallBlocks) {
  RandomList lists(20261215);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = lists.next();
    // Both block sizes get the same text, so a difference between them points at the handling of
    // block borders.
    for (const std::size_t block : {std::size_t{1}, std::size_t{40}}) {
      expectFastAgrees<ShotRecord>(text, block, text);
      expectFastAgrees<StonePosition>(text, block, text);
    }
  }
}

// The list read as its bytes come in, in pieces of every size, as the list files hand them on:
// what it gives equals the value tree's records, the blocks it hands on are the list's text
// between its "[" and "]" in order, and our own texts are never given up.
struct Streamed {
  // Stays false when the stream gives up, as streamInPieces then returns early; the other fields
  // are to be trusted as a full reading only when it is true.
  bool done = false;
  // The description of the records, or "given up".
  std::string result;
  std::string blocks;     // the blocks' texts, joined
  // Offset in the text of the first part handed on; -1 means none has come yet.
  std::int64_t firstAt = -1;
  bool inOrder = true;    // records and text handed on without gap or overlap
  // Offset of the closing "]", which expectStreamAgrees checks against the text.
  std::int64_t closedAt = 0;
};

// Feeds the text to a stream as a growing file would: each turn lets one more piece become visible
// and offers all that has not been taken. The callback records what the stream hands on and checks
// that record numbers and text offsets join up. It holds references to out and nextRecord, which
// is why both are declared before the stream and outlive it.
template <class T>
Streamed streamInPieces(std::string_view text, std::size_t piece, std::size_t block) {
  Streamed out;
  std::size_t nextRecord = 0;
  SimdListStream<T> stream(
      [&](std::size_t first, std::span<const T> records, std::int64_t at, std::string_view part) {
        if (first != nextRecord) out.inOrder = false;
        nextRecord = first + records.size();
        // The first offset is the base for the rest. If the first part came from offset 1 and 40
        // bytes have been handed on so far, the next part must start at 41.
        if (out.firstAt < 0) {
          out.firstAt = at;
        } else if (at != out.firstAt + static_cast<std::int64_t>(out.blocks.size())) {
          out.inOrder = false;
        }
        out.blocks += part;
      },
      block);
  std::size_t taken = 0;
  std::size_t upTo = 0;
  // The body runs at least once, so an empty text still reaches the stream with last set.
  for (bool last = false; !last;) {
    upTo = std::min(text.size(), upTo + piece);
    last = upTo == text.size();
    // The stream may take fewer bytes than it is offered, and the rest is offered again with the
    // next piece. With pieces of 7, if 3 of the first 7 bytes are taken, the second call gets
    // bytes 3 to 13 and the offset 3.
    const auto n = stream.take(text.substr(taken, upTo - taken), static_cast<std::int64_t>(taken),
                               last, static_cast<std::int64_t>(text.size()));
    if (!n) {
      out.result = "given up";
      return out;
    }
    taken += *n;
  }
  out.done = stream.done();
  out.closedAt = stream.closedAt();
  out.result = describe(stream.takeRecords());
  return out;
}

// The last size exceeds the test texts, so it hands the whole list over in one call; size 1 puts a
// piece border at every byte, inside escapes and UTF-8 sequences too.
constexpr std::size_t kPieces[] = {1, 7, 64, 1000, std::size_t{1} << 30};

// With mustRead the stream has to finish; without it, giving up passes and the other checks are
// skipped. A finished reading of a text that the value tree refuses fails at the comparison of
// results. A failed ASSERT leaves this helper alone, so the caller still goes on to its next
// record type.
template <class T>
void expectStreamAgrees(std::string_view text, bool mustRead, const std::string& label) {
  const std::string expected = throughValues<T>(text);
  for (const std::size_t piece : kPieces) {
    for (const std::size_t block : {std::size_t{1}, std::size_t{16}, std::size_t{200}}) {
      const Streamed got = streamInPieces<T>(text, piece, block);
      const std::string where = label + " in pieces of " + std::to_string(piece) +
                                ", blocks of " + std::to_string(block);
      if (mustRead) {
        ASSERT_TRUE(got.done) << where;
      }
      if (!got.done) continue;
      ASSERT_EQ(got.result, expected) << where;
      ASSERT_TRUE(got.inOrder) << where;
      ASSERT_EQ(text[static_cast<std::size_t>(got.closedAt)], ']') << where;
      // Needs at least one part to be handed on even for an empty list: for "[]" both offsets are
      // 1 and the joined text is empty.
      ASSERT_EQ(got.blocks, text.substr(static_cast<std::size_t>(got.firstAt),
                                        static_cast<std::size_t>(got.closedAt - got.firstAt)))
          << where;
      // The first part starts right after the opening bracket, with blanks kept. In " [ \n\t]" the
      // bracket is at 1, so firstAt must be 2.
      ASSERT_EQ(text.find_first_not_of(" \t\n\r") + 1, static_cast<std::size_t>(got.firstAt))
          << where;
    }
  }
}

TEST_P(SimdListReaderTest, StreamedInPiecesTakesTheTextItselfWithTheSameRecords) {
  expectStreamAgrees<ShotRecord>(GetParam().text, true, GetParam().name);
  expectStreamAgrees<StonePosition>(GetParam().text, true, GetParam().name);
}

TEST_P(ShotListDecoderTest, StreamedInPiecesGivesTheSameRecordsOrGivesUp) {
  expectStreamAgrees<ShotRecord>(GetParam().text, false, GetParam().name);
  expectStreamAgrees<StonePosition>(GetParam().text, false, GetParam().name);
}

// Damaged anywhere, a list read in pieces is given up (for the whole read to report it), never
// read into records.
TEST(SimdListReaderTest, DamagedListsStreamedInPiecesAreGivenUp) {
  const std::string good = ourShots(13, 3);
  for (std::size_t at = 0; at <= good.size(); ++at) {
    std::vector<std::string> damaged{good.substr(0, at)};
    for (const char c : {'x', '"', '}', ']', ',', '\\', '\0'}) {
      if (at == good.size() || good[at] == c) continue;
      damaged.push_back(good);
      damaged.back()[at] = c;
    }
    for (const std::string& text : damaged) {
      const std::string expected = throughValues<ShotRecord>(text);
      const bool fails = expected.starts_with("format error") ||
                         expected.starts_with("range error") || expected.starts_with("type error");
      // Both sizes differ from the block size of 50, so the borders of pieces and blocks drift
      // against each other through the text.
      for (const std::size_t piece : {std::size_t{5}, std::size_t{97}}) {
        const Streamed got = streamInPieces<ShotRecord>(text, piece, 50);
        if (fails) {
          // Records may already have been handed to the callback before the damage was reached;
          // what counts is that the stream does not report the list as done.
          ASSERT_FALSE(got.done) << "damaged at " << at << ": " << text;
        } else if (got.done) {
          ASSERT_EQ(got.result, expected) << "damaged at " << at;
        }
      }
    }
  }
}

TEST(SimdListReaderTest, RandomListsStreamedInSmallPieces) {
  RandomList lists(20261216);
  for (int i = 0; i < 1000; ++i) {
    const std::string text = lists.next();
    for (const std::size_t piece : {std::size_t{3}, std::size_t{50}}) {
      const Streamed shots = streamInPieces<ShotRecord>(text, piece, 20);
      // Nested values and damaged texts may make the stream give up, which is allowed here; only
      // finished readings are compared.
      if (shots.done) {
        ASSERT_EQ(shots.result, throughValues<ShotRecord>(text)) << text;
      }
      const Streamed stones = streamInPieces<StonePosition>(text, piece, 20);
      if (stones.done) {
        ASSERT_EQ(stones.result, throughValues<StonePosition>(text)) << text;
      }
    }
  }
}

// Called off at quit, as the event reader is.
TEST(SimdListReaderTest, ReadingCalledOffStops) {
  const std::string text = encodeRecordList(std::vector<StonePosition>(5000));
  // Raised before the reading starts, so the outcome does not hang on timing.
  std::atomic<bool> stop{true};
  const json::StopParsing scope(stop);
  EXPECT_THROW((void)decodeList<StonePosition>(text, "stones.json"), json::ParseStopped);
  // It must throw, not return an empty optional, since that would tell the caller to start over
  // with the event reader.
  EXPECT_THROW((void)readFlatListFast<StonePosition>(text, 100), json::ParseStopped);
}

// The checks of a list read in pieces run on a thread of their own under the reading's stop: once
// the reading is called off, the check under way sees it, and no check is begun after it.
TEST(SimdListReaderTest, ChecksOfAReadingCalledOffStopWithIt) {
  // Sixteen stones share the first number before it goes up: i = 17 gives 2 and 2, i = 3999 gives
  // 250 and 16.
  std::vector<StonePosition> stones;
  for (int i = 0; i < 4000; ++i) stones.push_back(test::stone("g", 1 + i / 16, 1 + i % 16, 0.5));
  const std::string text = encodeRecordList(stones);
  std::atomic<bool> stop{false};
  const json::StopParsing scope(stop);
  // Two handshakes fix the order of the threads: the check announces itself through checking, then
  // waits until this thread has raised the stop and fulfils calledOff.
  std::promise<void> checking;
  std::promise<void> calledOff;
  std::shared_future<void> off = calledOff.get_future().share();
  // Plain variables, written on the checking thread. They are read after the inner block has ended
  // and the stream is destroyed, so the stream must outlive no check.
  int checks = 0;
  bool sawTheStop = false;
  {
    SimdListStream<StonePosition> stream(
        [&](std::size_t, std::span<const StonePosition>, std::int64_t, std::string_view) {
          // A second check is just counted, for the test to fail on at the end; going further
          // would set the promise twice, which throws.
          if (++checks > 1) return;
          checking.set_value();
          off.wait();
          sawTheStop = json::StopParsing::asked();
        },
        2000);
    // A quarter holds about 1000 stones, far more than a block of 2000 needs, so the first call is
    // enough to get a check started. It also has to return while that check is still waiting,
    // because the wait ends further down on this same thread.
    const std::size_t piece = text.size() / 4;
    std::size_t taken = *stream.take(std::string_view(text).substr(0, piece), 0, false,
                                     static_cast<std::int64_t>(text.size()));
    checking.get_future().wait();
    // The flag goes up before the check is released. The other way round, the check could ask too
    // early and miss the stop.
    stop = true;
    calledOff.set_value();
    // The rest of the reading stops too, at once or when its records are taken.
    EXPECT_THROW(
        {
          for (std::size_t upTo = 2 * piece; taken < text.size(); upTo += piece) {
            upTo = std::min(upTo, text.size());
            const auto n = stream.take(std::string_view(text).substr(taken, upTo - taken),
                                       static_cast<std::int64_t>(taken), upTo == text.size(),
                                       static_cast<std::int64_t>(text.size()));
            if (!n) break;  // given up: no stop met
            taken += *n;
          }
          (void)stream.takeRecords();
        },
        json::ParseStopped);
  }
  EXPECT_TRUE(sawTheStop);
  // One call means that the blocks read after the stop were not handed to a check.
  EXPECT_EQ(checks, 1);
}

}  // namespace
}  // namespace brumora
