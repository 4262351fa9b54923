#pragma once

#include "screens/game/game_view_parts.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace brumora {

class CompactTopBar;
class GameBottomBar;
class GameInfoBar;
class GameScreen;
class ScoreboardCard;
class ShotCallOverlay;
class StoneShiftLayer;
class TabletCoachNotePanel;
struct CurlingScoreboardValues;
struct StoneShift;

// The live screen's view: the bars, the board area with the board, the shot call, the arrows and
// the coach's notes, the error in place of the board, and the scoreboard dialog. Each part is
// handed the screen's state on its own when what it shows changes. Part of the screen, which
// owns it.
class GameScreenView {
 public:
  explicit GameScreenView(GameScreen& screen);
  GameScreenView(const GameScreenView&) = delete;
  GameScreenView& operator=(const GameScreenView&) = delete;

  // Builds the widgets into the screen, and its live board.
  void build();

  // Hands the current state to the parts named, now.
  void apply(GameViewParts parts);
  void updateBoard();
  // Places the board and the layers over it in the board area.
  void layoutBoardArea();
  // The board area's bottom edge on the screen; 0 while it is hidden.
  [[nodiscard]] double boardBottomGlobalY() const;
  QCoro::Task<> openScoreboard();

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
  [[nodiscard]] QAbstractButton* substitutionButton() const;
  [[nodiscard]] QAbstractButton* scoreboardButton() const;
  [[nodiscard]] QWidget* tacticPanel() const;
  [[nodiscard]] QWidget* teamPanel() const;
  [[nodiscard]] QWidget* topBar() const;
  [[nodiscard]] QWidget* infoBar() const;
  [[nodiscard]] QWidget* bottomBar() const;
  [[nodiscard]] QWidget* shotCallOverlay() const;

 private:
  void updateTopBar();
  void updateInfoBar();
  void updateShotCall();
  void updateNotePanels();
  void updateOpenState();
  void updateBottomBar();
  [[nodiscard]] CurlingScoreboardValues scoreboardValues();

  GameScreen& _screen;
  CompactTopBar* _compactTop = nullptr;
  GameInfoBar* _info = nullptr;
  QVBoxLayout* _column = nullptr;
  QWidget* _infoHolder = nullptr;
  QWidget* _area = nullptr;
  StoneShiftLayer* _otherShifts = nullptr;
  StoneShiftLayer* _ownShifts = nullptr;
  std::shared_ptr<const std::vector<StoneShift>> _otherList;
  std::shared_ptr<const std::vector<StoneShift>> _ownList;
  ShotCallOverlay* _overlay = nullptr;
  TabletCoachNotePanel* _tacticPanel = nullptr;
  TabletCoachNotePanel* _teamPanel = nullptr;
  QString _panelKey;
  QWidget* _error = nullptr;
  QLabel* _errorText = nullptr;
  QPushButton* _retry = nullptr;
  GameBottomBar* _bottom = nullptr;
  QPointer<ScoreboardCard> _scoreboard;
  // The live position last reported (livePositionChanged).
  std::optional<std::pair<std::int64_t, std::int64_t>> _reportedPosition;
};

}  // namespace brumora
