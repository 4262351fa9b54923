/*
 * Builds the live game screen's widgets once, then copies the session's current state into the
 * parts that a set of flags names. build() has to run first, because the update methods use the
 * widgets and the live board it creates. From then on apply() reads the screen's session, delivery
 * and flows, and hands each named part fresh values with callbacks that lead back into the screen.
 * Size travels the other way: a resize of the board area places the layers, stores the new size in
 * the screen and asks for a rebuild, since the shot call and the notes are computed from it.
 */
#include "screens/game/game_screen_view.h"

#include "l10n/app_locale.h"
#include "board/core/shot_call_geometry.h"
#include "models/game_bounds.h"
#include "board/core/tablet_panel_metrics.h"
#include "screens/game/core/end_progression.h"
#include "screens/game/game_board_input.h"
#include "screens/game/game_delivery_recorder.h"
#include "screens/game/game_end_flow.h"
#include "screens/game/game_pairs_flow.h"
#include "screens/game/game_screen.h"
#include "board/board_widget.h"
#include "screens/game/live_board.h"
#include "screens/game/widgets/compact_top_bar.h"
#include "board/curling_scoreboard.h"
#include "screens/game/widgets/game_bar_button.h"
#include "screens/game/widgets/game_bottom_bar.h"
#include "screens/game/widgets/game_info_bar.h"
#include "board/shot_call_overlay.h"
#include "board/stone_shift_layer.h"
#include "board/tablet_coach_note_panel.h"
#include "board/tablet_coach_panels.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace brumora {
namespace {

struct GameScreenStyle {
  // Left, top, right and bottom, in pixels: an area of 400 by 600 leaves 388 by 598 for the board
  // and its layers.
  QMargins boardInsets{6, 0, 6, 2};
  int errorSpacing = 16;
  int errorMaxWidth = 360;
  int scoreboardMargin = 24;  // each side of the scoreboard dialog
  QColor targetColor{0xE1, 0x53, 0x5E};
};
constexpr GameScreenStyle kStyle;

// The board area: reports its own resizes so that the screen lays its layers out.
class BoardArea : public QWidget {
 public:
  explicit BoardArea(std::function<void()> onResize) : _onResize(std::move(onResize)) {
    setObjectName(QStringLiteral("gameBoardArea"));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // An empty std::function throws when called, hence the test. The base class has handled the
    // event by then, and the area already has its new size.
    if (_onResize) _onResize();
  }

 private:
  std::function<void()> _onResize;
};

// The scoreboard's dialog is as wide as the window less 48, past the dialog kit's usual cap.
class ScoreboardDialogRoute : public DialogRoute {
 public:
  explicit ScoreboardDialogRoute(QWidget* content)
      : DialogRoute(content, {.name = QStringLiteral("scoreboardDialog")}) {
    Surface* s = surface();
    // Works out the dialog's rectangle from the area it is given, so the width follows the window.
    // An area 1000 wide gives 952; one only 40 wide would give -8, which is raised to 0.
    popupView()->setPlacement([s](const QRect& area) {
      const int width = qMax(0, area.width() - 2 * kStyle.scoreboardMargin);
      // Wrapping content gets taller as it gets narrower, so its height is asked for at the width
      // just chosen. Without such a layout the size hint's height serves.
      QLayout* layout = s->layout();
      const int wanted = layout != nullptr && layout->hasHeightForWidth()
                             ? layout->totalHeightForWidth(width)
                             : s->sizeHint().height();
      // Content taller than the area less its margins is cut to that height: in an area 800 high
      // the dialog takes at most 752.
      const int height = qMin(area.height() - 2 * kStyle.scoreboardMargin, wanted);
      QRect r(0, 0, width, height);
      r.moveCenter(area.center());
      return r;
    });
  }
};

}  // namespace

// Keeps just the reference to the screen. The widget pointers stay null until build().
GameScreenView::GameScreenView(GameScreen& screen) : _screen(screen) {}

// Stacks the top bar, the info bar, the board area and the bottom bar in one column. The bars
// start with default values and show the game once apply() has been called with their flags.
void GameScreenView::build() {
  GameScreen& screen = _screen;
  _column = new QVBoxLayout(&screen);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);

  _compactTop = new CompactTopBar({});
  _column->addWidget(_compactTop);
  _infoHolder = new QWidget();
  auto* infoLayout = new QVBoxLayout(_infoHolder);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  TutorialTarget::mark(_infoHolder, TutorialAnchor::gameInfoBar);
  _info = new GameInfoBar({});
  infoLayout->addWidget(_info);
  _column->addWidget(_infoHolder);

  // The area alone has a stretch factor, so the height the bars leave goes to it. Each resize runs
  // layoutBoardArea(), which skips the layers that do not exist yet.
  _area = new BoardArea([this] { layoutBoardArea(); });
  _column->addWidget(_area, 1);
  // This creates the board's holder and its tap handlers. The board widget itself comes with the
  // first values, in updateBoard(), so widget() can be null until then.
  screen._liveBoard = std::make_unique<LiveBoard>(
      screen._params.discipline.kind(), screen._params.game,
      LiveBoard::Taps{.onTap = [&screen](QPointF p) { screen.handleBoardTap(p); },
                      .onDoubleTap = [&screen](QPointF p) { screen.handleBoardDoubleTap(p); }});
  // Later siblings lie above earlier ones, so the order of creation is the stacking order: the
  // other stones' arrows, the delivered side's arrows, the shot call, then the error. Changing it
  // changes what covers what.
  _otherShifts = new StoneShiftLayer({}, _area);
  _ownShifts = new StoneShiftLayer({}, _area);
  _overlay = new ShotCallOverlay({}, _area);
  _overlay->hide();

  _error = new QWidget(_area);
  _error->setObjectName(QStringLiteral("gameOpenError"));
  auto* errorColumn = new QVBoxLayout(_error);
  errorColumn->setSpacing(kStyle.errorSpacing);
  _errorText = new QLabel();
  _errorText->setTextFormat(Qt::PlainText);  // may quote the store's error
  _errorText->setWordWrap(true);
  _errorText->setAlignment(Qt::AlignCenter);
  _errorText->setMaximumWidth(kStyle.errorMaxWidth);
  _errorText->setFont(appFont(TextStyle::bodyLarge));
  _retry = new QPushButton(AppLocale::s().storageRetry());
  _retry->setObjectName(QStringLiteral("gameRetry"));
  setButtonVariant(_retry, ButtonVariant::filled);
  // The equal stretches above and below keep the message and the button in the middle of the
  // area's height.
  errorColumn->addStretch(1);
  errorColumn->addWidget(_errorText, 0, Qt::AlignHCenter);
  errorColumn->addWidget(_retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  _error->hide();
  // The screen is the connection's context object, so Qt drops the connection when the screen is
  // destroyed and the captured reference is not used after that.
  QObject::connect(_retry, &QPushButton::clicked, &screen, [&screen] { (void)screen._retryOpening(); });

  _bottom = new GameBottomBar({});
  _column->addWidget(_bottom);
}

// Parts that are not named keep what they last showed, so a caller has to name each part its
// change affects. The position is checked on every call, whichever parts were named.
void GameScreenView::apply(GameViewParts parts) {
  GameScreen& screen = _screen;
  // In this order: a board built by a hook learns the stone in play before the shot call asks
  // for its place.
  if (parts.testFlag(GameViewPart::topBar)) updateTopBar();
  if (parts.testFlag(GameViewPart::infoBar)) updateInfoBar();
  if (parts.testFlag(GameViewPart::board)) updateBoard();
  if (parts.testFlag(GameViewPart::shotCall)) updateShotCall();
  if (parts.testFlag(GameViewPart::notePanels)) updateNotePanels();
  if (parts.testFlag(GameViewPart::openState)) updateOpenState();
  if (parts.testFlag(GameViewPart::bottomBar)) updateBottomBar();
  // The pointer is a QPointer and turns null when the card is destroyed, so a closed dialog needs
  // no clearing here.
  if (parts.testFlag(GameViewPart::scoreboard) && _scoreboard) {
    _scoreboard->setValues(scoreboardValues());
  }
  const GameState& state = screen._session->state();
  const std::pair position(state.currentEnd, state.currentShotNumber);
  // The empty optional differs from any pair, so the first call reports too. The position is
  // stored before the signal goes out: a slot that calls apply() again finds it already reported
  // and does not emit it twice. Going from end 3, shot 5 to shot 6 emits (3, 6) once.
  if (_reportedPosition != position) {
    _reportedPosition = position;
    Q_EMIT screen.livePositionChanged(position.first, position.second);
  }
}

// The bar receives totals and a substitution callback as they stand now, so it has to be applied
// again when a score, the end or a lineup changes. The callback stays empty when no substitution
// is on offer.
void GameScreenView::updateTopBar() {
  GameScreen& screen = _screen;
  const GameSession& session = *screen._session;
  const GameState& state = session.state();
  auto onBack = [&screen] { (void)screen.goBack(); };
  auto onStats = [&screen] { screen._openStats(); };
  auto onReview = [&screen] { (void)screen._openReview(); };
  auto onScoreboard = [this] { (void)openScoreboard(); };
  // The pairs' lineup sheet is always offered; a classic side's only while it has a substitute.
  std::function<void()> onSubstitution;
  if (screen._pairs) {
    onSubstitution = [&screen] {
      (void)screen._pairsFlow->openPairsSheet(screen._pairs->endStarted());
    };
  } else if (screen._endFlow->canSubstitute()) {
    onSubstitution = [&screen] { (void)screen._endFlow->openSubstitution(); };
  }
  _compactTop->setValues(
      {.onBack = onBack,
       .onStats = onStats,
       .onReview = onReview,
       .onScoreboard = onScoreboard,
       .onSubstitution = std::move(onSubstitution),
       .substitutionPending =
           screen._pairs ? screen._pairs->substitutionPending() : session.lineups().hasPending(),
       .redScore = static_cast<int>(session.redTotal()),
       .yellowScore = static_cast<int>(session.yellowTotal()),
       .currentEnd = static_cast<int>(state.currentEnd),
       .redColor = screen._redColor(),
       .yellowColor = screen._yellowColor()});
}

void GameScreenView::updateInfoBar() {
  GameScreen& screen = _screen;
  const GameState& state = screen._session->state();
  const Game& game = screen._game();
  // Any value other than "red" counts as yellow here, for both the name and the colour below.
  const bool hammerRed = screen._session->hammerTeam() == QStringLiteral("red");
  // With 8 scheduled ends, end 8 is still regular and its extra number is 0, while end 9 is extra
  // end 1. The total handed to the bar stays 8 in both cases.
  const bool extraEnd = state.currentEnd > game.ends;
  const QString hammerName = hammerRed ? game.redTeamName : game.yellowTeamName;
  const QColor hammerColor = hammerRed ? screen._redColor() : screen._yellowColor();
  // With the pairs the bar works out the thrower itself.
  std::optional<InfoBarPairs> pairs;
  if (screen._pairs) {
    pairs = InfoBarPairs{.red = screen._pairs->red(), .yellow = screen._pairs->yellow()};
  }
  _info->setValues(
      {.currentEnd = static_cast<int>(state.currentEnd),
       .totalEnds = static_cast<int>(game.ends),
       .currentShot = static_cast<int>(state.currentShotNumber),
       .deliveriesPerEnd = static_cast<int>(screen._params.discipline.rules().shotsPerEnd),
       .currentTeam = state.currentTeam,
       .redTeamName = game.redTeamName,
       .yellowTeamName = game.yellowTeamName,
       .hammerTeamName = hammerName,
       .hammerStoneColor = hammerColor,
       .playerName = screen._currentPlayerName(),
       .redColor = screen._redColor(),
       .yellowColor = screen._yellowColor(),
       .isExtraEnd = extraEnd,
       .extraEndNumber = extraEnd ? static_cast<int>(state.currentEnd - game.ends) : 0,
       .pairs = std::move(pairs)});
}

// Gives the board a full set of values each time. The rest of the method, which places the widget,
// runs just when show() reports that it has built one.
void GameScreenView::updateBoard() {
  GameScreen& screen = _screen;
  const GameSession& session = *screen._session;
  const GameState& state = session.state();
  const BoardWidgetParams params{.isRotated = screen._rotated,
                                 .currentTeam = state.currentTeam,
                                 .positions = session.positions(),
                                 .reports = screen._boardInput->boardReports(),
                                 .isLive = true,
                                 .activeStoneNumber = session.activeStoneNumber(),
                                 .activeTeam = state.currentTeam,
                                 .hammerTeam = session.hammerTeam()};
  if (!screen._liveBoard->show(params, screen._delivery.showOutEdges())) return;
  // Built with its first values: under the layers over the board.
  QWidget* built = screen._liveBoard->widget();
  // Changing the parent hides a widget in Qt, so show() has to come after it. Lowering puts the
  // board beneath the layers that build() made earlier; otherwise, as the newest child, it would
  // cover them.
  built->setParent(_area);
  built->lower();
  built->show();
  // A press on the board first brings it up to the session's position.
  screen._liveBoard->board()->installEventFilter(&screen);
  // The new widget has had no geometry from the area yet, as earlier layouts found no board to
  // place.
  layoutBoardArea();
}

void GameScreenView::updateShotCall() {
  GameScreen& screen = _screen;
  const DeliveryTracker& delivery = screen._delivery;
  const QSizeF size(screen._boardWidth, screen._boardHeight);
  const std::optional<QPointF> broom = delivery.broom();
  const std::optional<QPointF> target = delivery.target();
  // The broom decides whether the shot call is seen: a target without a broom shows nothing. A
  // failed opening hides it as well, whatever the delivery holds.
  _overlay->setVisible(broom.has_value() && !screen._session->openError());
  if (broom) {
    const QSizeF box = screen._liveBoardSize();
    // The delivery line and the trajectory appear together, with the preview, while the target's
    // mark depends on the target alone. The scale and the delivery point come from the size that
    // layoutBoardArea() stored last.
    ShotCallPoints points{
        .deliveryPoint = screen._liveBoard->deliveryPoint(size),
        .pxPerMeter = shotCallPxPerMeter(size),
        .broom = broom,
        .target = target,
        .contactPoint = delivery.contactPoint(),
        .restPoint = delivery.restPoint(screen._session->state().currentTeam,
                                        screen._resolveImpactPoint(box.width(), box.height())),
        .showDeliveryLine = delivery.previewShown(),
        .showTrajectory = delivery.previewShown(),
        .showTarget = target.has_value()};
    _overlay->setOptions(
        {.points = points, .targetColor = kStyle.targetColor, .isRotated = screen._rotated});
  }
  // A layer repaints when handed another list object: keep the one it has while equal.
  auto listFor = [](std::shared_ptr<const std::vector<StoneShift>>& held,
                    const std::vector<StoneShift>& now) {
    // Compares field by field. A new field of StoneShift that affects the drawing has to be added
    // here, or a change in it alone would leave the layer with its old list.
    const auto same = [](const StoneShift& a, const StoneShift& b) {
      return a.from == b.from && a.to == b.to && a.team == b.team &&
             a.stoneNumber == b.stoneNumber && a.isOut == b.isOut && a.isStatic == b.isStatic;
    };
    // The form with both ends also tells lists of different length apart. With nothing held yet a
    // list is made even when there are no shifts, so the layer gets an empty list and not a null
    // pointer.
    if (!held || !std::equal(held->begin(), held->end(), now.begin(), now.end(), same)) {
      // Makes a new object and leaves the old one unchanged, since a layer may still share it and
      // recognises a change by the pointer.
      held = std::make_shared<const std::vector<StoneShift>>(now);
    }
    return held;
  };
  const QColor red = screen._redColor();
  const QColor yellow = screen._yellowColor();
  // Both layers take the same colours and rotation; the list and the look are what set them apart.
  _otherShifts->setOptions({.shifts = listFor(_otherList, delivery.otherShifts()),
                            .look = stone_shift_looks::kLiveOthers,
                            .redColor = red,
                            .yellowColor = yellow,
                            .isRotated = screen._rotated});
  _ownShifts->setOptions({.shifts = listFor(_ownList, delivery.ownShifts()),
                          .look = stone_shift_looks::kLiveDelivering,
                          .redColor = red,
                          .yellowColor = yellow,
                          .isRotated = screen._rotated});
}

void GameScreenView::updateNotePanels() {
  GameScreen& screen = _screen;
  // The coach's notes: fresh panels for every delivery, on wide screens only.
  const GameState& state = screen._session->state();
  const QSizeF size(screen._boardWidth, screen._boardHeight);
  const bool wide = showsTabletCoachPanels(screen.size()) && !screen._session->openError();
  // The key joins the kind of note with the end and the shot, so an undo changes it just as a new
  // delivery does.
  const auto keyOf = [&state](TabletNoteKind kind) {
    return tabletCoachPanelKey(kind, static_cast<int>(state.currentEnd),
                               static_cast<int>(state.currentShotNumber));
  };
  const QString key = keyOf(TabletNoteKind::tactic);
  // Both panels go when the screen is narrow, the opening failed or the delivery changed. The
  // pointers are cleared along with them, because layoutBoardArea() would otherwise place deleted
  // widgets.
  if (!wide || key != _panelKey) {
    delete _tacticPanel;
    delete _teamPanel;
    _tacticPanel = nullptr;
    _teamPanel = nullptr;
    _panelKey.clear();
  }
  // Panels that already belong to this delivery stay as they are, so an update while the coach is
  // typing does not replace the field. The two are made and deleted together, so testing one is
  // enough.
  if (!wide || _tacticPanel != nullptr) return;
  const AppStrings s = AppLocale::s();
  const double width = tabletCoachPanelWidth(size.width(), shotCallPxPerMeter(size));
  // The text is kept in the screen, and the panel starts from it. Panels removed because the
  // window became narrow can therefore come back with what was typed.
  _tacticPanel = createTabletCoachPanel(
      TabletNoteKind::tactic, s, screen._tacticNote,
      [&screen](const QString& text) {
        screen._tacticNote = text;
        // A note of nothing but spaces is stored, yet it does not count as typed for the tutorial.
        if (!text.trimmed().isEmpty()) TutorialEvents::emit(&screen, TutorialEvent::tabletNoteTyped);
      },
      width, _area);
  _teamPanel = createTabletCoachPanel(
      TabletNoteKind::team, s, screen._teamNote,
      [&screen](const QString& text) { screen._teamNote = text; }, width, _area);
  _tacticPanel->setObjectName(key);
  _teamPanel->setObjectName(keyOf(TabletNoteKind::team));
  _tacticPanel->show();
  _teamPanel->show();
  // Remembered once both panels exist; the next call compares its own key with this one.
  _panelKey = key;
  layoutBoardArea();
}

// Switches the board and the arrows against the error. The shot call and the note panels read the
// same error in their own updates, so those parts have to be applied too when it appears or
// clears.
void GameScreenView::updateOpenState() {
  GameScreen& screen = _screen;
  // Opening failed: the error in place of the board.
  const std::optional<QString>& openError = screen._session->openError();
  // Opening can fail before the board has been built, and then there is nothing to hide.
  if (QWidget* board = screen._liveBoard->widget()) board->setVisible(!openError);
  _otherShifts->setVisible(!openError);
  _ownShifts->setVisible(!openError);
  _error->setVisible(openError.has_value());
  if (openError) {
    _errorText->setText(AppLocale::s().summaryLoadFailed() + QStringLiteral(": ") + *openError);
  }
}

void GameScreenView::updateBottomBar() {
  GameScreen& screen = _screen;
  const std::optional<QPointF> broom = screen._delivery.broom();
  const std::optional<QPointF> target = screen._delivery.target();
  GameBoardInput* input = screen._boardInput.get();
  GameDeliveryRecorder* recorder = screen._recorder.get();
  // A target alone already counts as a shot call, though not as a broom. Undo needs a recorded
  // shot as well as permission to record, while the next-shot button below needs just the
  // permission.
  _bottom->setValues({.hasBroom = broom.has_value(),
                      .hasTarget = target.has_value(),
                      .hasShotCall = broom.has_value() || target.has_value(),
                      .onPreview = [input] { input->showPreview(); },
                      .onNextShot = [recorder] { (void)recorder->onNextShot(); },
                      .onResetShotCall = [input] { input->resetShotCall(); },
                      .onUndo = [recorder] { (void)recorder->undoLastShot(); },
                      .canUndo = !screen._session->shots().empty() && screen._canRecord(),
                      .isRotated = screen._rotated,
                      .onRotate = [input] { input->toggleRotation(); }});
  _bottom->nextShotButton()->setEnabled(screen._canRecord());
}

// Collects the values afresh for both uses: the card in a newly opened dialog and the refresh of
// one that is open.
CurlingScoreboardValues GameScreenView::scoreboardValues() {
  GameScreen& screen = _screen;
  const GameSession& session = *screen._session;
  const GameState& state = session.state();
  const Game& game = session.game();
  std::map<int, QString> powerPlays;
  // Only the ends a game can hold are drawn, whatever the records hold.
  for (const auto& [end, team] : screen._powerPlayEnds()) {
    // An end that drawnEnd() rejects is left out. Should two entries name the same end, the later
    // one wins here, whereas try_emplace below keeps the first score.
    if (const std::optional<int> drawn = drawnEnd(end)) powerPlays[*drawn] = team;
  }
  // A lookup over a copy: the scoreboard reads it for every end.
  auto scores = std::make_shared<std::map<int, EndScore>>();
  for (const EndScore& e : session.endScores()) {
    if (const std::optional<int> end = drawnEnd(e.endNumber)) scores->try_emplace(*end, e);
  }
  GameDeliveryRecorder* recorder = screen._recorder.get();
  // A current end that cannot be drawn is passed on as 0.
  return {.totalEnds = drawnEndCount(game.ends),
          .currentEnd = drawnEnd(state.currentEnd).value_or(0),
          .extraEnds = drawnEndCount(session.extraEndCount()),
          .powerPlayEnds = std::move(powerPlays),
          .redName = game.redTeamName,
          .yellowName = game.yellowTeamName,
          .redColor = screen._redColor(),
          .yellowColor = screen._yellowColor(),
          .hammerTeamColor = game.hammerTeamColor,
          .currentHammer = state.hammerTeam(),
          .redTotal = static_cast<int>(session.redTotal()),
          .yellowTotal = static_cast<int>(session.yellowTotal()),
          .scoreForEnd = [scores](int end) -> std::optional<EndScore> {
            const auto it = scores->find(end);
            // An end without a record gives no value, which keeps it distinct from an end whose
            // score was recorded.
            if (it == scores->end()) return std::nullopt;
            return it->second;
          },
          .onEndTap = [recorder](int end) { (void)recorder->editScoreForEnd(end); }};
}

void GameScreenView::layoutBoardArea() {
  GameScreen& screen = _screen;
  const QRect r = _area->rect().marginsRemoved(kStyle.boardInsets);
  // The board and its layers share one rectangle, so a point has the same coordinates in each of
  // them. The entries may be null: the board before its first values, the others during build().
  for (QWidget* w : {screen._liveBoard ? screen._liveBoard->widget() : nullptr,
                     static_cast<QWidget*>(_otherShifts), static_cast<QWidget*>(_ownShifts),
                     static_cast<QWidget*>(_overlay), _error}) {
    if (w != nullptr) w->setGeometry(r);
  }
  if (_tacticPanel != nullptr) {
    placeTabletCoachPanel(_tacticPanel, TabletNoteKind::tactic, QRectF(r));
    placeTabletCoachPanel(_teamPanel, TabletNoteKind::team, QRectF(r));
    // The shot call covers the whole rectangle, so the panels are raised above it and the error
    // layer.
    _tacticPanel->raise();
    _teamPanel->raise();
  }
  // The size is stored before the rebuild, so that the updates read the new one. It also ends the
  // loop: a layout run from within the rebuild finds the size unchanged and asks for no other.
  const bool changed = screen._boardWidth != r.width() || screen._boardHeight != r.height();
  screen._boardWidth = r.width();
  screen._boardHeight = r.height();
  // Everything over the board is placed by its size.
  if (changed) screen._rebuild();
}

double GameScreenView::boardBottomGlobalY() const {
  if (!_area->isVisible()) return 0;
  // This is the edge just below the last row: an area 600 high whose top is at 100 on the screen
  // gives 700.
  return _area->mapToGlobal(QPoint(0, _area->height())).y();
}

// Runs until the dialog is closed, so a caller that awaits it continues after that.
QCoro::Task<> GameScreenView::openScoreboard() {
  GameScreen& screen = _screen;
  // Without a navigator no dialog can be pushed, and the tutorial is not told of an opening
  // either.
  if (screen._env.navigator == nullptr) co_return;
  TutorialEvents::emit(&screen, TutorialEvent::scoreboardOpened);
  const AppStrings s = AppLocale::s();
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  auto* exportButton = new GameBarButton(QStringLiteral("ios_share"), {});
  exportButton->setObjectName(QStringLiteral("scoreboardExport"));
  exportButton->setToolTip(s.exportMatch());
  actions->addWidget(exportButton);
  auto* finishFlag = new GameBarButton(QStringLiteral("flag"), {});
  finishFlag->setObjectName(QStringLiteral("scoreboardFinish"));
  finishFlag->setToolTip(s.finishGame());
  TutorialTarget::mark(finishFlag, TutorialAnchor::finishGameFlag, {.keepCardFree = true});
  actions->addWidget(finishFlag);
  column->addLayout(actions);
  // The dialog is already the window's width less 48: the scoreboard takes the width its content
  // leaves, so the table fits (TOTAL included) or the strip scrolls to every end.
  auto* card = new ScoreboardCard(scoreboardValues());
  TutorialTarget::mark(card, TutorialAnchor::scoreboardTable, {.keepCardFree = true});
  column->addWidget(card);
  // From here on apply() with the scoreboard flag reaches this card, so a score edited from the
  // dialog can show in it.
  _scoreboard = card;
  QObject::connect(exportButton, &QAbstractButton::clicked, &screen,
                   [&screen] { (void)screen._exportGame(); });
  auto* content = new DialogContent(s.scoreboard(), body);
  GameEndFlow* endFlow = screen._endFlow.get();
  // The dialog is closed before the end flow is started. Exporting, by contrast, leaves it open.
  QObject::connect(finishFlag, &QAbstractButton::clicked, &screen, [endFlow, content] {
    if (Route* route = Route::of(content)) route->close();
    (void)endFlow->onEndGamePressed();
  });
  content->addAction(s.close(), ButtonVariant::text, [content] {
    if (Route* route = Route::of(content)) route->close();
  });
  RouteFuture<std::any> closed =
      screen._env.navigator->push(std::make_unique<ScoreboardDialogRoute>(content));
  // No member is read after this wait, so it does not matter here what has become of the view by
  // the time the dialog closes.
  co_await std::move(closed);
}

QWidget* GameScreenView::boardArea() const { return _area; }
// The getters that go through the bottom bar need build() to have run; those for the top bar below
// answer null before it.
QAbstractButton* GameScreenView::nextShotButton() const { return _bottom->nextShotButton(); }
QAbstractButton* GameScreenView::undoButton() const { return _bottom->undoButton(); }
QAbstractButton* GameScreenView::previewButton() const { return _bottom->previewButton(); }
QAbstractButton* GameScreenView::rotateButton() const { return _bottom->rotateButton(); }
QAbstractButton* GameScreenView::resetShotCallButton() const { return _bottom->resetButton(); }
QAbstractButton* GameScreenView::retryButton() const { return _retry; }
QAbstractButton* GameScreenView::backButton() const {
  return _compactTop != nullptr ? _compactTop->backButton() : nullptr;
}
QAbstractButton* GameScreenView::statsButton() const {
  return _compactTop != nullptr ? _compactTop->statsButton() : nullptr;
}
QAbstractButton* GameScreenView::reviewButton() const {
  return _compactTop != nullptr ? _compactTop->reviewButton() : nullptr;
}
QAbstractButton* GameScreenView::substitutionButton() const {
  return _compactTop != nullptr ? _compactTop->substitutionButton() : nullptr;
}
QAbstractButton* GameScreenView::scoreboardButton() const {
  return _compactTop != nullptr ? _compactTop->scoreboardButton() : nullptr;
}
// Null while no panels are shown. Each delivery brings new panels, so the pointer must not be kept
// across updates.
QWidget* GameScreenView::tacticPanel() const { return _tacticPanel; }
QWidget* GameScreenView::teamPanel() const { return _teamPanel; }
QWidget* GameScreenView::topBar() const { return _compactTop; }
QWidget* GameScreenView::infoBar() const { return _info; }
QWidget* GameScreenView::bottomBar() const { return _bottom; }
QWidget* GameScreenView::shotCallOverlay() const { return _overlay; }

}  // namespace brumora
