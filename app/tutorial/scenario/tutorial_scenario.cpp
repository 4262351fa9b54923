/*
 * Makes up practice games in memory and hands their records to a TutorialStorageFns. For a classic
 * game, build() plays the finished ends and then the open one through playEnd(), which asks
 * tutorialStoneLayout() for the stones after each delivery and shot() for the matching record.
 * Shots, scores and stones gather in the builder and go into the store at the end. Mixed doubles
 * takes a shorter path that records shots and one end score but no stones. All records of a game
 * carry its id, which ties them together in the store.
 */
#include "tutorial/scenario/tutorial_scenario.h"

#include "screens/game/core/dm_lineups.h"
#include "sheet/sheet_geometry.h"

#include <QUuid>

#include <array>
#include <utility>

namespace brumora {

namespace {

const QString kRed = QStringLiteral("red");
const QString kYellow = QStringLiteral("yellow");

// Anything but "red" gives "red", so callers must pass one of the two colours.
QString other(const QString& colour) { return colour == kRed ? kYellow : kRed; }

// Where each delivery of an end comes to rest, in metres from the tee; the same in every end.
constexpr std::array<std::pair<double, double>, 16> kSpots{{
    {0.0, -0.3}, {-0.6, 1.8}, {0.5, 0.4}, {0.9, 2.6}, {-0.45, 0.7}, {-1.2, -0.6}, {1.1, -0.2}, {0.2, 2.2},
    {-0.9, 0.1}, {0.5, -1.1}, {-0.3, -1.4}, {1.5, 1.2}, {-1.5, 1.4}, {0.7, 1.4}, {-0.1, 1.2}, {1.4, -1.6},
}};

// The stones not yet thrown wait in two rows of four per colour.
constexpr double kWaitingRedX = -2.207712239316109;
constexpr double kWaitingYellowX = 1.3130863887022564;
constexpr double kWaitingY = 6.565014379784592;

// Dealt out in turn by (i - 1) % 4: delivery 1 is a draw, 4 a hit, 5 a draw again.
constexpr std::array<const char*, 4> kCategories{"draw", "guard", "tap", "hit"};

QString newId() { return QStringLiteral("tutorial-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

Game demoGame(bool mixedDoubles) {
  Game game;
  game.id = newId();
  // These names are repeated in tutorialDemoTeams() and tutorialDemoDmTeams() with nothing linking
  // them, so a rename has to be made in both places.
  game.redTeamName = mixedDoubles ? QStringLiteral("Север DM") : QStringLiteral("Север");
  game.yellowTeamName = mixedDoubles ? QStringLiteral("Юг DM") : QStringLiteral("Юг");
  game.createdAt = DateTime::now();
  game.ends = 8;
  game.status = GameStatus::ongoing;
  // build() and doubleMixed() rely on this: both let red deliver first in end 1 without reading
  // the field.
  game.hammerTeamColor = kYellow;
  game.dmGuardPlacementIndex = mixedDoubles ? std::optional<std::int64_t>(2) : std::nullopt;
  game.team1Color = kRed;
  game.team2Color = kYellow;
  game.buttonRadiusFeet = 1.6;
  return game;
}

// Gives "Морозов А." for Алексей Морозов.
QString shortName(const Player& player) {
  return player.lastName + u' ' + player.firstName.left(1) + u'.';
}

// The result points into `layout`, so it is valid only while that vector lives unchanged; null
// when no stone matches.
const StonePosition* thrownStone(const std::vector<StonePosition>& layout, const QString& colour,
                                 std::int64_t stoneNumber) {
  for (const StonePosition& p : layout) {
    if (p.team == colour && p.stoneNumber == stoneNumber) return &p;
  }
  return nullptr;
}

// Good for one game: build() appends to the lists without clearing them, so each scenario starts
// from a fresh builder.
struct ClassicBuilder {
  Game game = demoGame(false);
  std::vector<Team> teams = tutorialDemoTeams();
  std::vector<ShotRecord> shots;
  std::vector<EndScore> endScores;
  std::vector<StonePosition> stones;
  // Has to be set before the first playEnd(): it decides whether shots get targets and notes, and
  // how many layouts are kept.
  bool completed = false;

  ShotRecord shot(std::int64_t end, std::int64_t i, const QString& colour,
                  const std::vector<StonePosition>& layout) const {
    const bool detail = completed && end == 1;
    const Team& side = colour == kRed ? teams[0] : teams[1];
    // Each player delivers two stones in a row for their side: deliveries 1 to 4 belong to the
    // first players, 13 to 16 to the fourth. `i` counts from 1 and must not pass 16, or the index
    // goes beyond the four players both teams have.
    const Player& thrower = side.players.at(static_cast<qsizetype>((i - 1) / 4));
    ShotRecord s;
    s.gameId = game.id;
    s.endNumber = end;
    s.shotNumber = i;
    s.team = colour;
    s.shotCategory = QString::fromLatin1(kCategories[static_cast<std::size_t>((i - 1) % 4)]);
    s.difficulty = detail && (i == 3 || i == 10) ? 4 : 2;
    s.scorePercent = 75;
    s.turn = i % 2 == 1 ? QStringLiteral("in") : QStringLiteral("out");
    s.playerName = shortName(thrower);
    if (detail && (i == 5 || i == 12)) s.note = QStringLiteral("Хороший вес, чуть рано отпустил метлу");
    if (detail && i == 12) {
      s.tacticNote = QStringLiteral("Гард слева, центр держим открытым");
      s.teamNote = QStringLiteral("Скип поздно показал метлу");
    }
    if (completed) {
      // Both sides number their own stones, so deliveries 5 and 6 are each side's stone 3. The
      // layout already includes this delivery, so the target is exactly where the stone came to
      // rest.
      if (const StonePosition* stone = thrownStone(layout, colour, (i + 1) / 2)) {
        s.targetX = stone->x;
        s.targetY = stone->y;
        s.targetXm = stone->xm;
        s.targetYm = stone->ym;
      }
    }
    s.throwingStoneNumber = (i + 1) / 2;
    return s;
  }

  void playEnd(std::int64_t end, std::int64_t deliveries, const QString& first) {
    for (std::int64_t i = 1; i <= deliveries; ++i) {
      std::vector<StonePosition> layout = tutorialStoneLayout(end, first, game.id, i);
      const QString colour = i % 2 == 1 ? first : other(first);
      shots.push_back(shot(end, i, colour, layout));
      // A completed game keeps the layout after every delivery, 16 x 16 = 256 positions for a full
      // end. Otherwise the layout after the last delivery is enough, 16 positions.
      if (completed || i == deliveries) stones.insert(stones.end(), layout.begin(), layout.end());
    }
  }

  TutorialScenarioData build(const std::vector<std::pair<int, int>>& ends, bool isCompleted, int openEndShots) {
    completed = isCompleted;
    // Yellow holds the hammer in end 1, so red throws first.
    QString first = kRed;
    std::int64_t end = 1;
    std::int64_t redTotal = 0;
    std::int64_t yellowTotal = 0;
    for (const auto& [red, yellow] : ends) {
      playEnd(end, 16, first);
      endScores.push_back(EndScore{game.id, end, red, yellow});
      redTotal += red;
      yellowTotal += yellow;
      // The side that scored throws first in the next end; a blank end keeps the order.
      if (red > yellow) first = kRed;
      // After {1, 0} red throws first again; after {0, 2} yellow does.
      if (yellow > red) first = kYellow;
      ++end;
    }
    // `end` is already one past the finished ends here. With no finished ends and 15 shots, end 1
    // is left with one delivery to go, yellow's.
    if (openEndShots > 0) playEnd(end, openEndShots, first);
    if (completed) {
      Game::Changes changes{.status = GameStatus::completed,
                            .finalRedScore = redTotal,
                            .finalYellowScore = yellowTotal};
      // A tie leaves the winner unset. Ends {2, 0} and {0, 1} total 2:1, so the red team's name is
      // stored.
      if (redTotal != yellowTotal) {
        changes.winnerTeamName = redTotal > yellowTotal ? game.redTeamName : game.yellowTeamName;
      }
      game = game.copyWith(changes);
    }
    TutorialScenarioData data{.game = game, .teams = teams, .dmRed = {}, .dmYellow = {}, .storage = {}};
    data.storage = std::make_shared<TutorialStorageFns>(endScores, shots, stones);
    return data;
  }
};

// Records ten deliveries of end 1, red on the odd ones, and the end's score of 1:0, while the game
// itself stays ongoing.
TutorialScenarioData doubleMixed() {
  const std::vector<DmTeam> pairs = tutorialDemoDmTeams();
  const Game game = demoGame(true);
  std::vector<ShotRecord> shots;
  for (std::int64_t i = 1; i <= 10; ++i) {
    const DmTeam& side = i % 2 == 1 ? pairs[0] : pairs[1];
    ShotRecord s;
    s.gameId = game.id;
    s.endNumber = 1;
    s.shotNumber = i;
    s.team = i % 2 == 1 ? kRed : kYellow;
    // The test takes the delivery number shared by both sides, 1 to 10, not the side's own stone
    // number.
    s.playerName = dmIsFirstOrLastStone(i) ? side.lead.shortName() : side.second.shortName();
    s.shotCategory = QString::fromLatin1(kCategories[static_cast<std::size_t>((i - 1) % 4)]);
    s.difficulty = 2;
    s.scorePercent = 75;
    s.turn = i % 2 == 1 ? QStringLiteral("in") : QStringLiteral("out");
    shots.push_back(std::move(s));
  }
  TutorialScenarioData data{.game = game,
                            .teams = {pairs[0].toClassic(), pairs[1].toClassic()},
                            .dmRed = pairs[0],
                            .dmYellow = pairs[1],
                            .storage = {}};
  data.storage = std::make_shared<TutorialStorageFns>(std::vector{EndScore{game.id, 1, 1, 0}}, shots);
  return data;
}

}  // namespace

// shot() picks throwers from the first four players, so neither team may have fewer; the fifth is
// not named in any shot.
std::vector<Team> tutorialDemoTeams() {
  Team north{.id = std::nullopt, .name = QStringLiteral("Север"), .players = {}};
  north.players = {
      Player{QStringLiteral("Алексей"), QStringLiteral("Морозов"), 1},
      Player{QStringLiteral("Дмитрий"), QStringLiteral("Волков"), 2},
      Player{QStringLiteral("Сергей"), QStringLiteral("Лебедев"), 3},
      Player{QStringLiteral("Андрей"), QStringLiteral("Соколов"), 4},
      Player{QStringLiteral("Павел"), QStringLiteral("Зайцев"), 5},
  };
  Team south{.id = std::nullopt, .name = QStringLiteral("Юг"), .players = {}};
  south.players = {
      Player{QStringLiteral("Мария"), QStringLiteral("Белова"), 1},
      Player{QStringLiteral("Анна"), QStringLiteral("Крылова"), 2},
      Player{QStringLiteral("Елена"), QStringLiteral("Орлова"), 3},
      Player{QStringLiteral("Ольга"), QStringLiteral("Никитина"), 4},
  };
  return {north, south};
}

// doubleMixed() takes the first pair as red and the second as yellow, so the order matters.
std::vector<DmTeam> tutorialDemoDmTeams() {
  return {
      DmTeam{.storedId = std::nullopt,
             .name = QStringLiteral("Север DM"),
             .lead = {.firstName = QStringLiteral("Ирина"), .lastName = QStringLiteral("Королёва")},
             .second = {.firstName = QStringLiteral("Максим"), .lastName = QStringLiteral("Ершов")}},
      DmTeam{.storedId = std::nullopt,
             .name = QStringLiteral("Юг DM"),
             .lead = {.firstName = QStringLiteral("Наталья"), .lastName = QStringLiteral("Фомина")},
             .second = {.firstName = QStringLiteral("Игорь"), .lastName = QStringLiteral("Гусев")}},
  };
}

std::vector<StonePosition> tutorialStoneLayout(std::int64_t endNumber, const QString& firstColour,
                                               const QString& gameId, std::int64_t deliveriesMade) {
  const SheetGeometry geometry = SheetGeometry::fromSize(QSizeF(1000, 1800));
  const double r = sheet::kStoneRadius;
  std::vector<StonePosition> layout;
  layout.reserve(16);
  for (std::int64_t s = 1; s <= 16; ++s) {
    const QString colour = s % 2 == 1 ? firstColour : other(firstColour);
    const std::int64_t n = (s + 1) / 2;
    double xm = 0;
    double ym = 0;
    // With 0 deliveries all stones wait; with 3, stones 1 to 3 lie on their spots and 13 wait;
    // from 16 on none waits.
    if (s <= deliveriesMade) {
      xm = kSpots[static_cast<std::size_t>(s - 1)].first;
      ym = kSpots[static_cast<std::size_t>(s - 1)].second;
    } else {
      // Stone 6 of a colour has n - 1 = 5, so it stands second in the second row. Centres are 2.05
      // radii apart across and 2.1 between rows, just over a diameter, so the waiting stones do
      // not touch.
      xm = (colour == kRed ? kWaitingRedX : kWaitingYellowX) + static_cast<double>((n - 1) % 4) * r * 2.05;
      ym = static_cast<double>((n - 1) / 4) * r * 2.1 + kWaitingY;
    }
    const QPointF px = geometry.toPixels(xm, ym);
    StonePosition p;
    p.gameId = gameId;
    p.endNumber = endNumber;
    // All 16 stones carry the number of the delivery they follow, the key by which the store
    // deletes or replaces a layout.
    p.shotNumber = deliveriesMade;
    p.team = colour;
    // Stored as a fraction of the board, so 500 px across becomes 0.5 and fits a board drawn at
    // another size.
    p.x = px.x() / 1000.0;
    p.y = px.y() / 1800.0;
    p.stoneNumber = n;
    p.xm = xm;
    p.ym = ym;
    layout.push_back(p);
  }
  return layout;
}

// The arguments are the finished ends as {red, yellow} points, whether the game is over, and the
// deliveries made in the open end.
TutorialScenarioData buildTutorialScenario(TutorialScenario scenario) {
  switch (scenario) {
    case TutorialScenario::fresh: return ClassicBuilder{}.build({}, false, 0);
    case TutorialScenario::freshOneShot: return ClassicBuilder{}.build({}, false, 1);
    case TutorialScenario::endLast: return ClassicBuilder{}.build({}, false, 15);
    case TutorialScenario::midGame: return ClassicBuilder{}.build({{1, 0}, {0, 2}}, false, 0);
    case TutorialScenario::dmFresh: return doubleMixed();
    case TutorialScenario::reviewDemo: return ClassicBuilder{}.build({{2, 0}, {0, 1}}, true, 0);
  }
  // Reached for a value that no case names; it gives the same untouched game as `fresh`.
  return ClassicBuilder{}.build({}, false, 0);
}

}  // namespace brumora
