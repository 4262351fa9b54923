#pragma once

#include "ui/focus_ring.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace brumora {

// A single-choice row of segments (Material segmented button): an outlined pill split into equal
// parts, the selected one tinted with a check mark. A segment may carry a coloured dot before its
// label. No segment is selected while the index is -1. Its focus shows as the focus ring round
// the pill.
class SegmentedControl : public QWidget, public FocusRingShape {
  Q_OBJECT

 public:
  explicit SegmentedControl(QWidget* parent = nullptr);

  void addSegment(const QString& label, const QColor& dot = {});
  void setSegment(int index, const QString& label, const QColor& dot = {});
  [[nodiscard]] int count() const { return static_cast<int>(_segments.size()); }
  [[nodiscard]] QString label(int index) const { return _segments.at(static_cast<std::size_t>(index)).label; }
  [[nodiscard]] int selected() const { return _selected; }
  // Changes the selection without a signal.
  void setSelected(int index);
  [[nodiscard]] QRect segmentRect(int index) const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] QRectF focusRingRect() const override { return QRectF(rect()); }
  [[nodiscard]] qreal focusRingRadius() const override { return height() / 2.0; }

 Q_SIGNALS:
  // A segment was chosen by the user.
  void activated(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Segment {
    QString label;
    QColor dot;
  };
  std::vector<Segment> _segments;
  int _selected = -1;
};

}  // namespace brumora
