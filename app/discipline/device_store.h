#pragma once

#include "models/game_discipline.h"

#include <vector>

namespace brumora {

class Discipline;
class LocalStorage;

// The device store a discipline is over, for what works on the device's files themselves (the
// synchronisation, the Teams tab's edits); throws std::logic_error when the discipline is over
// another kind of store (practice, read-only).
[[nodiscard]] LocalStorage& deviceStoreOf(const Discipline& discipline);

// The one of `disciplines` of that kind; throws std::logic_error when there is none.
[[nodiscard]] const Discipline& disciplineOf(const std::vector<Discipline>& disciplines,
                                             GameDiscipline kind);

}  // namespace brumora
