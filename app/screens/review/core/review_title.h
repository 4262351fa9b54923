#pragma once

#include <QString>

#include <vector>

namespace brumora {

struct Game;
struct ShotRecord;
struct Team;

struct ReviewTitleTexts {
  QString review;       // "Review"
  QString firstThrow;   // "first shot"
  QString secondThrow;  // "second shot"
};

// The review's title: "<thrower> — first shot" or "— second shot" after the thrower's earlier
// delivery in that end; with nothing selected, or a power-play marker (no delivery),
// "Review: <red> vs <yellow>".
[[nodiscard]] QString reviewShotTitle(const Game& game, const std::vector<ShotRecord>& shots,
                                      const std::vector<Team>& teams, const ShotRecord* selected,
                                      const ReviewTitleTexts& texts);

// The name the selected delivery is attributed to.
[[nodiscard]] QString reviewThrowerName(const Game& game, const std::vector<ShotRecord>& shots,
                                        const std::vector<Team>& teams, const ShotRecord& shot);

}  // namespace brumora
