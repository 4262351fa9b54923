#pragma once

#include "models/dm_active_lineup.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "screens/game/game_screen_env.h"
#include "board/core/dm_static_stone.h"
#include "screens/game/core/dm_end_tracking.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class QStackedLayout;

namespace brumora {

class AppNavigator;
class DmBoardContainer;
class DmBoardWidget;
class GameStore;
class GameScreen;
class PageRoute;

struct DmGameScreenParams {
  // Where the game is recorded; required (std::logic_error without it).
  std::shared_ptr<GameStore> storage{};
  bool isSandbox = false;
  bool fromSummary = false;
  Game game{};
  // The pairs as chosen for the game (the card).
  DmTeam redTeam{};
  DmTeam yellowTeam{};
};

// The live recording of a mixed-doubles game: the live screen with ten deliveries an end, the
// mixed-doubles board with the end's two pre-placed stones, the pairs' bars and the lead/second
// rule. Around it this screen keeps the pairs as they play now (and those scheduled for the next
// end) and each end's power play; it stores nothing of the deliveries itself.
class DmGameScreen : public QWidget {
  Q_OBJECT

 public:
  DmGameScreen(DmGameScreenParams params, GameScreenEnv env, QWidget* parent = nullptr);
  ~DmGameScreen() override;

  // Pushes the screen as a page whose back action runs the live screen's exit flow.
  static DmGameScreen* push(AppNavigator& navigator, DmGameScreenParams params, GameScreenEnv env);
  // The same page, for an opener that pushes it and awaits its closing (`env.navigator` set).
  [[nodiscard]] static std::unique_ptr<PageRoute> route(DmGameScreenParams params, GameScreenEnv env);

  // None until the lineup is applied (the loading page is shown until then).
  [[nodiscard]] GameScreen* gameScreen() const { return _game; }
  [[nodiscard]] QWidget* loadingPage() const { return _loading; }
  [[nodiscard]] DmBoardWidget* board() const;
  [[nodiscard]] DmBoardContainer* boardContainer() const;

  [[nodiscard]] const DmTeam& redTeam() const { return _red; }
  [[nodiscard]] const DmTeam& yellowTeam() const { return _yellow; }
  [[nodiscard]] const std::optional<DmTeam>& pendingRed() const { return _pendingRed; }
  [[nodiscard]] const std::optional<DmTeam>& pendingYellow() const { return _pendingYellow; }
  [[nodiscard]] bool isLineupReady() const { return _lineupReady; }
  [[nodiscard]] std::optional<DmPowerPlaySide> powerPlaySide() const { return _powerPlaySide; }
  [[nodiscard]] const std::map<std::int64_t, QString>& powerPlayByEnd() const {
    return _powerPlayByEnd;
  }
  [[nodiscard]] std::int64_t trackedEnd() const { return _ends.trackedEnd(); }
  [[nodiscard]] bool endStarted() const { return _ends.endStarted(); }

 private:
  // The top bar's lineup action.
  QCoro::Task<> _openSubstitutionSheet(bool midEnd);

  QCoro::Task<> _restoreLineup();
  [[nodiscard]] DmActiveLineup _loadLineup();
  void _applyLineup(const DmActiveLineup& lineup);
  void _buildGameScreen();
  void _onEndChanged(std::int64_t end, std::int64_t shot);
  void _endChangeStep(std::int64_t end, std::int64_t shot);
  QCoro::Task<> _maybeShowPowerPlay(std::int64_t end, std::int64_t shot);
  void _onShotsLoaded(const std::vector<ShotRecord>& shots);
  // Stores the lineup; a failure is shown and answers false.
  bool _persistLineup(const DmActiveLineup& lineup);
  void _showSubstitutionSnackbar();
  void _applyExchange(const DmTeam& newRed, const DmTeam& newYellow, bool immediate);
  void _showSnack(const QString& message, int milliseconds = 4000);
  // Hands the screen's own state to the live screen's bars and board.
  void _refresh();
  [[nodiscard]] QColor _redColor() const;
  [[nodiscard]] QColor _yellowColor() const;

  DmGameScreenParams _params;
  GameScreenEnv _env;
  std::shared_ptr<GameStore> _store;

  DmTeam _red;
  DmTeam _yellow;
  std::optional<DmTeam> _pendingRed;
  std::optional<DmTeam> _pendingYellow;
  std::optional<DmPowerPlaySide> _powerPlaySide;
  std::map<std::int64_t, QString> _powerPlayByEnd;
  DmEndTracking _ends;
  bool _lineupReady = false;

  QStackedLayout* _pages = nullptr;
  QWidget* _loading = nullptr;
  QPointer<GameScreen> _game;
};

}  // namespace brumora
