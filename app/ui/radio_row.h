#pragma once

#include <QPushButton>

namespace brumora {

// One choice of a list of exclusive choices (a language, a theme): a full-width row with a radio
// mark and the label. The chosen row's mark is filled in the primary colour at all times, not only
// under the pointer; hover and press only tint the row. Rows with the same parent exclude each
// other; the focus ring goes round the whole row.
class RadioRow : public QPushButton {
  Q_OBJECT

 public:
  explicit RadioRow(const QString& label, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace brumora
