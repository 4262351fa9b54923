/*
 * Collects the four required answers and the optional note for one delivery and turns them into a
 * ShotRecord. The constructor builds the widgets, copies an edited shot into the optional members
 * through _prefill() and sets the first Done state through _refresh(). From then on a tap in a row
 * goes through _onTapped() into its member, while the note text stays in its field until _record()
 * reads it. _submit() and _cancel() answer through the enclosing Route and do nothing outside one.
 * An event filter on the application adds Ctrl+Enter and takes the focus out of the note when a
 * click lands elsewhere in the dialog.
 */
#include "board/shot_details_dialog.h"

#include "l10n/app_locale.h"
#include "board/shot_details_parts.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brumora {
namespace {

using shot_dialog::NoteField;
using shot_dialog::ProgressStrip;
using shot_dialog::SegItem;
using shot_dialog::SegmentedRow;

struct DialogStyle {
  int preferredWidth = 460;
  int sidePadding = 24;
  int bottomPadding = 20;
  int handleAreaHeight = 22;
  QSize handle{32, 4};
  int titleGap = 2;
  int sectionGap = 16;
  int captionGap = 6;
  int rowGap = 14;
  int buttonsGap = 20;
  int buttonSpacing = 12;
  int buttonTextPadding = 8;
};
constexpr DialogStyle kDialogStyle;

// The short bar above the title.
class HandleBar : public QWidget {
 public:
  HandleBar() { setFixedHeight(kDialogStyle.handleAreaHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurfaceVariant, 0.4));
    QRectF bar(QPointF(), QSizeF(kDialogStyle.handle));
    // The bar keeps its 32 by 4 size however wide the dialog gets; the corner radius of half its
    // height, 2, makes the ends round.
    bar.moveCenter(QRectF(rect()).center());
    p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
  }
};

// One line of text cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Width 0 lets the layout squeeze the label below the width of its text; QLabel's own minimum
  // would make a long line hold the dialog wide.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  // Painted by hand because QLabel cuts plain text off without an ellipsis. The text is shortened
  // again at each paint, so a resize needs no extra work.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()),
               elidedOneLine(fontMetrics(), text(), contentsRect().width()));
  }
};

// Asks for the whole body's height, so the dialog is as tall as its content and scrolls only
// when the window is lower than that.
class FittingScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // QScrollArea caps its own hint at a multiple of the font height, which would make a tall body
  // scroll even in a high window.
  [[nodiscard]] QSize sizeHint() const override {
    const QSize body = widget() != nullptr ? widget()->sizeHint() : QSize();
    const int frame = 2 * frameWidth();
    return {body.width() + frame, body.height() + frame};
  }
};

QLabel* caption(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = appFont(TextStyle::labelLarge);
  font.setWeight(QFont::Bold);
  label->setFont(font);
  return label;
}

// The first value of an item is what ends up in ShotRecord::shotCategory, the last is the
// translated label. The keys must not depend on the language, or a stored shot would not find its
// segment again.
QList<SegItem> typeItems(const AppStrings& s) {
  return {{QStringLiteral("draw"), {}, s.shotDraw()},
          {QStringLiteral("guard"), {}, s.shotGuard()},
          {QStringLiteral("tap"), {}, s.shotTap()},
          {QStringLiteral("hit"), {}, s.shotHit()}};
}

QList<SegItem> difficultyItems() {
  QList<SegItem> items;
  // For 3 the item holds the value 3, an icon line of three stars and the label "3".
  for (qint64 stars = 1; stars <= 4; ++stars)
    items.append({stars, QString(stars, QChar(0x2605)), QString::number(stars)});
  return items;
}

QList<SegItem> percentItems() {
  QList<SegItem> items;
  for (qint64 percent : {0, 25, 50, 75, 100})
    items.append({percent, {}, QString::number(percent) + u'%'});
  // The value -1 is a real answer meaning "no percent": it counts towards a complete form, and
  // _record() leaves scorePercent unset for it.
  items.append({qint64(-1), {}, QString(QChar(0x2014))});
  return items;
}

QList<SegItem> turnItems(const AppStrings& s) {
  return {{QStringLiteral("in"), QString(QChar(0x21BB)), s.turnInLabel()},
          {QStringLiteral("out"), QString(QChar(0x21BA)), s.turnOutLabel()}};
}

// Missing, empty and whitespace-only text all become none, so the record holds either no note or
// one with visible text: "  wide " is stored as "wide".
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// Indexed by ShotDetailsDialog::Row. This array, kRowEvents, and the captions and items in
// _buildBody() must keep the order of that enum, because they are read by plain index.
constexpr TutorialAnchor kRowAnchors[] = {TutorialAnchor::shotDialogType,
                                          TutorialAnchor::shotDialogDifficulty,
                                          TutorialAnchor::shotDialogPercent,
                                          TutorialAnchor::shotDialogTurn};
constexpr TutorialEvent kRowEvents[] = {TutorialEvent::shotTypeSet, TutorialEvent::difficultySet,
                                        TutorialEvent::percentSet, TutorialEvent::turnSet};

// Apart from the keypad bit, which the keypad's Enter carries, the modifiers must be exactly Ctrl:
// Ctrl+Shift+Enter does not submit.
bool isSubmitKey(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

}  // namespace

ShotDetailsDialog::ShotDetailsDialog(ShotDetailsDialogOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // Takes the focus when a click lands outside the note field.
  setFocusPolicy(Qt::ClickFocus);
  auto* scroll = new FittingScrollArea();
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // no tab stop of its own; clicks focus the dialog
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Takes ownership of the body and switches its autoFillBackground on, so the reset below has to
  // come after this call.
  scroll->setWidget(_buildBody());
  // The dialog's surface shows through, round corners included.
  _body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  // Both calls need the widgets made by _buildBody(). Setting a row's value emits no tapped(), so
  // the strip and the Done button have to be refreshed explicitly after the prefill.
  _prefill();
  _refresh();
  // Installed on the application because a key press goes to the focused child and a click to the
  // widget under the mouse; a filter on the dialog itself would miss both.
  qApp->installEventFilter(this);
}

// Stops the filter before the base destructor deletes the children that eventFilter() looks at.
ShotDetailsDialog::~ShotDetailsDialog() { qApp->removeEventFilter(this); }

// The width is the same for any content; just the height comes from the layout, and through it
// from FittingScrollArea.
QSize ShotDetailsDialog::sizeHint() const {
  return {kDialogStyle.preferredWidth, QWidget::sizeHint().height()};
}

shot_dialog::SegmentedRow* ShotDetailsDialog::row(Row row) const {
  return _rows[static_cast<int>(row)];
}

// Runs before _prefill(), so it may read _options but not the answer members, which are still
// empty. The returned body has no parent until the scroll area takes it.
QWidget* ShotDetailsDialog::_buildBody() {
  const AppStrings& s = AppLocale::s();
  _body = new QWidget();
  // With the layout installed on _body from the start, each widget added below gets its parent at
  // once.
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(kDialogStyle.sidePadding, 0, kDialogStyle.sidePadding,
                             kDialogStyle.bottomPadding);
  column->setSpacing(0);

  column->addWidget(new HandleBar());
  // An edited shot shows the edit title without a number; a new shot number 5 shows the shot label
  // followed by " #5".
  const bool editing = _options.existingShot.has_value();
  _title = new QLabel(editing ? s.edit()
                              : s.shotLabel() + QStringLiteral(" #") +
                                    QString::number(_options.shotNumber));
  _title->setObjectName(QStringLiteral("shotDialogTitle"));
  _title->setFont(appFont(TextStyle::titleLarge));
  _title->setAlignment(Qt::AlignCenter);
  column->addWidget(_title);
  column->addSpacing(kDialogStyle.titleGap);
  _playerLine = new ElidedLabel(_options.playerLine);
  _playerLine->setObjectName(QStringLiteral("shotDialogPlayer"));
  _playerLine->setFont(appFont(TextStyle::bodySmall));
  _playerLine->setProperty("textRole", QStringLiteral("variant"));
  _playerLine->setAlignment(Qt::AlignCenter);
  column->addWidget(_playerLine);
  // Only once it has a parent: a parentless widget made visible opens a window of its own.
  _playerLine->setVisible(!_options.playerLine.isEmpty());
  column->addSpacing(kDialogStyle.sectionGap);

  _progress = new ProgressStrip();
  column->addWidget(_progress);
  column->addSpacing(kDialogStyle.sectionGap);
  auto* divider = new QFrame();
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);
  column->addSpacing(kDialogStyle.sectionGap);

  const QString captions[] = {s.shotType(), s.difficulty(), s.executionPercent(), s.turnLabel()};
  const QList<SegItem> items[] = {typeItems(s), difficultyItems(), percentItems(), turnItems(s)};
  for (int i = 0; i < 4; ++i) {
    auto* section = new QWidget();
    auto* sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(kDialogStyle.captionGap);
    sectionColumn->addWidget(caption(captions[i]));
    _rows[i] = new SegmentedRow(items[i]);
    sectionColumn->addWidget(_rows[i]);
    // The anchor goes on the section rather than on the row, so it takes in the caption too.
    TutorialTarget::mark(section, kRowAnchors[i]);
    column->addWidget(section);
    column->addSpacing(kDialogStyle.rowGap);
    const Row row = static_cast<Row>(i);
    connect(_rows[i], &SegmentedRow::tapped, this,
            [this, row](const QVariant& value) { _onTapped(row, value); });
  }

  _note = new NoteField(s.noteOptional());
  TutorialTarget::mark(_note, TutorialAnchor::shotDialogComment);
  column->addWidget(_note);
  column->addSpacing(kDialogStyle.buttonsGap);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(kDialogStyle.buttonSpacing);
  _cancelButton = new QPushButton(s.cancel());
  setButtonVariant(_cancelButton, ButtonVariant::outlined);
  _doneButton = new QPushButton(s.done());
  setButtonVariant(_doneButton, ButtonVariant::filled);
  for (QPushButton* b : {_cancelButton, _doneButton}) {
    b->setCursor(Qt::PointingHandCursor);
    // Widths follow the stretch factors alone: one third and two thirds. The narrower side
    // padding keeps "Cancel" whole in a narrow window.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("padding: 0 %1px;").arg(kDialogStyle.buttonTextPadding));
  }
  buttons->addWidget(_cancelButton, 1);
  buttons->addWidget(_doneButton, 2);
  TutorialTarget::mark(_doneButton, TutorialAnchor::shotDialogDone);
  connect(_cancelButton, &QPushButton::clicked, this, [this] { _cancel(); });
  connect(_doneButton, &QPushButton::clicked, this, [this] { _submit(); });
  column->addLayout(buttons);
  return _body;
}

void ShotDetailsDialog::_prefill() {
  if (const auto& shot = _options.existingShot) {
    _category = shot->shotCategory;
    _difficulty = shot->difficulty;
    // A stored shot without a percent selects the dash segment. For a new shot _percent stays
    // unset, so nothing is selected and the question still counts as open.
    _percent = shot->scorePercent.value_or(-1);
    _turn = shot->turn;
    if (shot->note) _note->setText(*shot->note);
    _tacticNote = shot->tacticNote;
    _teamNote = shot->teamNote;
  }
  // The two start texts have no field in the dialog: they pass through the members to _record(). A
  // blank start text is ignored, and one with content replaces only a missing or blank stored
  // note.
  if (!isBlank(_options.initialTacticNote) && isBlank(_tacticNote))
    _tacticNote = _options.initialTacticNote;
  if (!isBlank(_options.initialTeamNote) && isBlank(_teamNote))
    _teamNote = _options.initialTeamNote;

  const auto text = [](const std::optional<QString>& v) -> std::optional<QVariant> {
    return v ? std::optional<QVariant>(*v) : std::nullopt;
  };
  // Where std::int64_t is long, QVariant has no constructor for it, so the number goes through
  // qint64, the type the items hold. An unset member stays none and clears its row.
  const auto number = [](const std::optional<std::int64_t>& v) -> std::optional<QVariant> {
    return v ? std::optional<QVariant>(QVariant(qint64(*v))) : std::nullopt;
  };
  _rows[0]->setValue(text(_category));
  _rows[1]->setValue(number(_difficulty));
  _rows[2]->setValue(number(_percent));
  _rows[3]->setValue(text(_turn));
}

void ShotDetailsDialog::_onTapped(Row row, const QVariant& value) {
  switch (row) {
    case Row::shotType: _category = value.toString(); break;
    case Row::difficulty: _difficulty = value.toLongLong(); break;
    case Row::percent: _percent = value.toLongLong(); break;
    case Row::turn: _turn = value.toString(); break;
  }
  // Follows the assignment because it counts the filled members. The tutorial event comes last,
  // when the strip and the Done button already show the new state.
  _refresh();
  TutorialEvents::emit(this, kRowEvents[static_cast<int>(row)]);
}

void ShotDetailsDialog::_refresh() {
  _progress->setFilledCount(_filledCount());
  _doneButton->setEnabled(_isComplete());
}

// With only type and turn chosen this gives 1 + 0 + 0 + 1 = 2. The note does not count, as it is
// optional.
int ShotDetailsDialog::_filledCount() const {
  return int(_category.has_value()) + int(_difficulty.has_value()) + int(_percent.has_value()) +
         int(_turn.has_value());
}

bool ShotDetailsDialog::_isComplete() const { return _filledCount() == 4; }

// Requires _isComplete(): the four answers are dereferenced without a check, which _submit() makes
// beforehand. The record starts out empty even when editing, so what is not set here keeps its
// default.
ShotRecord ShotDetailsDialog::_record() const {
  ShotRecord shot;
  shot.gameId = _options.gameId;
  shot.endNumber = _options.endNumber;
  shot.shotNumber = _options.shotNumber;
  shot.team = _options.team;
  shot.shotCategory = *_category;
  shot.difficulty = *_difficulty;
  // Keeps the marker out of the record: 75 is stored as 75, while -1 leaves scorePercent as
  // constructed.
  if (*_percent != -1) shot.scorePercent = *_percent;
  shot.turn = *_turn;
  shot.playerName = _options.playerLine;
  shot.note = trimmedOrNone(_note->text());
  shot.tacticNote = trimmedOrNone(_tacticNote);
  shot.teamNote = trimmedOrNone(_teamNote);
  shot.targetX = _options.targetX;
  shot.targetY = _options.targetY;
  return shot;
}

void ShotDetailsDialog::_submit() {
  // A disabled Done button already blocks clicks, but Ctrl+Enter arrives here from the event
  // filter without passing the button.
  if (!_isComplete()) return;
  if (Route* route = Route::of(this)) route->close(_record());
}

void ShotDetailsDialog::_cancel() {
  if (Route* route = Route::of(this)) route->close();
}

bool ShotDetailsDialog::eventFilter(QObject* watched, QEvent* event) {
  // This filter sees the events of all objects in the application's main thread, so the cheap type
  // test comes first.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  // The cast is null for objects that are not widgets, such as the window object that receives a
  // key press before the focused widget does. The isCurrent() test below leaves input alone while
  // another route is on top.
  auto* widget = qobject_cast<QWidget*>(watched);
  Route* route = Route::of(this);
  if (widget == nullptr || route == nullptr || !route->isCurrent())
    return QWidget::eventFilter(watched, event);

  if (type == QEvent::KeyPress) {
    // Tests the route's whole view, so the shortcut also works while the focus is on a widget
    // around the dialog.
    const bool inRoute = widget == route->view() || route->view()->isAncestorOf(widget);
    if (inRoute && isSubmitKey(static_cast<QKeyEvent*>(event))) {
      _submit();
      // Consumed even when the form is incomplete and _submit() did nothing, so the key never
      // reaches the note editor.
      return true;
    }
  } else if ((widget == this || isAncestorOf(widget)) && widget != _note &&
             !_note->isAncestorOf(widget) && _note->editor()->hasFocus()) {
    // Segments refuse the focus, so without this a click on one would leave the cursor in the
    // note. The press is not consumed, and the widget under the mouse still handles it.
    setFocus(Qt::MouseFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

std::unique_ptr<DialogRoute> makeShotDetailsDialog(ShotDetailsDialogOptions options) {
  return std::make_unique<DialogRoute>(
      new ShotDetailsDialog(std::move(options)),
      PopupOptions{.barrierDismissible = false, .name = QStringLiteral("shotDetailsDialog")});
}

// The options come by value so that they live in the coroutine's own frame and do not depend on
// the caller's object.
QCoro::Task<std::optional<ShotRecord>> showShotDetailsDialog(AppNavigator& navigator,
                                                             ShotDetailsDialogOptions options) {
  co_return co_await navigator.push<ShotRecord>(makeShotDetailsDialog(std::move(options)));
}

}  // namespace brumora
