#pragma once

#include <QString>

#include <array>
#include <optional>

namespace brumora {

inline constexpr int kSignInCodeLength = 6;

// The digits of `text`, in order; everything else dropped.
[[nodiscard]] QString codeDigits(const QString& text);

// A text of two or more characters arrived in one code box (a paste, or typing into a full box):
// its digits go to the boxes from the first one, one a box.
struct CodeSpread {
  std::array<QString, kSignInCodeLength> boxes{};
  // The box to focus; none leaves the focus where it is.
  std::optional<int> focus{};
  // All six boxes are filled: the code is checked at once.
  bool verify = false;
};
[[nodiscard]] CodeSpread spreadCode(const QString& text);

}  // namespace brumora
