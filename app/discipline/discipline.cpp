/*
 * Turns a discipline kind into a value that bundles rules, labels and looks with a shared game
 * store. The factories all go through `of`, which lets one switch fill the three tables and then
 * attaches the store.
 */
#include "discipline/discipline.h"

#include "storage/game_store.h"
#include "storage/store_layout.h"

#include <stdexcept>
#include <utility>

namespace brumora {

Discipline::Discipline() { _choose(GameDiscipline::classic); }

Discipline Discipline::over(std::shared_ptr<GameStore> store) {
  if (!store) throw std::logic_error("Discipline: no game store");
  // Read before the pointer is moved: argument order is unspecified, so asking the store inside
  // the call could meet an emptied pointer.
  const GameDiscipline kind = store->discipline();
  return of(kind, std::move(store));
}

Discipline Discipline::of(GameDiscipline kind, std::shared_ptr<GameStore> store) {
  Discipline d;
  d._choose(kind);
  d._store = std::move(store);
  return d;
}

// Assigns each table whole, so nothing is left of the classic values that the constructor put in
// before `of` chooses again.
void Discipline::_choose(GameDiscipline kind) {
  Discipline& d = *this;
  d._kind = kind;
  switch (kind) {
    case GameDiscipline::classic:
      d._rules = {.shotsPerEnd = 16,
                  .blankTransfersHammer = false,
                  .pairs = false,
                  .fixedEnds = 0,
                  .tournamentGamesApart = true};
      // DisciplineText is a plain function pointer, so these lambdas must not capture anything.
      d._labels = {.liveRoute = QStringLiteral("game"),
                   .gameType = QStringLiteral("classic"),
                   .tournamentRoute = QStringLiteral("tournament"),
                   .shortName = [](const AppStrings& s) { return s.classic(); },
                   .tooFewTeams = [](const AppStrings& s) { return s.needTwoTeams(); },
                   .badge = [](const AppStrings& s) { return s.classic(); }};
      d._looks = {.prePlacedStones = false, .pairBars = false};
      break;
    case GameDiscipline::doubleMixed:
      // With fixedEnds at 8, endsOf(10) gives 8; the classic 0 lets the chosen 10 through.
      d._rules = {.shotsPerEnd = 10,
                  .blankTransfersHammer = true,
                  .pairs = true,
                  .fixedEnds = 8,
                  .tournamentGamesApart = false};
      d._labels = {.liveRoute = QStringLiteral("dmGame"),
                   .gameType = QStringLiteral("double_mixed"),
                   .tournamentRoute = QStringLiteral("dmTournament"),
                   .shortName = [](const AppStrings& s) { return s.doubleMixedShort(); },
                   .tooFewTeams = [](const AppStrings& s) { return s.needTwoDmTeams(); },
                   .badge = [](const AppStrings&) { return QStringLiteral("DM"); }};
      d._looks = {.prePlacedStones = true, .pairBars = true};
      break;
  }
}

std::vector<Discipline> Discipline::both(std::shared_ptr<GameStore> classic,
                                         std::shared_ptr<GameStore> mixedDoubles) {
  // The position of an argument alone decides its kind; `of` does not compare it with the store's
  // own discipline, so swapped stores would go unnoticed here.
  return {of(GameDiscipline::classic, std::move(classic)),
          of(GameDiscipline::doubleMixed, std::move(mixedDoubles))};
}

GameDiscipline Discipline::otherThan(GameDiscipline kind) {
  return kind == GameDiscipline::doubleMixed ? GameDiscipline::classic : GameDiscipline::doubleMixed;
}

const StoreLayout& Discipline::layout() const { return StoreLayout::of(_kind); }

}  // namespace brumora
