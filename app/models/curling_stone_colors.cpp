/*
 * Turns stone colour names into fixed colours and button radii into translated labels, with a
 * default for unmatched input.
 */
#include "models/curling_stone_colors.h"

namespace brumora {

std::uint32_t CurlingStoneColors::getColor(const QString& name, std::uint32_t fallback) {
  const QString key = name.toLower();
  if (key == u"red") return kRed;
  if (key == u"yellow") return kYellow;
  if (key == u"blue") return kBlue;
  if (key == u"green") return kGreen;
  return fallback;
}

QString CurlingStoneColors::getButtonRadiusLabel(const TextLookup& texts, double radiusFeet) {
  // Exact comparison is enough for literal sizes, as double holds 1.0 and 2.0 exactly; 1.9 gets
  // the last label.
  if (radiusFeet == 1.0) {
    return texts(QStringLiteral("buttonRadius1_0"), QStringLiteral("1.0 ft (30.5 cm)"));
  }
  if (radiusFeet == 2.0) {
    return texts(QStringLiteral("buttonRadius2_0"), QStringLiteral("2.0 ft (61.0 cm)"));
  }
  return texts(QStringLiteral("buttonRadius1_6"), QStringLiteral("1.6 ft (48.8 cm)"));
}

}  // namespace brumora
