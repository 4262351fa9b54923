#pragma once

#include <QScrollArea>

namespace brumora {

// A dialog's body that scrolls when the window is too low for it and otherwise asks for its full
// height (so the dialog sizes to its text).
class DialogBodyScrollArea : public QScrollArea {
 public:
  explicit DialogBodyScrollArea(QWidget* body);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
};

}  // namespace brumora
