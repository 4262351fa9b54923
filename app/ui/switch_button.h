#pragma once

#include "ui/focus_ring.h"

#include <QAbstractButton>

namespace brumora {

// A Material switch (52 x 32): checkable, toggled by click or Space; colours read at paint time.
class SwitchButton : public QAbstractButton, public FocusRingShape {
  Q_OBJECT

 public:
  explicit SwitchButton(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QRectF focusRingRect() const override;
  [[nodiscard]] qreal focusRingRadius() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool _hovered = false;
};

}  // namespace brumora
