#pragma once

#include <QWidget>

namespace brumora {

// A row of buttons aligned to its end that wraps onto further lines (also end-aligned) when
// they do not fit side by side. Hidden buttons take no room.
class TutorialWrapRow : public QWidget {
  Q_OBJECT

 public:
  explicit TutorialWrapRow(int spacing, QWidget* parent = nullptr);

  void addButton(QWidget* button);
  // Lays the buttons out again (after one was shown or hidden).
  void relayout();

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Lays the buttons out in `width` (moving them when `apply`) and gives the height used.
  int arrange(int width, bool apply) const;

  QList<QWidget*> _buttons;
  int _spacing;
};

}  // namespace brumora
