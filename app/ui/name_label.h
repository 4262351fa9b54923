#pragma once

#include <QLabel>

namespace brumora {

// A label for a name or any other text from outside (what a user typed, a file, the back end):
// shown exactly as it stands, never as markup, and broken between words or, where one word is
// wider than the label, anywhere, so it never asks for more width than its layout gives it. With
// a line limit the last line is cut with an ellipsis and the whole text goes to the tooltip.
class NameLabel : public QLabel {
  Q_OBJECT

 public:
  explicit NameLabel(const QString& text = QString(), QWidget* parent = nullptr);

  // 0 (the default): as many lines as the text needs.
  void setMaxLines(int lines);
  [[nodiscard]] int maxLines() const { return _maxLines; }
  // The lines as drawn at the label's width.
  [[nodiscard]] QStringList shownLines() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Lines {
    QStringList texts;
    bool cut = false;
  };
  [[nodiscard]] Lines linesFor(int width) const;
  [[nodiscard]] Lines breakLines(int width) const;
  void updateCutToolTip();

  int _maxLines = 0;
  bool _ownsToolTip = false;
  // The last lines broken: layouts ask for the same width many times in one pass.
  struct LastBreak {
    QString text;
    QFont font;
    int width = -1;
    int maxLines = 0;
    Lines lines;
  };
  mutable LastBreak _last;
};

}  // namespace brumora
