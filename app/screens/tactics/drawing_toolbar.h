#pragma once

#include "board/core/drawing_controller.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>

class QVBoxLayout;

namespace brumora {

namespace drawing {

// An icon button of the toolbar: the icon in the highlight colour on a faint ground of it when
// highlighted, a dimmed white icon otherwise.
class ToolBtn : public QAbstractButton {
  Q_OBJECT

 public:
  ToolBtn(QString glyph, QColor highlight, QWidget* parent = nullptr);
  void setGlyph(const QString& glyph);
  void setHighlighted(bool highlighted);
  [[nodiscard]] bool isHighlighted() const { return _highlighted; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _glyph;
  QColor _highlight;
  bool _highlighted = false;
};

// A colour swatch: a small disc, ringed in white and glowing when it is the current colour.
class ColorBtn : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ColorBtn(DrawColor color, QWidget* parent = nullptr);
  [[nodiscard]] DrawColor color() const { return _color; }
  void setCurrent(bool current);
  [[nodiscard]] bool isCurrent() const { return _current; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawColor _color;
  bool _current = false;
};

// A short horizontal line between groups.
class Divider : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace drawing

// The colours of the strip: a translucent dark ground with a light edge that keeps its outline
// seen on the dark sheet too, and the icons of the buttons not highlighted.
struct DrawingToolbarLook {
  QColor ground;
  QColor edge;
  QColor dimmedIcon;
};
[[nodiscard]] DrawingToolbarLook drawingToolbarLook();

// The drawing toolbar: a narrow vertical strip with the drawing-mode switch, in drawing mode the
// tools and the five colours, and the clear button. It follows its controller on every change.
class DrawingToolbar : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::array<DrawColor, 5> kColors = {0xFFFFFFFFu, 0xFFE1535Eu, 0xFFF2CB49u, 0xFF4C9EFFu,
                                                       0xFF4CAF50u};

  explicit DrawingToolbar(DrawingController* controller, QWidget* parent = nullptr);

  void retranslate();

  [[nodiscard]] drawing::ToolBtn* modeButton() const { return _mode; }
  [[nodiscard]] drawing::ToolBtn* toolButton(DrawTool tool) const;
  [[nodiscard]] drawing::ColorBtn* colorButton(int index) const { return _colors.at(static_cast<std::size_t>(index)); }
  [[nodiscard]] drawing::ToolBtn* clearButton() const { return _clear; }

 Q_SIGNALS:
  // The strip changed its size (drawing mode shows or hides the tools).
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  QPointer<DrawingController> _controller;
  drawing::ToolBtn* _mode;
  std::array<drawing::ToolBtn*, 3> _tools{};
  std::array<drawing::ColorBtn*, 5> _colors{};
  drawing::ToolBtn* _clear;
  QList<QWidget*> _drawingOnly;
};

}  // namespace brumora
