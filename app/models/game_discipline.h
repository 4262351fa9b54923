#pragma once

#include <QString>

#include <optional>

namespace brumora {

enum class GameDiscipline { classic, doubleMixed };

// The stored form: the value's name, "classic" or "doubleMixed".
[[nodiscard]] QString gameDisciplineName(GameDiscipline discipline);
// The text form: "GameDiscipline." followed by the name.
[[nodiscard]] QString gameDisciplineText(GameDiscipline discipline);
// Only "doubleMixed" selects mixed doubles; anything else, absent included, is classic.
[[nodiscard]] GameDiscipline gameDisciplineFromName(const std::optional<QString>& name);

}  // namespace brumora
