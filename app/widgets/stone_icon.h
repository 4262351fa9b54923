#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace brumora {

// The application's curling-stone picture in a `size` x `size` square, scaled to fit without
// cropping; tinted with `color` (its alpha included) when one is given.
class StoneIcon : public QWidget {
  Q_OBJECT

 public:
  explicit StoneIcon(qreal size, std::optional<QColor> color = std::nullopt,
                     QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  // The picture as drawn, for painters that place the stone themselves.
  [[nodiscard]] static QPixmap render(qreal size, std::optional<QColor> color, qreal devicePixelRatio);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal _size;
  std::optional<QColor> _color;
};

}  // namespace brumora
