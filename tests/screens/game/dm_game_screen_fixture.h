/*
 * Runs the live game screen for pairs over real storage in a temporary folder and gives tests the
 * gestures to play a game on it. The screen reaches storage through a wrapper that can refuse
 * chosen operations, while the helpers that prepare data write straight to the storage beneath it
 * and so are not affected. A test may store ends first, then calls openDm(), and from there
 * alternates drags and button clicks with waits for the next board. Because the screen replaces
 * its board and may itself go away, helpers look the board up afresh and hold the screen by a
 * guarded pointer.
 */
#pragma once

// The mixed-doubles live screen over the real mixed-doubles store in a temporary folder, with
// failures injected per operation.

#include "support/game_screen_fixture.h"

#include "l10n/app_locale.h"
#include "models/dm_active_lineup.h"
#include "screens/game/board_container.h"
#include "screens/game/dialogs/substitution_sheet.h"
#include "screens/game/game_screen.h"
#include "screens/game/live_board.h"
#include "screens/game/widgets/compact_top_bar.h"
#include "screens/game/widgets/game_bar_button.h"
#include "board/core/board_model.h"
#include "models/dm_power_play.h"
#include "storage/game_store.h"
#include "board/board_widget.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/forwarding_game_store.h"
#include "ui/popup_route.h"
#include "support/event_loop.h"

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <chrono>

namespace brumora::testing {

// Overrides only the operations a test can make fail; the rest pass through unchanged. The check
// comes before the forwarding, so a refused operation leaves the stored data as it was.
class FlakyDmStore : public ForwardingGameStore {
 public:
  using ForwardingGameStore::ForwardingGameStore;
  // Holds the operation names passed to check(). Names may be added or removed while the screen is
  // running, since the set is consulted on each call.
  std::set<std::string> failing;
  // Counts saves that got past the check; refused ones are not included.
  int lineupSaves = 0;

  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override {
    check("loadDmActiveLineup");
    return ForwardingGameStore::loadDmActiveLineup(gameId);
  }
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override {
    check("saveDmActiveLineup");
    ++lineupSaves;
    ForwardingGameStore::saveDmActiveLineup(gameId, lineup);
  }
  void addShot(const ShotRecord& shot) override {
    // A record with shot number 0 is a marker and not a delivery, so the two can be made to fail
    // separately.
    check(shot.shotNumber == 0 ? "addMarker" : "addShot");
    ForwardingGameStore::addShot(shot);
  }
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override {
    check("deletePowerPlayMarker");
    ForwardingGameStore::deletePowerPlayMarker(gameId, endNumber);
  }

 private:
  void check(const std::string& op) const {
    if (failing.contains(op)) throw InjectedStorageFailure("disk full");
  }
};

inline DmTeam dmPair(const QString& name, const QString& lead, const QString& second) {
  auto player = [](const QString& full) {
    const QStringList parts = full.split(QLatin1Char(' '));
    // A missing word gives an empty string, and words after the second are dropped: "Anna Petrova"
    // becomes Anna and Petrova.
    return DmPlayer{parts.value(0), parts.value(1)};
  };
  return DmTeam{.name = name, .lead = player(lead), .second = player(second)};
}

class DmGameScreenTest : public GameScreenFixture {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    dmStorage = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
    // The wrapper is built over the game store of dmStorage, so that storage has to exist first.
    // The game is then added directly, past the wrapper.
    store = std::make_shared<FlakyDmStore>(dmStorage->gameStore());
    dmStorage->gameStore().addGame(game);
  }
  void TearDown() override {
    // The base goes first, then the wrapper, and last the storage it forwards to, the reverse of
    // SetUp.
    GameScreenFixture::TearDown();
    store.reset();
    dmStorage.reset();
  }

  // A fresh store on the same folder, as the next start of the application reads it.
  [[nodiscard]] std::unique_ptr<LocalStorage> freshStore() {
    return std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
  }

  static Game dmGame() {
    Game g;
    g.id = QStringLiteral("dm1");
    g.redTeamName = QStringLiteral("Comets");
    g.yellowTeamName = QStringLiteral("Falcons");
    g.ends = 8;
    g.hammerTeamColor = QStringLiteral("yellow");
    return g;
  }

  [[nodiscard]] GameScreenParams dmParams() const {
    GameScreenParams p;
    p.game = game;
    p.redPair = cardRed;
    p.yellowPair = cardYellow;
    // The screen gets the wrapper, so names put into failing affect what it loads and saves.
    p.discipline = Discipline::over(store);
    return p;
  }

  void openDm() {
    // Does not push a second screen when one is already open, so a test may push its own first.
    // Once that screen is destroyed the pointer is null and a new one is pushed.
    if (dm == nullptr) dm = GameScreen::push(root->navigator(), dmParams(), env());
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dm->isBuilt()); }, std::chrono::milliseconds(2000)));
    screen = dm;
    settle();
    waitForDmBoard();
  }

  // Waits for the board of the next delivery; returns at once when the screen has gone (a
  // finished game hands its place to the match summary).
  void waitForDmBoard() {
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dm == nullptr || dmBoard() != nullptr); }));
    // A board is ready when it has been laid out and has an active stone that has not moved. The
    // last condition tells the new board from that of the delivery just recorded, whose stone was
    // dragged.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dm == nullptr || (dmBoard()->width() > 0 && dmModel().activeStoneIndex().has_value() &&
                                  !dmBoard()->hasActiveStoneMoved())); }));
  }

  [[nodiscard]] BoardContainer* dmContainer() const {
    return dm && dm->isBuilt() ? dm->liveBoard().container() : nullptr;
  }
  [[nodiscard]] BoardWidget* dmBoard() const {
    BoardContainer* c = dmContainer();
    return c != nullptr ? c->board() : nullptr;
  }
  // Needs a board, as do the helpers built on it; wait with waitForDmBoard() first.
  [[nodiscard]] const BoardModel& dmModel() const { return dmBoard()->model(); }
  [[nodiscard]] const SheetGeometry& geometry() const {
    return dmModel().boardLayout().geometry;
  }
  [[nodiscard]] double dmDiameter() const { return dmModel().boardLayout().diameter(); }
  [[nodiscard]] QPointF meters(QPointF pixels) const { return geometry().toMeters(pixels); }
  // The k-th pre-placed stone (0: the house stone, 1: the guard).
  [[nodiscard]] const BoardStone& staticStone(int k) const {
    // Pre-placed stones begin at index 10 of the model's list, so the guard is at 11. The
    // reference points into the live model, so copy a position that must be compared after a drag.
    return dmModel().stones().at(10 + k);
  }
  [[nodiscard]] QPointF activeDmStone() const {
    return dmModel().stones()[*dmModel().activeStoneIndex()].position;
  }

  // Both points are in the board's own pixels and are converted for the widget. The way is cut
  // into equal moves: over 120 pixels, 12 steps go 10 pixels each. The cast to double matters, as
  // integer division would give 0 until the last step.
  void dragDm(QPointF from, QPointF to, int steps = 12) {
    BoardWidget* b = dmBoard();
    QTest::mousePress(b, Qt::LeftButton, {}, b->toWidget(from).toPoint());
    for (int k = 1; k <= steps; ++k) {
      QTest::mouseMove(b, b->toWidget(from + (to - from) * (double(k) / steps)).toPoint());
    }
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->toWidget(to).toPoint());
    settle();
  }

  // The delivered stone to a spot of its own in front of the house, then "Next shot".
  void recordDmDelivery(int shot) {
    // Centred on 5.5, the ten spots run from 5.175 diameters on one side (shot 1) to 5.175 on the
    // other (shot 10). Neighbours are 1.15 diameters apart, so the stones do not touch.
    const QPointF spot =
        geometry().toPixels(0, 1.6) + QPointF((shot - 5.5) * 1.15 * dmDiameter(), 0);
    dragDm(activeDmStone(), spot);
    click(screen->nextShotButton());
    waitForDmBoard();
  }

  [[nodiscard]] PopupRoute* popup() const {
    // Null when the route on top is not a popup, which is how the helpers below tell that a dialog
    // has closed.
    return qobject_cast<PopupRoute*>(root->navigator().currentRoute());
  }
  [[nodiscard]] bool powerPlayAsked() const {
    return popup() != nullptr && popup()->name() == QStringLiteral("powerPlayDialog");
  }
  void answerPowerPlay(const QString& label) {
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(powerPlayAsked()); }));
    for (auto* b : popup()->view()->findChildren<QPushButton*>()) {
      // The label must match the button's text exactly, in the language in use.
      if (b->text() == label && b->isVisible()) {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        settle();
        ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!powerPlayAsked()); }));
        return;
      }
    }
    FAIL() << "no button " << label.toStdString();
  }
  // Exchanges the roles of the given sides through the top bar's sheet.
  void exchange(const std::vector<QString>& sides) {
    auto* top = qobject_cast<CompactTopBar*>(screen->topBar());
    ASSERT_NE(top, nullptr);
    click(top->substitutionButton());
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr && popup()->name() == QStringLiteral("dmSubstitutionSheet")); }));
    auto* sheet = popup()->view()->findChild<SubstitutionSheet*>();
    ASSERT_NE(sheet, nullptr);
    for (const QString& side : sides) QTest::mouseClick(sheet->pairs()->swapToggle(side), Qt::LeftButton);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    settle();
    // Waits until no popup is left, so the next drag or click reaches the screen itself.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() == nullptr); }));
  }
  [[nodiscard]] bool pendingShown() const {
    return qobject_cast<CompactTopBar*>(screen->topBar())->values().substitutionPending;
  }

  // Lets the deferred end step run and shows whether it asked.
  bool askedAfterFrames() {
    // That something does not appear can only be shown by letting a fixed time pass, so this waits
    // in full instead of polling.
    QTest::qWait(80);
    settle();
    return powerPlayAsked();
  }

  // Stored deliveries of whole ends with their scores; `partial` deliveries of the next end.
  void storeEnds(const std::vector<EndScore>& scores, int partial) {
    // Ends are numbered by their place in the list, so scores must be given in order from end 1.
    // Two scores and a partial of 3 store ten shots each for ends 1 and 2 and three for end 3.
    std::int64_t end = 1;
    for (const EndScore& score : scores) {
      for (int shot = 1; shot <= 10; ++shot) storeShot(end, shot);
      dmStorage->endScores().upsert(score);
      ++end;
    }
    for (int shot = 1; shot <= partial; ++shot) storeShot(end, shot);
  }
  void storeShot(std::int64_t end, int shot, const QString& player = {}) {
    ShotRecord r;
    r.gameId = game.id;
    r.endNumber = end;
    r.shotNumber = shot;
    // Odd shots are red in every end, whatever the scores say about the hammer.
    r.team = shot % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
    r.playerName = player;
    r.shotCategory = QStringLiteral("draw");
    dmStorage->deliveries().addShot(r);
  }
  [[nodiscard]] EndScore score(std::int64_t end, int red, int yellow) const {
    return EndScore{game.id, end, red, yellow};
  }

  // Declared before the storage and so destroyed after it; the folder and the preferences outlive
  // what uses them.
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  Game game = dmGame();
  DmTeam cardRed = dmPair(QStringLiteral("Comets"), QStringLiteral("Anna Petrova"),
                          QStringLiteral("Ivan Smirnov"));
  DmTeam cardYellow = dmPair(QStringLiteral("Falcons"), QStringLiteral("Elena Kuznetsova"),
                             QStringLiteral("Pavel Sokolov"));
  std::unique_ptr<LocalStorage> dmStorage;
  std::shared_ptr<FlakyDmStore> store;
  // The live screen of the pairs (`screen` once built).
  QPointer<GameScreen> dm;
};

}  // namespace brumora::testing
