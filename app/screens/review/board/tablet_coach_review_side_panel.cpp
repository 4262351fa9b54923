/*
 * Builds one of the review's note panels on top of a shared collapsible frame and keeps it in step
 * with the options it is given. The constructor creates the widgets once and fills in the note;
 * later changes come in through setOptions, which stores the new options first and then updates
 * look, text and expansion from them. Icons, text colour and the pencil's visibility are set apart
 * from that, in refreshContent. A blank or absent note hides the whole widget.
 */
#include "screens/review/board/tablet_coach_review_side_panel.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

// The review's note box: a fainter border than the live field, and a little air between lines.
constexpr double kNoteBorderOpacity = 0.18;
constexpr int kNoteLineHeightPercent = 125;

QString noteText(const std::optional<QString>& text) { return text.value_or(QString()); }

// Text of nothing but spaces or line breaks counts as blank too, so it neither shows nor reopens
// the panel.
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

TabletSidePanelLook TabletCoachReviewSidePanel::lookOf(const TabletCoachReviewSidePanelOptions& o) {
  return {.title = o.title,
          .color = o.color,
          .letter = o.letter,
          .width = o.width,
          .height = o.height};
}

// The base is initialised before _options, so lookOf reads `options` while it is still whole; the
// move comes after.
TabletCoachReviewSidePanel::TabletCoachReviewSidePanel(TabletCoachReviewSidePanelOptions options,
                                                       QWidget* parent)
    : TabletSidePanelFrame(lookOf(options), /*expanded=*/true, parent),
      _options(std::move(options)) {
  // The order matters: showNote writes into the text view that buildContent creates.
  buildContent();
  showNote();
}

TabletCoachReviewSidePanel::~TabletCoachReviewSidePanel() = default;

void TabletCoachReviewSidePanel::buildContent() {
  const TabletPanelStyle& st = kTabletPanelStyle;
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(st.padding, st.padding - 4, st.padding - 4, st.padding);
  column->setSpacing(st.headerSpacing);

  QHBoxLayout* header = makeHeader(content);
  _edit = makeIconButton(content, QStringLiteral("edit"));
  _close = makeIconButton(content, QStringLiteral("close"));
  header->addWidget(_edit);
  header->addWidget(_close);
  column->addLayout(header);
  column->addWidget(makeTitleBelow(content));

  _note = new QTextEdit(content);
  _note->setReadOnly(true);
  _note->setFocusPolicy(Qt::NoFocus);
  _note->setTextInteractionFlags(Qt::NoTextInteraction);
  _note->setFrameShape(QFrame::NoFrame);
  _note->setFont(appFont(TextStyle::bodySmall));
  _note->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _note->viewport()->setAutoFillBackground(false);
  _note->setStyleSheet(
      QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
  _note->document()->setDocumentMargin(2);
  _noteFrame = new TabletPanelNoteFrame(content, _note, kNoteBorderOpacity);
  auto* frameLayout = new QVBoxLayout(_noteFrame);
  frameLayout->setContentsMargins(6, 4, 4, 4);
  frameLayout->addWidget(_note);
  // The stretch of 1 gives the note box the height left over by the header and the title.
  column->addWidget(_noteFrame, 1);

  // The callback is looked up at each click, so one replaced through setOptions takes effect
  // without a new connection.
  connect(_edit, &QToolButton::clicked, this, [this] {
    if (_options.onEdit) _options.onEdit();
  });
  connect(_close, &QToolButton::clicked, this, [this] { setExpanded(false); });
  setContent(content);
}

void TabletCoachReviewSidePanel::showNote() {
  _note->setPlainText(noteText(_options.text));
  QTextCursor all(_note->document());
  // Line height belongs to the text blocks, so it is merged over the whole document after each new
  // text. Merging changes that one property and leaves the blocks' other formats alone.
  all.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setLineHeight(kNoteLineHeightPercent, QTextBlockFormat::ProportionalHeight);
  all.mergeBlockFormat(block);
  setVisible(hasNote());
}

void TabletCoachReviewSidePanel::refreshContent() {
  // Until buildContent has run there are no widgets to colour, so an early call returns here.
  if (!_note) return;
  _noteFrame->setColor(inkColor());
  _edit->setVisible(static_cast<bool>(_options.onEdit));
  _edit->setIcon(materialIcon(QStringLiteral("edit"), &ColorRoles::onSurfaceVariant));
  _close->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
  QPalette palette = _note->palette();
  palette.setColor(QPalette::Text, AppTheme::color(&ColorRoles::onSurface));
  _note->setPalette(palette);
}

void TabletCoachReviewSidePanel::setOptions(TabletCoachReviewSidePanelOptions options) {
  // Both comparisons need the old text, so they must come before the move into _options. From
  // "Hit" to none, only textChanged is true and the panel hides; from none to "Hit", both are true
  // and it also expands; with the same text and a new colour, neither is.
  const bool newNote = options.text != _options.text && !isBlank(options.text);
  const bool textChanged = options.text != _options.text;
  _options = std::move(options);
  setLook(lookOf(_options));
  if (textChanged) showNote();
  if (newNote) setExpanded(true);
}

bool TabletCoachReviewSidePanel::hasNote() const { return !isBlank(_options.text); }

// The button exists even without an edit action, merely hidden, so callers get null here instead
// of a hidden button.
QToolButton* TabletCoachReviewSidePanel::editButton() const {
  return _options.onEdit ? _edit : nullptr;
}

}  // namespace brumora
