#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace brumora {

// Display colours of the stone colour names, as 0xAARRGGBB (the layout of QRgb, so
// QColor::fromRgba takes them as they are).
class CurlingStoneColors {
 public:
  static constexpr std::uint32_t kRed = 0xFFE1535E;
  static constexpr std::uint32_t kYellow = 0xFFF2CB49;
  static constexpr std::uint32_t kBlue = 0xFF2D77B3;
  static constexpr std::uint32_t kGreen = 0xFF43A047;

  // A text of the active language's table by key, with the English text to use when the
  // table has none.
  using TextLookup = std::function<QString(const QString& key, const QString& english)>;

  // "red", "yellow", "blue" or "green" in any letter case; any other name gives `fallback`.
  [[nodiscard]] static std::uint32_t getColor(const QString& name, std::uint32_t fallback = kRed);

  // The label of the button size: exactly 1.0 and 2.0 have their own, every other radius is
  // shown as the standard 1.6 ft.
  [[nodiscard]] static QString getButtonRadiusLabel(const TextLookup& texts, double radiusFeet);
};

}  // namespace brumora
