#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace brumora {

// A button of the tactics top bar: a 44 px square, pressable over its whole area, with a white icon.
class TacticsBarButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kSide = 44;

  explicit TacticsBarButton(QString glyph, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _glyph;
};

// The dark band behind the top bar's buttons, fading out downward. The pointer goes through it
// to the board.
class TacticsTopBand : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 52;

  explicit TacticsTopBand(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace brumora
