/*
 * Checks the typed getters that read one key from a parsed JSON object. Optional reads turn a
 * missing or null entry into the default or an empty result, while a wrong type, or an absent or
 * null required entry, throws TypeError carrying the key. The tests share one read-only sample
 * object.
 */
#include "json/json.h"

#include <gtest/gtest.h>

namespace brumora::json {
namespace {

const Object& sample() {
  // Static, so the text is parsed once and the returned reference stays valid for the tests.
  static const Value v = parse(
      R"({"int":7,"real":10.0,"text":"3","flag":true,"none":null,"list":[1],"obj":{}})");
  return v.get_object();
}

TEST(TypedReader, MissingAndNullGiveTheDefault) {
  EXPECT_EQ(integer(sample(), "absent", 10), 10);
  EXPECT_EQ(integer(sample(), "none", 10), 10);
  EXPECT_EQ(string(sample(), "none", QStringLiteral("RED")), QStringLiteral("RED"));
  EXPECT_FALSE(optNumber(sample(), "none").has_value());
  EXPECT_EQ(optArray(sample(), "none"), nullptr);
}

struct WrongType {
  const char* name;
  const char* key;
  // A plain function pointer, so the lambdas in the table must not capture.
  void (*read)(const Object&, std::string_view);
};

void PrintTo(const WrongType& c, std::ostream* os) { *os << c.name; }

class TypeErrors : public ::testing::TestWithParam<WrongType> {};

TEST_P(TypeErrors, NameTheKey) {
  try {
    GetParam().read(sample(), GetParam().key);
    // Reached only if the read did not throw.
    FAIL() << "accepted";
  } catch (const TypeError& e) {
    EXPECT_EQ(e.key(), GetParam().key);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TypedReader, TypeErrors,
    ::testing::Values(
        WrongType{"realForInteger", "real", [](const Object& o, std::string_view k) { (void)integer(o, k, 0); }},
        WrongType{"textForNumber", "text", [](const Object& o, std::string_view k) { (void)number(o, k, 0); }},
        WrongType{"numberForText", "int", [](const Object& o, std::string_view k) { (void)string(o, k); }},
        WrongType{"textForBool", "text", [](const Object& o, std::string_view k) { (void)boolean(o, k, false); }},
        WrongType{"objectForList", "obj", [](const Object& o, std::string_view k) { (void)optArray(o, k); }},
        WrongType{"listForObject", "list", [](const Object& o, std::string_view k) { (void)optObject(o, k); }},
        WrongType{"missingRequired", "absent", [](const Object& o, std::string_view k) { (void)requireString(o, k); }},
        WrongType{"nullRequired", "none", [](const Object& o, std::string_view k) { (void)requireInteger(o, k); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A number read widens the integer 7 to 7.0, but the reverse is refused: the realForInteger case
// shows that 10.0 is not taken as an integer.
TEST(TypedReader, NumbersAcceptIntegers) {
  EXPECT_EQ(number(sample(), "int", 0), 7.0);
  EXPECT_EQ(number(sample(), "real", 0), 10.0);
  EXPECT_EQ(integer(sample(), "int", 0), 7);
}

}  // namespace
}  // namespace brumora::json
