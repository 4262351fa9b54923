// INTERIM view: plain widgets until the bars, overlay and panels land.

#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "screens/game/widgets/board_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace brumora {

namespace {
class BoardArea : public QWidget {
 public:
  explicit BoardArea(std::function<void()> onResize) : _onResize(std::move(onResize)) {}

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (_onResize) _onResize();
  }

 private:
  std::function<void()> _onResize;
};
}  // namespace

struct GameScreen::View {
  QWidget* top = nullptr;
  QPushButton* back = nullptr;
  QPushButton* stats = nullptr;
  QPushButton* review = nullptr;
  QPushButton* scoreboard = nullptr;
  QLabel* info = nullptr;
  BoardArea* area = nullptr;
  BoardWidget* board = nullptr;
  QWidget* error = nullptr;
  QLabel* errorText = nullptr;
  QPushButton* retry = nullptr;
  QWidget* bottom = nullptr;
  QPushButton* preview = nullptr;
  QPushButton* rotate = nullptr;
  QPushButton* next = nullptr;
  QPushButton* reset = nullptr;
  QPushButton* undo = nullptr;
};

void GameScreen::ViewDeleter::operator()(View* view) const { delete view; }

void GameScreen::_buildView() {
  _view.reset(new View());
  View& v = *_view;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  v.top = new QWidget();
  auto* topRow = new QHBoxLayout(v.top);
  v.back = new QPushButton(QStringLiteral("<"));
  v.stats = new QPushButton(QStringLiteral("S"));
  v.review = new QPushButton(QStringLiteral("R"));
  v.scoreboard = new QPushButton(QStringLiteral("B"));
  for (QPushButton* b : {v.back, v.stats, v.review, v.scoreboard}) topRow->addWidget(b);
  connect(v.back, &QPushButton::clicked, this, [this] { (void)_goBack(); });
  connect(v.stats, &QPushButton::clicked, this, [this] { _openStats(); });
  connect(v.review, &QPushButton::clicked, this, [this] { (void)_openReview(); });
  connect(v.scoreboard, &QPushButton::clicked, this, [this] { (void)_openScoreboard(); });
  column->addWidget(v.top);
  v.info = new QLabel();
  column->addWidget(v.info);
  v.area = new BoardArea([this] { _layoutBoardArea(); });
  column->addWidget(v.area, 1);
  BoardWidgetOptions options;
  options.reports = _boardReports();
  options.onTap = [this](QPointF p) { _handleBoardTap(p); };
  options.onDoubleTap = [this](QPointF p) { _handleBoardDoubleTap(p); };
  v.board = new BoardWidget(options, v.area);
  v.error = new QWidget(v.area);
  auto* errorColumn = new QVBoxLayout(v.error);
  v.errorText = new QLabel();
  v.errorText->setWordWrap(true);
  v.retry = new QPushButton(AppLocale::s().retry());
  errorColumn->addStretch(1);
  errorColumn->addWidget(v.errorText);
  errorColumn->addWidget(v.retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  connect(v.retry, &QPushButton::clicked, this, [this] { (void)_retryOpening(); });
  v.bottom = new QWidget();
  auto* bottomRow = new QHBoxLayout(v.bottom);
  v.preview = new QPushButton(QStringLiteral("P"));
  v.rotate = new QPushButton(QStringLiteral("O"));
  v.next = new QPushButton(AppLocale::s().nextShot());
  v.reset = new QPushButton(QStringLiteral("X"));
  v.undo = new QPushButton(AppLocale::s().undo());
  for (QPushButton* b : {v.preview, v.rotate, v.next, v.reset, v.undo}) bottomRow->addWidget(b);
  connect(v.preview, &QPushButton::clicked, this, [this] { _showPreview(); });
  connect(v.rotate, &QPushButton::clicked, this, [this] { _toggleRotation(); });
  connect(v.next, &QPushButton::clicked, this, [this] { (void)_onNextShot(); });
  connect(v.reset, &QPushButton::clicked, this, [this] { _resetShotCall(); });
  connect(v.undo, &QPushButton::clicked, this, [this] { (void)_undoLastShot(); });
  column->addWidget(v.bottom);
}

void GameScreen::_applyView() {
  if (!_view) return;
  View& v = *_view;
  v.info->setText(QStringLiteral("E%1 S%2 %3").arg(_state.currentEnd).arg(_state.currentShotNumber).arg(_state.currentTeam));
  BoardWidgetOptions options = v.board->options();
  options.currentTeam = _state.currentTeam;
  options.positions = _positions;
  options.isLive = true;
  options.activeStoneNumber = _currentStoneIndex() + 1;
  options.activeTeam = _state.currentTeam;
  options.showOutEdgeGlow = _delivery.showOutEdges();
  options.isRotated = _rotated;
  options.buttonRadiusMeters = _params.game.buttonRadiusFeet * 0.3048 / 2;
  options.team1Color = _params.game.team1Color;
  options.team2Color = _params.game.team2Color;
  v.board->setOptions(options);
  v.board->setVisible(!_openError);
  v.error->setVisible(_openError.has_value());
  if (_openError) v.errorText->setText(AppLocale::s().gameLoadFailed() + QStringLiteral(": ") + *_openError);
  v.undo->setEnabled(!_shots.empty() && _canRecord());
  v.preview->setEnabled(_delivery.broom() && _delivery.target());
  v.reset->setEnabled(_delivery.broom() || _delivery.target());
}

void GameScreen::_layoutBoardArea() {
  if (!_view) return;
  View& v = *_view;
  const QRect r = v.area->rect().adjusted(6, 0, -6, -2);
  v.board->setGeometry(r);
  v.error->setGeometry(r);
  _boardWidth = r.width();
  _boardHeight = r.height();
}

double GameScreen::_boardBottomGlobalY() const {
  if (!_view) return 0;
  return _view->area->mapToGlobal(QPoint(0, _view->area->height())).y();
}

void GameScreen::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

QCoro::Task<> GameScreen::_openScoreboard() { co_return; }

BoardWidget* GameScreen::board() const { return _view ? _view->board : nullptr; }
QWidget* GameScreen::boardArea() const { return _view ? _view->area : nullptr; }
QAbstractButton* GameScreen::nextShotButton() const { return _view->next; }
QAbstractButton* GameScreen::undoButton() const { return _view->undo; }
QAbstractButton* GameScreen::previewButton() const { return _view->preview; }
QAbstractButton* GameScreen::rotateButton() const { return _view->rotate; }
QAbstractButton* GameScreen::resetShotCallButton() const { return _view->reset; }
QAbstractButton* GameScreen::retryButton() const { return _view->retry; }
QAbstractButton* GameScreen::backButton() const { return _view->back; }
QAbstractButton* GameScreen::statsButton() const { return _view->stats; }
QAbstractButton* GameScreen::reviewButton() const { return _view->review; }
QAbstractButton* GameScreen::scoreboardButton() const { return _view->scoreboard; }
QWidget* GameScreen::tacticPanel() const { return nullptr; }
QWidget* GameScreen::teamPanel() const { return nullptr; }
QWidget* GameScreen::topBar() const { return _view->top; }
QWidget* GameScreen::infoBar() const { return _view->info; }
QWidget* GameScreen::bottomBar() const { return _view->bottom; }
QWidget* GameScreen::shotCallOverlay() const { return nullptr; }

GameScreenDialogs GameScreenDialogs::standard(AppNavigator&) { return {}; }

}  // namespace brumora
