/*
 * Checks that program arguments reach the program as valid UTF-8, whether they arrive as UTF-16 or
 * as UTF-8 words. The table feeds single strings through WideToUtf8, and the later tests pass
 * whole argument lists to the two list functions, which leave out the word at index 0 and keep the
 * order of the rest. A malformed word becomes an empty string instead of being repaired or
 * dropped, so the words after it keep their positions.
 */
#include "entrypoint_arguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace brumora {
namespace {

struct WideCase {
  const char* name;
  std::u16string text;
  std::string expected;
};

void PrintTo(const WideCase& c, std::ostream* out) { *out << c.name; }

class WideToUtf8Test : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf8Test, Converts) {
  EXPECT_EQ(WideToUtf8(GetParam().text.c_str()), GetParam().expected);
}

// The broken cases reuse the halves of U+1F94C, which UTF-16 writes as 0xD83E 0xDD4C. One bad unit
// empties the whole word: "a", 0xD83E, "b" gives "", not "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToUtf8Test,
    ::testing::Values(WideCase{"Empty", u"", ""}, WideCase{"Ascii", u"--flag=1", "--flag=1"},
                    WideCase{"TwoByte", u"Ärger", "\xC3\x84rger"},
                    WideCase{"Cyrillic", u"Кёрлинг", "\xD0\x9A\xD1\x91\xD1\x80\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB3"},
                    WideCase{"ThreeByte", u"\u20AC\uFFFD", "\xE2\x82\xAC\xEF\xBF\xBD"},
                    WideCase{"SurrogatePair", u"\U0001F94C", "\xF0\x9F\xA5\x8C"},
                    WideCase{"HighestPoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                    WideCase{"LoneHighSurrogate", std::u16string(u"a") + char16_t(0xD83E) + u"b", ""},
                    WideCase{"HighSurrogateAtEnd", std::u16string(u"ab") + char16_t(0xD83E), ""},
                    WideCase{"LoneLowSurrogate", std::u16string(u"a") + char16_t(0xDD4C), ""},
                    WideCase{"SwappedPair", std::u16string() + char16_t(0xDD4C) + char16_t(0xD83E), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideToUtf8Test, AbsentTextIsEmpty) { EXPECT_EQ(WideToUtf8(nullptr), ""); }

TEST(WideToUtf8Test, StopsAtTerminator) {
  const char16_t text[] = {u'a', u'b', 0, u'c', 0};
  EXPECT_EQ(WideToUtf8(text), "ab");
}

TEST(EntrypointArgumentsTest, WideWordsAfterProgramNameInOrder) {
  // Must outlive the call below, because the list holds only a pointer into it.
  const std::u16string bad = std::u16string(u"x") + char16_t(0xDC00);
  const char16_t* words[] = {u"C:\\Brumora\\tessivo_desk2.exe", u"first", u"\u0432\u0442\u043E\u0440\u043E\u0439",
                             bad.c_str(), u""};
  // The count includes the program name, so five words give four results. The last two are empty
  // for different reasons: one was malformed, the other was empty already.
  EXPECT_EQ(entrypointArgumentsFromWide(words, 5),
            (std::vector<std::string>{"first", "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB9", "", ""}));
}

TEST(EntrypointArgumentsTest, NothingAfterProgramNameOrUnsplittable) {
  const char16_t* programOnly[] = {u"tessivo_desk2.exe"};
  EXPECT_TRUE(entrypointArgumentsFromWide(programOnly, 1).empty());
  EXPECT_TRUE(entrypointArgumentsFromWide(programOnly, 0).empty());
  EXPECT_TRUE(entrypointArgumentsFromWide(nullptr, 3).empty());
  EXPECT_TRUE(entrypointArgumentsFromUtf8(nullptr, 3).empty());
}

TEST(EntrypointArgumentsTest, Utf8WordsKeptWhenValidEmptiedWhenNot) {
  // After three valid words come five malformed ones. "cut\xD0" ends in a lead byte that still
  // needs a continuation byte, and "\x80stray" opens with a continuation byte that has no lead.
  const char* words[] = {"/opt/brumora/tessivo_desk2",
                         "plain",
                         "\xD0\x9A\xD1\x91\xD1\x80",
                         "\xF0\x9F\xA5\x8C",
                         "cut\xD0",
                         "\xC0\xAF",           // overlong '/'
                         "\xED\xA0\x80",       // encoded surrogate
                         "\xF4\x90\x80\x80",   // beyond U+10FFFF
                         "\x80stray"};
  EXPECT_EQ(entrypointArgumentsFromUtf8(words, 9),
            (std::vector<std::string>{"plain", "\xD0\x9A\xD1\x91\xD1\x80", "\xF0\x9F\xA5\x8C", "",
                                      "", "", "", ""}));
}

}  // namespace
}  // namespace brumora
