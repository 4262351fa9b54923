#include "stats/shot_categories.h"

#include "l10n/app_strings.h"

namespace brumora {

QString shotCategoryKey(ShotCategory category) {
  switch (category) {
    case ShotCategory::draw: return QStringLiteral("draw");
    case ShotCategory::guard: return QStringLiteral("guard");
    case ShotCategory::tap: return QStringLiteral("tap");
    case ShotCategory::hit: return QStringLiteral("hit");
  }
  return {};
}

QString turnKey(Turn turn) {
  return turn == Turn::in ? QStringLiteral("in") : QStringLiteral("out");
}

namespace {

// Equal to "lower-case the text, then compare" for these plain ASCII words (no other character
// lower-cases to one of their letters), without building a lower-cased copy for every shot.
bool lowersTo(QStringView text, QStringView word) {
  return text.size() == word.size() && text.compare(word, Qt::CaseInsensitive) == 0;
}

// QStringView::trimmed without its call where nothing is to be trimmed, as for nearly every
// stored text.
QStringView trimmedView(QStringView text) {
  if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace())) return text;
  return text.trimmed();
}

}  // namespace

bool isHitCategory(QStringView category) { return lowersTo(category, u"hit"); }

bool isDrawCategory(QStringView category) { return lowersTo(category, u"draw"); }

QString shotTypeLabel(const AppStrings& strings, QStringView category) {
  if (lowersTo(category, u"draw")) return strings.shotDraw();
  if (lowersTo(category, u"guard")) return strings.shotGuard();
  if (lowersTo(category, u"tap")) return strings.shotTap();
  if (lowersTo(category, u"hit")) return strings.shotHit();
  return {};
}

std::optional<ShotCategory> shotCategoryTrimmedLowered(QStringView category) {
  const QStringView t = trimmedView(category);
  if (lowersTo(t, u"draw")) return ShotCategory::draw;
  if (lowersTo(t, u"guard")) return ShotCategory::guard;
  if (lowersTo(t, u"tap")) return ShotCategory::tap;
  if (lowersTo(t, u"hit")) return ShotCategory::hit;
  return std::nullopt;
}

std::optional<Turn> turnTrimmedLowered(QStringView turn) {
  const QStringView t = trimmedView(turn);
  if (lowersTo(t, u"in")) return Turn::in;
  if (lowersTo(t, u"out")) return Turn::out;
  return std::nullopt;
}

QString teamNameKeyTrimmedLowered(QStringView name) { return name.trimmed().toString().toLower(); }

bool isBlankAfterTrim(QStringView text) { return trimmedView(text).isEmpty(); }

}  // namespace brumora
