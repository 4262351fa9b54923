/*
 * Builds a collapsible note panel that is either typed in or only read, depending on whether
 * onChanged is set at construction. buildContent makes one of the two text widgets, and the later
 * methods tell the modes apart by whether _field exists. Host text enters through showHostText in
 * both modes; edits leave through onChanged in the editable one. A read-only panel also hides
 * itself while its note is blank and opens for a new one.
 */
#include "board/tablet_coach_note_panel.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

// A shown note: a fainter border than the typed one, and a little air between lines.
constexpr double kNoteBorderOpacity = 0.18;
// Percent of the normal line height: a line of 20 pixels takes 25.
constexpr int kNoteLineHeightPercent = 125;

bool isBlankNote(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

TabletSidePanelLook TabletCoachNotePanel::lookOf(const TabletCoachNotePanelOptions& o) {
  return {.title = o.title,
          .color = o.color,
          .letter = o.letter,
          .width = o.width,
          .height = o.height};
}

// The base is built before _options, so onChanged and the look are read from `options` while it is
// still whole.
TabletCoachNotePanel::TabletCoachNotePanel(TabletCoachNotePanelOptions options, QWidget* parent)
    : TabletSidePanelFrame(lookOf(options), /*expanded=*/!options.onChanged, parent),
      _options(std::move(options)) {
  // showHostText needs the field or note view that buildContent makes, so the order matters.
  buildContent();
  showHostText();
}

TabletCoachNotePanel::~TabletCoachNotePanel() = default;

void TabletCoachNotePanel::buildContent() {
  const TabletPanelStyle& st = kTabletPanelStyle;
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(st.padding, st.padding - 4, st.padding - 4, st.padding);
  column->setSpacing(st.headerSpacing);

  QHBoxLayout* header = makeHeader(content);
  // Made for every read-only panel, even without an edit action; refreshContent shows or hides it.
  if (!isEditable()) {
    _edit = makeIconButton(content, QStringLiteral("edit"));
    header->addWidget(_edit);
    connect(_edit, &QToolButton::clicked, this, [this] {
      // Looked up at the click, so an action replaced through setOptions takes effect without a
      // new connection.
      if (_options.onEdit) _options.onEdit();
    });
  }
  _close = makeIconButton(content, QStringLiteral("close"));
  header->addWidget(_close);
  column->addLayout(header);
  column->addWidget(makeTitleBelow(content));

  QWidget* text = isEditable() ? buildField(content) : buildNoteView(content);
  _frame = new TabletPanelNoteFrame(
      content, text, isEditable() ? st.fieldBorderOpacity : kNoteBorderOpacity);
  auto* frameLayout = new QVBoxLayout(_frame);
  frameLayout->setContentsMargins(6, 4, 4, 4);
  frameLayout->addWidget(text);
  column->addWidget(_frame, 1);

  connect(_close, &QToolButton::clicked, this, [this] {
    // A read-only panel has no field to take the focus from.
    if (_field != nullptr) _field->clearFocus();
    setExpanded(false);
  });
  setContent(content);
}

QWidget* TabletCoachNotePanel::buildField(QWidget* content) {
  _field = new QPlainTextEdit(content);
  _field->setFrameShape(QFrame::NoFrame);
  _field->setFont(appFont(TextStyle::bodyMedium));
  _field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _field->setTabChangesFocus(true);
  _field->viewport()->setAutoFillBackground(false);
  // The frame around the field draws its border; the kit's field look would double it.
  _field->setStyleSheet(QStringLiteral(
      "QPlainTextEdit, QPlainTextEdit:focus, QPlainTextEdit:hover "
      "{ background: transparent; border: none; padding: 0; }"));
  _field->document()->setDocumentMargin(2);
  connect(_field, &QPlainTextEdit::textChanged, this, [this] {
    // Text set by showHostText must not go back to the host as an edit.
    if (_applyingHostText || !_options.onChanged) return;
    _options.onChanged(_field->toPlainText());
  });
  return _field;
}

QWidget* TabletCoachNotePanel::buildNoteView(QWidget* content) {
  _note = new QTextEdit(content);
  _note->setReadOnly(true);
  _note->setFocusPolicy(Qt::NoFocus);
  // With neither focus nor text interaction the note can't be selected or edited.
  _note->setTextInteractionFlags(Qt::NoTextInteraction);
  _note->setFrameShape(QFrame::NoFrame);
  _note->setFont(appFont(TextStyle::bodySmall));
  _note->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _note->viewport()->setAutoFillBackground(false);
  _note->setStyleSheet(
      QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
  _note->document()->setDocumentMargin(2);
  return _note;
}

// In the editable mode this moves the cursor to the end, so setOptions calls it only when the text
// really differs.
void TabletCoachNotePanel::showHostText() {
  const QString text = _options.text.value_or(QString());
  if (_field != nullptr) {
    _applyingHostText = true;
    _field->setPlainText(text);
    _field->moveCursor(QTextCursor::End);
    _applyingHostText = false;
    return;
  }
  _note->setPlainText(text);
  // setPlainText replaces the document's content, so the line height is merged into all its blocks
  // again after each new text.
  QTextCursor all(_note->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setLineHeight(kNoteLineHeightPercent, QTextBlockFormat::ProportionalHeight);
  all.mergeBlockFormat(block);
  // Reached only in the read-only mode: a blank note hides the whole panel, the closed circle
  // included.
  setVisible(hasNote());
}

void TabletCoachNotePanel::refreshContent() {
  if (_frame == nullptr) return;
  _frame->setColor(inkColor());
  _close->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
  if (_field != nullptr) {
    _field->setPlaceholderText(_options.hint);
    return;
  }
  // From here on the panel is read only, so _edit and _note exist.
  _edit->setVisible(static_cast<bool>(_options.onEdit));
  _edit->setIcon(materialIcon(QStringLiteral("edit"), &ColorRoles::onSurfaceVariant));
  QPalette palette = _note->palette();
  palette.setColor(QPalette::Text, themeColor(this, &ColorRoles::onSurface));
  _note->setPalette(palette);
}

// The previous text is copied first because the move overwrites it; both modes need it to see what
// changed.
void TabletCoachNotePanel::setOptions(TabletCoachNotePanelOptions options) {
  const std::optional<QString> previous = _options.text;
  _options = std::move(options);
  if (_field != nullptr) {
    const QString now = _options.text.value_or(QString());
    // Text the host merely hands back equals the field's and is not set again, which keeps the
    // cursor where the user is typing.
    if (now != _field->toPlainText()) showHostText();
    setLook(lookOf(_options));
    // Only a change from some text to none closes the panel; one that was already empty stays as
    // the user left it.
    if (now.isEmpty() && !previous.value_or(QString()).isEmpty()) setExpanded(false);
    return;
  }
  setLook(lookOf(_options));
  // With the same text the panel keeps its state: one the user closed does not open again because,
  // say, only the colour changed.
  if (_options.text == previous) return;
  showHostText();
  if (!isBlankNote(_options.text)) setExpanded(true);
}

// A note of spaces alone counts as none.
bool TabletCoachNotePanel::hasNote() const { return !isBlankNote(_options.text); }

// Returns null without an edit action even though a read-only panel still holds the hidden button.
QToolButton* TabletCoachNotePanel::editButton() const {
  return _options.onEdit ? _edit : nullptr;
}

}  // namespace brumora
