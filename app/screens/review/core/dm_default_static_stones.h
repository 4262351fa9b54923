#pragma once

#include "screens/game/models/dm_static_stone.h"

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

struct Game;
struct ShotRecord;

// The board size the review places default stones on before its board is laid out.
inline constexpr QSizeF kDmDefaultStonesBoard{400, 600};

// The two pre-placed stones an end starts with on a board of `size`: the hammer side's house stone,
// then the other side's guard, both on the centre line, with fractions and metres. The fractions
// are not finite on a size without a valid sheet; buildDefaultStaticStones never passes one.
[[nodiscard]] std::vector<DmStaticStone> dmDefaultStaticStones(QSizeF size,
                                                               const QString& hammerTeam,
                                                               DmGuardPlacement placement);

// The side holding the hammer in `endNumber`: the side that did not throw shot 1 of that end,
// else the game's hammer side.
[[nodiscard]] QString dmReviewHammerTeam(const std::vector<ShotRecord>& shots,
                                         std::int64_t endNumber, const Game& game);

// The default pre-placed stones of an end of the reviewed game, at the laid-out board size (each
// side not known, not finite or not positive taken from kDmDefaultStonesBoard). The power-play
// placement is never used: the side it was called to is not stored.
[[nodiscard]] std::vector<DmStaticStone> buildDefaultStaticStones(
    const std::vector<ShotRecord>& shots, std::int64_t endNumber, const Game& game,
    std::optional<QSizeF> boardConstraints);

}  // namespace brumora
