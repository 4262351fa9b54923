#pragma once

#include "discipline/discipline.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "board/core/dm_static_stone.h"
#include "sheet/stone_shift.h"
#include "screens/review/core/review_board_geometry.h"

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class AnimationFrameClock;
class BoardWidget;
class FrameClock;
class KeyRectAnchor;
class ReviewReplay;
class StoneShiftLayer;
class ShotCallOverlay;
class TabletCoachNotePanel;

// What a review screen holds about the selected shot, as the board area reads it.
struct ReviewBoardState {
  Discipline discipline;  // its looks choose the board, its rules how the stones are numbered
  Game game;  // its stone colours, button size and id
  std::optional<std::int64_t> selectedEnd;
  std::optional<ShotRecord> selectedRecord;
  std::vector<StonePosition> shown;     // after the selected shot, red before yellow
  std::vector<StonePosition> previous;  // after the shot before it, red before yellow
  std::vector<DmStaticStone> staticStones;  // the pre-placed stones to draw, where there are any
  bool overlayShown = true;  // the shot call and the arrows
  bool readOnly = false;
};

struct ReviewBoardAreaOptions {
  // The panels' edit action, with the selected shot's number; not offered when read only.
  std::function<void(std::int64_t shotNumber)> onEdit;
  // A replay started (true) or ended (false).
  std::function<void(bool replaying)> onReplayingChanged;
  // The area was laid out at a new size (the board constraints).
  std::function<void(QSizeF size)> onLaidOut;
  // Drives the replay; none: the area's own clock on Qt's animation timer. Must outlive the area.
  FrameClock* clock = nullptr;
};

// The four arrow layers, bottom to top.
enum class ReviewShiftKind { historic, out, contact, active };

// The large part of a review screen: the sheet with the selected shot's stones, the shot call,
// four layers of movement arrows, the coach's two note panels on large windows, and the replay of
// the shot. Everything it draws follows from the state it is given and its own size: the arrows
// are worked out again whenever either changes (none before the first layout). It takes its whole
// parent's area; the screen places it.
class ReviewBoardArea : public QWidget {
  Q_OBJECT

 public:
  explicit ReviewBoardArea(ReviewBoardAreaOptions options, QWidget* parent = nullptr);
  ~ReviewBoardArea() override;

  // A new selection (another end, shot or positions) stops a running replay first.
  void setState(ReviewBoardState state);
  [[nodiscard]] const ReviewBoardState& state() const { return _state; }

  // The size the area was last laid out at; none before its first layout.
  [[nodiscard]] std::optional<QSizeF> boardConstraints() const { return _size; }
  [[nodiscard]] ReviewBoardGeometry geometry() const;

  // Replays the selected shot; false when none is selected or the area is not laid out yet.
  bool playReplay();
  void stopReplay();
  [[nodiscard]] bool isReplaying() const { return _replaying; }

  [[nodiscard]] const std::vector<StoneShift>& shifts(ReviewShiftKind kind) const;

  // The window y of a widget's bottom edge; none while it is not laid out.
  [[nodiscard]] static std::optional<double> measureBottom(const QWidget* widget);
  // The tutorial's "reviewBoard" anchor over this area, made on first use; the screen attaches
  // it on opening and detaches it on closing.
  [[nodiscard]] KeyRectAnchor& boardAnchor();

  // The parts, for the screen's wiring and for tests.
  [[nodiscard]] BoardWidget* board() const { return _board; }
  [[nodiscard]] ShotCallOverlay* overlay() const { return _overlay; }
  [[nodiscard]] StoneShiftLayer* layer(ReviewShiftKind kind) const;
  [[nodiscard]] TabletCoachNotePanel* tacticPanel() const { return _tacticPanel; }
  [[nodiscard]] TabletCoachNotePanel* teamPanel() const { return _teamPanel; }
  [[nodiscard]] const ReviewReplay& replay() const { return *_replay; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ReplayBoard;

  void refresh();
  void refreshShifts();
  void refreshBoard();
  void refreshOverlay();
  void refreshPanels();
  void watchWindow();
  [[nodiscard]] QString panelKey(const QString& prefix) const;

  ReviewBoardAreaOptions _options;
  ReviewBoardState _state;
  std::optional<QSizeF> _size;
  bool _replaying = false;
  std::optional<std::vector<DmStaticStone>> _replayStatics;

  std::vector<StonePosition> _boardList;  // the positions last handed to the board
  std::uint64_t _boardRevision = 0;

  std::shared_ptr<const std::vector<StoneShift>> _lists[4];

  BoardWidget* _board = nullptr;
  GameDiscipline _boardDiscipline = GameDiscipline::classic;  // the discipline _board was made for
  ShotCallOverlay* _overlay = nullptr;
  StoneShiftLayer* _layers[4] = {};
  TabletCoachNotePanel* _tacticPanel = nullptr;
  TabletCoachNotePanel* _teamPanel = nullptr;
  QString _panelKey;
  QPointer<QWidget> _watchedWindow;

  AnimationFrameClock* _ownClock = nullptr;
  std::unique_ptr<ReplayBoard> _replayBoard;
  std::unique_ptr<ReviewReplay> _replay;
  std::unique_ptr<KeyRectAnchor> _anchor;
};

}  // namespace brumora
