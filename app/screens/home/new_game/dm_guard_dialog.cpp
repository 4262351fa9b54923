/*
 * Lets the user pick a guard position on a drawn curling sheet and returns the choice to a
 * coroutine. The dialog owns the selection: a tap is hit-tested by the sheet widget and handed
 * back through a callback, the dialog stores it, and one refresh step pushes it to the badge, the
 * text lines and the drawing. The drawing is a plain value that is copied, changed and compared
 * with the current one, so a repaint happens only when something visible differs. Its geometry
 * comes from the resize event, and hit testing uses that same geometry. The route supplies the
 * dialog's rectangle, and closing it with or without a value produces the answer.
 */
#include "screens/home/new_game/dm_guard_dialog.h"

#include "board/sheet_painter.h"
#include "board/stone_painter.h"
#include "l10n/app_locale.h"
#include "sheet/sheet_geometry.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"
#include "ui/theme.h"
#include "ui/theme_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>

#include <cmath>

namespace brumora {
namespace {

// Converts the guard geometry into the general sheet painter's input. Screen y grows downwards, so
// the back line, which lies behind the tee, is found by subtracting its scaled distance from teeY.
// The designated initializers have to stay in the order in which SheetPaintSpec declares its
// fields.
SheetPaintSpec guardSheetSpec(const DmGuardSheetGeometry& g, bool dark) {
  return {.pxPerMeter = g.scale,
          .left = g.left,
          .right = g.right,
          .teeY = g.teeY,
          .backLineY = g.teeY - sheet::kTeeToBackLine * g.scale,
          .hogY = g.hogY,
          .buttonRadiusMeters = sheet::kFixedButtonRadius,
          .dark = dark,
          .look = sheet_looks::kGuardPlacement};
}

// Draws 3 px dashes with 3 px gaps and cuts the last one at the end point: a 20 px line gets 0-3,
// 6-9, 12-15 and 18-20. The painter keeps the pen set here, so callers must set their own
// afterwards.
void drawDashedLine(QPainter& p, QPointF from, QPointF to, const QColor& color) {
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  // Coinciding end points would otherwise lead to a division by zero in the unit vector.
  if (length <= 0) return;
  const QPointF unit = d / length;
  p.setPen(QPen(color, 1));
  for (double at = 0; at < length; at += 6) {
    const double end = std::min(at + 3, length);
    p.drawLine(from + unit * at, from + unit * end);
  }
}

// A dialog route placed by the guard dialog's own width and height rules.
class DmGuardRoute : public DialogRoute {
 public:
  explicit DmGuardRoute(QWidget* content)
      : DialogRoute(content, PopupOptions{.barrierDismissible = false, .name = QStringLiteral("dmGuardDialog")}) {
    // The rectangle is worked out from the area passed in, not from the content's size hint. With
    // an area 400 wide, a side margin of 16 and a maxWidth of 560, the width is 400 - 32 = 368.
    // The outer qMax keeps an area smaller than its margins from giving a negative size.
    popupView()->setPlacement([](const QRect& area) {
      const DmGuardDialogLayout l = DmGuardDialogLayout::forWindow(area.size());
      const int width = qMax(0, qMin(l.maxWidth, area.width() - 2 * l.sideMargin));
      const int height = qMax(0, qMin(l.maxHeight, area.height() - 2 * l.verticalMargin));
      QRect r(0, 0, width, height);
      r.moveCenter(area.center());
      return r;
    });
  }
};

}  // namespace

// ---- Painter --------------------------------------------------------------------------------

bool DmGuardSheetPainter::shouldRepaint(const DmGuardSheetPainter& old) const {
  // Of the geometry only the scale is compared, because resizeEvent asks for its own repaint. A
  // new field that affects the drawing must be added here, or setPainter will store it without
  // showing it.
  return selected != old.selected || guardSide != old.guardSide || hammerSide != old.hammerSide ||
         dark != old.dark || geometry.scale != old.geometry.scale;
}

void DmGuardSheetPainter::paint(QPainter& p, QSizeF size) const {
  const DmGuardSheetGeometry& g = geometry;
  const GuardMarkColors& c = guardMarkColorsFor(dark ? Brightness::dark : Brightness::light);
  const double s = g.scale;
  const double r = g.stoneRadius;
  // The sheet goes first because everything below is painted over it.
  SheetPainter(guardSheetSpec(g, dark)).paint(p, size);
  p.setRenderHint(QPainter::Antialiasing);
  // The hammer side's stone touches the back of the four-foot circle from inside. With a circle
  // radius of 24 px and r = 6, its centre is 18 px behind the tee and its far edge exactly 24.
  paintStone(p, QPointF(g.centerX, g.teeY - sheet::kFourFootRadius * s + r), 2 * r,
             markerStoneLook(hammerSide, QStringLiteral("B")));

  QFont labelFont = appFont(TextStyle::labelMedium);
  labelFont.setPixelSize(10);
  labelFont.setWeight(QFont::DemiBold);
  for (const DmPointInfo& info : dmPointInfos()) {
    // Marks are measured from the front of the house: at 50 px per metre, a mark at 1.2 m lies 60
    // px below houseFrontY. The power play offset is sideways and is applied to both sides of the
    // centre line.
    const double y = g.houseFrontY + info.markMeters * s;
    const double offset = info.powerPlayOffsetMeters * s;
    drawDashedLine(p, QPointF(g.centerX - offset, y), QPointF(g.centerX + offset, y), c.dashes);
    p.setPen(Qt::NoPen);
    p.setBrush(c.endDots);
    p.drawEllipse(QPointF(g.centerX - offset, y), 2.2, 2.2);
    p.drawEllipse(QPointF(g.centerX + offset, y), 2.2, 2.2);
    p.setBrush(c.mark);
    p.drawEllipse(QPointF(g.centerX, y), 3.5, 3.5);
    QColor ring = c.mark;
    ring.setAlphaF(0.7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, 1));
    p.drawEllipse(QPointF(g.centerX, y), 5.5, 5.5);
    p.setFont(labelFont);
    p.setPen(c.labels);
    const QFontMetricsF fm(labelFont);
    // drawText takes the baseline, so adding the ascent puts the top of the text at y - 6. The 18
    // px shift clears the ring of radius 5.5 around the mark.
    p.drawText(QPointF(g.centerX + 18, y - 6 + fm.ascent()), dmGuardMarkLabel(info));
  }

  // Positions come after the marks, so a stone or outline covers any mark beneath it.
  for (const DmGuardPlacementInfo& info : dmGuardPlacements()) {
    const QPointF at = g.position(info.value);
    if (info.value == selected) {
      QRadialGradient halo(at, r + 8);
      QColor inner = c.halo;
      inner.setAlphaF(0.35);
      // The outer stop is the same colour at zero alpha, so the halo fades in opacity without
      // changing hue.
      QColor outer = c.halo;
      outer.setAlphaF(0.0);
      halo.setColorAt(0, inner);
      // The halo stays even up to radius r + 4 and fades out by r + 8; for r = 8 this stop is 12 /
      // 16 = 0.75. The 2 px ring at r + 2 therefore lies wholly on the even part.
      halo.setColorAt((r + 4) / (r + 8), inner);
      halo.setColorAt(1, outer);
      p.setPen(Qt::NoPen);
      p.setBrush(halo);
      p.drawEllipse(at, r + 8, r + 8);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c.ring, 2));
      p.drawEllipse(at, r + 2, r + 2);
      paintStone(p, at, 2 * r, markerStoneLook(guardSide, QStringLiteral("G")));
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c.other, 1.2));
      p.drawEllipse(at, 0.9 * r, 0.9 * r);
      p.setPen(Qt::NoPen);
      p.setBrush(c.otherDot);
      p.drawEllipse(at, 2.0, 2.0);
    }
  }
}

// ---- Viewer ---------------------------------------------------------------------------------

DmGuardSheetViewer::DmGuardSheetViewer(DmGuardPlacement selected, std::function<void(DmGuardPlacement)> onTap,
                                       QString guardSide, QString hammerSide, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  // The geometry is not set here; resizeEvent fills it in, and Qt delivers that before the widget
  // is first shown.
  _painter.selected = selected;
  _painter.guardSide = std::move(guardSide);
  _painter.hammerSide = std::move(hammerSide);
  _painter.dark = isDarkTheme(this);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this](Brightness b) {
    // Work on a copy: setPainter needs the old state intact to decide whether to repaint.
    DmGuardSheetPainter next = _painter;
    next.dark = b == Brightness::dark;
    setPainter(next);
  });
}

// Does not call _onTap, so the dialog can call this from its own tap handling without a loop.
// Setting the current position again causes no repaint.
void DmGuardSheetViewer::setSelected(DmGuardPlacement placement) {
  DmGuardSheetPainter next = _painter;
  next.selected = placement;
  setPainter(next);
}

void DmGuardSheetViewer::setPainter(DmGuardSheetPainter next) {
  // Compare before the assignment, which overwrites the old state and moves from next.
  const bool repaint = next.shouldRepaint(_painter);
  _painter = std::move(next);
  if (repaint) update();
}

void DmGuardSheetViewer::resizeEvent(QResizeEvent*) {
  _painter.geometry = DmGuardSheetGeometry::forSize(width(), height());
  // Unconditional, since a resize can shift the drawing while the scale stays the same.
  update();
}

void DmGuardSheetViewer::paintEvent(QPaintEvent*) {
  ++_paints;
  QPainter p(this);
  _painter.paint(p, size());
}

void DmGuardSheetViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A tap for which hitTest finds no position leaves the selection alone, as does an empty
  // callback.
  if (const std::optional<DmGuardPlacement> hit = _painter.geometry.hitTest(event->position()); hit && _onTap) {
    _onTap(*hit);
  }
}

// ---- Dialog ---------------------------------------------------------------------------------

DmGuardSelectionDialog::DmGuardSelectionDialog(QString hammerSide, DmGuardDialogLayout layout, QWidget* parent)
    : QWidget(parent), _layout(layout) {
  const AppStrings& s = AppLocale::s();
  setObjectName(QStringLiteral("dmGuardDialog"));
  // The guard belongs to the side without the hammer. Any value other than "red", an empty one
  // included, gives a red guard.
  const QString guardSide = hammerSide == QStringLiteral("red") ? QStringLiteral("yellow") : QStringLiteral("red");

  auto* header = new QWidget();
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(12);
  auto* icon = new QLabel();
  icon->setFixedSize(40, 40);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(materialIcon(QStringLiteral("place"), &ColorRoles::primary).pixmap(22, 22));
  icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                          .arg(themeColor(this, &ColorRoles::primaryContainer).name()));
  headerRow->addWidget(icon, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = new QLabel(s.guardPlacement());
  title->setFont(appFont(TextStyle::titleMedium));
  title->setWordWrap(true);
  titles->addWidget(title);
  auto* subtitle = new QLabel(s.guardPlacementSubtitle());
  subtitle->setFont(appFont(TextStyle::bodySmall));
  subtitle->setWordWrap(true);
  subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(this, &ColorRoles::onSurfaceVariant).name()));
  titles->addWidget(subtitle);
  headerRow->addLayout(titles, 1);

  auto* frame = new QWidget();
  frame->setObjectName(QStringLiteral("dmGuardFrame"));
  frame->setAttribute(Qt::WA_StyledBackground);
  // The selector by object name keeps the border and background off the child widgets, which a
  // bare declaration would also style. It must match the name set above.
  frame->setStyleSheet(QStringLiteral("#dmGuardFrame { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(themeColor(this, &ColorRoles::surfaceContainerHighest).name(),
                                themeColor(this, &ColorRoles::outlineVariant).name()));
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(6, 6, 6, 6);
  // The viewer only reports taps; the new selection comes back to it through refresh(). Adding it
  // to the frame's layout makes the frame its parent.
  _viewer = new DmGuardSheetViewer(_selected, [this](DmGuardPlacement p) { _onPositionTapped(p); }, guardSide,
                                   hammerSide, this);
  frameLayout->addWidget(_viewer);

  auto* card = new QWidget();
  card->setObjectName(QStringLiteral("dmGuardInfo"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral("#dmGuardInfo { background: %1; border-radius: 12px; }")
                          .arg(themeColor(this, &ColorRoles::secondaryContainer).name()));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(12, 10, 12, 10);
  cardRow->setSpacing(10);
  _badge = new QLabel();
  _badge->setAlignment(Qt::AlignCenter);
  _badge->setFixedSize(36, 28);
  _badge->setFont(appFont(TextStyle::labelLarge));
  _badge->setObjectName(QStringLiteral("guardBadge"));
  _badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                            .arg(themeColor(this, &ColorRoles::primary).name(),
                                 themeColor(this, &ColorRoles::onPrimary).name()));
  cardRow->addWidget(_badge, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout();
  lines->setSpacing(2);
  const QString ink = QStringLiteral("color: %1;").arg(themeColor(this, &ColorRoles::onSecondaryContainer).name());
  _line1 = new QLabel();
  _line1->setWordWrap(true);
  _line1->setFont(appFont(TextStyle::bodyMedium));
  _line1->setStyleSheet(ink);
  _line2 = new QLabel();
  _line2->setWordWrap(true);
  _line2->setFont(appFont(TextStyle::bodySmall));
  _line2->setStyleSheet(ink);
  lines->addWidget(_line1);
  lines->addWidget(_line2);
  cardRow->addLayout(lines, 1);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  _cancel = new QPushButton(s.cancel());
  setButtonVariant(_cancel, ButtonVariant::text);
  _cancel->setCursor(Qt::PointingHandCursor);
  connect(_cancel, &QPushButton::clicked, this, &DmGuardSelectionDialog::cancelled);
  _confirm = new QPushButton(materialIcon(QStringLiteral("check"), &ColorRoles::onPrimary), s.confirm());
  setButtonVariant(_confirm, ButtonVariant::filled);
  _confirm->setCursor(Qt::PointingHandCursor);
  _confirm->setDefault(true);  // a selection is always made: Enter confirms it
  // _selected is read at the moment of the click, so the signal carries the latest tap, or the
  // default position if there was none.
  connect(_confirm, &QPushButton::clicked, this, [this] { Q_EMIT confirmed(_selected); });
  buttons->addWidget(_cancel);
  buttons->addWidget(_confirm);

  // The arrangement is chosen once, at construction. In both forms the sheet's frame has the
  // stretch and takes the spare room; the wide form gives the texts and buttons a fixed 270 px
  // column. Installing the layout on this also gives the parentless widgets their parent.
  if (_layout.wide) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    row->addWidget(frame, 1);
    auto* side = new QWidget();
    side->setFixedWidth(270);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(12);
    sideColumn->addWidget(header);
    sideColumn->addStretch(1);
    sideColumn->addWidget(card);
    sideColumn->addLayout(buttons);
    row->addWidget(side);
  } else {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    column->addWidget(header);
    column->addWidget(frame, 1);
    column->addWidget(card);
    column->addLayout(buttons);
  }
  // Must come last: it writes to the badge, both lines and the viewer, which all have to exist by
  // now.
  refresh();
}

// Reads the labels themselves, so it reports what is on display.
QStringList DmGuardSelectionDialog::infoLines() const { return {_line1->text(), _line2->text()}; }

void DmGuardSelectionDialog::_onPositionTapped(DmGuardPlacement placement) {
  _selected = placement;
  refresh();
}

// Brings every view of the selection in line with _selected, so any change to that field must be
// followed by this call. For a position whose point is 3 the badge reads "T3".
void DmGuardSelectionDialog::refresh() {
  const QStringList lines = dmGuardInfoLines(AppLocale::s(), _selected);
  _badge->setText(QStringLiteral("T%1").arg(dmGuardPlacementInfo(_selected).point));
  // value() gives an empty string when there are fewer lines, where at() would require the index
  // to exist.
  _line1->setText(lines.value(0));
  _line2->setText(lines.value(1));
  _viewer->setSelected(_selected);
}

QCoro::Task<std::optional<DmGuardPlacement>> showDmGuardSelectionDialog(AppNavigator& navigator, QString hammerColor) {
  auto* dialog = new DmGuardSelectionDialog(std::move(hammerColor), DmGuardDialogLayout::forWindow(navigator.size()),
                                            &navigator);
  auto route = std::make_unique<DmGuardRoute>(dialog);
  // The raw pointer is taken now because route is empty once it has been moved into push().
  Route* r = route.get();
  // Both connections use the route as context, so they end with it. They are made before the push,
  // so no answer can come unheard.
  QObject::connect(dialog, &DmGuardSelectionDialog::confirmed, r, [r](DmGuardPlacement p) { r->close(p); });
  QObject::connect(dialog, &DmGuardSelectionDialog::cancelled, r, [r] { r->close(); });
  RouteFuture<DmGuardPlacement> answer = navigator.push<DmGuardPlacement>(std::move(route));
  // Suspends here until the route delivers its result; cancelling closes it without a value.
  std::optional<DmGuardPlacement> chosen = co_await std::move(answer);
  co_return chosen;
}

}  // namespace brumora
