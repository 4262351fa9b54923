#pragma once

#include "discipline/discipline.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "board/core/dm_static_stone.h"
#include "screens/review/core/review_navigation.h"

#include <QSizeF>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace brumora {

// The selection of a review screen and every way it changes, by the rules of the game's
// discipline (its shots per end; the pairs' pre-placed stones and power plays). The shots are the opener's list, shared: the model sorts it on
// opening and puts edited shots into it. The arrows follow from the shown and previous
// positions and the selected record (the board area works them out).
class ReviewSelection {
 public:
  ReviewSelection(DisciplineRules rules, Game game, std::shared_ptr<std::vector<ShotRecord>> shots);

  // Sorts the shots in place and selects the opening record (nothing without shots).
  void open(bool openAtLastShot);
  // The positions of this game among `all`, fixed from now on.
  void setGamePositions(const std::vector<StonePosition>& all);

  // Works out the shown and previous positions (and the pre-placed stones) of the selection;
  // nothing happens unless an end and a shot are selected. `board` is the board area's size,
  // when laid out (the default pre-placed stones are placed at it).
  void applySelection(std::optional<QSizeF> board);
  // The end's first shot (its power-play marker first); an end without shots selects no shot,
  // keeps the board and drops the arrows.
  void selectEnd(std::int64_t end, std::optional<QSizeF> board);
  void selectShot(std::int64_t number, std::optional<QSizeF> board);
  // One delivery back (delta <= 0) or forward; false when there is none.
  bool step(int delta, std::optional<QSizeF> board);
  // Puts an edited record in place of the stored one with its end and shot number; false when
  // the list holds no such shot.
  bool replaceShot(const ShotRecord& record);

  [[nodiscard]] const DisciplineRules& rules() const { return _rules; }
  [[nodiscard]] const Game& game() const { return _game; }
  [[nodiscard]] const std::vector<ShotRecord>& shots() const { return *_shots; }
  [[nodiscard]] const std::shared_ptr<std::vector<ShotRecord>>& sharedShots() const {
    return _shots;
  }

  [[nodiscard]] std::optional<std::int64_t> selectedEnd() const { return _selectedEnd; }
  [[nodiscard]] std::optional<std::int64_t> selectedShot() const { return _selectedShot; }
  [[nodiscard]] const std::optional<ShotRecord>& selectedRecord() const { return _selectedRecord; }
  [[nodiscard]] const std::vector<StonePosition>& gamePositions() const { return _gamePositions; }
  [[nodiscard]] const std::vector<StonePosition>& shown() const { return _shown; }
  [[nodiscard]] const std::vector<StonePosition>& previous() const { return _previous; }
  [[nodiscard]] const std::vector<DmStaticStone>& staticStones() const { return _staticStones; }

  [[nodiscard]] std::set<std::int64_t> availableEnds() const;
  [[nodiscard]] std::set<std::int64_t> availableShotsInSelectedEnd() const;
  [[nodiscard]] bool shotHasNote(std::int64_t end, std::int64_t shot) const;
  [[nodiscard]] bool endHasNote(std::int64_t end) const;
  // End number to the side that called its power play there (only pairs call one).
  [[nodiscard]] std::map<std::int64_t, QString> powerPlayEnds() const;
  [[nodiscard]] std::int64_t endCellCount() const;
  [[nodiscard]] int shotCellCount() const { return static_cast<int>(_rules.shotsPerEnd); }

  [[nodiscard]] const ShotRecord* findShot(std::int64_t end, std::int64_t shot) const;

 private:
  [[nodiscard]] std::vector<StonePosition> positionsAfter(std::int64_t end,
                                                          std::int64_t shot) const;
  void applyNumberedStones();
  void applyWithPrePlacedStones(std::optional<QSizeF> board);

  DisciplineRules _rules;
  Game _game;
  std::shared_ptr<std::vector<ShotRecord>> _shots;
  std::optional<std::int64_t> _selectedEnd;
  std::optional<std::int64_t> _selectedShot;
  std::optional<ShotRecord> _selectedRecord;
  std::vector<StonePosition> _gamePositions;
  std::vector<StonePosition> _shown;
  std::vector<StonePosition> _previous;
  std::vector<DmStaticStone> _staticStones;
};

// The new height of the band under the shot row that brings the board's bottom edge (`boardBottom`,
// window y) to `target`, kept within 8 to 48; none when it moves by 0.5 or less.
[[nodiscard]] std::optional<double> reviewBottomSpacer(double current, double target,
                                                       double boardBottom);
inline constexpr double kReviewSpacerStart = 20;

}  // namespace brumora
