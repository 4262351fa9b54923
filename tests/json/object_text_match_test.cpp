#include "json/json.h"
#include "json/object_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brumora::json {
namespace {

// The values of a record with a field of every kind, both ways an absent optional is written.
struct Values {
  QString id = QStringLiteral("g-1");
  std::optional<QString> note;
  std::int64_t end = 1;
  std::optional<std::int64_t> stone;
  double x = 0.5;
  std::optional<double> xm;  // left out when absent
  std::optional<double> y;   // written as null when absent

  [[nodiscard]] std::vector<FieldText> fields() const {
    return {field("id", id),       field("note", note),         field("end", end),
            fieldIfPresent("stone", stone), field("x", x), fieldIfPresent("xm", xm),
            field("y", y)};
  }
};

std::string written(const Values& v) {
  std::string out;
  writeObjectTo(out, v.fields());
  return out;
}

struct MatchCase {
  const char* name;
  // Matched in turn by one matcher, which remembers the texts of the records before.
  std::vector<Values> records;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

Values with(QString id, std::optional<QString> note = std::nullopt) {
  Values v;
  v.id = std::move(id);
  v.note = std::move(note);
  return v;
}

Values numbers(std::int64_t end, std::optional<std::int64_t> stone, double x,
               std::optional<double> xm, std::optional<double> y) {
  Values v;
  v.end = end;
  v.stone = stone;
  v.x = x;
  v.xm = xm;
  v.y = y;
  return v;
}

std::vector<Values> playersInTurn() {
  // More texts of one length than the matcher keeps per field, met again after others.
  std::vector<Values> out;
  for (int round = 0; round < 3; ++round) {
    for (int player = 1; player <= 11; ++player) out.push_back(with(QStringLiteral("Player %1").arg(player % 10)));
  }
  return out;
}

class ObjectTextMatch : public ::testing::TestWithParam<MatchCase> {};

// Each record's own text matches, whatever follows it; the text with any byte changed, one blank
// put anywhere or cut short anywhere does not.
TEST_P(ObjectTextMatch, TakesExactlyTheWritersText) {
  ObjectTextMatcher matcher;
  for (const Values& v : GetParam().records) {
    const std::string text = written(v);
    SCOPED_TRACE(text);
    for (const std::string after : {"", ",{\"id\":\"x\"}", "]", " "}) {
      EXPECT_EQ(matcher.match(text + after, v.fields()), text.size());
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      for (const char c : {'x', ' ', '0', '"', '\\'}) {
        if (text[i] == c) continue;
        std::string changed = text;
        changed[i] = c;
        EXPECT_EQ(matcher.match(changed, v.fields()), std::nullopt) << "changed at " << i;
      }
      std::string blank = text;
      blank.insert(i, 1, ' ');
      EXPECT_EQ(matcher.match(blank, v.fields()), std::nullopt) << "blank at " << i;
      EXPECT_EQ(matcher.match(std::string_view(text).substr(0, i), v.fields()), std::nullopt)
          << "cut at " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, ObjectTextMatch,
    ::testing::Values(
        MatchCase{"OneIdAgainThenAnotherOfItsLengthThenBack",
                  {with(QStringLiteral("game-a")), with(QStringLiteral("game-a")),
                   with(QStringLiteral("game-b")), with(QStringLiteral("game-a"))}},
        MatchCase{"TextsTheWriterEscapes",
                  {with(QStringLiteral("a\"b\\c"), QStringLiteral("line\nnext\ttab\x01")),
                   with(QStringLiteral("Команда А"), QString::fromUtf8("\xF0\x9F\xA5\x8C stone")),
                   with(QString(QChar(0xD800)) + QStringLiteral("x"), QString(QChar(0xDFFF))),
                   with(QStringLiteral("\x7F/</script>"), QString())}},
        MatchCase{"EmptyNullAndAbsentTexts",
                  {with(QString(), std::nullopt), with(QStringLiteral(""), QStringLiteral("")),
                   with(QString(), QStringLiteral("note"))}},
        MatchCase{"NumbersOfEveryForm",
                  {numbers(0, 0, 0.0, -0.0, std::nullopt),
                   numbers(-7, std::numeric_limits<std::int64_t>::min(), 1e21, 1e-7, 123.456),
                   numbers(std::numeric_limits<std::int64_t>::max(), std::nullopt, 1.0, std::nullopt, 5e-324),
                   numbers(10, 16, 0.1 + 0.2, 2.5e-6, -1.7976931348623157e308)}},
        MatchCase{"ManyTextsOfOneLengthInTurn", playersInTurn()}),
    [](const auto& info) { return std::string(info.param.name); });

// A text changed after it was matched is written anew, not taken from the matcher's memory.
TEST(ObjectTextMatchMemory, TextChangedInPlaceIsComparedAsItIsNow) {
  ObjectTextMatcher matcher;
  // Held by the record alone, so that changing it changes it where it lies.
  Values v = with(QString::fromLatin1("game-1"));
  const std::string before = written(v);
  ASSERT_EQ(matcher.match(before, v.fields()), before.size());
  v.id[5] = QLatin1Char('2');
  EXPECT_EQ(matcher.match(before, v.fields()), std::nullopt);
  const std::string after = written(v);
  EXPECT_EQ(matcher.match(after, v.fields()), after.size());
}

// One matcher serves lists of other records in turn: each field's key is the one asked now, also
// where the writer escapes it, never one remembered from the same place in another record.
TEST(ObjectTextMatchMemory, KeysAreThoseOfTheFieldsAskedNow) {
  ObjectTextMatcher matcher;
  const Values v;
  const QString name = QStringLiteral("n");
  const std::int64_t count = 3;
  const std::vector<std::vector<FieldText>> lists = {
      v.fields(),
      {field("name", name), field("note", v.note), field("count", count)},
      {field("a\"b\\c\n", name), field("é", v.note), field("end", count)},
      {field("idx", name), field("note", v.note), field("end", count)},
      v.fields(),
  };
  for (const std::vector<FieldText>& fields : lists) {
    std::string text;
    writeObjectTo(text, fields);
    SCOPED_TRACE(text);
    EXPECT_EQ(matcher.match(text, fields), text.size());
    for (const std::vector<FieldText>& other : lists) {
      std::string otherText;
      writeObjectTo(otherText, other);
      if (otherText != text) {
        EXPECT_EQ(matcher.match(otherText, fields), std::nullopt) << otherText;
      }
    }
  }
}

TEST(ObjectTextMatchMemory, NonFiniteRealFailsAsTheWriterDoes) {
  ObjectTextMatcher matcher;
  Values v;
  v.x = std::numeric_limits<double>::infinity();
  std::string out;
  EXPECT_THROW(writeObjectTo(out, v.fields()), WriteError);
  EXPECT_THROW((void)matcher.match(R"({"id":"g-1","note":null,"end":1,"x":1.0,"y":null})", v.fields()),
               WriteError);
}

}  // namespace
}  // namespace brumora::json
