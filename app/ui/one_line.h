#pragma once

#include <QLabel>
#include <QPushButton>

class QFontMetrics;

namespace brumora {

// Text from outside (a name typed on another device, an imported file, the back end) may hold
// line breaks the fields here cannot type. Where such a text is shown on one line, each break
// (of any kind) reads as a space.
[[nodiscard]] QString oneLine(const QString& text);

// `text` on one line, cut with an ellipsis to `width` pixels of `metrics`.
[[nodiscard]] QString elidedOneLine(const QFontMetrics& metrics, const QString& text, int width,
                                    Qt::TextElideMode mode = Qt::ElideRight);

// On a button, a tab or an action "&" marks a shortcut: an "&" from outside is doubled so that it
// shows as typed and makes no hidden shortcut.
[[nodiscard]] QString escapeMnemonics(const QString& text);

// A label that shows a text from outside on one line whatever it holds: plain text, line breaks
// as spaces, cut with an ellipsis at whatever width its layout gives it (the whole text then goes
// to the tooltip, unless the caller gave it one). It asks for the whole text's width but takes any width down to an ellipsis, so
// no text can push its neighbours out of a window or keep a layout from settling.
class OneLineLabel : public QLabel {
  Q_OBJECT

 public:
  explicit OneLineLabel(const QString& text = QString(), QWidget* parent = nullptr);

  void setFullText(const QString& text);
  [[nodiscard]] const QString& fullText() const { return _fullText; }
  // Whether the text is shown cut.
  [[nodiscard]] bool isCut() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refit();

  QString _fullText;
  bool _ownsToolTip = false;
};

// A push button whose label may hold text from outside: its "&" shown as typed, on one line, and
// cut with an ellipsis at the width the layout gives it (the whole label then goes to the
// tooltip) instead of clipped at both ends. It asks for the whole label's width.
class OneLineButton : public QPushButton {
  Q_OBJECT

 public:
  explicit OneLineButton(const QString& text = QString(), QWidget* parent = nullptr);

  void setFullText(const QString& text);
  [[nodiscard]] const QString& fullText() const { return _fullText; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  [[nodiscard]] QSize sizeFor(const QString& shown) const;
  void refit();

  QString _fullText;
  bool _ownsToolTip = false;
  bool _refitting = false;
};

}  // namespace brumora
