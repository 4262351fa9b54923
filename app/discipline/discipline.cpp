#include "discipline/discipline.h"

#include "storage/game_store.h"
#include "storage/store_layout.h"

#include <stdexcept>
#include <utility>

namespace brumora {

Discipline::Discipline() { _choose(GameDiscipline::classic); }

Discipline Discipline::over(std::shared_ptr<GameStore> store) {
  if (!store) throw std::logic_error("Discipline: no game store");
  const GameDiscipline kind = store->discipline();
  return of(kind, std::move(store));
}

Discipline Discipline::of(GameDiscipline kind, std::shared_ptr<GameStore> store) {
  Discipline d;
  d._choose(kind);
  d._store = std::move(store);
  return d;
}

void Discipline::_choose(GameDiscipline kind) {
  Discipline& d = *this;
  d._kind = kind;
  switch (kind) {
    case GameDiscipline::classic:
      d._rules = {.shotsPerEnd = 16, .blankTransfersHammer = false, .pairs = false};
      d._labels = {.liveRoute = QStringLiteral("game"), .gameType = QStringLiteral("classic")};
      d._looks = {.prePlacedStones = false, .pairBars = false};
      break;
    case GameDiscipline::doubleMixed:
      d._rules = {.shotsPerEnd = 10, .blankTransfersHammer = true, .pairs = true};
      d._labels = {.liveRoute = QStringLiteral("dmGame"),
                   .gameType = QStringLiteral("double_mixed")};
      d._looks = {.prePlacedStones = true, .pairBars = true};
      break;
  }
}

const StoreLayout& Discipline::layout() const { return StoreLayout::of(_kind); }

}  // namespace brumora
