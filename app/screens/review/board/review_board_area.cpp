/*
 * Draws a review board by stacking child widgets and rebuilding them from two inputs: the state
 * last set and the last non-empty size. A new state, a resize and the start or end of a replay
 * each lead to one refresh, which works out the arrows, updates the board, the shot call and the
 * note panels, then restores the stacking. The replay reaches the board through a small adapter
 * and reports back by callbacks; while it runs, the arrows and the shot call are hidden.
 */
#include "screens/review/board/review_board_area.h"

#include "l10n/app_locale.h"
#include "board/core/animation_frame_clock.h"
#include "board/core/tablet_panel_metrics.h"
#include "sheet/sheet_geometry.h"
#include "board/board_widget.h"
#include "board/shot_call_overlay.h"
#include "board/tablet_coach_panels.h"
#include "screens/review/board/review_replay.h"
#include "board/stone_shift_layer.h"
#include "board/tablet_coach_note_panel.h"
#include "screens/review/core/review_stone_shifts.h"
#include "tutorial/rect_anchors.h"
#include "tutorial/tutorial_controller.h"

#include <QEvent>
#include <QResizeEvent>

namespace brumora {

namespace {

// Coordinates are compared exactly, so the smallest move counts as a change. A field left out here
// would not cause a new board revision when it alone changes.
bool samePosition(const StonePosition& a, const StonePosition& b) {
  return a.gameId == b.gameId && a.endNumber == b.endNumber && a.shotNumber == b.shotNumber &&
         a.team == b.team && a.x == b.x && a.y == b.y && a.stoneNumber == b.stoneNumber &&
         a.xm == b.xm && a.ym == b.ym;
}

bool samePositions(const std::vector<StonePosition>& a, const std::vector<StonePosition>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), samePosition);
}

bool sameShifts(const std::vector<StoneShift>& a, const std::vector<StoneShift>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const StoneShift& x, const StoneShift& y) {
                      return x.from == y.from && x.to == y.to && x.team == y.team &&
                             x.stoneNumber == y.stoneNumber && x.isOut == y.isOut &&
                             x.isStatic == y.isStatic;
                    });
}

std::optional<std::int64_t> shotNumberOf(const ReviewBoardState& state) {
  if (!state.selectedRecord) return std::nullopt;
  return state.selectedRecord->shotNumber;
}

// Notes, colours, overlayShown and readOnly are not compared, so changing only these lets a
// running replay go on.
bool sameSelection(const ReviewBoardState& a, const ReviewBoardState& b) {
  return a.selectedEnd == b.selectedEnd && shotNumberOf(a) == shotNumberOf(b) &&
         samePositions(a.shown, b.shown) && samePositions(a.previous, b.previous);
}

// The stones of the selected shot on a board of `size`.
ReviewStoneShifts stonesOn(const ReviewBoardState& state, QSizeF size) {
  return ReviewStoneShifts::on(size, state.shown, state.previous, state.discipline.rules().pairs);
}

const StoneShiftLook& lookOf(ReviewShiftKind kind) {
  switch (kind) {
    case ReviewShiftKind::historic: return stone_shift_looks::kReviewHistoric;
    case ReviewShiftKind::out: return stone_shift_looks::kReviewOut;
    case ReviewShiftKind::contact: return stone_shift_looks::kReviewContact;
    case ReviewShiftKind::active: break;
  }
  return stone_shift_looks::kReviewActive;
}

// In enum order, since a kind's number is also its index in _lists and _layers. refreshShifts()
// fills its lists by the literal indexes 0 to 3, so reordering the enum means changing those too.
constexpr ReviewShiftKind kKinds[] = {ReviewShiftKind::historic, ReviewShiftKind::out,
                                      ReviewShiftKind::contact, ReviewShiftKind::active};

const std::vector<StoneShift>& noShifts() {
  static const std::vector<StoneShift> none;
  return none;
}

}  // namespace

// The replay's way to the board shown; skipped once the board is gone.
class ReviewBoardArea::ReplayBoard : public ReviewReplayBoard {
 public:
  explicit ReplayBoard(ReviewBoardArea& area) : _area(area) {}

  void resetToPositions(const std::vector<StonePosition>& positions) override {
    if (BoardWidget* b = board()) b->resetToPositions(positions);
  }
  void setStonePosition(const QString& team, int number, QPointF point, bool revive) override {
    if (BoardWidget* b = board()) b->setStonePosition(team, number, point, revive);
  }
  void setStaticStonePosition(const QString& team, int k, QPointF point) override {
    if (BoardWidget* b = board()) b->setStaticStonePosition(team, k, point);
  }
  void markStoneOut(const QString& team, int number) override {
    if (BoardWidget* b = board()) b->markStoneOut(team, number);
  }
  void markStaticStoneOut(const QString& team, int k) override {
    if (BoardWidget* b = board()) b->markStaticStoneOut(team, k);
  }
  void invalidatePositions() override {
    if (BoardWidget* b = board()) b->invalidatePositions();
  }

 private:
  // Looked up on every call and not kept, because refreshBoard() deletes the board and makes
  // another when the discipline changes.
  [[nodiscard]] BoardWidget* board() const { return _area._board; }

  ReviewBoardArea& _area;
};

ReviewBoardArea::ReviewBoardArea(ReviewBoardAreaOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // refreshShifts() dereferences each list without a null check, so all four start as empty
  // vectors.
  for (auto& list : _lists) list = std::make_shared<const std::vector<StoneShift>>();
  FrameClock* clock = _options.clock;
  if (!clock) {
    // As a child of this widget the clock is deleted by the QObject destructor, after the members,
    // so it outlives _replay, which runs on it.
    _ownClock = new AnimationFrameClock(this);
    clock = _ownClock;
  }
  _replayBoard = std::make_unique<ReplayBoard>(*this);
  _replay = std::make_unique<ReviewReplay>(
      *_replayBoard, *clock,
      ReviewReplay::Callbacks{
          .onReplayingChanged =
              [this](bool replaying) {
                // The flag is set before the refresh that reads it, and the owner is told last,
                // when the area already shows the new mode.
                _replaying = replaying;
                refresh();
                if (_options.onReplayingChanged) _options.onReplayingChanged(replaying);
              },
          .onStaticStones =
              [this](std::optional<std::vector<DmStaticStone>> stones) {
                _replayStatics = std::move(stones);
                refreshBoard();
              }});
  refresh();
}

ReviewBoardArea::~ReviewBoardArea() {
  // No replay callback may reach this area once it starts going.
  _replay->dispose();
}

// The comparison and the stop must come before _state is replaced: stopping refreshes through the
// callback with the old state, and then the refresh below draws the new shot. Going from shot 5 to
// shot 6 mid-replay thus ends shot 5 first.
void ReviewBoardArea::setState(ReviewBoardState state) {
  if (_replaying && !sameSelection(state, _state)) stopReplay();
  _state = std::move(state);
  refresh();
}

ReviewBoardGeometry ReviewBoardArea::geometry() const {
  return ReviewBoardGeometry::of(_size.value_or(QSizeF(size())), _state.discipline.looks());
}

bool ReviewBoardArea::playReplay() {
  // Every press of play counts for the lesson, also one that cannot replay.
  TutorialEvents::emit(this, TutorialEvent::reviewPlayed);
  return _replay->play({.record = _state.selectedRecord,
                        .shown = _state.shown,
                        .previous = _state.previous,
                        .boardSize = _size,
                        .discipline = _state.discipline});
}

void ReviewBoardArea::stopReplay() { _replay->stop(); }

const std::vector<StoneShift>& ReviewBoardArea::shifts(ReviewShiftKind kind) const {
  const auto& list = _lists[static_cast<int>(kind)];
  return list ? *list : noShifts();
}

StoneShiftLayer* ReviewBoardArea::layer(ReviewShiftKind kind) const {
  return _layers[static_cast<int>(kind)];
}

// Adds the height to the top edge in window coordinates: top 120 and height 40 give 160, one past
// the widget's last pixel row.
std::optional<double> ReviewBoardArea::measureBottom(const QWidget* widget) {
  if (!widget || !widget->isVisible() || widget->size().isEmpty()) return std::nullopt;
  const QPoint topLeft = widget->mapTo(widget->window(), QPoint(0, 0));
  return double(topLeft.y() + widget->height());
}

KeyRectAnchor& ReviewBoardArea::boardAnchor() {
  if (!_anchor) _anchor = std::make_unique<KeyRectAnchor>(TutorialAnchor::reviewBoard, this);
  return *_anchor;
}

// An empty size is ignored and the last usable one kept. `changed` is worked out before _size is
// overwritten; a repeated size still refreshes but is not reported. onLaidOut comes last, so its
// receiver finds the new size and geometry in place.
void ReviewBoardArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSizeF now(size());
  if (now.isEmpty()) return;
  const bool changed = !_size || *_size != now;
  _size = now;
  refresh();
  if (changed && _options.onLaidOut) _options.onLaidOut(now);
}

void ReviewBoardArea::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchWindow();
  refreshPanels();
}

// When the area is its own window, resizeEvent() already covers the resize. Otherwise the filter
// is taken off the former window first; the QPointer turns null if that window is destroyed.
void ReviewBoardArea::watchWindow() {
  QWidget* top = window();
  if (top == this || top == _watchedWindow) return;
  if (_watchedWindow) _watchedWindow->removeEventFilter(this);
  _watchedWindow = top;
  top->installEventFilter(this);
}

// Needed because the panels depend on the window's size, which can change while this area's does
// not. The event is only observed and goes on to the window.
bool ReviewBoardArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _watchedWindow && event->type() == QEvent::Resize) refreshPanels();
  return QWidget::eventFilter(watched, event);
}

void ReviewBoardArea::refresh() {
  refreshShifts();
  refreshBoard();
  refreshOverlay();
  refreshPanels();
  // Bottom to top: the board, the shot call, the four arrow layers, the panels.
  if (_overlay) _overlay->raise();
  // The widget raised last ends on top; the array runs in enum order, which leaves the active
  // arrows above the other three layers.
  for (QWidget* layer : _layers) {
    if (layer) layer->raise();
  }
  if (_tacticPanel) _tacticPanel->raise();
  if (_teamPanel) _teamPanel->raise();
}

// Works out the four lists even while the arrows are hidden, so shifts() does not depend on
// overlayShown or a replay. Without a size all four come out empty.
void ReviewBoardArea::refreshShifts() {
  std::vector<StoneShift> lists[4];
  if (_size) {
    const ReviewStoneShifts stones = stonesOn(_state, *_size);
    const ShotRecord* record = _state.selectedRecord ? &*_state.selectedRecord : nullptr;
    // A missing or blank JSON text counts as no stored movements. Only then, with stones known
    // both before and after the shot, are historic arrows built; this works without a selected
    // record too.
    const bool storedMovements =
        record && record->contactShiftsJson && !record->contactShiftsJson->trimmed().isEmpty();
    if (!_state.shown.empty() && !_state.previous.empty() && !storedMovements) {
      lists[0] = stones.buildHistoricShifts();
    }
    if (record) {
      lists[1] = stones.buildOutShifts(*record);
      lists[2] = stones.buildContactShifts(*record);
      lists[3] = stones.buildActiveShifts(*record);
    }
  }
  const bool visible = _state.overlayShown && !_replaying;
  for (ReviewShiftKind kind : kKinds) {
    const int i = static_cast<int>(kind);
    // The same arrows keep their list, so their layer does not repaint.
    if (!sameShifts(*_lists[i], lists[i])) {
      _lists[i] = std::make_shared<const std::vector<StoneShift>>(std::move(lists[i]));
    }
    const bool shown = visible && !_lists[i]->empty();
    // A layer is made when it first has something to show; later it is hidden, not deleted.
    if (shown && !_layers[i]) {
      _layers[i] = new StoneShiftLayer({.look = lookOf(kind)}, this);
      _layers[i]->setGeometry(rect());
    }
    if (!_layers[i]) continue;
    _layers[i]->setShifts(_lists[i]);
    _layers[i]->setGeometry(rect());
    _layers[i]->setVisible(shown);
  }
}

void ReviewBoardArea::refreshBoard() {
  // The board with pre-placed stones shows the positions before the shot while it replays.
  const bool prePlaced = _state.discipline.looks().prePlacedStones;
  const GameDiscipline discipline = _state.discipline.kind();
  if (_board && _boardDiscipline != discipline) {
    // Another discipline's board.
    delete _board;
    _board = nullptr;
    // The remembered list belonged to the deleted board; clearing it gives any non-empty list a
    // new revision.
    _boardList.clear();
  }
  std::vector<StonePosition> list = prePlaced && _replaying ? _state.previous : _state.shown;
  // The zero test makes the first list count even when it is empty and so equals the empty
  // _boardList. An empty first list gets revision 1, the same list again keeps 1, and another list
  // gets 2.
  if (!samePositions(list, _boardList) || _boardRevision == 0) {
    _boardList = list;
    ++_boardRevision;
  }
  BoardWidgetOptions options{
      .currentTeam = QStringLiteral("red"),
      .positions = {.list = std::move(list), .revision = _boardRevision},
      .isLive = false,
      .showOutEdgeGlow = false,
      .isRotated = false,
      .buttonRadiusMeters = sheet::buttonRadiusMeters(_state.game.buttonRadiusFeet),
      .team1Color = _state.game.team1Color,
      .team2Color = _state.game.team2Color};
  // A list set by the replay wins over the state's until the replay clears it.
  if (prePlaced) options.staticStones = _replayStatics.value_or(_state.staticStones);
  if (_board) {
    _board->setOptions(std::move(options));
  } else {
    _board = new BoardWidget(discipline, std::move(options), this);
    _boardDiscipline = discipline;
  }
  _board->setGeometry(rect());
  // A board made later than the other children would lie on top of them, and a child added to a
  // visible parent stays hidden until shown, hence both calls.
  _board->lower();
  _board->show();
}

// Leaves `call` empty without a size, a record, or at least a target or broom, and also when the
// overlay is switched off or a replay runs. An existing overlay then keeps its last options and is
// hidden.
void ReviewBoardArea::refreshOverlay() {
  const ShotRecord* record = _state.selectedRecord ? &*_state.selectedRecord : nullptr;
  std::optional<ShotCallOverlayOptions> call;
  if (_size && record && _state.overlayShown && !_replaying) {
    const ReviewBoardGeometry g = geometry();
    const ReviewStoneShifts stones = stonesOn(_state, *_size);
    const ReviewShotPoints& points = stones.points();
    const std::optional<QPointF> target = points.targetOf(record);
    const std::optional<QPointF> broom = points.broomOf(record);
    if (target || broom) {
      const std::optional<QPointF> contact = stones.contactPointFromShot(*record);
      std::optional<QPointF> rest;
      if (!contact) {
        rest = points.restingPointOf(record, stones.findFinalPositionOfActiveStone(
                                                 record->team, stones.throwingStoneNumber(*record)));
      }
      // The delivery line and the trajectory depend on the broom, the target mark on the target: a
      // shot with a target but no broom shows no lines.
      call = ShotCallOverlayOptions{.points = {.deliveryPoint = g.deliveryPoint,
                                               .pxPerMeter = g.pxPerMeter,
                                               .broom = broom,
                                               .target = target,
                                               .contactPoint = contact,
                                               .restPoint = rest,
                                               .showDeliveryLine = broom.has_value(),
                                               .showTrajectory = broom.has_value(),
                                               .showTarget = target.has_value()},
                                    .targetColor = kShotCallColors.reviewTarget};
    }
  }
  if (call && !_overlay) _overlay = new ShotCallOverlay(*call, this);
  if (!_overlay) return;
  if (call) _overlay->setOptions(*call);
  _overlay->setGeometry(rect());
  _overlay->setVisible(call.has_value());
}

// End 3 and shot 5 with the prefix rev_tactic_ give the game type followed by _rev_tactic_3_5; a
// missing end or shot is written as null.
QString ReviewBoardArea::panelKey(const QString& prefix) const {
  const std::optional<std::int64_t> shot = shotNumberOf(_state);
  return _state.discipline.labels().gameType + QLatin1Char('_') + prefix +
         (_state.selectedEnd ? QString::number(*_state.selectedEnd) : QStringLiteral("null")) +
         QLatin1Char('_') + (shot ? QString::number(*shot) : QStringLiteral("null"));
}

void ReviewBoardArea::refreshPanels() {
  const QWidget* top = window();
  const bool show = _size && showsTabletCoachPanels(top->size());
  if (!show) {
    // The panels' state lives with their shot; leaving the large window ends it too.
    delete _tacticPanel;
    delete _teamPanel;
    _tacticPanel = _teamPanel = nullptr;
    _panelKey.clear();
    return;
  }
  const QString key = panelKey(QStringLiteral("rev_tactic_"));
  // The tactic prefix serves both panels, since both change with the same end and shot. Setting
  // the deleted pointers to null makes the loop below build new panels.
  if (key != _panelKey) {
    delete _tacticPanel;
    delete _teamPanel;
    _tacticPanel = _teamPanel = nullptr;
    _panelKey = key;
  }
  const AppStrings& s = AppLocale::s();
  const TabletCoachPanelsStyle& st = kTabletCoachPanelsStyle;
  const ShotRecord* record = _state.selectedRecord ? &*_state.selectedRecord : nullptr;
  std::function<void()> onEdit;
  if (record && !_state.readOnly && _options.onEdit) {
    // The number is copied because `record` points into _state, which the next setState()
    // replaces.
    onEdit = [this, shot = record->shotNumber] { _options.onEdit(shot); };
  }
  const double width = geometry().panelWidth;
  const auto optionsOf = [&](TabletNoteKind kind) {
    const bool tactic = kind == TabletNoteKind::tactic;
    std::optional<QString> text;
    if (record) text = tactic ? record->tacticNote : record->teamNote;
    return TabletCoachNotePanelOptions{
        .title = tactic ? s.tactics() : s.teamInteraction(),
        .color = tactic ? st.tacticColor : st.teamColor,
        .text = std::move(text),
        .letter = tactic ? s.tacticPanelLetter() : s.teamPanelLetter(),
        .onEdit = onEdit,
        .width = width,
        .height = st.height};
  };
  for (TabletNoteKind kind : {TabletNoteKind::tactic, TabletNoteKind::team}) {
    // A reference to the member pointer, so a panel made below is stored in _tacticPanel or
    // _teamPanel.
    TabletCoachNotePanel*& panel =
        kind == TabletNoteKind::tactic ? _tacticPanel : _teamPanel;
    if (panel) {
      panel->setOptions(optionsOf(kind));
    } else {
      panel = new TabletCoachNotePanel(optionsOf(kind), this);
    }
    // Repeated on each refresh so that the panels follow the area's current rectangle.
    placeTabletCoachPanel(panel, kind, QRectF(rect()));
  }
}

}  // namespace brumora
