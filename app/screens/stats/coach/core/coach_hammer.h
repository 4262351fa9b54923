#pragma once

// The hammer side of coach analytics: which games and teams the cards cover, each team's colour,
// and the texts of a card. Scope and colours compare team names exactly.

#include "stats/hammer_analytics.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

class AppStrings;
struct EndScore;
struct Game;

// The end scores whose game id is one of the games' ids, in their order.
[[nodiscard]] std::vector<EndScore> endScoresOfGames(std::vector<EndScore> endScores,
                                                     std::span<const Game> games);

// All games without a selection, else those whose id is the selected one.
[[nodiscard]] std::vector<Game> scopedGames(std::span<const Game> games,
                                            const std::optional<QString>& selectedGameId);

// The coach team alone (untrimmed) when `trackedTeamOnly` and its name is not blank; otherwise
// each red and yellow name of the scope once, the coach team first, then by code units.
[[nodiscard]] QStringList hammerTeamNames(std::span<const Game> scope, const QString& coachTeamName,
                                          bool trackedTeamOnly);

// The stone colour (0xAARRGGBB) of the first game of the scope that names the team, or none.
[[nodiscard]] std::optional<std::uint32_t> teamStoneColor(std::span<const Game> scope,
                                                          const QString& teamName);

// num / den as a whole percent rounded half up with "%"; "—" unless den is above 0.
[[nodiscard]] QString ratioPercentText(std::int64_t num, std::int64_t den);
// num / den with two decimals rounded half up ("0.13" for 1/8); "—" unless den is above 0.
[[nodiscard]] QString ratioAverageText(std::int64_t num, std::int64_t den);

struct CoachKv {
  QString label;
  QString value;
  friend bool operator==(const CoachKv&, const CoachKv&) = default;
};

// What one card shows below its header: seven hammer rows, then three steal rows.
struct CoachHammerCardRows {
  std::array<CoachKv, 7> hammer;
  std::array<CoachKv, 3> steal;
};
[[nodiscard]] CoachHammerCardRows hammerCardRows(const HammerAnalyticsResult& result,
                                                 const AppStrings& strings);

struct CoachHammerCardData {
  HammerAnalyticsResult result;
  std::optional<std::uint32_t> color;  // none: the card shows a flag
};

// One card per team of the scope, in team order.
[[nodiscard]] std::vector<CoachHammerCardData> hammerCards(std::span<const Game> scope,
                                                           std::span<const EndScore> endScores,
                                                           const QString& coachTeamName,
                                                           bool blankTransfersHammer,
                                                           bool trackedTeamOnly);

}  // namespace brumora
