#pragma once

#include <QWidget>

class QPainter;

namespace brumora {

// The marks that stand for emoji in headers and cards (no colour emoji font can be assumed):
// the trophy is the Material icon emoji_events in amber, the curling stone the stone picture.
enum class SectionMark { trophy, stone };

void paintSectionMark(QPainter& painter, const QRectF& box, SectionMark mark);

// A `size` x `size` square showing the mark.
class SectionMarkIcon : public QWidget {
  Q_OBJECT

 public:
  SectionMarkIcon(SectionMark mark, int size, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {_size, _size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SectionMark _mark;
  int _size;
};

}  // namespace brumora
