/*
 * Builds one small curling end with known coordinates, stores it and serves it back as review
 * states. Places are given in metres, turned into pixels on one fixed recording board and saved as
 * fractions of it, so tests can compare them on a board of another size. takeoutGame() makes the
 * game in memory; StoredGame writes it through the real storage, reads it back and keeps the
 * loaded lists. stateAt() then picks one shot from those lists together with the stones after it
 * and before it.
 */
#pragma once

#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"
#include "sheet/stone_shift.h"
#include "screens/review/board/review_board_area.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace brumora::review_board_test {

// The board the fixture shots were recorded on: the width limits its sheet.
inline constexpr QSizeF kRecording{400, 800};

// The one place where fixture metres become pixels, so stones, broom and target points, movements
// and stones out all agree on the same board.
inline QPointF recorded(double xm, double ym) {
  return SheetGeometry::fromSize(kRecording).toPixels(xm, ym);
}

// A stone stored after a shot, with its fractions of the recording board and its metres.
inline StonePosition stone(const QString& gameId, int shot, const char* team, double xm, double ym,
                           std::optional<std::int64_t> number) {
  // Keeps the same point twice: as fractions, where pixel x 100 on the 400 wide board becomes
  // 0.25, and as the metres it came from. An empty number marks a pre-placed stone.
  const QPointF p = recorded(xm, ym);
  return {.gameId = gameId,
          .endNumber = 1,
          .shotNumber = shot,
          .team = team,
          .x = p.x() / kRecording.width(),
          .y = p.y() / kRecording.height(),
          .stoneNumber = number,
          .xm = xm,
          .ym = ym};
}

inline json::Object moved(const char* team, QPointF fromM, QPointF toM,
                          std::optional<std::int64_t> number, bool isStatic = false) {
  return StoneShift{.from = recorded(fromM.x(), fromM.y()),
                    .to = recorded(toM.x(), toM.y()),
                    .team = team,
                    .stoneNumber = number,
                    .isStatic = isStatic}
      .toMap(kRecording.height(), kRecording.width());
}

// Gives the list as JSON text, the form in which a shot record holds its movements.
inline QString listOf(std::initializer_list<json::Object> items) {
  json::Array list;
  for (const json::Object& o : items) list.push_back(o);
  return json::writeQ(list);
}

// Fills the fraction pair and the metre pair of one point together, so that a record never has one
// without the other.
inline void setPoint(std::optional<double>& x, std::optional<double>& y, std::optional<double>& xm,
                     std::optional<double>& ym, double mx, double my) {
  const QPointF p = recorded(mx, my);
  x = p.x() / kRecording.width();
  y = p.y() / kRecording.height();
  xm = mx;
  ym = my;
}

// One end of a game: shot 1 a yellow draw into the house, shot 2 a red takeout of it (stored with
// its movements, the stone out and both coach notes), shot 3 a yellow tap stored without
// movements that pushes the red stone back. Mixed doubles adds each side's pre-placed stone to
// every shot's positions; the takeout also removes red's guard.
struct TakeoutGame {
  Game game;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> positions;
};

// Movements and positions describe the same events and must be changed together: red's path in
// shot 2 ends at (-0.4, 0.5), where red #1 is stored after that shot, and yellow's path begins at
// (0.1, -0.3), where shot 1 left it. Tests compare arrow ends with these stones to within half a
// pixel.
inline TakeoutGame takeoutGame(bool mixedDoubles) {
  TakeoutGame t;
  t.game.id = mixedDoubles ? QStringLiteral("dm-takeout") : QStringLiteral("takeout");
  t.game.redTeamName = QStringLiteral("Vega");
  t.game.yellowTeamName = QStringLiteral("Lyra");
  t.game.team1Color = QStringLiteral("red");
  t.game.team2Color = QStringLiteral("yellow");
  t.game.ends = mixedDoubles ? 8 : 10;
  const QString id = t.game.id;

  const auto record = [&](int shot, const char* team, const char* category) {
    ShotRecord r;
    r.gameId = id;
    r.endNumber = 1;
    r.shotNumber = shot;
    r.team = team;
    r.shotCategory = category;
    // The sides take turns, so the number rises every second shot: shots 1 and 2 give 1, shot 3
    // gives 2.
    r.throwingStoneNumber = (shot + 1) / 2;
    return r;
  };
  ShotRecord draw = record(1, "yellow", "draw");
  setPoint(draw.broomX, draw.broomY, draw.broomXm, draw.broomYm, -0.5, -0.4);
  setPoint(draw.targetX, draw.targetY, draw.targetXm, draw.targetYm, 0.1, -0.3);
  setPoint(draw.stoneEndX, draw.stoneEndY, draw.stoneEndXm, draw.stoneEndYm, 0.1, -0.3);

  ShotRecord takeout = record(2, "red", "takeout");
  setPoint(takeout.broomX, takeout.broomY, takeout.broomXm, takeout.broomYm, 0.3, -0.5);
  setPoint(takeout.targetX, takeout.targetY, takeout.targetXm, takeout.targetYm, 0.1, -0.3);
  setPoint(takeout.firstContactX, takeout.firstContactY, takeout.firstContactXm,
           takeout.firstContactYm, 0.05, -0.02);
  // The thrown stone comes first, starting at the first contact point, followed by the stone it
  // struck.
  takeout.contactShiftsJson = listOf(
      {moved("red", {0.05, -0.02}, {-0.4, 0.5}, 1), moved("yellow", {0.1, -0.3}, {0.7, -1.7}, 1)});
  const QPointF outAt = recorded(0.9, -1.95);
  json::Array outs;
  outs.push_back(StoneOut{.team = "yellow",
                          .number = 1,
                          .x = outAt.x() / kRecording.width(),
                          .y = outAt.y() / kRecording.height()}
                     .toJson());
  takeout.tacticNote = QStringLiteral("Clear the house early; keep the hammer for end two.");
  takeout.teamNote = QStringLiteral("Sweepers called late on the line.");

  ShotRecord tap = record(3, "yellow", "tap");
  setPoint(tap.broomX, tap.broomY, tap.broomXm, tap.broomYm, -0.6, -0.2);
  setPoint(tap.targetX, tap.targetY, tap.targetXm, tap.targetYm, -0.4, 0.3);

  if (mixedDoubles) {
    // Red's guard before the house is struck out by the takeout.
    const QPointF guardOut = recorded(-1.9, 1.0);
    outs.push_back(StoneOut{.team = "red",
                            .number = 0,
                            .isStatic = true,
                            .x = guardOut.x() / kRecording.width(),
                            .y = guardOut.y() / kRecording.height()}
                       .toJson());
    // The movements are already JSON text at this point, so the list is written again in full with
    // the guard added. The stones out are still an array and were simply extended.
    takeout.contactShiftsJson = listOf({moved("red", {0.05, -0.02}, {-0.4, 0.5}, 1),
                                        moved("yellow", {0.1, -0.3}, {0.7, -1.7}, 1),
                                        moved("red", {0.0, 3.9}, {-1.9, 1.0}, {}, true)});
  }
  // Written only now, after mixed doubles had its chance to add the guard.
  takeout.stoneOutsJson = json::writeQ(outs);
  t.shots = {draw, takeout, tap};

  const auto add = [&](StonePosition p) { t.positions.push_back(std::move(p)); };
  // Adds nothing in classic. The guard is kept after shot 1 only, because the takeout removes it;
  // the yellow stone is repeated for each shot.
  const auto preplaced = [&](int shot, bool guardStays) {
    if (!mixedDoubles) return;
    if (guardStays) add(stone(id, shot, "red", 0.0, 3.9, std::nullopt));
    add(stone(id, shot, "yellow", 0.0, -0.4645, std::nullopt));
  };
  // Each shot stores all stones left in play after it, not just the changes. Yellow #1 is
  // therefore missing from shot 2 on, and red #1 appears again in shot 3 at its new place.
  preplaced(1, true);
  add(stone(id, 1, "yellow", 0.1, -0.3, 1));
  preplaced(2, false);
  add(stone(id, 2, "red", -0.4, 0.5, 1));
  preplaced(3, false);
  add(stone(id, 3, "red", -0.5, -0.2, 1));
  add(stone(id, 3, "yellow", -0.35, 0.45, 2));
  return t;
}

// The game stored in a temporary data folder and read back through the discipline's store.
class StoredGame {
 public:
  // The lists come from what the store loaded, not from the built game, so tests see values that
  // went through saving and reading. The storage object lives only inside its branch; the copies
  // held here remain usable afterwards.
  explicit StoredGame(bool mixedDoubles) : _mixedDoubles(mixedDoubles) {
    const TakeoutGame t = takeoutGame(mixedDoubles);
    game = t.game;
    if (mixedDoubles) {
      LocalStorage store(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
      store.gameStore().addGame(t.game);
      for (const ShotRecord& s : t.shots) store.deliveries().addShot(s);
      store.deliveries().addStonePositions(t.positions);
      shots = store.deliveries().loadShots(true);
      positions = store.deliveries().loadStonePositions(true);
    } else {
      LocalStorage store(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
      store.gameStore().addGame(t.game);
      for (const ShotRecord& s : t.shots) store.deliveries().addShot(s);
      store.deliveries().addStonePositions(t.positions);
      shots = store.deliveries().loadShots(true);
      positions = store.deliveries().loadStonePositions(true);
    }
  }

  // The state a review screen holds with shot `shot` of end 1 selected.
  [[nodiscard]] ReviewBoardState stateAt(std::int64_t shot) const {
    // A shot number that is not stored leaves the selected record and the shown stones empty
    // rather than failing. The discipline carries no store.
    ReviewBoardState s;
    s.discipline = Discipline::of(
        _mixedDoubles ? GameDiscipline::doubleMixed : GameDiscipline::classic, nullptr);
    s.game = game;
    s.selectedEnd = 1;
    for (const ShotRecord& r : shots) {
      if (r.gameId == game.id && r.endNumber == 1 && r.shotNumber == shot) s.selectedRecord = r;
    }
    s.shown = after(shot);
    // Shot 1 has nothing before it, so its previous list is empty.
    s.previous = shot < 2 ? std::vector<StonePosition>{} : after(shot - 1);
    for (const StonePosition& p : s.shown) {
      // Stones without a number are the pre-placed ones. In classic all of them are numbered, so
      // this list stays empty.
      if (!p.stoneNumber) s.staticStones.push_back(DmStaticStone::fromPosition(p));
    }
    return s;
  }

  [[nodiscard]] std::vector<StonePosition> after(std::int64_t shot) const {
    std::vector<StonePosition> list;
    for (const StonePosition& p : positions) {
      if (p.gameId == game.id && p.endNumber == 1 && p.shotNumber == shot) list.push_back(p);
    }
    // Puts red before yellow and, being stable, keeps the loaded order within a side, so positions
    // in the list are predictable.
    std::stable_sort(list.begin(), list.end(),
                     [](const StonePosition& a, const StonePosition& b) { return a.team < b.team; });
    return list;
  }

  Game game;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> positions;

 private:
  bool _mixedDoubles;
  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
};

}  // namespace brumora::review_board_test
