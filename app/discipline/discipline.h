#pragma once

#include "l10n/app_strings.h"
#include "models/game_discipline.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace brumora {

class GameStore;
struct StoreLayout;

// How an end of the discipline is played.
struct DisciplineRules {
  std::int64_t shotsPerEnd = 16;
  // A blank end hands the hammer to the other side (else the side with it keeps it).
  bool blankTransfersHammer = false;
  // The sides are pairs (a lead and a second) with the end's two pre-placed stones and a power
  // play each; else teams of four or five.
  bool pairs = false;
  // Every game has this many ends (the new game sheet asks for none); 0: as many as chosen.
  int fixedEnds = 0;
  // The saved games leave out the games of stored tournaments (those are listed on their
  // tournament's page), so a tournament's write changes them too.
  bool tournamentGamesApart = true;

  // The ends of a new game when `chosen` were picked on the sheet.
  [[nodiscard]] int endsOf(int chosen) const { return fixedEnds > 0 ? fixedEnds : chosen; }
};

// A text of the interface language, read when shown.
using DisciplineText = QString (*)(const AppStrings& s);

// The words the discipline's screens and records use.
struct DisciplineLabels {
  // The route of the live screen.
  QString liveRoute;
  // A summary's game type.
  QString gameType;
  // The route of a tournament's page.
  QString tournamentRoute;
  // The discipline's short name on the Home pill.
  DisciplineText shortName = nullptr;
  // Why a new game cannot start: fewer than two teams of the discipline stored.
  DisciplineText tooFewTeams = nullptr;
  // The badge of a tournament's page.
  DisciplineText badge = nullptr;
};

// How the discipline's live screen looks.
struct DisciplineLooks {
  // The board with the end's two pre-placed stones.
  bool prePlacedStones = false;
  // The pairs' info bar (who throws, by lead and second) and their lineup sheet.
  bool pairBars = false;
};

// One discipline as a screen works with it, chosen once by whoever opens the screen: its store,
// rules, labels and looks. A cheap value; copies share the store.
class Discipline {
 public:
  // The discipline of `store`, over it.
  [[nodiscard]] static Discipline over(std::shared_ptr<GameStore> store);
  // `kind` over `store`, whatever the store's own discipline (in-memory practice stores).
  [[nodiscard]] static Discipline of(GameDiscipline kind, std::shared_ptr<GameStore> store);

  [[nodiscard]] GameDiscipline kind() const { return _kind; }
  // Where the discipline's games are recorded; null only in a default-made value.
  [[nodiscard]] const std::shared_ptr<GameStore>& store() const { return _store; }
  [[nodiscard]] const StoreLayout& layout() const;
  [[nodiscard]] const DisciplineRules& rules() const { return _rules; }
  [[nodiscard]] const DisciplineLabels& labels() const { return _labels; }
  [[nodiscard]] const DisciplineLooks& looks() const { return _looks; }
  // The flag the export service and the stores' own words take.
  [[nodiscard]] bool isMixedDoubles() const { return _kind == GameDiscipline::doubleMixed; }
  // A label of the discipline in the language of `s`.
  [[nodiscard]] QString text(DisciplineText DisciplineLabels::*label, const AppStrings& s) const {
    return (_labels.*label)(s);
  }

  // Both disciplines, classic first, each over its store.
  [[nodiscard]] static std::vector<Discipline> both(std::shared_ptr<GameStore> classic,
                                                    std::shared_ptr<GameStore> mixedDoubles);
  // The other discipline than `kind` (the Home pill's switch).
  [[nodiscard]] static GameDiscipline otherThan(GameDiscipline kind);

  // Classic, over no store.
  Discipline();

 private:
  void _choose(GameDiscipline kind);

  GameDiscipline _kind = GameDiscipline::classic;
  std::shared_ptr<GameStore> _store;
  DisciplineRules _rules;
  DisciplineLabels _labels;
  DisciplineLooks _looks;
};

}  // namespace brumora
