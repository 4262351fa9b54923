#pragma once

#include <QComboBox>

namespace brumora {

// A drop-down whose shown option is cut with an ellipsis when it does not fit.
class CoachComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;

  // The shown text as painted.
  [[nodiscard]] QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace brumora
