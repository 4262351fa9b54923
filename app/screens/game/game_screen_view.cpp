// The live screen's view: bars, the board area with the board, the shot call, the arrows and
// the coach's notes, the error in place of the board, and the scoreboard dialog.

#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "board/core/shot_call_geometry.h"
#include "board/core/tablet_panel_metrics.h"
#include "screens/game/core/end_progression.h"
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
    popupView()->setPlacement([s](const QRect& area) {
      const int width = qMax(0, area.width() - 2 * kStyle.scoreboardMargin);
      QLayout* layout = s->layout();
      const int wanted = layout != nullptr && layout->hasHeightForWidth()
                             ? layout->totalHeightForWidth(width)
                             : s->sizeHint().height();
      const int height = qMin(area.height() - 2 * kStyle.scoreboardMargin, wanted);
      QRect r(0, 0, width, height);
      r.moveCenter(area.center());
      return r;
    });
  }
};

}  // namespace

struct GameScreen::View {
  CompactTopBar* compactTop = nullptr;
  GameInfoBar* info = nullptr;
  QVBoxLayout* column = nullptr;
  QWidget* infoHolder = nullptr;
  BoardArea* area = nullptr;
  StoneShiftLayer* otherShifts = nullptr;
  StoneShiftLayer* ownShifts = nullptr;
  std::shared_ptr<const std::vector<StoneShift>> otherList;
  std::shared_ptr<const std::vector<StoneShift>> ownList;
  ShotCallOverlay* overlay = nullptr;
  TabletCoachNotePanel* tacticPanel = nullptr;
  TabletCoachNotePanel* teamPanel = nullptr;
  QString panelKey;
  QWidget* error = nullptr;
  QLabel* errorText = nullptr;
  QPushButton* retry = nullptr;
  GameBottomBar* bottom = nullptr;
  QPointer<ScoreboardCard> scoreboard;
};

void GameScreen::ViewDeleter::operator()(View* view) const { delete view; }

void GameScreen::_buildView() {
  _view.reset(new View());
  View& v = *_view;
  v.column = new QVBoxLayout(this);
  v.column->setContentsMargins(0, 0, 0, 0);
  v.column->setSpacing(0);

  v.compactTop = new CompactTopBar({});
  v.column->addWidget(v.compactTop);
  v.infoHolder = new QWidget();
  auto* infoLayout = new QVBoxLayout(v.infoHolder);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  TutorialTarget::mark(v.infoHolder, TutorialAnchor::gameInfoBar);
  v.info = new GameInfoBar({});
  infoLayout->addWidget(v.info);
  v.column->addWidget(v.infoHolder);

  v.area = new BoardArea([this] { _layoutBoardArea(); });
  v.column->addWidget(v.area, 1);
  _liveBoard = std::make_unique<LiveBoard>(
      _params.discipline.kind(), _params.game,
      LiveBoard::Taps{.onTap = [this](QPointF p) { handleBoardTap(p); },
                      .onDoubleTap = [this](QPointF p) { handleBoardDoubleTap(p); }});
  v.otherShifts = new StoneShiftLayer({}, v.area);
  v.ownShifts = new StoneShiftLayer({}, v.area);
  v.overlay = new ShotCallOverlay({}, v.area);
  v.overlay->hide();

  v.error = new QWidget(v.area);
  v.error->setObjectName(QStringLiteral("gameOpenError"));
  auto* errorColumn = new QVBoxLayout(v.error);
  errorColumn->setSpacing(kStyle.errorSpacing);
  v.errorText = new QLabel();
  v.errorText->setWordWrap(true);
  v.errorText->setAlignment(Qt::AlignCenter);
  v.errorText->setMaximumWidth(kStyle.errorMaxWidth);
  v.errorText->setFont(appFont(TextStyle::bodyLarge));
  v.retry = new QPushButton(AppLocale::s().storageRetry());
  v.retry->setObjectName(QStringLiteral("gameRetry"));
  setButtonVariant(v.retry, ButtonVariant::filled);
  errorColumn->addStretch(1);
  errorColumn->addWidget(v.errorText, 0, Qt::AlignHCenter);
  errorColumn->addWidget(v.retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  v.error->hide();
  connect(v.retry, &QPushButton::clicked, this, [this] { (void)_retryOpening(); });

  v.bottom = new GameBottomBar({});
  v.column->addWidget(v.bottom);
}

void GameScreen::_applyView(GameViewParts parts) {
  if (!_view) return;
  // In this order: a board built by a hook learns the stone in play before the shot call asks
  // for its place.
  if (parts.testFlag(GameViewPart::topBar)) _updateTopBar();
  if (parts.testFlag(GameViewPart::infoBar)) _updateInfoBar();
  if (parts.testFlag(GameViewPart::board)) _updateBoard();
  if (parts.testFlag(GameViewPart::shotCall)) _updateShotCall();
  if (parts.testFlag(GameViewPart::notePanels)) _updateNotePanels();
  if (parts.testFlag(GameViewPart::openState)) _updateOpenState();
  if (parts.testFlag(GameViewPart::bottomBar)) _updateBottomBar();
  if (parts.testFlag(GameViewPart::scoreboard) && _view->scoreboard) {
    _view->scoreboard->setValues(_scoreboardValues());
  }
  const GameState& state = _session->state();
  const std::pair position(state.currentEnd, state.currentShotNumber);
  if (_reportedPosition != position) {
    _reportedPosition = position;
    Q_EMIT livePositionChanged(position.first, position.second);
  }
}

void GameScreen::_updateTopBar() {
  View& v = *_view;
  const GameSession& session = *_session;
  const GameState& state = session.state();
  auto onBack = [this] { (void)goBack(); };
  auto onStats = [this] { _openStats(); };
  auto onReview = [this] { (void)_openReview(); };
  auto onScoreboard = [this] { (void)_openScoreboard(); };
  // The pairs' lineup sheet is always offered; a classic side's only while it has a substitute.
  std::function<void()> onSubstitution;
  if (_pairs) {
    onSubstitution = [this] { (void)_openPairsSheet(_pairs->endStarted()); };
  } else if (_canSubstitute()) {
    onSubstitution = [this] { (void)_openSubstitution(); };
  }
  v.compactTop->setValues(
      {.onBack = onBack,
       .onStats = onStats,
       .onReview = onReview,
       .onScoreboard = onScoreboard,
       .onSubstitution = std::move(onSubstitution),
       .substitutionPending =
           _pairs ? _pairs->substitutionPending() : session.lineups().hasPending(),
       .redScore = static_cast<int>(session.redTotal()),
       .yellowScore = static_cast<int>(session.yellowTotal()),
       .currentEnd = static_cast<int>(state.currentEnd),
       .redColor = _redColor(),
       .yellowColor = _yellowColor()});
}

void GameScreen::_updateInfoBar() {
  View& v = *_view;
  const GameState& state = _session->state();
  const Game& game = _game();
  const bool hammerRed = _session->hammerTeam() == QStringLiteral("red");
  const bool extraEnd = state.currentEnd > game.ends;
  const QString hammerName = hammerRed ? game.redTeamName : game.yellowTeamName;
  const QColor hammerColor = hammerRed ? _redColor() : _yellowColor();
  // With the pairs the bar works out the thrower itself.
  std::optional<InfoBarPairs> pairs;
  if (_pairs) pairs = InfoBarPairs{.red = _pairs->red(), .yellow = _pairs->yellow()};
  v.info->setValues(
      {.currentEnd = static_cast<int>(state.currentEnd),
       .totalEnds = static_cast<int>(game.ends),
       .currentShot = static_cast<int>(state.currentShotNumber),
       .deliveriesPerEnd = static_cast<int>(_params.discipline.rules().shotsPerEnd),
       .currentTeam = state.currentTeam,
       .redTeamName = game.redTeamName,
       .yellowTeamName = game.yellowTeamName,
       .hammerTeamName = hammerName,
       .hammerStoneColor = hammerColor,
       .playerName = _currentPlayerName(),
       .redColor = _redColor(),
       .yellowColor = _yellowColor(),
       .isExtraEnd = extraEnd,
       .extraEndNumber = extraEnd ? static_cast<int>(state.currentEnd - game.ends) : 0,
       .pairs = std::move(pairs)});
}

void GameScreen::_updateBoard() {
  const GameSession& session = *_session;
  const GameState& state = session.state();
  const BoardWidgetParams params{.isRotated = _rotated,
                                 .currentTeam = state.currentTeam,
                                 .positions = session.positions(),
                                 .reports = _boardReports(),
                                 .isLive = true,
                                 .activeStoneNumber = session.activeStoneNumber(),
                                 .activeTeam = state.currentTeam,
                                 .hammerTeam = session.hammerTeam()};
  if (!_liveBoard->show(params, _delivery.showOutEdges())) return;
  // Built with its first values: under the layers over the board.
  QWidget* built = _liveBoard->widget();
  built->setParent(_view->area);
  built->lower();
  built->show();
  // A press on the board first brings it up to the session's position.
  _liveBoard->board()->installEventFilter(this);
  _layoutBoardArea();
}

void GameScreen::_updateShotCall() {
  View& v = *_view;
  const QSizeF size(_boardWidth, _boardHeight);
  const std::optional<QPointF> broom = _delivery.broom();
  const std::optional<QPointF> target = _delivery.target();
  v.overlay->setVisible(broom.has_value() && !_session->openError());
  if (broom) {
    const QSizeF box = _liveBoardSize();
    ShotCallPoints points{
        .deliveryPoint = _liveBoard->deliveryPoint(size),
        .pxPerMeter = shotCallPxPerMeter(size),
        .broom = broom,
        .target = target,
        .contactPoint = _delivery.contactPoint(),
        .restPoint = _delivery.restPoint(_session->state().currentTeam,
                                         _resolveImpactPoint(box.width(), box.height())),
        .showDeliveryLine = _delivery.previewShown(),
        .showTrajectory = _delivery.previewShown(),
        .showTarget = target.has_value()};
    v.overlay->setOptions(
        {.points = points, .targetColor = kStyle.targetColor, .isRotated = _rotated});
  }
  // A layer repaints when handed another list object: keep the one it has while equal.
  auto listFor = [](std::shared_ptr<const std::vector<StoneShift>>& held,
                    const std::vector<StoneShift>& now) {
    const auto same = [](const StoneShift& a, const StoneShift& b) {
      return a.from == b.from && a.to == b.to && a.team == b.team &&
             a.stoneNumber == b.stoneNumber && a.isOut == b.isOut && a.isStatic == b.isStatic;
    };
    if (!held || !std::equal(held->begin(), held->end(), now.begin(), now.end(), same)) {
      held = std::make_shared<const std::vector<StoneShift>>(now);
    }
    return held;
  };
  const QColor red = _redColor();
  const QColor yellow = _yellowColor();
  v.otherShifts->setOptions({.shifts = listFor(v.otherList, _delivery.otherShifts()),
                             .look = stone_shift_looks::kLiveOthers,
                             .redColor = red,
                             .yellowColor = yellow,
                             .isRotated = _rotated});
  v.ownShifts->setOptions({.shifts = listFor(v.ownList, _delivery.ownShifts()),
                           .look = stone_shift_looks::kLiveDelivering,
                           .redColor = red,
                           .yellowColor = yellow,
                           .isRotated = _rotated});
}

void GameScreen::_updateNotePanels() {
  // The coach's notes: fresh panels for every delivery, on wide screens only.
  View& v = *_view;
  const GameState& state = _session->state();
  const QSizeF size(_boardWidth, _boardHeight);
  const bool wide = showsTabletCoachPanels(this->size()) && !_session->openError();
  const auto keyOf = [&state](TabletNoteKind kind) {
    return tabletCoachPanelKey(kind, static_cast<int>(state.currentEnd),
                               static_cast<int>(state.currentShotNumber));
  };
  const QString key = keyOf(TabletNoteKind::tactic);
  if (!wide || key != v.panelKey) {
    delete v.tacticPanel;
    delete v.teamPanel;
    v.tacticPanel = nullptr;
    v.teamPanel = nullptr;
    v.panelKey.clear();
  }
  if (!wide || v.tacticPanel != nullptr) return;
  const AppStrings s = AppLocale::s();
  const double width = tabletCoachPanelWidth(size.width(), shotCallPxPerMeter(size));
  v.tacticPanel = createTabletCoachPanel(
      TabletNoteKind::tactic, s, _tacticNote,
      [this](const QString& text) {
        _tacticNote = text;
        if (!text.trimmed().isEmpty()) TutorialEvents::emit(this, TutorialEvent::tabletNoteTyped);
      },
      width, v.area);
  v.teamPanel = createTabletCoachPanel(
      TabletNoteKind::team, s, _teamNote, [this](const QString& text) { _teamNote = text; },
      width, v.area);
  v.tacticPanel->setObjectName(key);
  v.teamPanel->setObjectName(keyOf(TabletNoteKind::team));
  v.tacticPanel->show();
  v.teamPanel->show();
  v.panelKey = key;
  _layoutBoardArea();
}

void GameScreen::_updateOpenState() {
  // Opening failed: the error in place of the board.
  View& v = *_view;
  const std::optional<QString>& openError = _session->openError();
  if (QWidget* board = _liveBoard->widget()) board->setVisible(!openError);
  v.otherShifts->setVisible(!openError);
  v.ownShifts->setVisible(!openError);
  v.error->setVisible(openError.has_value());
  if (openError) {
    v.errorText->setText(AppLocale::s().summaryLoadFailed() + QStringLiteral(": ") + *openError);
  }
}

void GameScreen::_updateBottomBar() {
  View& v = *_view;
  const std::optional<QPointF> broom = _delivery.broom();
  const std::optional<QPointF> target = _delivery.target();
  v.bottom->setValues({.hasBroom = broom.has_value(),
                       .hasTarget = target.has_value(),
                       .hasShotCall = broom.has_value() || target.has_value(),
                       .onPreview = [this] { _showPreview(); },
                       .onNextShot = [this] { (void)_onNextShot(); },
                       .onResetShotCall = [this] { _resetShotCall(); },
                       .onUndo = [this] { (void)_undoLastShot(); },
                       .canUndo = !_session->shots().empty() && _canRecord(),
                       .isRotated = _rotated,
                       .onRotate = [this] { _toggleRotation(); }});
  v.bottom->nextShotButton()->setEnabled(_canRecord());
}

CurlingScoreboardValues GameScreen::_scoreboardValues() {
  const GameSession& session = *_session;
  const GameState& state = session.state();
  const Game& game = session.game();
  std::map<int, QString> powerPlays;
  for (const auto& [end, team] : _powerPlayEnds()) powerPlays[static_cast<int>(end)] = team;
  // A lookup over a copy: the scoreboard reads it for every end.
  auto scores = std::make_shared<std::map<int, EndScore>>();
  for (const EndScore& e : session.endScores()) scores->try_emplace(static_cast<int>(e.endNumber), e);
  return {.totalEnds = static_cast<int>(game.ends),
          .currentEnd = static_cast<int>(state.currentEnd),
          .extraEnds = static_cast<int>(session.extraEndCount()),
          .powerPlayEnds = std::move(powerPlays),
          .redName = game.redTeamName,
          .yellowName = game.yellowTeamName,
          .redColor = _redColor(),
          .yellowColor = _yellowColor(),
          .hammerTeamColor = game.hammerTeamColor,
          .currentHammer = state.hammerTeam(),
          .redTotal = static_cast<int>(session.redTotal()),
          .yellowTotal = static_cast<int>(session.yellowTotal()),
          .scoreForEnd = [scores](int end) -> std::optional<EndScore> {
            const auto it = scores->find(end);
            if (it == scores->end()) return std::nullopt;
            return it->second;
          },
          .onEndTap = [this](int end) { (void)_editScoreForEnd(end); }};
}

void GameScreen::_layoutBoardArea() {
  if (!_view) return;
  View& v = *_view;
  const QRect r = v.area->rect().marginsRemoved(kStyle.boardInsets);
  for (QWidget* w : {_liveBoard ? _liveBoard->widget() : nullptr, static_cast<QWidget*>(v.otherShifts),
                     static_cast<QWidget*>(v.ownShifts), static_cast<QWidget*>(v.overlay),
                     v.error}) {
    if (w != nullptr) w->setGeometry(r);
  }
  if (v.tacticPanel != nullptr) {
    placeTabletCoachPanel(v.tacticPanel, TabletNoteKind::tactic, QRectF(r));
    placeTabletCoachPanel(v.teamPanel, TabletNoteKind::team, QRectF(r));
    v.tacticPanel->raise();
    v.teamPanel->raise();
  }
  const bool changed = _boardWidth != r.width() || _boardHeight != r.height();
  _boardWidth = r.width();
  _boardHeight = r.height();
  // Everything over the board is placed by its size.
  if (changed) _rebuild();
}

double GameScreen::_boardBottomGlobalY() const {
  if (!_view || !_view->area->isVisible()) return 0;
  return _view->area->mapToGlobal(QPoint(0, _view->area->height())).y();
}

void GameScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_loading != nullptr) _loading->setGeometry(rect());
  // The note panels come and go with the screen's shortest side.
  _update(GameViewPart::notePanels);
}

QCoro::Task<> GameScreen::_openScoreboard() {
  if (_env.navigator == nullptr) co_return;
  TutorialEvents::emit(this, TutorialEvent::scoreboardOpened);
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
  auto* card = new ScoreboardCard(_scoreboardValues());
  TutorialTarget::mark(card, TutorialAnchor::scoreboardTable, {.keepCardFree = true});
  column->addWidget(card);
  _view->scoreboard = card;
  connect(exportButton, &QAbstractButton::clicked, this, [this] { (void)_exportGame(); });
  auto* content = new DialogContent(s.scoreboard(), body);
  connect(finishFlag, &QAbstractButton::clicked, this, [this, content] {
    if (Route* route = Route::of(content)) route->close();
    (void)_onEndGamePressed();
  });
  content->addAction(s.close(), ButtonVariant::text, [content] {
    if (Route* route = Route::of(content)) route->close();
  });
  RouteFuture<std::any> closed =
      _env.navigator->push(std::make_unique<ScoreboardDialogRoute>(content));
  co_await std::move(closed);
}

BoardWidget* GameScreen::board() const { return _liveBoard ? _liveBoard->board() : nullptr; }
QWidget* GameScreen::boardArea() const { return _view ? _view->area : nullptr; }
QAbstractButton* GameScreen::nextShotButton() const { return _view->bottom->nextShotButton(); }
QAbstractButton* GameScreen::undoButton() const { return _view->bottom->undoButton(); }
QAbstractButton* GameScreen::previewButton() const { return _view->bottom->previewButton(); }
QAbstractButton* GameScreen::rotateButton() const { return _view->bottom->rotateButton(); }
QAbstractButton* GameScreen::resetShotCallButton() const { return _view->bottom->resetButton(); }
QAbstractButton* GameScreen::retryButton() const { return _view->retry; }
QAbstractButton* GameScreen::backButton() const {
  return _view->compactTop != nullptr ? _view->compactTop->backButton() : nullptr;
}
QAbstractButton* GameScreen::statsButton() const {
  return _view->compactTop != nullptr ? _view->compactTop->statsButton() : nullptr;
}
QAbstractButton* GameScreen::reviewButton() const {
  return _view->compactTop != nullptr ? _view->compactTop->reviewButton() : nullptr;
}
QAbstractButton* GameScreen::substitutionButton() const {
  return _view->compactTop != nullptr ? _view->compactTop->substitutionButton() : nullptr;
}
QAbstractButton* GameScreen::scoreboardButton() const {
  return _view->compactTop != nullptr ? _view->compactTop->scoreboardButton() : nullptr;
}
QWidget* GameScreen::tacticPanel() const { return _view->tacticPanel; }
QWidget* GameScreen::teamPanel() const { return _view->teamPanel; }
QWidget* GameScreen::topBar() const { return _view->compactTop; }
QWidget* GameScreen::infoBar() const { return _view->info; }
QWidget* GameScreen::bottomBar() const { return _view->bottom; }
QWidget* GameScreen::shotCallOverlay() const { return _view->overlay; }

}  // namespace brumora
