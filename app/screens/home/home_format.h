#pragma once

// The texts of the home tab's rows, computed when a record is listed or changes, so that painting
// only draws them.

#include "json/date_time.h"
#include "models/game.h"
#include "models/tournament.h"

#include <QString>


namespace brumora {

class AppStrings;
struct ImportResult;

// Two-digit day and month, then the year, joined by full stops: 05.03.2026.
[[nodiscard]] QString formatDate(const DateTime& date);

// One saved game on the home screen.
struct HomeGameRow {
  QString title;     // "Red vs Yellow"
  QString subtitle;  // "3 – 5 • Winner: Ice", "3 – 5 • Draw" or "Ends: 8 • 05.03.2026"
  friend bool operator==(const HomeGameRow&, const HomeGameRow&) = default;
};
[[nodiscard]] HomeGameRow homeGameRow(const Game& game, const AppStrings& s);

// One card of the saved games list.
struct GameCardRow {
  QString title;   // "Red vs Yellow"
  QString meta;    // "05.03.2026 • 8 ends"
  QString winner;  // "Winner: Ice", empty when no winner line is shown
  QString score;   // "3:5" for a completed game, empty otherwise
  bool completed = false;
  friend bool operator==(const GameCardRow&, const GameCardRow&) = default;
};
[[nodiscard]] GameCardRow gameCardRow(const Game& game, const AppStrings& s);

// The second line of a tournament card: "location • date", or the date alone.
[[nodiscard]] QString tournamentCardLine(const Tournament& tournament);

// The greeting: "Hello, name", or "Hello" without a name.
[[nodiscard]] QString homeGreeting(const std::optional<QString>& username, const AppStrings& s);

// What an import tells: the counts of what it added, or that it added nothing new, then what of
// the file it skipped, kind by kind, and why. "All records already exist" only when it skipped
// nothing.
[[nodiscard]] QString importMessage(const ImportResult& result, const AppStrings& s);

}  // namespace brumora
