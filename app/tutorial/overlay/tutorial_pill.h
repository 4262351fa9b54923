#pragma once

#include "tutorial/tutorial_controller.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace brumora {

class TutorialCardFill;

// The collapsed bubble: a chip with the step counter (fully rounded ends) or the step's text (at
// most three lines, cut with an ellipsis; rounded corners), which expands again on a tap.
class TutorialPill : public QWidget {
  Q_OBJECT

 public:
  explicit TutorialPill(QWidget* parent = nullptr);

  void setOnExpand(std::function<void()> onExpand) { _onExpand = std::move(onExpand); }
  // `showsText`: the step's text instead of the counter.
  void setRun(const TutorialRun& run, bool showsText);
  // The pill is at most this wide (the bubble's width).
  void setMaxWidth(int width);

  [[nodiscard]] bool showsText() const { return _showsText; }
  // The lines drawn, the last one cut with an ellipsis where the text went on.
  [[nodiscard]] const QStringList& shownLines() const { return _lines; }
  [[nodiscard]] QSize sizeHint() const override;
  // As wide as its content but within `maxSize`.
  [[nodiscard]] QSize preferredSize(QSizeF maxSize) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  [[nodiscard]] QSize sizeFor(int maxWidth, QStringList* lines) const;
  [[nodiscard]] QString label() const;

  std::function<void()> _onExpand;
  std::optional<TutorialRun> _run;
  bool _showsText = false;
  int _maxWidth = 360;
  QStringList _lines;
  TutorialCardFill* _fill;
};

// `text` broken into lines at most `width` wide in `font`, at most `maxLines` of them; when the
// text goes on, the last line is cut with an ellipsis.
[[nodiscard]] QStringList tutorialElidedLines(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace brumora
