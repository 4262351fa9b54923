#pragma once

#include "models/stone_position.h"
#include "board/core/dm_static_stone.h"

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

// The two pre-placed stones of an end whose hammer side called its power play to `side`: the
// house stone on the edge of the eight-foot ring, its back edge on the tee line, and the guard
// moved aside by the placement's power-play offset; fractions and metres.
[[nodiscard]] std::vector<DmStaticStone> dmPowerPlayDefaultStaticStones(QSizeF size,
                                                                        const QString& hammerTeam,
                                                                        DmGuardPlacement placement,
                                                                        DmPowerPlaySide side);

// The side of the sheet an end's power play went to. Only the calling side is stored with the
// shots, so it is read from the end's first stored snapshot with pre-placed stones: the side
// whose power-play spots lie nearest to them. None for an end without a power play, without
// stored pre-placed stones (the side is then not known), or whose stones lie nearest to the
// standard spots.
[[nodiscard]] std::optional<DmPowerPlaySide> dmReviewPowerPlaySide(
    const std::vector<ShotRecord>& shots, const std::vector<StonePosition>& positions,
    std::int64_t endNumber, const Game& game);

// The default pre-placed stones of an end of the reviewed game, at the laid-out board size (each
// side not known, not finite or not positive taken from kDmDefaultStonesBoard): the power-play
// spots in an end whose power play's side can be read from `positions` (the game's stored
// positions), else the standard ones.
[[nodiscard]] std::vector<DmStaticStone> buildDefaultStaticStones(
    const std::vector<ShotRecord>& shots, std::int64_t endNumber, const Game& game,
    std::optional<QSizeF> boardConstraints, const std::vector<StonePosition>& positions = {});

}  // namespace brumora
