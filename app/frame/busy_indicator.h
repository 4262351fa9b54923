#pragma once

#include <QWidget>

class QVariantAnimation;

namespace brumora {

// A circular progress indicator turning in the primary colour.
class BusyIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BusyIndicator(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* _spin;
  double _angle = 0;
};

}  // namespace brumora
