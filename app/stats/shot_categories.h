#pragma once

// Shot categories, turns and the text rules by which records are matched against them.
// Each rule carries its trimming and case handling in its name on purpose: the statistics
// deliberately differ here (isDrawCategory does not trim, the breakdowns do), and a caller must
// pick the rule its figure is defined by, not "fix" one place alone.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace brumora {

class AppStrings;

// The four known categories, in the order every breakdown lists them.
enum class ShotCategory { draw, guard, tap, hit };
inline constexpr std::array<ShotCategory, 4> kShotCategories = {
    ShotCategory::draw, ShotCategory::guard, ShotCategory::tap, ShotCategory::hit};

// "in" before "out".
enum class Turn { in, out };
inline constexpr std::array<Turn, 2> kTurns = {Turn::in, Turn::out};

// "draw", "guard", "tap", "hit".
[[nodiscard]] QString shotCategoryKey(ShotCategory category);
// "in", "out".
[[nodiscard]] QString turnKey(Turn turn);

// Lower-cased without trimming, then compared exactly: "Draw " is not a draw here.
[[nodiscard]] bool isHitCategory(QStringView category);
[[nodiscard]] bool isDrawCategory(QStringView category);

// Display label of a category lower-cased without trimming: "Draw", "Guard", "Tap", "Hit" in the
// active language; "" for anything else.
[[nodiscard]] QString shotTypeLabel(const AppStrings& strings, QStringView category);

// Trimmed and lower-cased, then one of the four words; anything else (e.g. "draw_guard") is none.
[[nodiscard]] std::optional<ShotCategory> shotCategoryTrimmedLowered(QStringView category);
// Trimmed and lower-cased, then "in" or "out".
[[nodiscard]] std::optional<Turn> turnTrimmedLowered(QStringView turn);

// Team names in roster look-ups: trimmed and lower-cased. (Hammer analytics and row filters
// compare team names exactly instead.)
[[nodiscard]] QString teamNameKeyTrimmedLowered(QStringView name);

// Whether nothing but white space remains after trimming.
[[nodiscard]] bool isBlankAfterTrim(QStringView text);

// The shooting side: exactly "red" is red, any other text counts as yellow.
[[nodiscard]] inline bool isRedSide(QStringView team) { return team == u"red"; }

[[nodiscard]] constexpr std::size_t indexOf(ShotCategory c) { return static_cast<std::size_t>(c); }
[[nodiscard]] constexpr std::size_t indexOf(Turn t) { return static_cast<std::size_t>(t); }

}  // namespace brumora
