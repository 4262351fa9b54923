#pragma once

#include <QList>
#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>

namespace brumora {

struct PredefinedPlayer {
  QString fullName;
};

// A known team from the built-in lists; the team builder offers them as suggestions.
struct PredefinedTeam {
  QString name;
  QList<PredefinedPlayer> players;
};

// A built-in list that cannot be read at all.
class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kPredefinedTeamsAsset[] = ":/assets/teams_russia_2026.json";
inline constexpr char kPredefinedTeamsWomenAsset[] = ":/assets/teams_russia_2026_women.json";

// A list text: a JSON array of objects with "name" (text), "players" (objects with a
// "fullName" text) and "coaches" (an array, not kept). Throws json::FormatError on broken text
// and json::TypeError on a missing or mistyped part.
[[nodiscard]] QList<PredefinedTeam> parsePredefinedTeams(std::string_view text,
                                                         std::string_view source = {});
// Reads and parses one list file or resource; AssetError when it cannot be read.
[[nodiscard]] QList<PredefinedTeam> readPredefinedTeams(const QString& path);

[[nodiscard]] QList<PredefinedTeam> loadPredefinedTeams();
[[nodiscard]] QList<PredefinedTeam> loadPredefinedTeamsWomen();
// The first list followed by the women's list; fails when either fails.
[[nodiscard]] QList<PredefinedTeam> loadAllPredefinedTeams();

}  // namespace brumora
