#include "screens/tactics/tactics_screen.h"

#include "json/date_time.h"
#include "l10n/app_locale.h"
#include "platform/clock.h"
#include "board/drawing_layer.h"
#include "screens/tactics/drawing_toolbar.h"
#include "board/core/drawing_controller.h"
#include "screens/tactics/core/tactics_autosave.h"
#include "board/tactics_board_widget.h"
#include "screens/tactics/tactics_preview.h"
#include "screens/tactics/tactics_saved_screen.h"
#include "screens/tactics/tactics_top_bar.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_target.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme_accents.h"
#include "widgets/confirm_dialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace brumora {

namespace {

constexpr std::chrono::milliseconds kFailureNotice{6000};

// Fills its box with its one child and reports each new size.
class BoardArea : public QWidget {
 public:
  using QWidget::QWidget;
  void setContent(QWidget* content) { _content = content; }
  std::function<void(QSize)> onResized;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (_content) _content->setGeometry(rect());
    if (onResized) onResized(size());
  }

 private:
  QWidget* _content = nullptr;
};

// Asks for a situation's name: closes with the typed text on Save, with none on Cancel or when
// dismissed. Enter in the field does not save.
std::unique_ptr<DialogRoute> makeSaveSituationDialog() {
  const AppStrings& s = AppLocale::s();
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("situationName"));
  field->setPlaceholderText(s.situationNameHint());
  field->setMinimumWidth(260);
  auto* content = new DialogContent(s.saveSituation(), field);
  auto route = std::make_unique<DialogRoute>(content, PopupOptions{.name = QStringLiteral("saveSituationDialog")});
  DialogRoute* r = route.get();
  content->addAction(s.cancel(), ButtonVariant::text, [r] { r->close(); });
  QPushButton* save =
      content->addAction(s.save(), ButtonVariant::filled, [r, field] { r->close(QString(field->text())); });
  save->setObjectName(QStringLiteral("positiveAction"));
  afterNextFrame(field, [field] { field->setFocus(Qt::OtherFocusReason); });
  return route;
}

}  // namespace

TacticsScreen::TacticsScreen(std::function<void()> onBack, TacticsServices services, QWidget* parent)
    : QWidget(parent),
      _onBack(std::move(onBack)),
      _services(std::move(services)),
      _controller(new DrawingController(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The tab itself holds the focus when shown or uncovered, so no bar button looks pressed.
  setFocusPolicy(Qt::StrongFocus);
  _snackBarsObject = dynamic_cast<QObject*>(_services.snackBars);
  _snackBarsIsObject = _snackBarsObject != nullptr;

  // From the outside in: the board area (the preview region and the tutorial's board target), the
  // drawing layer, the board.
  auto* area = new BoardArea(this);
  _boardArea = area;
  _board = new TacticsBoardWidget([this] { _onBoardChanged(); }, kTopInsetExtra);
  _layer = new DrawingLayer(_controller, _board, area);
  area->setContent(_layer);
  area->onResized = [this](QSize size) { boardAreaResized(size); };
  TutorialTarget::mark(_boardArea, TutorialAnchor::tacticsBoard);

  _band = new TacticsTopBand(this);
  _back = new TacticsBarButton(QStringLiteral("arrow_back_ios_new"), this);
  connect(_back, &QAbstractButton::clicked, this, [this] {
    writeAutosaveNow();
    if (_onBack) _onBack();
  });
  _help = new TutorialHelpButton(kTacticsLesson, nullptr, this);
  // White over the dark sheet in either theme, as the bar's other icons: a glyph icon is drawn in
  // its own colour, not the button's palette.
  _help->setIcon(materialIcon(QStringLiteral("help_outline"), tacticsInks().barIcon));
  _saved = new TacticsBarButton(QStringLiteral("folder"), this);
  _save = new TacticsBarButton(QStringLiteral("bookmark_add"), this);
  _reset = new TacticsBarButton(QStringLiteral("restart_alt"), this);
  TutorialTarget::mark(_saved, TutorialAnchor::tacticsSaved);
  TutorialTarget::mark(_save, TutorialAnchor::tacticsSave);
  TutorialTarget::mark(_reset, TutorialAnchor::tacticsReset);
  connect(_saved, &QAbstractButton::clicked, this, [this] { _openSaved(); });
  connect(_save, &QAbstractButton::clicked, this, [this] { (void)_showSaveDialog(); });
  connect(_reset, &QAbstractButton::clicked, this, [this] { (void)_resetBoard(); });

  _toolbar = new DrawingToolbar(_controller, this);
  TutorialTarget::mark(_toolbar, TutorialAnchor::tacticsDrawMode);
  connect(_toolbar, &DrawingToolbar::resized, this, &TacticsScreen::placeToolbar);

  connect(_controller, &DrawingController::changed, this, &TacticsScreen::_onBoardChanged);
  // The drawing is carried with the stones by one rule, so it stays on them at any size.
  connect(_board, &TacticsBoardWidget::carried, _controller,
          [controller = _controller](const TacticsCarry& carry) { controller->carryPoints(carry); });
  // The shell's tabs are not torn down when the application quits: write what stands now.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &TacticsScreen::writeAutosaveNow);

  retranslate();
}

TacticsScreen::~TacticsScreen() {
  disconnect(_controller, nullptr, this, nullptr);
  disconnect(qApp, nullptr, this, nullptr);
  writeAutosaveNow();
}

QAbstractButton* TacticsScreen::backButton() const { return _back; }
QAbstractButton* TacticsScreen::savedButton() const { return _saved; }
QAbstractButton* TacticsScreen::saveButton() const { return _save; }
QAbstractButton* TacticsScreen::resetButton() const { return _reset; }

void TacticsScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  _back->setToolTip(s.back());
  _saved->setToolTip(s.savedSituations());
  _save->setToolTip(s.saveSituation());
  _reset->setToolTip(s.tooltipResetBoard());
  _help->setTutorialAvailable(tutorialAvailable(), s.tutorialHelpTooltip());
  _toolbar->retranslate();
  if (width() > 0) resizeEvent(nullptr);
}

AppNavigator* TacticsScreen::navigator() const {
  if (_services.navigator) return _services.navigator;
  Route* route = Route::of(this);
  return route ? route->navigator() : nullptr;
}

QSizeF TacticsScreen::boardBox() const { return _board->boardSize().value_or(QSizeF(_lastSize)); }

Clock& TacticsScreen::clock() const { return _services.clock ? *_services.clock : Clock::system(); }

SnackBars* TacticsScreen::snackBars() const {
  // A snack bar layer that went away first (shutdown) is not used.
  if (_snackBarsIsObject && _snackBarsObject.isNull()) return nullptr;
  return _services.snackBars;
}

void TacticsScreen::showFailure(const QString& what, const std::exception& error) {
  const QString reason = QString::fromUtf8(error.what());
  qWarning().noquote() << "[TacticsScreen]" << what << "failed:" << reason;
  if (SnackBars* bars = snackBars())
    bars->showSnackBar({.message = AppLocale::s().saveFailed() + QStringLiteral(": ") + reason,
                        .duration = kFailureNotice});
}

// ---- Autosave -------------------------------------------------------------------------------

void TacticsScreen::boardAreaResized(QSize size) {
  if (size == _lastSize) return;
  _lastSize = size;
  afterNextFrame(this, [this] { _loadAutoSave(); });
}

void TacticsScreen::_loadAutoSave() {
  if (_autosaveRead || _lastSize.isEmpty()) return;
  // Marked first: the autosave is read at most once in the screen's life, whatever follows.
  _autosaveRead = true;
  if (!_services.storage.readAutosave) return;
  try {
    const std::optional<QString> text = _services.storage.readAutosave();
    if (!text || text->isEmpty()) return;
    const TacticsSnapshot snapshot = decodeTacticsAutosave(*text);
    // The strokes first, in the box they were drawn in: placing the stones carries them along.
    _controller->loadStrokes(snapshot.strokes, snapshot.boardSize.value_or(boardBox()));
    _board->loadStones(snapshot.stones, snapshot.boardSize);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[TacticsScreen] autosave not read:" << e.what();
  }
}

void TacticsScreen::_onBoardChanged() {
  _autosaveTimer = clock().callAfter(kAutosaveDelay, [this] { _saveAutoSave(); });
}

bool TacticsScreen::_saveAutoSave() {
  // Before the stored board was read, writing would replace it by the starting position.
  if (!_autosaveRead || _lastSize.isEmpty() || !_services.storage.writeAutosave) return true;
  try {
    _services.storage.writeAutosave(
        encodeTacticsAutosave(_board->exportStones(), _controller->exportStrokes(boardBox()), _board->boardSize()));
  } catch (const std::exception& e) {
    // Shown once until a write succeeds again: the timer would repeat it on every change.
    if (!_autosaveFailureShown) {
      _autosaveFailureShown = true;
      showFailure(QStringLiteral("autosave"), e);
    } else {
      qWarning().noquote() << "[TacticsScreen] autosave failed again:" << e.what();
    }
    return false;
  }
  _autosaveFailureShown = false;
  return true;
}

void TacticsScreen::writeAutosaveNow() {
  _autosaveTimer.reset();
  _saveAutoSave();
}

void TacticsScreen::applySituation(const QList<TacticStone>& stones, const QList<TacticStroke>& strokes) {
  // Both at fractions of the box as it is now: a situation does not record the box it was saved in.
  _controller->loadStrokes(strokes, boardBox());
  _board->loadStones(stones);
  // An opened situation replaces whatever the autosave held, even before it was read.
  _autosaveRead = true;
  writeAutosaveNow();
}

// ---- Top bar actions ------------------------------------------------------------------------

QCoro::Task<void> TacticsScreen::_resetBoard() {
  AppNavigator* nav = navigator();
  if (nav == nullptr) co_return;
  const AppStrings& s = AppLocale::s();
  QPointer<TacticsScreen> self(this);
  // Built before the await: temporaries inside a co_await expression are not safe with GCC 12.
  ConfirmDialogOptions question{
      .title = s.resetBoardTitle(), .message = s.resetBoardContent(), .confirmLabel = s.resetLabel()};
  QCoro::Task<bool> asking = showConfirmDialog(*nav, std::move(question));
  const bool confirmed = co_await asking;
  if (!self || !confirmed) co_return;
  _board->reset();
  _controller->clear();
  writeAutosaveNow();
}

void TacticsScreen::_openSaved() {
  AppNavigator* nav = navigator();
  if (nav == nullptr) return;
  auto savedView = std::make_shared<QPointer<QWidget>>();
  auto* saved = new TacticsSavedScreen(
      [this, savedView](const TacticBoard& board) {
        if (*savedView) {
          if (Route* route = Route::of(*savedView)) route->close();
        }
        const QList<TacticStone> stones = board.stones;
        const QList<TacticStroke> strokes = board.strokes;
        afterNextFrame(this, [this, stones, strokes] {
          if (!_lastSize.isEmpty()) applySituation(stones, strokes);
        });
      },
      _services);
  *savedView = saved;
  (void)nav->push(std::make_unique<PageRoute>(saved, QStringLiteral("tacticsSaved")));
}

QCoro::Task<void> TacticsScreen::_showSaveDialog() {
  AppNavigator* nav = navigator();
  if (nav == nullptr || _lastSize.isEmpty()) co_return;
  // The situation is the board as it was when Save was pressed.
  const std::optional<QString> preview = captureBoardPreview(_boardArea);
  const QList<TacticStone> stones = _board->exportStones();
  const QList<TacticStroke> strokes = _controller->exportStrokes(boardBox());
  QPointer<TacticsScreen> self(this);
  RouteFuture<QString> answer = nav->push<QString>(makeSaveSituationDialog());
  const std::optional<QString> typed = co_await std::move(answer);
  if (!self || !typed) co_return;

  const AppStrings& s = AppLocale::s();
  const QString trimmed = typed->trimmed();
  TacticBoard board;
  board.name = trimmed.isEmpty() ? s.situationUntitled() : trimmed;
  const QDateTime now = clock().now();
  std::vector<TacticBoard> stored;
  try {
    if (_services.storage.loadBoards) stored = _services.storage.loadBoards();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[TacticsScreen] boards not read for a new id:" << e.what();
  }
  board.id = nextTacticBoardId(now.toMSecsSinceEpoch(), stored);
  board.createdAt = DateTime::fromMicroseconds(now.toMSecsSinceEpoch() * 1000, false);
  board.stones = stones;
  board.strokes = strokes;
  board.preview = preview;
  try {
    if (!_services.storage.addBoard) throw std::runtime_error("no store");
    _services.storage.addBoard(board);
  } catch (const std::exception& e) {
    showFailure(QStringLiteral("situation save"), e);
    co_return;
  }
  if (SnackBars* bars = snackBars())
    bars->showSnackBar({.message = s.situationSaved() + QStringLiteral(": ") + board.name});
}

// ---- Layout ---------------------------------------------------------------------------------

void TacticsScreen::placeToolbar() {
  const QSize hint = _toolbar->sizeHint();
  _toolbar->setGeometry(width() - kToolbarRight - hint.width(), kToolbarTop, hint.width(), hint.height());
}

void TacticsScreen::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  _boardArea->setGeometry(rect());
  _band->setGeometry(0, 0, width(), TacticsTopBand::kHeight);
  const int buttonTop = (TacticsTopBand::kHeight - TacticsBarButton::kSide) / 2;
  _back->move(kBarPadding, buttonTop);
  int right = width() - kBarPadding;
  for (TacticsBarButton* b : {_reset, _save, _saved}) {
    right -= TacticsBarButton::kSide;
    b->move(right, buttonTop);
  }
  const QSize help = _help->sizeHint().expandedTo(_help->minimumSize());
  _help->setGeometry(right - help.width(), (TacticsTopBand::kHeight - help.height()) / 2, help.width(),
                     help.height());
  placeToolbar();
}

void TacticsScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), tacticsInks().screenGround);
}

}  // namespace brumora
