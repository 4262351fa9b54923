/*
 * Builds the overlay's card once and then rewrites it in place. The constructor makes two stacked
 * panes, one for a running step and one for the finished run, and refresh shows one of them and
 * fills it from the stored run, cover and actions. setRun, setActions and a language change all go
 * through refresh. The height functions add up the same sizes the constructor gives the layouts,
 * so the overlay can ask for a size at a given width before placing the card.
 */
#include "tutorial/overlay/tutorial_bubble.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "tutorial/overlay/tutorial_card_style.h"
#include "tutorial/overlay/tutorial_wrap_row.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brumora {

namespace {

// Pixel sizes used both to build the layouts and to measure them in stepHeight and doneHeight; a
// gap changed in just one of the two places gives a card of the wrong height. The margins are left
// 16, top 4, right 8, bottom 8.
struct BubbleStyle {
  QMargins margins{16, 4, 8, 8};
  int counterSize = 12;
  int textSize = 15;
  int lineHeightPercent = 135;
  int textRightPadding = 8;  // the text ends where the exit icon's glyph does
  int noteSize = 13;
  int noteGap = 6;
  int buttonsGap = 4;
  int buttonSpacing = 8;
  int collapseIcon = 22;
  int exitIcon = 20;
  int doneTitleSize = 17;
  int doneTitleTop = 8;
  int doneGap = 12;
};
constexpr BubbleStyle kStyle;

// `parent` may be null for a label that is handed to another widget afterwards, as the step text
// is to the scroll area.
QLabel* label(QWidget* parent, const char* name, QFont font, const char* role = nullptr) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setFont(font);
  if (role != nullptr) l->setProperty("textRole", QLatin1String(role));
  return l;
}

QToolButton* iconButton(QWidget* parent, const char* name, const char* icon, int size) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoRaise(true);
  b->setIcon(materialIcon(QLatin1String(icon), &ColorRoles::onSurfaceVariant));
  b->setIconSize({size, size});
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QPushButton* button(QWidget* parent, const char* name, ButtonVariant variant) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  setButtonVariant(b, variant);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Escaping comes before the line breaks are turned into tags; the other way round the tags would
// be shown as text. The step's text goes in with the last arg call, so a "%1" inside it is left
// alone.
QString stepHtml(const QString& text) {
  return QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
      .arg(kStyle.lineHeightPercent)
      .arg(keepDashesAttached(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

}  // namespace

TutorialBubble::TutorialBubble(TutorialController& controller, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("tutorialBubble"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Has to agree with hasHeightForWidth, so that a layout asks for the height at the width it
  // gives.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  addTutorialCardShadow(this);
  _fill = new TutorialCardFill(this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kStyle.margins);
  outer->setSpacing(0);

  // Step content.
  _step = new QWidget(this);
  auto* column = new QVBoxLayout(_step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout();
  header->setSpacing(0);
  _counter = label(_step, "tutorialCounter", tutorialFont(kStyle.counterSize), "variant");
  _collapse = iconButton(_step, "tutorialCollapse", "expand_more", kStyle.collapseIcon);
  _exit = iconButton(_step, "tutorialExit", "close", kStyle.exitIcon);
  // The stretch of 1 gives the counter the spare width and keeps both icons at the right edge.
  header->addWidget(_counter, 1);
  header->addWidget(_collapse);
  header->addWidget(_exit);
  column->addLayout(header);

  _scroll = new QScrollArea(_step);
  _scroll->setObjectName(QStringLiteral("tutorialTextScroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  // The label follows the viewport's width and so wraps, which it must since sideways scrolling is
  // switched off.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->viewport()->setAutoFillBackground(false);
  // As tall as the card gives it (the text's height, or less when the text scrolls): the scroll
  // bar's own least height would push the buttons out of a card sized for one line of text.
  _scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  // Made without a parent because setWidget below takes ownership of it.
  _text = label(nullptr, "tutorialText", tutorialFont(kStyle.textSize));
  _text->setWordWrap(true);
  _text->setTextFormat(Qt::RichText);
  _text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _text->setContentsMargins(0, 0, kStyle.textRightPadding, 0);
  _scroll->setWidget(_text);
  // The scroll area gives its widget a background of its own; the card shows through instead.
  _text->setAutoFillBackground(false);
  // The one stretching item of the column: when the card is shorter than its content, the text
  // gives way and scrolls while header, note and buttons keep their height.
  column->addWidget(_scroll, 1);

  _note = label(_step, "tutorialNote", tutorialFont(kStyle.noteSize), "error");
  _note->setWordWrap(true);
  // The gap is a margin of the label itself, so it disappears together with a hidden note and is
  // part of the note's heightForWidth.
  _note->setContentsMargins(0, kStyle.noteGap, 0, 0);
  column->addWidget(_note);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(0, kStyle.buttonsGap, 0, 0);
  buttons->setSpacing(0);
  _status = label(_step, "tutorialStatus", tutorialFont(kStyle.noteSize), "primary");
  _status->setWordWrap(true);
  _back = button(_step, "tutorialBack", ButtonVariant::text);
  _next = button(_step, "tutorialNext", ButtonVariant::filled);
  _skip = button(_step, "tutorialSkip", ButtonVariant::text);
  // Takes the width the buttons leave, which also keeps them to the right when the status is
  // empty.
  buttons->addWidget(_status, 1);
  buttons->addWidget(_back);
  buttons->addSpacing(kStyle.buttonSpacing);
  buttons->addWidget(_next);
  buttons->addWidget(_skip);
  column->addLayout(buttons);
  outer->addWidget(_step);

  // Done content.
  _done = new QWidget(this);
  auto* doneColumn = new QVBoxLayout(_done);
  // The outer layout already adds its top margin of 4, so 8 - 4 = 4 is left to put the title 8
  // below the card's edge.
  doneColumn->setContentsMargins(0, kStyle.doneTitleTop - kStyle.margins.top(), 0, 0);
  doneColumn->setSpacing(kStyle.doneGap);
  _doneTitle = label(_done, "tutorialDoneTitle", tutorialFont(kStyle.doneTitleSize, true));
  _doneTitle->setWordWrap(true);
  doneColumn->addWidget(_doneTitle);
  _doneButtons = new TutorialWrapRow(kStyle.buttonSpacing, _done);
  _close = button(nullptr, "tutorialClose", ButtonVariant::filled);
  _toList = button(nullptr, "tutorialToList", ButtonVariant::text);
  _nextLesson = button(nullptr, "tutorialNextLesson", ButtonVariant::filled);
  _doneButtons->addButton(_close);
  _doneButtons->addButton(_toList);
  _doneButtons->addButton(_nextLesson);
  doneColumn->addWidget(_doneButtons);
  outer->addWidget(_done);

  // The buttons only ask the controller; the overlay follows the run it then publishes.
  connect(_next, &QPushButton::clicked, this, [this] { _controller.next(); });
  connect(_back, &QPushButton::clicked, this, [this] { _controller.back(); });
  connect(_skip, &QPushButton::clicked, this, [this] { _controller.skipStep(); });
  connect(_exit, &QToolButton::clicked, this, [this] { (void)_controller.exit(); });
  // closeFinished is awaited where something has to follow it; nothing does here, so its result is
  // dropped.
  connect(_close, &QPushButton::clicked, this, [this] { (void)_controller.closeFinished(); });
  // The callbacks are looked up in _actions at the click, so setActions can replace them without
  // new connections, and an empty one does nothing.
  connect(_collapse, &QToolButton::clicked, this, [this] {
    if (_actions.onCollapse) _actions.onCollapse();
  });
  connect(_toList, &QPushButton::clicked, this, [this] {
    if (_actions.onToList) _actions.onToList();
  });
  connect(_nextLesson, &QPushButton::clicked, this, [this] {
    if (_actions.onNextLesson) _actions.onNextLesson();
  });
  // Fills in the texts before a run is set; without a run the step pane is the one shown.
  refresh();
}

// Needs the refresh because the Next lesson button is shown or hidden by whether its callback is
// set.
void TutorialBubble::setActions(TutorialBubbleActions actions) {
  _actions = std::move(actions);
  refresh();
}

void TutorialBubble::setRun(const TutorialRun& run, TutorialCover cover, bool canGoBack) {
  _run = run;
  _cover = cover;
  _canGoBack = canGoBack;
  refresh();
}

// Writes the whole state into the widgets, whatever changed, so it can be called again at no risk
// of showing a mix of old and new. Texts are set before visibility and sizes are announced last.
void TutorialBubble::refresh() {
  const AppStrings& s = AppLocale::s();
  _collapse->setToolTip(s.tutorialCollapse());
  _exit->setToolTip(s.tutorialExit());
  _back->setText(s.tutorialBack());
  _next->setText(s.tutorialNext());
  _skip->setText(s.tutorialSkipStep());
  _doneTitle->setText(s.tutorialLessonDone());
  _close->setText(s.close());
  _toList->setText(s.tutorialToList());
  _nextLesson->setText(s.tutorialNextLesson());

  const bool finished = _run && _run->finished;
  _step->setVisible(!finished);
  _done->setVisible(finished);
  if (finished) {
    // A finished tour offers just Close. A finished lesson offers the list instead, and the next
    // lesson when there is one to launch.
    _close->setVisible(_run->tourOnly);
    _toList->setVisible(!_run->tourOnly);
    _nextLesson->setVisible(!_run->tourOnly && static_cast<bool>(_actions.onNextLesson));
    // The set of visible buttons has just changed, so the row has to be arranged anew before it is
    // measured.
    _doneButtons->relayout();
  } else {
    const TutorialStep* step = _run ? _run->currentStep() : nullptr;
    // The index counts from 0: index 0 of 5 steps is passed on as 1 and 5.
    _counter->setText(_run ? s.tutorialStepOf(_run->index + 1, _run->stepCount()) : QString());
    _text->setText(step != nullptr ? stepHtml(step->text()) : QString());
    _note->setText(_cover == TutorialCover::page    ? s.tutorialCoveredPage()
                   : _cover == TutorialCover::popup ? s.tutorialCoveredPopup()
                                                    : QString());
    _note->setVisible(_cover != TutorialCover::none);

    const bool tour = _run && _run->tourOnly;
    const bool done = !tour && step != nullptr && _controller.isDone(*step);
    // A step with an event waits for the user to act: it shows the prompt and Skip, with Back and
    // Next hidden. Once the controller reports it done, the status changes, Next returns, and Back
    // too if canGoBack allows it. In a tour nothing waits, so Next is there at each step.
    const bool waits = step != nullptr && step->event && !tour && !done;
    // Changes a copy of the label's own font, so its size stays and just the italic follows the
    // waiting state.
    QFont statusFont = _status->font();
    statusFont.setItalic(waits);
    _status->setFont(statusFont);
    _status->setText(waits ? s.tutorialDoIt() : done ? s.tutorialStepDone() : QString());
    _back->setVisible(!waits && _canGoBack);
    _next->setVisible(!waits);
    _skip->setVisible(waits);
  }
  // The text or the visible parts may have changed the height, so a layout holding the old hint
  // must ask again.
  updateGeometry();
  update();
}

// Adds up the column in the order the constructor lays it out: tallest header item, text, note,
// then the button row. The outer margins are added by heightForWidth.
int TutorialBubble::stepHeight(int width) const {
  // At a width of 360 this is 360 - 16 - 8 = 336; a card narrower than its margins gives 0, not a
  // negative width.
  const int inner = std::max(0, width - kStyle.margins.left() - kStyle.margins.right());
  int h = std::max({_counter->sizeHint().height(), _collapse->sizeHint().height(), _exit->sizeHint().height()});
  h += _text->heightForWidth(inner);
  // isHidden tells whether the note itself was hidden. isVisible would also be false while the
  // whole bubble is hidden, which is when the overlay may measure it before showing it.
  if (!_note->isHidden()) h += _note->heightForWidth(inner);
  // The real width is what the buttons leave over; half the inner width, 168 of 336, stands in for
  // it, so a long status is counted with its wrapped lines.
  int row = _status->text().isEmpty() ? 0 : _status->heightForWidth(inner / 2);
  for (const QWidget* b : {static_cast<const QWidget*>(_back), static_cast<const QWidget*>(_next),
                           static_cast<const QWidget*>(_skip)})
    if (!b->isHidden()) row = std::max(row, b->sizeHint().height());
  return h + kStyle.buttonsGap + row;
}

// Mirrors the done column: 4 above the title, the title, a gap of 12 and the wrapped button rows,
// whose height depends on the width.
int TutorialBubble::doneHeight(int width) const {
  const int inner = std::max(0, width - kStyle.margins.left() - kStyle.margins.right());
  return (kStyle.doneTitleTop - kStyle.margins.top()) + _doneTitle->heightForWidth(inner) + kStyle.doneGap +
         _doneButtons->heightForWidth(inner);
}

int TutorialBubble::heightForWidth(int width) const {
  const bool finished = _run && _run->finished;
  return kStyle.margins.top() + kStyle.margins.bottom() + (finished ? doneHeight(width) : stepHeight(width));
}

// No width is known yet at this point, so the height is worked out for an assumed 360.
QSize TutorialBubble::sizeHint() const {
  constexpr int kWidth = 360;
  return {kWidth, heightForWidth(kWidth)};
}

// The width is cut to whole pixels first and the height measured at that width. A height limited
// by maxSize makes the text scroll.
QSize TutorialBubble::preferredSize(QSizeF maxSize) const {
  const int w = static_cast<int>(maxSize.width());
  return {w, std::min(heightForWidth(w), static_cast<int>(maxSize.height()))};
}

void TutorialBubble::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Takes the fill's current colour, which may be partway through a theme fade.
  paintTutorialCard(painter, QRectF(rect()), kTutorialCardStyle.radius, _fill->color());
}

void TutorialBubble::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) refresh();
  QWidget::changeEvent(event);
}

}  // namespace brumora
