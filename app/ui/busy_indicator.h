#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace brumora {

// A circular progress indicator turning in the primary colour.
class BusyIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BusyIndicator(QWidget* parent = nullptr);
  // A smaller one, e.g. in place of a button's icon.
  BusyIndicator(int diameter, qreal stroke, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {_diameter, _diameter}; }
  // A fixed colour instead of the primary one (on a filled or brand-coloured surface).
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* _spin;
  double _angle = 0;
  int _diameter = 40;
  qreal _stroke = 4.0;
  QColor _color;
};

}  // namespace brumora
