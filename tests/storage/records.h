/*
 * Declares builders for the records that storage tests save and read back.
 */
#pragma once

#include "json/date_time.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/tournament.h"

namespace brumora::test {

Game game(const QString& id, std::optional<QString> tournamentId = std::nullopt);
// Without a note the field stays unset; tests pass one to tell a repeated recording of a shot from
// the first.
ShotRecord shot(const QString& gameId, std::int64_t end, std::int64_t number, const QString& note = {});
StonePosition stone(const QString& gameId, std::int64_t end, std::int64_t shot, double x);
Tournament tournament(const QString& id, const QString& name = QStringLiteral("Cup"));
TacticBoard board(const QString& id);

}  // namespace brumora::test
