#include "stats/stats_labels.h"

#include "models/team.h"
#include "stats/player_attribution.h"

#include <QHash>
#include <QSet>

#include <unicode/ubrk.h>

#include <cmath>
#include <memory>

namespace brumora {

QStringList sharedNames(std::span<const PlayerKey> keys) {
  QStringList names;  // in order of first appearance
  QHash<QString, QSet<QString>> teamsOf;
  for (const PlayerKey& k : keys) {
    auto it = teamsOf.find(k.name);
    if (it == teamsOf.end()) {
      names.append(k.name);
      it = teamsOf.insert(k.name, {});
    }
    it->insert(k.team);
  }
  QStringList shared;
  for (const QString& n : names) {
    if (teamsOf.value(n).size() >= 2) shared.append(n);
  }
  return shared;
}

QString playerLabel(const PlayerKey& key, std::span<const Team> teams, bool showTeam) {
  const auto number = resolvePlayerNumber(key.name, key.team, teams);
  QString label = !number || key.name.startsWith(QLatin1Char('#'))
                      ? key.name
                      : QLatin1Char('#') + QString::number(*number) + QLatin1Char(' ') + key.name;
  if (showTeam) label += QStringLiteral(" (") + key.team + QLatin1Char(')');
  return label;
}

QString formatPercent(std::optional<double> percent) {
  // A value that is not finite cannot be rounded to a whole number; it prints as no data.
  if (!percent || !std::isfinite(*percent)) return QStringLiteral("-");
  // Not floor(v + 0.5): that sum rounds 0.49999999999999994 up to 1. The fraction v - floor(v)
  // is exact, so only a true half goes up.
  const double whole = std::floor(*percent);
  const double rounded = (*percent - whole >= 0.5 ? whole + 1 : whole) + 0.0;  // no "-0"
  return QString::number(rounded, 'f', 0) + QLatin1Char('%');
}

BadgeColors percentBadgeColors(std::optional<double> percent, const PercentBadgeScheme& scheme) {
  if (!percent) {
    return {scheme.surfaceContainerHighest.value_or(scheme.surface),
            scheme.onSurfaceVariant.value_or(scheme.onSurface)};
  }
  const double v = *percent;
  if (v >= 80) return scheme.dark ? BadgeColors{0xFF1B3328, 0xFF72C98A} : BadgeColors{0xFFD1F0DC, 0xFF1A5C33};
  if (v >= 65) return scheme.dark ? BadgeColors{0xFF352C0E, 0xFFD4AA45} : BadgeColors{0xFFFFF0C0, 0xFF7A5500};
  return scheme.dark ? BadgeColors{0xFF3A1818, 0xFFD97070} : BadgeColors{0xFFFAD7D7, 0xFF8B1A1A};
}

namespace {

bool isNumberToken(QStringView word) {
  if (word.size() < 2 || word.front() != u'#') return false;
  for (QChar c : word.mid(1)) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// The first extended grapheme cluster, by ICU's character break rules. Qt's own boundary finder
// splits an emoji from a following Thai letter mid surrogate pair and drops combining marks
// after some Indic letters.
QString firstGrapheme(const QString& word) {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) it = nullptr;
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(it);
  }();
  qsizetype end = -1;
  if (iterator) {
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), reinterpret_cast<const UChar*>(word.utf16()),
                 static_cast<int32_t>(word.size()), &status);
    if (U_SUCCESS(status)) end = ubrk_following(iterator.get(), 0);
  }
  if (end <= 0) {
    // Without ICU: at least never cut a surrogate pair.
    end = word.size() > 1 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate() ? 2 : 1;
  }
  return word.left(end);
}

}  // namespace

QString shortPlayerName(const QString& name) {
  QStringList parts;
  const QString trimmed = name.trimmed();
  qsizetype start = -1;
  for (qsizetype i = 0; i <= trimmed.size(); ++i) {
    const bool space = i == trimmed.size() || trimmed[i].isSpace();
    if (space && start >= 0) {
      parts.append(trimmed.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  if (parts.isEmpty()) return trimmed;

  QString prefix;
  if (parts.size() > 1 && isNumberToken(parts.front())) {
    prefix = parts.takeFirst() + QLatin1Char(' ');
  }
  if (parts.size() == 1) return prefix + parts.front();
  return prefix + parts.front() + QLatin1Char(' ') + firstGrapheme(parts.back()) + QLatin1Char('.');
}

}  // namespace brumora
