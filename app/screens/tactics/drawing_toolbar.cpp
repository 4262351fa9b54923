/*
 * Draws a vertical toolbar and passes its clicks to a drawing controller. A click does not restyle
 * the buttons itself: it calls the controller, whose changed signal runs rebuild(), and that reads
 * mode, tool and colour back into the buttons. Outside drawing mode the tools and colours are
 * hidden, so the toolbar changes size and announces it with resized(). The button classes at the
 * top hold only their look and state and know nothing of the controller.
 */
#include "screens/tactics/drawing_toolbar.h"

#include "l10n/app_locale.h"
#include "ui/icons.h"
#include "ui/theme_accents.h"

#include <QPainter>
#include <QPaintEvent>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct ToolbarStyle {
  int padding = 6;
  int spacing = 4;
  qreal radius = 14;
  int buttonSide = 40;
  int iconSize = 22;
  qreal buttonRadius = 10;
  // Out of 255, so 46 is about 18 percent; glowAlpha's 110 is about 43 percent.
  int highlightGroundAlpha = 46;
  int swatchSide = 30;
  qreal swatchRadius = 9;
  qreal ringWidth = 2;
  qreal ringGap = 3;
  qreal glowRadius = 15;
  int glowAlpha = 110;
  int dividerWidth = 24;
  int dividerHeight = 9;
};
const ToolbarStyle kStyle;

const QString kModeOn = QStringLiteral("edit");
const QString kModeOff = QStringLiteral("mode_edit_outline");

}  // namespace

DrawingToolbarLook drawingToolbarLook() {
  return {.ground = tacticsInks().toolbarGround, .edge = tacticsInks().toolbarEdge, .dimmedIcon = tacticsInks().dimmedIcon};
}

namespace drawing {

ToolBtn::ToolBtn(QString glyph, QColor highlight, QWidget* parent)
    : QAbstractButton(parent), _glyph(std::move(glyph)), _highlight(std::move(highlight)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);  // repaint on enter and leave for the hover shade
  // Clicking a button does not take the keyboard focus from the widget that has it; Tab still
  // reaches the button.
  setFocusPolicy(Qt::TabFocus);
}

void ToolBtn::setGlyph(const QString& glyph) {
  _glyph = glyph;
  update();
}

void ToolBtn::setHighlighted(bool highlighted) {
  _highlighted = highlighted;
  update();
}

QSize ToolBtn::sizeHint() const { return {kStyle.buttonSide, kStyle.buttonSide}; }

void ToolBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The highlight wins over the hover shade, so a highlighted button looks the same under the
  // mouse.
  if (_highlighted) {
    // Only this copy is made translucent, as the icon below is drawn in the full _highlight
    // colour.
    QColor ground = _highlight;
    ground.setAlpha(kStyle.highlightGroundAlpha);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(rect()), kStyle.buttonRadius, kStyle.buttonRadius);
  } else if (underMouse() || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(tacticsInks().toolbarHover);
    p.drawRoundedRect(QRectF(rect()), kStyle.buttonRadius, kStyle.buttonRadius);
  }
  const char32_t glyph = materialGlyph(_glyph);
  p.setFont(materialIconFont(kStyle.iconSize));
  p.setPen(_highlighted ? _highlight : tacticsInks().dimmedIcon);
  p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

ColorBtn::ColorBtn(DrawColor color, QWidget* parent) : QAbstractButton(parent), _color(color) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void ColorBtn::setCurrent(bool current) {
  _current = current;
  update();
}

// As wide as a tool button but lower, which keeps the column even and the colours closer together.
QSize ColorBtn::sizeHint() const { return {kStyle.buttonSide, kStyle.swatchSide}; }

void ColorBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The conversion to QRectF matters: a 40 by 30 button gives the true middle (20, 15), where
  // QRect's integer centre would be (19, 14).
  const QPointF centre = QRectF(rect()).center();
  const QColor color = QColor::fromRgba(_color);
  if (_current) {
    QColor glow = color;
    glow.setAlpha(kStyle.glowAlpha);
    QRadialGradient halo(centre, kStyle.glowRadius);
    // The glow holds its strength up to 0.55 of the radius, 8.25 pixels, and fades out at 15. The
    // swatch drawn on top has radius 9, so only the fading part is seen.
    halo.setColorAt(0.55, glow);
    halo.setColorAt(1.0, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, kStyle.glowRadius, kStyle.glowRadius);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(centre, kStyle.swatchRadius, kStyle.swatchRadius);
  if (_current) {
    // The ring's radius is 9 + 3 = 12. Its 2 pixel pen covers 11 to 13, leaving 2 pixels of clear
    // space around the swatch.
    const qreal ring = kStyle.swatchRadius + kStyle.ringGap;
    p.setPen(QPen(tacticsInks().swatchRing, kStyle.ringWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, ring, ring);
  }
}

Divider::Divider(QWidget* parent) : QWidget(parent) {}

QSize Divider::sizeHint() const { return {kStyle.buttonSide, kStyle.dividerHeight}; }

void Divider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // At the hinted 40 by 9 the line lies at y = 4 with 4 pixels free above and below, and starts at
  // x = 8.
  const int y = height() / 2;
  const int x = (width() - kStyle.dividerWidth) / 2;
  p.fillRect(QRect(x, y, kStyle.dividerWidth, 1), tacticsInks().divider);
}

}  // namespace drawing

DrawingToolbar::DrawingToolbar(DrawingController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kStyle.padding, kStyle.padding, kStyle.padding, kStyle.padding);
  column->setSpacing(kStyle.spacing);
  // Ties the toolbar's size to the layout's hint, so it shrinks and grows by itself as buttons are
  // hidden and shown.
  column->setSizeConstraint(QLayout::SetFixedSize);

  _mode = new drawing::ToolBtn(kModeOff, tacticsInks().modeHighlight, this);
  // The click handlers test _controller because the toolbar can also be built without one; it then
  // stays in the off state.
  connect(_mode, &QAbstractButton::clicked, this, [this] {
    if (_controller) _controller->toggleDrawingMode();
  });
  column->addWidget(_mode);
  column->addWidget(new drawing::Divider(this));

  // The order must match the values of DrawTool: toolButton() and rebuild() use the enum value as
  // an index into _tools, and retranslate() sets the tooltips by position.
  const std::pair<DrawTool, const char*> tools[] = {
      {DrawTool::pen, "gesture"}, {DrawTool::arrow, "arrow_forward"}, {DrawTool::eraser, "auto_fix_high"}};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* button = new drawing::ToolBtn(QString::fromLatin1(tools[i].second), tacticsInks().toolHighlight, this);
    // Copied so that the handler captures the value; the array is gone once the constructor
    // returns.
    const DrawTool tool = tools[i].first;
    connect(button, &QAbstractButton::clicked, this, [this, tool] {
      if (_controller) _controller->setTool(tool);
    });
    _tools[i] = button;
    column->addWidget(button);
    _drawingOnly.append(button);
  }
  auto* toolsEnd = new drawing::Divider(this);
  column->addWidget(toolsEnd);
  // The divider goes into _drawingOnly too, or it would be left standing when the tools are
  // hidden.
  _drawingOnly.append(toolsEnd);
  for (std::size_t i = 0; i < kColors.size(); ++i) {
    auto* swatch = new drawing::ColorBtn(kColors[i], this);
    const DrawColor color = kColors[i];
    connect(swatch, &QAbstractButton::clicked, this, [this, color] {
      if (_controller) _controller->setColor(color);
    });
    _colors[i] = swatch;
    column->addWidget(swatch);
    _drawingOnly.append(swatch);
  }
  auto* colorsEnd = new drawing::Divider(this);
  column->addWidget(colorsEnd);
  _drawingOnly.append(colorsEnd);

  _clear = new drawing::ToolBtn(QStringLiteral("delete_outline"), tacticsInks().toolHighlight, this);
  connect(_clear, &QAbstractButton::clicked, this, [this] {
    if (_controller) _controller->clear();
  });
  column->addWidget(_clear);

  if (_controller) connect(_controller, &DrawingController::changed, this, &DrawingToolbar::rebuild);
  // Both calls touch every button, so they come after all of them exist. The first rebuild() is
  // needed because the signal reports only later changes.
  retranslate();
  rebuild();
}

drawing::ToolBtn* DrawingToolbar::toolButton(DrawTool tool) const {
  return _tools.at(static_cast<std::size_t>(tool));
}

void DrawingToolbar::retranslate() {
  const AppStrings& s = AppLocale::s();
  _mode->setToolTip(s.drawingMode());
  _tools[0]->setToolTip(s.pen());
  _tools[1]->setToolTip(s.arrow());
  _tools[2]->setToolTip(s.eraser());
  _clear->setToolTip(s.clearBoard());
}

// Brings every button in line with the controller. With drawing off, the mode button, one divider
// and the clear button remain: 40 + 9 + 40, two gaps of 4 and a padding of 6 at each end make a
// toolbar 109 pixels high.
void DrawingToolbar::rebuild() {
  const bool on = _controller && _controller->drawingMode();
  _mode->setGlyph(on ? kModeOn : kModeOff);
  _mode->setHighlighted(on);
  // Has to be taken before the visibility changes, as hidden widgets drop out of the hint.
  const QSize before = sizeHint();
  for (QWidget* w : std::as_const(_drawingOnly)) w->setVisible(on);
  for (std::size_t i = 0; i < _tools.size(); ++i) {
    _tools[i]->setHighlighted(_controller && static_cast<std::size_t>(_controller->tool()) == i);
  }
  for (drawing::ColorBtn* swatch : _colors) swatch->setCurrent(_controller && _controller->color() == swatch->color());
  // Hiding and showing only schedules a new layout. Activating it now gives the toolbar its new
  // size before resized() is emitted.
  if (layout()) layout()->activate();
  // A change of tool or colour leaves the hint as it was, so it sends no signal.
  if (sizeHint() != before) Q_EMIT resized();
}

void DrawingToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(tacticsInks().toolbarEdge, 1));
  p.setBrush(tacticsInks().toolbarGround);
  // Half a pixel inward puts the 1 pixel pen on whole pixels, so the edge stays sharp and is not
  // cut off at the border.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kStyle.radius, kStyle.radius);
}

}  // namespace brumora
