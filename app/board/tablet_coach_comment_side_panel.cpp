/*
 * Builds a collapsible panel with one editable note and keeps it in step with its host. Typing
 * runs through textChanged to the host's onChanged; the host's answer comes back through
 * setOptions, which touches the field only if the texts differ. The _applyingHostText flag marks
 * the host's own changes, so they are not reported back as typing.
 */
#include "board/tablet_coach_comment_side_panel.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

TabletSidePanelLook TabletCoachCommentSidePanel::lookOf(
    const TabletCoachCommentSidePanelOptions& o) {
  return {.title = o.title,
          .color = o.color,
          .letter = o.letter,
          .width = o.width,
          .height = o.height};
}

// The base is initialised first, so lookOf reads `options` before they are moved into _options.
TabletCoachCommentSidePanel::TabletCoachCommentSidePanel(
    TabletCoachCommentSidePanelOptions options, QWidget* parent)
    : TabletSidePanelFrame(lookOf(options), /*expanded=*/false, parent),
      _options(std::move(options)) {
  buildContent();
  // setPlainText emits textChanged before it returns, so the flag has to be up around the call.
  _applyingHostText = true;
  _field->setPlainText(_options.text);
  _field->moveCursor(QTextCursor::End);
  _applyingHostText = false;
}

TabletCoachCommentSidePanel::~TabletCoachCommentSidePanel() = default;

void TabletCoachCommentSidePanel::buildContent() {
  const TabletPanelStyle& st = kTabletPanelStyle;
  auto* content = new QWidget(this);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(st.padding, st.padding - 4, st.padding - 4, st.padding);
  column->setSpacing(st.headerSpacing);

  QHBoxLayout* header = makeHeader(content);
  _close = makeIconButton(content, QStringLiteral("close"));
  header->addWidget(_close);
  column->addLayout(header);
  column->addWidget(makeTitleBelow(content));

  _field = new QPlainTextEdit(content);
  _field->setFrameShape(QFrame::NoFrame);
  _field->setFont(appFont(TextStyle::bodyMedium));
  _field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves the focus on instead of typing a tab into the note.
  _field->setTabChangesFocus(true);
  _field->viewport()->setAutoFillBackground(false);
  // The frame around the field draws its border; the kit's field look would double it.
  _field->setStyleSheet(QStringLiteral(
      "QPlainTextEdit, QPlainTextEdit:focus, QPlainTextEdit:hover "
      "{ background: transparent; border: none; padding: 0; }"));
  _field->document()->setDocumentMargin(2);
  _fieldFrame = new TabletPanelNoteFrame(content, _field, st.fieldBorderOpacity);
  auto* frameLayout = new QVBoxLayout(_fieldFrame);
  frameLayout->setContentsMargins(6, 4, 4, 4);
  frameLayout->addWidget(_field);
  // The stretch of 1 gives the note the height the header and title leave over.
  column->addWidget(_fieldFrame, 1);

  connect(_field, &QPlainTextEdit::textChanged, this, [this] {
    // An unset onChanged is skipped, since calling an empty std::function throws.
    if (_applyingHostText || !_options.onChanged) return;
    _options.onChanged(_field->toPlainText());
  });
  connect(_close, &QToolButton::clicked, this, [this] {
    _field->clearFocus();
    setExpanded(false);
  });
  setContent(content);
}

void TabletCoachCommentSidePanel::refreshContent() {
  // Nothing can be refreshed until buildContent has made the field.
  if (!_field) return;
  _fieldFrame->setColor(inkColor());
  _field->setPlaceholderText(_options.hint);
  _close->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
}

void TabletCoachCommentSidePanel::setOptions(TabletCoachCommentSidePanelOptions options) {
  const QString previous = _options.text;
  _options = std::move(options);
  // Compared with the field, not with the previous option. When the user types "abc" and the host
  // hands "abc" back, the field is left alone and keeps its cursor and undo history.
  if (_options.text != _field->toPlainText()) {
    _applyingHostText = true;
    _field->setPlainText(_options.text);
    _field->moveCursor(QTextCursor::End);
    _applyingHostText = false;
  }
  setLook(lookOf(_options));
  // Closes only on the change from some text to none, so an empty panel the user has opened stays
  // open when other options change. A text of spaces is not empty and does not close it, though
  // hasNote() is false for it.
  if (_options.text.isEmpty() && !previous.isEmpty()) setExpanded(false);
}

bool TabletCoachCommentSidePanel::hasNote() const { return !_options.text.trimmed().isEmpty(); }

}  // namespace brumora
