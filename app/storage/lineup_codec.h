#pragma once

#include "json/json_fwd.h"
#include "models/player.h"

#include <QList>
#include <QString>

#include <map>

namespace brumora {

// A classic lineup map: side ("red", "yellow") to that side's active players, in order.
using ClassicLineups = std::map<QString, QList<Player>>;

// Every value must be an array of player objects; throws json::TypeError otherwise.
[[nodiscard]] ClassicLineups classicLineupsFromJson(const json::Object& object);
[[nodiscard]] json::Object classicLineupsToJson(const ClassicLineups& lineups);

}  // namespace brumora
