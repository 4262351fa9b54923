/*
 * Input widgets for the sign-in code: line edits that keep only digits, and the row that holds
 * them. User input passes through onEdited(), which filters it, compares it with the last known
 * digits and emits digitsChanged(). The listener may write back through setDigits(), which stays
 * silent, so the two cannot call each other in a loop.
 */
#include "screens/auth/code_input.h"

#include <QHBoxLayout>
#include <QKeyEvent>

namespace brumora {

namespace {
constexpr int kBoxGap = 8;
constexpr int kBoxMaxWidth = 56;
constexpr int kBoxMinWidth = 36;
}  // namespace

CodeBox::CodeBox(int index, QWidget* parent) : QLineEdit(parent), _index(index) {
  setObjectName(QStringLiteral("codeBox%1").arg(index + 1));
  setProperty("variant", QStringLiteral("codeBox"));
  setAlignment(Qt::AlignCenter);
  setInputMethodHints(Qt::ImhDigitsOnly);
  setMinimumWidth(kBoxMinWidth);
  setMaximumWidth(kBoxMaxWidth);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // textEdited is emitted for user edits but not for setText(), which keeps setDigits() silent and
  // onEdited() from re-entering itself.
  connect(this, &QLineEdit::textEdited, this, &CodeBox::onEdited);
}

void CodeBox::setDigits(const QString& digits) {
  // Kept equal to the shown text, as onEdited() measures the next edit against it.
  _digits = digits;
  setText(digits);
  setCursorPosition(static_cast<int>(digits.size()));
}

void CodeBox::onEdited(const QString& text) {
  // For example, "12a34567" becomes "123456".
  const QString digits = codeDigits(text).left(kSignInCodeLength);
  if (digits != text) {
    const int cursor = cursorPosition();
    setText(digits);
    // setText() moves the cursor to the end, so its old place is restored, capped at the new
    // length.
    setCursorPosition(qMin(cursor, static_cast<int>(digits.size())));
  }
  // A character that was filtered out changes nothing.
  if (digits == _digits) return;
  _digits = digits;
  Q_EMIT digitsChanged(_index, digits);
}

void CodeBox::keyPressEvent(QKeyEvent* event) {
  // Tested before QLineEdit handles the key, so the press that deletes the last digit does not
  // also step back.
  if (event->key() == Qt::Key_Backspace && text().isEmpty()) {
    Q_EMIT backspaceWhenEmpty(_index);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

CodeInput::CodeInput(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("codeInput"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kBoxGap);
  for (int i = 0; i < kSignInCodeLength; ++i) {
    auto* box = new CodeBox(i, this);
    _boxes[static_cast<std::size_t>(i)] = box;
    if (i > 0) row->addStretch(1);
    row->addWidget(box);
  }
}

QString CodeInput::code() const {
  QString code;
  // An empty box adds nothing and leaves no gap, so a full code is recognised by its length.
  for (const CodeBox* box : _boxes) code += box->text();
  return code;
}

}  // namespace brumora
