#pragma once

// How players and percents are written and coloured in every statistics table and label.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

namespace brumora {

struct PlayerKey;
struct Team;

// Names that belong to two or more different teams among the keys, in order of first appearance;
// such names are shown with their team.
[[nodiscard]] QStringList sharedNames(std::span<const PlayerKey> keys);

// "#<number> <name>" when the number is known and the name does not already begin with "#",
// else the name; with `showTeam`, " (<team>)" appended.
[[nodiscard]] QString playerLabel(const PlayerKey& key, std::span<const Team> teams, bool showTeam);

// A mean percent rounded half up with "%" ("63%" for 62.5); "-" for none.
[[nodiscard]] QString formatPercent(std::optional<double> percent);

// Colours as 0xAARRGGBB; the screens turn them into their own colour type.
using Argb = std::uint32_t;

// What percentBadgeColors needs of the theme's colour scheme. The optional roles fall back to
// surface and on-surface.
struct PercentBadgeScheme {
  bool dark = false;
  Argb surface = 0xFFFFFFFF;
  Argb onSurface = 0xFF000000;
  std::optional<Argb> surfaceContainerHighest;
  std::optional<Argb> onSurfaceVariant;
};

struct BadgeColors {
  Argb background = 0;
  Argb text = 0;
  friend bool operator==(const BadgeColors&, const BadgeColors&) = default;
};

// Green from 80, amber from 65, red below (also for a value that is not a number), neutral for
// none; thresholds inclusive.
[[nodiscard]] BadgeColors percentBadgeColors(std::optional<double> percent,
                                             const PercentBadgeScheme& scheme);

// "John S." for "John Peter Smith": first word, blank, first user-perceived character (extended
// grapheme cluster) of the last word and "."; a single word stays as it is; a blank name gives "". A leading "#<digits>" token
// stays in front as a prefix: "#5 John Smith" gives "#5 John S.".
[[nodiscard]] QString shortPlayerName(const QString& name);

}  // namespace brumora
