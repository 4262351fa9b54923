/*
 * Shows a recorded game shot by shot: a board, replay and overlay buttons, a step control, and one
 * row each for ends and shots. The selection object holds the state. Clicks, keys and swipes
 * change it through the select and step methods, then _rebuild pushes title, board state and row
 * options out to the widgets. After a change of end or shot the board's bottom edge is measured a
 * frame later and the spacer at the foot adjusted. Edits run as a coroutine that waits for a
 * dialog, merges the result into the stored shot and refreshes the selection.
 */
#include "screens/review/review_screen.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "models/curling_stone_colors.h"
#include "models/game_bounds.h"
#include "models/merge_edited_shot.h"
#include "board/shot_details_dialog.h"
#include "storage/game_store.h"
#include "screens/review/board/review_board_area.h"
#include "screens/review/review_step_nav.h"
#include "screens/review/core/review_title.h"
#include "tutorial/rect_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_target.h"
#include "ui/after_next_frame.h"
#include "ui/back_app_bar.h"
#include "ui/app_navigator.h"
#include "ui/focus_ring.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace brumora {

namespace {

// Lengths are in logical pixels; helpLesson is no length but the lesson handed to the help button.
struct ScreenStyle {
  int appBarHeight = 36;
  int appBarPadLeft = 8;  // room for the back button's focus ring at the window edge
  int appBarPadRight = 4;
  int titleSpacing = 12;  // keeps the back button's focus ring clear of the title
  int titlePx = 13;
  int backIconPx = 22;
  int boardInset = 6;
  int boardBottom = 2;
  int controlsInset = 12;
  int controlsVertical = 4;
  int controlsGap = 8;
  int squareSide = 36;
  int squareIconPx = 20;
  int squareRadius = 10;
  int helpLesson = 12;
};
constexpr ScreenStyle kStyle;

const QColor kPowerPlayRed = QColor::fromRgba(CurlingStoneColors::kRed);
const QColor kPowerPlayYellow = QColor::fromRgba(CurlingStoneColors::kYellow);

// A square button with an icon on a filled tile; its look is set by the screen.
class SquareIconButton : public QAbstractButton, public FocusRingShape {
 public:
  explicit SquareIconButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kStyle.squareSide, kStyle.squareSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  [[nodiscard]] QRectF focusRingRect() const override { return QRectF(rect()); }
  [[nodiscard]] qreal focusRingRadius() const override { return kStyle.squareRadius; }
  // Stores colour roles rather than colours; paintEvent resolves them, so each repaint uses the
  // theme of that moment.
  void setLook(const QString& icon, ColorRole fill, ColorRole content) {
    _icon = icon;
    _fill = fill;
    _content = content;
    update();
  }
  [[nodiscard]] const QString& iconName() const { return _icon; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, _fill));
    p.drawRoundedRect(QRectF(rect()), kStyle.squareRadius, kStyle.squareRadius);
    // The pressed tint goes over the tile but under the icon, so the glyph keeps its full colour.
    if (isDown()) {
      p.setBrush(themeColor(this, _content, 0.12));
      p.drawRoundedRect(QRectF(rect()), kStyle.squareRadius, kStyle.squareRadius);
    }
    p.setFont(materialIconFont(kStyle.squareIconPx));
    p.setPen(themeColor(this, _content));
    const char32_t glyph = materialGlyph(_icon);
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
  }

 private:
  QString _icon;
  ColorRole _fill = &ColorRoles::primaryContainer;
  ColorRole _content = &ColorRoles::onPrimaryContainer;
};

// True for the ancestor itself too, which isAncestorOf alone would deny. Objects that are not
// widgets, which an application-wide event filter also sees, give false.
bool belongsTo(const QObject* object, const QWidget* ancestor) {
  const auto* w = qobject_cast<const QWidget*>(object);
  return w && (w == ancestor || ancestor->isAncestorOf(w));
}

}  // namespace

// The app bar's title: one line cut with an ellipsis.
class GameReviewScreen::TitleText : public QWidget {
 public:
  explicit TitleText(QWidget* parent) : QWidget(parent) {
    QFont f(QString::fromLatin1(kAppFontFamily));
    f.setPixelSize(kStyle.titlePx);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // An unchanged text returns early, so the frequent _rebuild calls cost no repaint here.
  void setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    update();
  }
  [[nodiscard]] const QString& text() const { return _text; }
  // The width hint is 0 so that a long title cannot widen the window. The expanding policy gives
  // the title the room left in the bar, and paintEvent cuts the text to that width.
  [[nodiscard]] QSize sizeHint() const override { return {0, QFontMetrics(font()).height()}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(themeColor(this, &ColorRoles::onSurface));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(QFontMetrics(font()), _text, width()));
  }

 private:
  QString _text;
};

// The order of the steps matters: the layout creates the widgets that all later steps use, the
// selection opens before positions are applied to it, and _rebuild then shows the result. The body
// still reads `inputs`, so the initializers must not move from it.
GameReviewScreen::GameReviewScreen(GameReviewInputs inputs, ReviewScreenEnv env, QWidget* parent)
    : QWidget(parent),
      _discipline(Discipline::of(inputs.discipline, inputs.storage)),
      _selection(_discipline.rules(), inputs.game, inputs.shots),
      _teams(inputs.teams),
      _targetBoardBottom(inputs.targetBoardBottom),
      _readOnly(inputs.readOnly),
      _env(env) {
  // Later code dereferences the store without a check. Throwing here, before the event filter and
  // the board anchor are set up, leaves nothing to undo, as the destructor does not run for a
  // half-built screen.
  if (!_discipline.store()) throw std::logic_error("the review has no game store");
  setObjectName(QStringLiteral("gameReviewScreen"));
  setAutoFillBackground(true);
  _buildLayout();
  _boardArea->boardAnchor().attach();
  _selection.open(inputs.openAtLastShot);
  _initPositions(inputs);
  _rebuild();
  _bindKeys();
  // Mouse events over the board go to its child widgets, so the swipe is watched on the
  // application, where they pass before delivery.
  qApp->installEventFilter(this);
  // The step control refreshes its own texts; the title, row labels and tooltips are read anew
  // from the locale in _rebuild. With `this` as context the connection ends with the screen.
  if (AppLocaleProvider* provider = AppLocaleProvider::current()) {
    connect(provider, &AppLocaleProvider::localeChanged, this, [this] {
      _stepNav->retranslate();
      _rebuild();
    });
  }
}

// The child widgets are deleted later, by the base class destructor, so the board area is still
// alive here to detach its anchor.
GameReviewScreen::~GameReviewScreen() {
  qApp->removeEventFilter(this);
  _boardArea->boardAnchor().detach();
}

// The board box is the one stretched item of the column. Height given to the spacer at the bottom
// is therefore taken from the board, which is how _syncBoardBottomWithLive moves the board's lower
// edge.
void GameReviewScreen::_buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const BackAppBar bar = BackAppBar::build(this, {.height = kStyle.appBarHeight,
                                                 .padLeft = kStyle.appBarPadLeft,
                                                 .padRight = kStyle.appBarPadRight,
                                                 .gap = kStyle.titleSpacing,
                                                 .iconSize = kStyle.backIconPx,
                                                 .autoRaise = true,
                                                 .buttonSide = kStyle.appBarHeight});
  _backButton = bar.back;
  _title = new TitleText(bar.bar);
  bar.addTitle(_title);
  _help = new TutorialHelpButton(kStyle.helpLesson, &ColorRoles::onSurfaceVariant, bar.bar);
  bar.row->addWidget(_help);
  column->addWidget(bar.bar);

  auto* boardBox = new QWidget(this);
  auto* boardLayout = new QVBoxLayout(boardBox);
  boardLayout->setContentsMargins(kStyle.boardInset, 0, kStyle.boardInset, kStyle.boardBottom);
  // Edits run on after the returned task is dropped, as a QCoro task starts at the call and is not
  // cancelled with its object. The replay callback keeps the button right when the replay changes
  // without a click on it.
  _boardArea = new ReviewBoardArea(
      ReviewBoardAreaOptions{
          .onEdit = [this](std::int64_t shot) { (void)editShot(shot); },
          .onReplayingChanged = [this](bool) { _refreshControls(); },
          .onLaidOut = {},
          .clock = _env.clock},
      boardBox);
  _boardArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  boardLayout->addWidget(_boardArea);
  column->addWidget(boardBox, 1);

  auto* controls = new QWidget(this);
  auto* controlRow = new QHBoxLayout(controls);
  controlRow->setContentsMargins(kStyle.controlsInset, kStyle.controlsVertical,
                                 kStyle.controlsInset, kStyle.controlsVertical);
  controlRow->setSpacing(kStyle.controlsGap);
  auto* replay = new SquareIconButton(controls);
  connect(replay, &QAbstractButton::clicked, this, [this] { _toggleReplay(); });
  TutorialTarget::mark(replay, TutorialAnchor::reviewPlay);
  _replayButton = replay;
  controlRow->addWidget(replay);
  _stepNav = new ReviewStepNav(
      std::nullopt, [this](int delta) { return _stepShot(delta); }, _env.timing, controls);
  controlRow->addWidget(_stepNav, 1);
  auto* overlay = new SquareIconButton(controls);
  connect(overlay, &QAbstractButton::clicked, this, [this] { _toggleOverlay(); });
  TutorialTarget::mark(overlay, TutorialAnchor::reviewMarkupToggle);
  _overlayButton = overlay;
  controlRow->addWidget(overlay);
  column->addWidget(controls);

  // Both rows start with empty options; the first _rebuild fills them.
  _endRow = new ReviewSelectorRow({}, this);
  TutorialTarget::mark(_endRow, TutorialAnchor::reviewEndRow);
  column->addWidget(_endRow);
  _shotRow = new ReviewSelectorRow({}, this);
  TutorialTarget::mark(_shotRow, TutorialAnchor::reviewShotRow);
  column->addWidget(_shotRow);

  _spacer = new QWidget(this);
  _spacer->setFixedHeight(int(std::lround(_bottomSpacer)));
  column->addWidget(_spacer);
}

// Chooses where the positions come from. A read-only review takes what it was given, even nothing,
// and never asks the store. Otherwise a missing or empty list means loading them by the game's id.
void GameReviewScreen::_initPositions(const GameReviewInputs& inputs) {
  const bool given = inputs.positions && !inputs.positions->empty();
  if (_readOnly || given) {
    _selection.setGamePositions(inputs.positions.value_or(std::vector<StonePosition>{}));
    _selection.applySelection(_boardConstraints());
    return;
  }
  try {
    _selection.setGamePositions(_discipline.store()->loadStonePositionsOfGame(_selection.game().id));
  } catch (const std::exception& e) {
    // The board stays empty; the shots can still be stepped through and edited.
    _showSnack(AppLocale::s().loadFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    // Returns before applySelection, since there are no positions to apply; the constructor goes
    // on to _rebuild as usual.
    return;
  }
  _selection.applySelection(_boardConstraints());
}

std::optional<QSizeF> GameReviewScreen::_boardConstraints() const {
  return _boardArea->boardConstraints();
}

// Without a snack bar host in the environment the message is dropped, so callers need no check of
// their own.
void GameReviewScreen::_showSnack(const QString& message) {
  if (_env.snackBars) _env.snackBars->showSnackBar({.message = message});
}

QString GameReviewScreen::title() const { return _title->text(); }

QString GameReviewScreen::_currentShotTitle() const {
  const AppStrings& s = AppLocale::s();
  const std::optional<ShotRecord>& record = _selection.selectedRecord();
  // Becomes a null pointer when no shot is selected, which makes reviewShotTitle name the two
  // teams instead.
  return reviewShotTitle(_selection.game(), _selection.shots(), _teams,
                         record ? &*record : nullptr,
                         {.review = s.reviewTitle(),
                          .firstThrow = s.firstThrow(),
                          .secondThrow = s.secondThrow()});
}

// Some callbacks hold copies made now, such as the available ends and the power plays, while
// others read the selection through `this` when called. After a change of the selection the
// options must be built again, or the copies would be stale.
ReviewSelectorRowOptions GameReviewScreen::_endRowOptions() {
  const AppStrings& s = AppLocale::s();
  const std::set<std::int64_t> ends = _selection.availableEnds();
  const std::int64_t count = _selection.endCellCount();
  const std::int64_t gameEnds = _selection.game().ends;
  const QString extra = s.extraEndLabel();
  ReviewSelectorRowOptions o;
  o.label = s.endLabel();
  o.count = int(count);
  // drawnEnd maps the selected end to a cell of the row; when it gives none, no cell is marked as
  // selected.
  if (_selection.selectedEnd()) {
    if (const std::optional<int> end = drawnEnd(*_selection.selectedEnd())) o.selected = *end;
  }
  o.isEnabled = [ends](int n) { return ends.count(n) > 0; };
  o.onSelect = [this](int n) { _selectEnd(n); };
  o.labelFor = [=](int n) -> std::optional<QString> {
    return reviewEndLabel(n, gameEnds, count, extra);
  };
  o.hasNote = [this](int n) { return _selection.endHasNote(n); };
  o.hasMaxDifficulty = [this](int n) { return endHasMaxDifficultyShot(_selection.shots(), n); };
  // The ends where a side called its power play carry its badge (none without power plays).
  const std::map<std::int64_t, QString> powerPlays = _selection.powerPlayEnds();
  const Game& game = _selection.game();
  // The red side's badge takes the game's first team colour and the yellow side's the second, so
  // badges follow the stone colours chosen for the game.
  const QColor red =
      QColor::fromRgba(CurlingStoneColors::getColor(game.team1Color, kPowerPlayRed.rgba()));
  const QColor yellow =
      QColor::fromRgba(CurlingStoneColors::getColor(game.team2Color, kPowerPlayYellow.rgba()));
  o.badgeFor = [powerPlays](int n) -> std::optional<QString> {
    if (!powerPlays.count(n)) return std::nullopt;
    return QStringLiteral("PP");
  };
  o.badgeColorFor = [powerPlays, red, yellow](int n) -> std::optional<QColor> {
    const auto it = powerPlays.find(n);
    if (it == powerPlays.end()) return std::nullopt;
    // Any side stored other than "red" takes the yellow side's colour.
    return it->second == QLatin1String("red") ? red : yellow;
  };
  o.timing = _env.timing;
  return o;
}

// The selected end is captured by value, so notes and difficulty marks belong to the end that was
// selected when the row was built. With no end selected, no cell gets either mark.
ReviewSelectorRowOptions GameReviewScreen::_shotRowOptions() {
  const std::set<std::int64_t> shots = _selection.availableShotsInSelectedEnd();
  const std::optional<std::int64_t> end = _selection.selectedEnd();
  ReviewSelectorRowOptions o;
  o.label = AppLocale::s().shotLabel();
  o.count = _selection.shotCellCount();
  if (_selection.selectedShot()) o.selected = int(*_selection.selectedShot());
  o.isEnabled = [shots](int n) { return shots.count(n) > 0; };
  o.onSelect = [this](int n) { _selectShot(n); };
  o.hasNote = [this, end](int n) { return end && _selection.shotHasNote(*end, n); };
  o.hasMaxDifficulty = [this, end](int n) {
    return end && shotIsMaxDifficulty(_selection.shots(), *end, n);
  };
  // Left unset in a read-only review, so a long press has no handler; editShot also refuses by
  // itself, which covers the board's edit callback.
  if (!_readOnly) o.onLongPress = [this](int n) { (void)editShot(n); };
  o.timing = _env.timing;
  return o;
}

// Pushes the whole state to every part instead of tracking what changed, so any change of the
// selection or the overlay needs just this one call. It does not align the board; _applyAndAlign
// adds that.
void GameReviewScreen::_rebuild() {
  _title->setText(_currentShotTitle());
  const std::optional<ShotRecord>& record = _selection.selectedRecord();
  _boardArea->setState({.discipline = _discipline,
                        .game = _selection.game(),
                        .selectedEnd = _selection.selectedEnd(),
                        .selectedRecord = record,
                        .shown = _selection.shown(),
                        .previous = _selection.previous(),
                        .staticStones = _selection.staticStones(),
                        .overlayShown = _overlayShown,
                        .readOnly = _readOnly});
  // No selected shot and a shot without a note look the same to the step control.
  _stepNav->setNote(record ? record->note : std::nullopt);
  _endRow->setOptions(_endRowOptions());
  _shotRow->setOptions(_shotRowOptions());
  _spacer->setFixedHeight(int(std::lround(_bottomSpacer)));
  _help->setTutorialAvailable(tutorialAvailable(), AppLocale::s().tutorialHelpTooltip());
  _refreshControls();
}

// Kept apart from _rebuild so that the start or end of a replay updates the two buttons without
// setting the board state again.
void GameReviewScreen::_refreshControls() {
  const AppStrings& s = AppLocale::s();
  const std::optional<ShotRecord>& record = _selection.selectedRecord();
  // The cast holds because _buildLayout stores a SquareIconButton in this member, as it does for
  // the overlay button.
  auto* replay = static_cast<SquareIconButton*>(_replayButton);
  // A shot without a target x offers no replay, so its button is hidden.
  replay->setVisible(record && record->targetX.has_value());
  if (_boardArea->isReplaying()) {
    replay->setLook(QStringLiteral("stop"), &ColorRoles::errorContainer,
                    &ColorRoles::onErrorContainer);
    replay->setToolTip(s.pause());
  } else {
    replay->setLook(QStringLiteral("play_arrow"), &ColorRoles::primaryContainer,
                    &ColorRoles::onPrimaryContainer);
    replay->setToolTip(s.playShot());
  }
  auto* overlay = static_cast<SquareIconButton*>(_overlayButton);
  // The icon shows the present state and the tooltip names what a click will do: an open eye goes
  // with the text for hiding.
  if (_overlayShown) {
    overlay->setLook(QStringLiteral("visibility"), &ColorRoles::primaryContainer,
                     &ColorRoles::onPrimaryContainer);
    overlay->setToolTip(s.hideOverlay());
  } else {
    overlay->setLook(QStringLiteral("visibility_off"), &ColorRoles::surfaceContainerHighest,
                     &ColorRoles::onSurfaceVariant);
    overlay->setToolTip(s.showOverlay());
  }
}

// Aligns at the first show only. The measurement waits a frame because the layout must have given
// the board its real geometry; later alignments come from _applyAndAlign.
void GameReviewScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_aligned) return;
  _aligned = true;
  afterNextFrame(this, [this] { _syncBoardBottomWithLive(); });
}

// Works out a new spacer height from the present one, the wanted board bottom and the measured
// one. Nothing changes when the board cannot be measured or reviewBottomSpacer gives no new
// height.
void GameReviewScreen::_syncBoardBottomWithLive() {
  const std::optional<double> bottom = ReviewBoardArea::measureBottom(_boardArea);
  if (!bottom) return;
  const std::optional<double> next =
      reviewBottomSpacer(_bottomSpacer, _targetBoardBottom, *bottom);
  if (!next) return;
  // The member keeps the fraction and only the widget is rounded: 12.4 is drawn as 12, but the
  // next calculation starts again from 12.4, so rounding errors do not add up.
  _bottomSpacer = *next;
  _spacer->setFixedHeight(int(std::lround(_bottomSpacer)));
}

// Measuring right after _rebuild would read the old geometry, so the alignment waits until the new
// state has been laid out.
void GameReviewScreen::_applyAndAlign() {
  _rebuild();
  afterNextFrame(this, [this] { _syncBoardBottomWithLive(); });
}

void GameReviewScreen::_selectEnd(std::int64_t end) {
  // The replay is stopped before the selection changes, so it does not run on over the stones of
  // another shot.
  _boardArea->stopReplay();
  _selection.selectEnd(end, _boardConstraints());
  _applyAndAlign();
}

void GameReviewScreen::_selectShot(std::int64_t number) {
  _boardArea->stopReplay();
  _selection.selectShot(number, _boardConstraints());
  _applyAndAlign();
}

// The results of the step methods are ignored here: a key pressed at the first or last shot or end
// does nothing.
void GameReviewScreen::_bindKeys() {
  // Anywhere in the review: Left and Right step through the shots, Up and Down go to the end
  // above or below in the end row (a focused row moves along itself with Left and Right).
  const auto bind = [this](Qt::Key key, std::function<void()> action) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    // Limits the keys to times when the screen or one of its descendants has the focus.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  bind(Qt::Key_Left, [this] { _stepShot(-1); });
  bind(Qt::Key_Right, [this] { _stepShot(1); });
  bind(Qt::Key_Up, [this] { _stepEnd(-1); });
  bind(Qt::Key_Down, [this] { _stepEnd(1); });
}

// Moves to the neighbouring available end, skipping gaps. With ends 1, 2 and 4 and end 2 selected,
// +1 finds 4 through upper_bound, and -1 finds 2 through lower_bound and steps back to 1. From 4,
// +1 finds nothing and returns false. Just the sign of `delta` counts.
bool GameReviewScreen::_stepEnd(int delta) {
  const std::set<std::int64_t> ends = _selection.availableEnds();
  if (ends.empty()) return false;
  const std::optional<std::int64_t> current = _selection.selectedEnd();
  std::optional<std::int64_t> target;
  // With no end selected, stepping back starts at the last end and stepping forward at the first.
  if (!current) {
    target = delta < 0 ? *ends.rbegin() : *ends.begin();
  } else if (delta < 0) {
    const auto it = ends.lower_bound(*current);
    if (it != ends.begin()) target = *std::prev(it);
  } else {
    const auto it = ends.upper_bound(*current);
    if (it != ends.end()) target = *it;
  }
  if (!target) return false;
  _selectEnd(*target);
  return true;
}

// Steps across the borders of ends, as stepReviewShot may return a shot of another end. Returns
// false, with nothing changed, when there is no shot to step to.
bool GameReviewScreen::_stepShot(int delta) {
  const std::optional<ReviewShotKey> target = stepReviewShot(
      _selection.shots(), delta, _selection.selectedEnd(), _selection.selectedShot());
  if (!target) return false;
  // The end must be selected first, because _selectShot takes just a number and applies it to the
  // current end. No selected end compares as different, so it is set as well.
  if (target->end != _selection.selectedEnd()) _selectEnd(target->end);
  _selectShot(target->shot);
  // Reported for steps by key, swipe or step control; a click on a cell of the shot row calls
  // _selectShot directly and does not pass here.
  TutorialEvents::emit(this, TutorialEvent::reviewShotChanged);
  return true;
}

void GameReviewScreen::_toggleReplay() {
  if (_boardArea->isReplaying()) {
    _boardArea->stopReplay();
  } else {
    _boardArea->playReplay();  // reports the play to a running lesson
  }
  _refreshControls();
}

void GameReviewScreen::_toggleOverlay() {
  _overlayShown = !_overlayShown;
  // A full rebuild, since the board receives the overlay flag as part of its state.
  _rebuild();
}

// Opens the details dialog for a shot of the selected end and stores what comes back. It returns
// without a dialog in a read-only review, with no end selected, for an unknown shot, or when the
// screen has no route with a navigator.
QCoro::Task<> GameReviewScreen::editShot(std::int64_t shotNumber) {
  if (_readOnly || !_selection.selectedEnd()) co_return;
  TutorialEvents::emit(this, TutorialEvent::reviewEditOpened);
  const ShotRecord* found = _selection.findShot(*_selection.selectedEnd(), shotNumber);
  if (!found) co_return;
  // A copy, because `found` points into the selection's data, which can change while the dialog is
  // open. It also serves below as the state the edit started from.
  const ShotRecord stored = *found;
  Route* route = Route::of(this);
  AppNavigator* navigator = route ? route->navigator() : nullptr;
  if (!navigator) co_return;
  ShotDetailsDialogOptions options{
      .gameId = stored.gameId,
      .endNumber = stored.endNumber,
      .shotNumber = stored.shotNumber,
      .team = stored.team,
      .targetX = stored.targetX,
      .targetY = stored.targetY,
      .playerLine = reviewThrowerName(_selection.game(), _selection.shots(), _teams, stored),
      .existingShot = stored};
  // The screen can be destroyed while the coroutine waits. The guard is tested right after the
  // wait, before any member is touched; a dialog closed without a result ends the edit at the same
  // place.
  QPointer<GameReviewScreen> self(this);
  auto dialog = showShotDetailsDialog(*navigator, std::move(options));
  std::optional<ShotRecord> edited = co_await std::move(dialog);
  if (!self || !edited) co_return;
  // The edit goes onto the shot as stored now: a run may have changed it, taken it back (an undo
  // on the recording device) or deleted its game since the review read it.
  std::optional<ShotRecord> merged;
  try {
    merged = _discipline.store()->changeShot(
        stored.gameId, stored.endNumber, stored.shotNumber,
        [&stored, &edited](ShotRecord& current) { applyShotEdit(current, stored, *edited); });
  } catch (const std::exception& e) {
    // Nothing was stored: the list and the screen keep the old record.
    _showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (!merged) {
    _leaveRemoved(stored.gameId);
    co_return;
  }
  // The list is updated with the merged record, not the dialog's, so it matches the store; the
  // screen is redrawn only if the selection reports a replacement.
  if (_selection.replaceShot(*merged)) _rebuild();
}

// Tells the user whether the delivery or its whole game is gone, then closes the page.
void GameReviewScreen::_leaveRemoved(const QString& gameId) {
  // Starts as true so that a failed lookup does not claim that the game was deleted.
  bool gameStored = true;
  try {
    gameStored = _discipline.store()->holdsGame(gameId);
  } catch (const std::exception&) {
    // Told as the delivery alone.
  }
  const AppStrings& s = AppLocale::s();
  qInfo().noquote() << "[GameReviewScreen] the edited delivery is no longer stored; nothing written";
  _showSnack(gameStored ? s.shotRemovedElsewhere() : s.gameRemovedElsewhere());
  // Closing comes last because the screen may go with its route; editShot likewise returns
  // straight after this call.
  if (Route* route = Route::of(this)) route->close();
}

// Follows left-button drags over the board without consuming them: the base class result is
// returned, so the board still gets its clicks.
bool GameReviewScreen::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
       type == QEvent::MouseButtonRelease) &&
      isVisible() && belongsTo(watched, _boardArea)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates keep the samples comparable whichever child of the board receives the
    // event.
    const double x = mouse->globalPosition().x();
    const auto t = std::int64_t(mouse->timestamp());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      _swipe.press(x, t);
    } else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
      _swipe.move(x, t);
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
      // A press at x 100 and a release at 160 after 100 ms make 600 px/s, above the limit of 250,
      // so the step is -1, the previous shot. If the release then passes again for a parent
      // widget, the swipe has already ended and gives no second step.
      if (const std::optional<int> step = _swipe.release(x, t)) _stepShot(*step);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Shows the review as a page of its own. editShot and _leaveRemoved find this route again through
// Route::of, so a screen placed elsewhere without a route opens no edit dialog.
RouteFuture<std::any> GameReviewScreen::open(AppNavigator& navigator, GameReviewInputs inputs,
                                             ReviewScreenEnv env) {
  return navigator.push(std::make_unique<PageRoute>(
      new GameReviewScreen(std::move(inputs), env), QString::fromLatin1(kRouteName)));
}

}  // namespace brumora
