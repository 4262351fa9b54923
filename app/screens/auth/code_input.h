#pragma once

#include "screens/auth/core/sign_in_code.h"

#include <QLineEdit>
#include <QWidget>

#include <array>

namespace brumora {

// One box of the code input: large bold centred digits on a filled background. Only digits get
// in (others are dropped from a paste); up to six, so that a pasted code arrives whole.
class CodeBox : public QLineEdit {
  Q_OBJECT

 public:
  CodeBox(int index, QWidget* parent = nullptr);
  [[nodiscard]] int index() const { return _index; }
  // Sets the digits without reporting a change.
  void setDigits(const QString& digits);

 Q_SIGNALS:
  // The user changed the digits.
  void digitsChanged(int index, const QString& digits);
  // Backspace while the box is empty.
  void backspaceWhenEmpty(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void onEdited(const QString& text);

  int _index;
  QString _digits;
};

// Six code boxes in a row, spread over its width.
class CodeInput : public QWidget {
  Q_OBJECT

 public:
  explicit CodeInput(QWidget* parent = nullptr);
  [[nodiscard]] CodeBox* box(int index) const { return _boxes.at(static_cast<std::size_t>(index)); }
  // The six boxes' digits joined in order.
  [[nodiscard]] QString code() const;

 private:
  std::array<CodeBox*, kSignInCodeLength> _boxes{};
};

}  // namespace brumora
