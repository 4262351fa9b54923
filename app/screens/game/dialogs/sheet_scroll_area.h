#pragma once

#include <QScrollArea>

namespace brumora {

// Scrolls a sheet's body when the window is too low for it, while asking for the body's full
// height so the sheet opens no taller than its content.
class SheetScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit SheetScrollArea(QWidget* body, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
};

}  // namespace brumora
