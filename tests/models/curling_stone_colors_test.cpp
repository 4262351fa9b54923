/*
 * Checks the lookup of a stone colour by name and of the label for a button radius. Both answer
 * unknown input with a fallback: red or the caller's colour for a name, the 1.6 ft label for a
 * radius.
 */
#include "models/curling_stone_colors.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(CurlingStoneColorsTest, NamesInAnyLetterCase) {
  struct Case {
    const char* name;
    std::uint32_t color;
  };
  const Case cases[] = {
      {"red", 0xFFE1535E},  {"yellow", 0xFFF2CB49}, {"blue", 0xFF2D77B3},
      {"green", 0xFF43A047}, {"BLUE", 0xFF2D77B3},  {"bLuE", 0xFF2D77B3},
      {"Yellow", 0xFFF2CB49},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurlingStoneColors::getColor(QString::fromUtf8(c.name)), c.color) << c.name;
  }
}

TEST(CurlingStoneColorsTest, UnknownNamesGiveTheFallback) {
  // Names are matched whole and untrimmed. As " red" falls back to red anyway, only the second
  // check, with a fallback of its own, shows that it did not match.
  for (const char* name : {"", "purple", " red", "red ", "красный"}) {
    EXPECT_EQ(CurlingStoneColors::getColor(QString::fromUtf8(name)), CurlingStoneColors::kRed)
        << name;
    EXPECT_EQ(CurlingStoneColors::getColor(QString::fromUtf8(name), 0x80123456), 0x80123456u)
        << name;
  }
}

TEST(CurlingStoneColorsTest, ButtonRadiusLabelUsesTheTextTable) {
  // A table that knows one key only; the others fall back to English.
  const CurlingStoneColors::TextLookup texts = [](const QString& key, const QString& english) {
    return key == u"buttonRadius2_0" ? QStringLiteral("2,0 фут") : english;
  };
  struct Case {
    double radius;
    const char* label;
  };
  // A radius is not rounded to the nearest known one: 1.0001 gets the 1.6 ft label and not that of
  // 1.0.
  const Case cases[] = {
      {1.0, "1.0 ft (30.5 cm)"}, {2.0, "2,0 фут"},           {1.6, "1.6 ft (48.8 cm)"},
      {1.5, "1.6 ft (48.8 cm)"}, {1.0001, "1.6 ft (48.8 cm)"}, {0.0, "1.6 ft (48.8 cm)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurlingStoneColors::getButtonRadiusLabel(texts, c.radius),
              QString::fromUtf8(c.label))
        << c.radius;
  }
}

}  // namespace
}  // namespace brumora
