#pragma once

#include "models/end_score.h"
#include "discipline/discipline.h"
#include "models/game.h"
#include "models/game_state.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "screens/game/game_screen_env.h"
#include "screens/game/game_view_parts.h"
#include "board/core/board_reports.h"
#include "screens/game/core/delivery_tracker.h"
#include "board/core/dm_static_stone.h"
#include "screens/game/core/game_session.h"
#include "screens/game/core/live_lineups.h"
#include "screens/game/core/pairs_session.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;

namespace brumora {

class BoardWidget;
class ExportService;
class GameBoardInput;
class GameDeliveryRecorder;
class GameEndFlow;
class GamePairsFlow;
class GameScreenView;
class GameStore;
class LiveBoard;
class LiveGameAnchors;
class PageRoute;

// What a review builder is called with.
struct GameReviewBuilderArgs {
  std::vector<ShotRecord> shots;
  std::vector<Team> teams;
  double targetBoardBottom = 0;
  std::shared_ptr<GameStore> storageFns;
  bool openAtLastShot = true;
};

// The live screen's parameters. Built with its defaults it records a classic game.
struct GameScreenParams {
  // A practice game: leaving never asks, export is refused, statistics get the in-memory scores.
  bool isSandbox = false;
  // Opened from the match summary: finishing returns there.
  bool fromSummary = false;
  Game game{};
  // The teams of a classic game.
  std::vector<Team> teams{};
  // The pairs as chosen for a mixed-doubles game (the card).
  DmTeam redPair{};
  DmTeam yellowPair{};
  // The game's discipline: where it is recorded (required: std::logic_error without a store),
  // the deliveries of an end, the hammer after a blank end and the board it is recorded on.
  Discipline discipline{};
  // The review the screen and its summary open; none: the discipline's own.
  std::function<QWidget*(const GameReviewBuilderArgs&)> reviewBuilder{};
};

// The screen on which a game is recorded live, delivery by delivery: the bars, the board with the
// shot call, arrows and the coach's notes, "Next shot" and undo, the end score after an end's
// last delivery. Everything is stored through the game store; a delivery counts as recorded
// once its shot and its snapshot are both stored.
//
// A discipline of pairs (mixed doubles) records ten deliveries an end on the board with the
// end's two pre-placed stones, with the pairs' bars and the lead/second rule. Its pairs are read
// first, with only a progress indicator shown; the game is opened once they are applied. As ends
// begin, pending pairs take over and the hammer side is asked for its power play.
//
// The screen holds the game's session and what its parts share; the parts, each in its own
// files, work on it: the view (bars, board area, scoreboard dialog), the board input (taps and
// board reports feeding the delivery record), the delivery recorder ("Next shot", the end score,
// undo: the way to the store), the end flow (finish, summary, substitutions) and the pairs.
class GameScreen : public QWidget, private GameSessionObserver {
  Q_OBJECT

 public:
  GameScreen(GameScreenParams params, GameScreenEnv env, QWidget* parent = nullptr);
  ~GameScreen() override;

  // Pushes the screen as a page whose back action (Esc, mouse Back) runs the exit flow.
  static GameScreen* push(AppNavigator& navigator, GameScreenParams params, GameScreenEnv env);
  // The same page, for an opener that pushes it and awaits its closing (`env.navigator` set).
  [[nodiscard]] static std::unique_ptr<PageRoute> route(GameScreenParams params, GameScreenEnv env);

  [[nodiscard]] const GameScreenParams& params() const { return _params; }
  // The mixed-doubles part of the game (none for classic play).
  [[nodiscard]] const PairsSession* pairs() const { return _pairs.get(); }
  // Shown while the pairs are read (none for classic play).
  [[nodiscard]] QWidget* loadingPage() const { return _loading; }
  // The view is built and the game opened (a discipline of pairs: once the pairs are applied);
  // the other accessors need it.
  [[nodiscard]] bool isBuilt() const { return _session != nullptr; }
  // The game being recorded.
  [[nodiscard]] const GameSession& session() const { return *_session; }
  [[nodiscard]] const GameState& state() const { return _session->state(); }
  [[nodiscard]] const std::vector<ShotRecord>& shots() const { return _session->shots(); }
  [[nodiscard]] const std::vector<EndScore>& endScores() const { return _session->endScores(); }
  [[nodiscard]] const std::vector<StonePosition>& positions() const {
    return _session->positions().list;
  }
  [[nodiscard]] const DeliveryTracker& delivery() const { return _delivery; }
  [[nodiscard]] QString tacticNote() const { return _tacticNote; }
  [[nodiscard]] QString teamNote() const { return _teamNote; }
  [[nodiscard]] bool isRotated() const { return _rotated; }
  // Opening has read the stored game; until then recording stays off.
  [[nodiscard]] bool isOpened() const { return _session->isOpened(); }
  [[nodiscard]] std::optional<QString> openError() const { return _session->openError(); }
  [[nodiscard]] bool isRecording() const { return _recording; }

  // The classic board (none for mixed doubles).
  [[nodiscard]] BoardWidget* board() const;
  // The board, as its discipline draws it.
  [[nodiscard]] LiveBoard& liveBoard() const { return *_liveBoard; }
  [[nodiscard]] QWidget* boardArea() const;
  [[nodiscard]] QAbstractButton* nextShotButton() const;
  [[nodiscard]] QAbstractButton* undoButton() const;
  [[nodiscard]] QAbstractButton* previewButton() const;
  [[nodiscard]] QAbstractButton* rotateButton() const;
  [[nodiscard]] QAbstractButton* resetShotCallButton() const;
  [[nodiscard]] QAbstractButton* retryButton() const;
  [[nodiscard]] QAbstractButton* backButton() const;
  [[nodiscard]] QAbstractButton* statsButton() const;
  [[nodiscard]] QAbstractButton* reviewButton() const;
  [[nodiscard]] QAbstractButton* scoreboardButton() const;
  // The coach's note panels (none on a narrow screen).
  [[nodiscard]] QWidget* tacticPanel() const;
  [[nodiscard]] QWidget* teamPanel() const;
  [[nodiscard]] QWidget* topBar() const;
  [[nodiscard]] QWidget* infoBar() const;
  [[nodiscard]] QWidget* bottomBar() const;
  [[nodiscard]] QWidget* shotCallOverlay() const;

  // The back action: leaving asks first where a game is under way (the exit flow).
  QCoro::Task<> goBack();
  // A tap and a double tap on the board, as the board reports them (a screen around this one
  // hands on its own board's).
  void handleBoardTap(QPointF position);
  void handleBoardDoubleTap(QPointF position);
  // Every part of the view is handed the current state again.
  void refresh() { _rebuild(); }

  [[nodiscard]] const LiveLineups& lineups() const { return _session->lineups(); }
  [[nodiscard]] QAbstractButton* substitutionButton() const;

 Q_SIGNALS:
  // The end or the delivery in play changed; sent from the event loop once the view shows it.
  void livePositionChanged(std::int64_t end, std::int64_t shot);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class GameBoardInput;
  friend class GameDeliveryRecorder;
  friend class GameEndFlow;
  friend class GamePairsFlow;
  friend class GameScreenView;

  // The actions of the top bar.
  QCoro::Task<bool> _confirmExit();
  void _openStats();
  QCoro::Task<> _openReview();
  // The scoreboard's export button.
  QCoro::Task<> _exportGame();
  // Runs the opening loads again after a failure.
  void _retryOpening();

  // --- the session's notices ---
  void sessionChanged(SessionChanges what) override;
  void deliveryAdded(const ShotRecord& shot) override;
  void endScored(const EndScore& score) override;
  void deliveryUndone(const ShotRecord& shot) override;
  void returnedToEnd(std::int64_t end) override;
  void lineupsNotStored(const QString& error) override;
  void shotsRead(const std::vector<ShotRecord>& shots) override;
  void stonesRead(const std::vector<StonePosition>& positions) override;
  // Told once; the page then closes without asking, since nothing of it can be stored.
  void gameRemoved() override;

  // --- opening ---
  // The view, the session and the opening loads (a discipline of pairs: after its pairs).
  void _start();
  void _restoreGameData();

  // --- derived values ---
  [[nodiscard]] const Game& _game() const { return _session->game(); }
  [[nodiscard]] QSizeF _liveBoardSize() const;
  [[nodiscard]] std::optional<QPointF> _resolveImpactPoint(double width, double height) const;
  [[nodiscard]] QColor _redColor() const;
  [[nodiscard]] QColor _yellowColor() const;
  [[nodiscard]] QString _currentPlayerName() const;
  [[nodiscard]] std::map<std::int64_t, QString> _powerPlayEnds() const;
  [[nodiscard]] bool _canRecord() const { return _session->canRecord(); }
  void _showSnack(const QString& message, int milliseconds = 4000);

  // --- view updates ---
  // What a change on the board (a tap, a report, a reset) shows in.
  static constexpr GameViewParts kDeliveryParts{GameViewPart::board, GameViewPart::shotCall,
                                                GameViewPart::bottomBar};
  // Hands the current state to the parts named, once, from the event loop: reports and taps
  // arrive from inside the board, which must not be handed new inputs (and callbacks) while it
  // is still running the old ones.
  void _update(GameViewParts parts);
  // Every part (the board's size changed, a hook's own state changed).
  void _rebuild();
  void _applyView(GameViewParts parts);

  GameScreenParams _params;
  GameScreenEnv _env;
  std::unique_ptr<PairsSession> _pairs;
  QWidget* _loading = nullptr;
  std::unique_ptr<GameSession> _session;
  std::unique_ptr<LiveBoard> _liveBoard;

  double _boardWidth = 0;
  double _boardHeight = 0;
  bool _rotated = false;
  QString _tacticNote;
  QString _teamNote;
  DeliveryTracker _delivery;

  bool _recording = false;
  // The parts waiting for the event loop.
  GameViewParts _dirty;
  // The screen has handed its place to the summary (or back to it).
  bool _leaving = false;
  // The game was deleted elsewhere: that is what the user is told, no failure after it.
  bool _removedTold = false;

  std::unique_ptr<LiveGameAnchors> _tutorialAnchors;
  std::unique_ptr<GameScreenView> _view;
  std::unique_ptr<GameBoardInput> _boardInput;
  std::unique_ptr<GameDeliveryRecorder> _recorder;
  std::unique_ptr<GameEndFlow> _endFlow;
  std::unique_ptr<GamePairsFlow> _pairsFlow;
};

}  // namespace brumora
