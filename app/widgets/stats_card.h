#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace brumora {

// A card of the statistics screens: a rounded surface with inner padding holding a column.
class StatsCard : public QWidget {
  Q_OBJECT

 public:
  explicit StatsCard(QWidget* parent = nullptr);
  [[nodiscard]] QVBoxLayout* column() const { return _column; }

 private:
  QVBoxLayout* _column;
};

// A dot in a side's colour.
class ColorDot : public QWidget {
  Q_OBJECT

 public:
  explicit ColorDot(QColor color, int diameter, QWidget* parent = nullptr);
  [[nodiscard]] QColor color() const { return _color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _color;
};

}  // namespace brumora
