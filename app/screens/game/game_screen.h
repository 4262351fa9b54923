#pragma once

#include "models/end_score.h"
#include "discipline/discipline.h"
#include "models/game.h"
#include "models/game_state.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "screens/game/game_screen_env.h"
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
class LiveBoard;
struct CurlingScoreboardValues;
class GameStore;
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

// The parts of the live screen's view, each updated on its own when what it shows changes.
enum class GameViewPart : unsigned {
  topBar = 1U << 0,
  infoBar = 1U << 1,
  board = 1U << 2,
  shotCall = 1U << 3,  // the shot call and the stone-shift arrows over the board
  notePanels = 1U << 4,
  openState = 1U << 5,  // the board, or the error in its place
  bottomBar = 1U << 6,
  scoreboard = 1U << 7,  // the scoreboard dialog, while open
};
Q_DECLARE_FLAGS(GameViewParts, GameViewPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(GameViewParts)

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

  // --- end of the game and lineups (game_screen_end_flow.cpp) ---
  [[nodiscard]] const LiveLineups& lineups() const { return _session->lineups(); }
  [[nodiscard]] QAbstractButton* substitutionButton() const;

  // Kept for the view.
  struct View;
  struct ViewDeleter {
    void operator()(View* view) const;
  };

 Q_SIGNALS:
  // The end or the delivery in play changed; sent from the event loop once the view shows it.
  void livePositionChanged(std::int64_t end, std::int64_t shot);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The actions, as the bars and the board run them.
  QCoro::Task<> _onNextShot();
  QCoro::Task<> _undoLastShot();
  QCoro::Task<bool> _confirmExit();
  void _openStats();
  QCoro::Task<> _openReview();
  QCoro::Task<> _openScoreboard();
  void _showPreview();
  void _resetShotCall();
  void _toggleRotation();
  // Runs the opening loads again after a failure.
  void _retryOpening();
  // A tap on an end of the scoreboard. Whether a score was stored (a dismissed dialog or a failed
  // write stores none).
  QCoro::Task<bool> _editScoreForEnd(std::int64_t endNumber);
  // The scoreboard's export button.
  QCoro::Task<> _exportGame();
  // The scoreboard's finish flag.
  QCoro::Task<> _onEndGamePressed();
  [[nodiscard]] bool _canSubstitute() const;
  // After an end's last delivery and its stored score: the tie question and the finish once the
  // regular ends are played. True when the screen has left for the summary.
  QCoro::Task<bool> _checkAfterEndCompleted(std::int64_t endNumber);
  // Stores the game as completed and leaves for the summary (or back to the one that opened
  // this screen). False when the store refused it: the screen stays.
  QCoro::Task<bool> _navigateToMatchSummary();
  QCoro::Task<> _openSubstitution();
  void _applyPendingSubstitutionsIfAny();

  // --- the session's notices ---
  void sessionChanged(SessionChanges what) override;
  void deliveryAdded(const ShotRecord& shot) override;
  void endScored(const EndScore& score) override;
  void deliveryUndone(const ShotRecord& shot) override;
  void shotsRead(const std::vector<ShotRecord>& shots) override;
  void stonesRead(const std::vector<StonePosition>& positions) override;

  // --- opening ---
  // The view, the session and the opening loads (a discipline of pairs: after its pairs).
  void _start();
  void _restoreGameData();

  // --- pairs (game_screen_pairs.cpp) ---
  void _buildLoadingPage();
  void _restorePairs();
  // The live position changed: pending pairs and the power-play question when an end begins.
  void _onPairsPosition(std::int64_t end, std::int64_t shot);
  void _beginPairsEnd(std::int64_t end, std::int64_t shot);
  QCoro::Task<> _askPowerPlay(std::int64_t end, std::int64_t shot);
  QCoro::Task<> _openPairsSheet(bool midEnd);
  void _exchangePairs(const DmTeam& newRed, const DmTeam& newYellow, bool immediate);
  void _showPairsSnackbar();
  // The board's pre-placed stones and the bars follow the pairs' state.
  void _pairsChanged();

  // --- recording (game_screen_delivery.cpp) ---
  // What "Next shot" holds while the shot details dialog is open.
  struct PendingDelivery {
    GameState at;
    std::vector<StonePosition> snapshot;
    std::optional<QPointF> activeStone;
    std::optional<QPointF> stoneEnd;
  };
  [[nodiscard]] PendingDelivery _pendingDelivery();
  QCoro::Task<std::optional<ShotRecord>> _askShotDetails(const PendingDelivery& pending);
  // Stores the chosen details as the pending delivery; a failure is shown and answers false.
  bool _storeDelivery(PendingDelivery& pending, const ShotRecord& chosen);
  // After an end's last delivery: its score, the finish once the regular ends are played, then
  // the next end; recording stops at the end of it.
  QCoro::Task<> _completeEnd(std::int64_t endNumber);
  // The board's stones as a delivery's snapshot.
  [[nodiscard]] std::vector<StonePosition> _exportSnapshot(std::int64_t end, std::int64_t shot) const;
  void _resetForNextShot();
  void _resetBoardForNewEnd();
  // The board starts over after the next frame: from the session's stones, or from its banks.
  enum class BoardReset { toPositions, toStart };
  void _resetBoardAfterNextFrame(BoardReset reset);
  void _runBoardResets();
  // Whatever the board has not been handed yet of the session's position (the stone in play,
  // the stones, a reset) is handed over now: before input reaches the board or "Next shot".
  void _showSessionOnBoard();
  void _showSnack(const QString& message, int milliseconds = 4000);

  // --- board reports ---
  [[nodiscard]] BoardReports _boardReports();
  [[nodiscard]] DeliveryContext _deliveryContext() const;
  [[nodiscard]] bool _isActiveStoneMoved() const;
  QCoro::Task<> _onStoneOut(QString team, int number, QPointF from, QPointF to, bool isStatic);
  void _returnStoneFromOut(const QString& team, int number, QPointF position, bool isStatic);

  // --- derived values ---
  [[nodiscard]] const Game& _game() const { return _session->game(); }
  [[nodiscard]] QSizeF _liveBoardSize() const;
  [[nodiscard]] std::optional<QPointF> _resolveImpactPoint(double width, double height) const;
  [[nodiscard]] QColor _redColor() const;
  [[nodiscard]] QColor _yellowColor() const;
  [[nodiscard]] QString _currentPlayerName() const;
  [[nodiscard]] std::map<std::int64_t, QString> _powerPlayEnds() const;
  [[nodiscard]] bool _canRecord() const { return _session->canRecord(); }
  // A completed game leaves with its final score worked out again from its stored end scores.
  void _refreshCompletedScore();
  // The steps when the live position has entered a new end: an empty board, pending lineups.
  void _startNewEnd();

  // --- view (game_screen_view.cpp) ---
  // What a change on the board (a tap, a report, a reset) shows in.
  static constexpr GameViewParts kDeliveryParts{GameViewPart::board, GameViewPart::shotCall,
                                                GameViewPart::bottomBar};
  void _buildView();
  // Hands the current state to the parts named, once, from the event loop: reports and taps
  // arrive from inside the board, which must not be handed new inputs (and callbacks) while it
  // is still running the old ones.
  void _update(GameViewParts parts);
  // Every part (the board's size changed, a hook's own state changed).
  void _rebuild();
  void _applyView(GameViewParts parts);
  void _updateTopBar();
  void _updateInfoBar();
  void _updateBoard();
  void _updateShotCall();
  void _updateNotePanels();
  void _updateOpenState();
  void _updateBottomBar();
  void _layoutBoardArea();
  [[nodiscard]] double _boardBottomGlobalY() const;
  [[nodiscard]] CurlingScoreboardValues _scoreboardValues();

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
  // The board's resets waiting for the next frame, in order.
  std::vector<BoardReset> _boardResets;
  // The parts waiting for the event loop.
  GameViewParts _dirty;
  std::optional<std::pair<std::int64_t, std::int64_t>> _reportedPosition;
  // The screen has handed its place to the summary (or back to it).
  bool _leaving = false;

  std::unique_ptr<LiveGameAnchors> _tutorialAnchors;
  std::unique_ptr<View, ViewDeleter> _view;
};

}  // namespace brumora
