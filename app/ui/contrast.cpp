/*
 * Computes contrast between colours and picks colours that read on given grounds. Both pickers
 * rest on contrastRatio, which compares relative luminances; readableOn judges a candidate by its
 * worst ground, so one bad ground is enough to reject it.
 */
#include "ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// Undoes the sRGB transfer curve, as luminance weights hold only for linear light.
double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mixed(const QColor& from, const QColor& to, double share) {
  auto channel = [share](double a, double b) { return a + (b - a) * share; };
  return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                          float(channel(from.blueF(), to.blueF())));
}

// Starts from 21, the highest ratio there is, so an empty list yields 21.
double weakest(const QColor& color, const QList<QColor>& grounds) {
  double least = 21;
  for (const QColor& ground : grounds) least = std::min(least, contrastRatio(color, ground));
  return least;
}

}  // namespace

double relativeLuminance(const QColor& color) {
  const QColor c = color.toRgb();
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ground's own alpha isn't read, and the result is opaque.
QColor composedOver(const QColor& color, const QColor& ground) {
  const QColor c = color.toRgb();
  const double a = c.alphaF();
  return QColor::fromRgbF(float(c.redF() * a + ground.redF() * (1 - a)),
                          float(c.greenF() * a + ground.greenF() * (1 - a)),
                          float(c.blueF() * a + ground.blueF() * (1 - a)));
}

QColor readableOn(const QColor& accent, const QList<QColor>& grounds, double ratio) {
  const QColor opaque = accent.toRgb();
  if (grounds.isEmpty() || weakest(opaque, grounds) >= ratio) return opaque;
  // The average luminance picks the direction. Near 0.18 white and black contrast about equally:
  // 1.05 / 0.23 is 4.57 and 0.23 / 0.05 is 4.6.
  double luminance = 0;
  for (const QColor& ground : grounds) luminance += relativeLuminance(ground);
  // Dark grounds take a lighter accent, light ones a darker one.
  const QColor end = luminance / grounds.size() < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
  constexpr int kSteps = 100;
  // Walks from the accent in steps of one percent, so the first colour that passes is the one
  // closest to the accent.
  for (int step = 1; step <= kSteps; ++step) {
    const QColor candidate = mixed(opaque, end, double(step) / kSteps);
    if (weakest(candidate, grounds) >= ratio) return candidate;
  }
  // Reached when even pure white or black misses the ratio on some ground, as with a black and a
  // white ground together; the ratio isn't met then.
  return end;
}

QColor inkOn(const QColor& fill, const QColor& light, const QColor& dark) {
  // Light wins once it reaches the readable ratio, even if dark would contrast more: on luminance
  // 0.18 white's 4.57 is taken over black's 4.6.
  const double onLight = contrastRatio(light, fill);
  return onLight >= kReadableContrast || onLight >= contrastRatio(dark, fill) ? light : dark;
}

}  // namespace brumora
