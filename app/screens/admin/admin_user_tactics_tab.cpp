/*
 * Shows a user's saved tactic boards as painted cards, or a spinner or an empty-state page in
 * their place. The widget is itself the painter of its row list: the list asks it for heights,
 * drawing, buttons and tooltips, and each of these rebuilds the same card geometry from the row's
 * rectangle and count labels, so what is drawn and what can be clicked agree. Previews are decoded
 * on demand into a small cache keyed by row number. A card and its button both lead to the same
 * open callback.
 */
#include "screens/admin/admin_user_tactics_tab.h"

#include "screens/admin/admin_page_widgets.h"
#include "screens/admin/admin_row_paint.h"
#include "screens/admin/core/admin_user_page_rules.h"
#include "board/board_preview_decode.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

namespace brumora {

namespace {

using row_paint::kStyle;

struct ThumbStyle {
  int width = 54;
  int height = 80;
  qreal radius = 8;
  int icon = 28;
  int gap = 12;
  int textGap = 4;
  // Decoded previews kept at once.
  int kept = 48;
};
constexpr ThumbStyle kThumb;

const QString kViewText = QStringLiteral("Смотреть");

QFont tacticNameFont() { return row_paint::boldFont(TextStyle::titleMedium); }
QFont tacticDateFont() { return appFont(TextStyle::bodyMedium); }

// The cover of the board's preview, or the brush on a blue-grey tint when there is none.
void paintThumbnail(QPainter& p, const QRect& box, const QImage& image) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(box), kThumb.radius, kThumb.radius);
  // Intersecting keeps whatever clip the painter already had, so a half-scrolled card cannot draw
  // its picture outside the list's area.
  p.setClipPath(clip, Qt::IntersectClip);
  if (!image.isNull()) {
    // Fills the box and centres the overflow, which the clip cuts off. A 160 by 160 image in the
    // 54 by 80 box becomes 80 by 80 and starts 13 pixels left of the box.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF(box.left() + (box.width() - scaled.width()) / 2, box.top() + (box.height() - scaled.height()) / 2),
                        scaled);
    p.drawImage(target, image);
  } else {
    QColor tint = admin_colors::kBlueGrey;
    tint.setAlphaF(0.18);
    p.fillRect(box, tint);
    row_paint::drawGlyph(p, QRect(box.center().x() - kThumb.icon / 2, box.center().y() - kThumb.icon / 2, kThumb.icon, kThumb.icon),
                         QStringLiteral("brush"), admin_colors::kBlueGrey);
  }
  p.restore();
}

// Where the parts of a board's card lie.
struct TacticCardGeometry {
  QRect thumb;
  QRect name;
  QRect date;
  QRect view;
  QList<QRect> counts;
  int height = 0;

  // Only the left, top and right of `rect` are used, never its height, which is a result here.
  // That is why rowHeight can pass a rectangle of height 0 to learn the height.
  TacticCardGeometry(const QRect& rect, const QStringList& counts_) {
    const QRect inner = rect.adjusted(kStyle.padding, kStyle.padding, -kStyle.padding, -kStyle.padding);
    thumb = QRect(inner.left(), inner.top(), kThumb.width, kThumb.height);
    const QSize viewSize = row_paint::buttonSize(kViewText);
    const int left = thumb.right() + 1 + kThumb.gap;
    const int right = inner.right() - viewSize.width() - kThumb.gap;
    const int width = std::max(1, right - left + 1);
    int y = inner.top();
    const int nameHeight = row_paint::metricsOf(TextStyle::titleMedium, true).height();
    name = QRect(left, y, width, nameHeight);
    y += nameHeight + kThumb.textGap;
    const int dateHeight = row_paint::metricsOf(TextStyle::bodyMedium).height();
    date = QRect(left, y, width, dateHeight);
    y += dateHeight + kThumb.textGap;
    QList<QSize> sizes;
    for (const QString& text : counts_) sizes << row_paint::pillSize(text, false);
    y += row_paint::flow(sizes, width, &counts);
    // The flow positions start from zero; this moves them below the date, to the same place `y`
    // had before the flow height was added.
    for (QRect& r : counts) r.translate(left, date.bottom() + 1 + kThumb.textGap);
    // The taller column decides: 70 pixels of text beside the 80 pixel thumbnail leaves the
    // thumbnail in charge, while labels wrapping to more lines can exceed it.
    const int bottom = std::max(y, thumb.bottom() + 1);
    height = bottom + kStyle.padding - rect.top();
    view = QRect(QPoint(inner.right() + 1 - viewSize.width(), rect.top() + (height - viewSize.height()) / 2), viewSize);
  }
};

}  // namespace

AdminUserTacticsTab::AdminUserTacticsTab(std::function<void(const TacticBoard&)> onOpen, QWidget* parent)
    : QWidget(parent), _onOpen(std::move(onOpen)) {
  _stack = new QStackedLayout(this);
  _spinner = makeSpinnerPage(this);
  _empty = makeEmptyState(QStringLiteral("brush"), QStringLiteral("У пользователя пока нет сохраненных тактических досок в облаке"),
                          this);
  _rows = new PaintedRowList(row_paint::cardListStyle(true), this);
  _rows->setPainter(this);
  connect(_rows, &PaintedRowList::rowActivated, this, &AdminUserTacticsTab::activate);
  // The action number is ignored because a card has a single button.
  connect(_rows, &PaintedRowList::buttonClicked, this, [this](int row, int) { activate(row); });
  _rows->setObjectName(QStringLiteral("adminTacticRows"));
  _stack->addWidget(_spinner);
  _stack->addWidget(_empty);
  _stack->addWidget(_rows);
  _rebuild();
}

void AdminUserTacticsTab::setTactics(QList<AdminTacticBoard> tactics) {
  _tactics = std::move(tactics);
  // Cached previews are keyed by row, so keeping them would show old pictures on new boards. The
  // list is reset after the new data is in place, since it reads its rows through this object.
  _thumbnails.clear();
  _rows->reset();
  _rebuild();
}

void AdminUserTacticsTab::setLoading(bool loading) {
  _loading = loading;
  _rebuild();
}

QWidget* AdminUserTacticsTab::shownBody() const { return _stack->currentWidget(); }

void AdminUserTacticsTab::_rebuild() {
  // Loading wins over the boards already held, which stay in place behind the spinner.
  if (_loading) _stack->setCurrentWidget(_spinner);
  else _stack->setCurrentWidget(_tactics.isEmpty() ? _empty : static_cast<QWidget*>(_rows));
}

AdminTacticRowLook AdminUserTacticsTab::rowLook(int row) const {
  AdminTacticRowLook look;
  if (row < 0 || row >= _tactics.size()) return look;
  const AdminTacticBoard& entry = _tactics[row];
  look.name = entry.name;
  look.date = QStringLiteral("Создано: ") + entry.createdAt.dayMonthYear();
  look.counts = countsOf(row);
  return look;
}

// The order is red, yellow, lines, and paintRow picks colours by that position. Stone counts
// appear even at zero; the line count is left out when there are no strokes. `row` must be valid.
QStringList AdminUserTacticsTab::countsOf(int row) const {
  const TacticBoard& board = _tactics[row].board;
  QStringList counts{QStringLiteral("Красных: ") + QString::number(stonesOfColor(board, u"red")),
                     QStringLiteral("Желтых: ") + QString::number(stonesOfColor(board, u"yellow"))};
  if (!board.strokes.isEmpty()) counts << QStringLiteral("Линий: ") + QString::number(board.strokes.size());
  return counts;
}

// Most recently used first: with rows 5, 2, 7 cached, asking for 7 gives 7, 5, 2. The reference
// points into the cache, so it should not be held across another call, which may move or remove
// entries. `row` must be valid.
const QImage& AdminUserTacticsTab::thumbnail(int row) const {
  for (qsizetype i = 0; i < _thumbnails.size(); ++i) {
    if (_thumbnails[i].first != row) continue;
    if (i > 0) _thumbnails.move(i, 0);
    return _thumbnails.first().second;
  }
  QImage image;
  const std::optional<QString>& preview = _tactics[row].board.preview;
  if (preview && !preview->isEmpty()) {
    if (std::optional<QImage> decoded = decodeBoardPreview(*preview))
      image = decoded->scaled(QSize(kThumb.width, kThumb.height) * 2, Qt::KeepAspectRatioByExpanding,
                              Qt::SmoothTransformation);
  }
  // A missing or undecodable preview is stored as a null image too, so it is not decoded again
  // while it stays cached.
  _thumbnails.prepend({row, image});
  if (_thumbnails.size() > kThumb.kept) _thumbnails.removeLast();
  return _thumbnails.first().second;
}

bool AdminUserTacticsTab::showsPreview(int row) { return row >= 0 && row < _tactics.size() && !thumbnail(row).isNull(); }

int AdminUserTacticsTab::rowHeight(int row, int width) const {
  return TacticCardGeometry(QRect(0, 0, width, 0), countsOf(row)).height;
}

// Repeats the sums of TacticCardGeometry without looking at the board, so a change to the layout
// belongs in both. The text height is computed on the first call and then reused.
int AdminUserTacticsTab::estimatedRowHeight(int, int) const {
  // The count labels on one line.
  static const int text = row_paint::metricsOf(TextStyle::titleMedium, true).height() + kThumb.textGap +
                          row_paint::metricsOf(TextStyle::bodyMedium).height() + kThumb.textGap +
                          row_paint::pillSize(QStringLiteral("0"), false).height();
  return 2 * kStyle.padding + std::max(kThumb.height, text);
}

void AdminUserTacticsTab::paintRow(QPainter& p, int row, const QRect& rect, const RowPaintState& state) const {
  const AppTheme& theme = *state.theme;
  const ColorRoles& roles = theme.roles();
  const bool dark = theme.brightness() == Brightness::dark;
  const AdminTacticRowLook look = rowLook(row);
  const TacticCardGeometry g(rect, look.counts);
  row_paint::drawCard(p, roles, rect, state);
  paintThumbnail(p, g.thumb, thumbnail(row));
  row_paint::drawLine(p, g.name, look.name, tacticNameFont(), roleColor(roles, &ColorRoles::onSurface));
  row_paint::drawLine(p, g.date, look.date, tacticDateFont(), roleColor(roles, &ColorRoles::onSurfaceVariant));
  // One colour for each label countsOf can return; a fourth label would need a fourth entry.
  const QColor colors[] = {admin_colors::kRed, admin_colors::kAmber, admin_colors::kBlue};
  for (int i = 0; i < g.counts.size(); ++i) row_paint::drawPill(p, g.counts[i], look.counts[i], colors[i], dark, false);
  row_paint::drawButton(p, roles, g.view, QStringLiteral("visibility"), kViewText, state.hoveredButton == kViewAction,
                        state.focused && state.focusedButton == kViewAction);
}

QList<RowButton> AdminUserTacticsTab::buttons(int row, const QRect& rect) const {
  if (row < 0 || row >= _tactics.size()) return {};
  return {{.rect = TacticCardGeometry(rect, countsOf(row)).view, .action = kViewAction}};
}

QString AdminUserTacticsTab::toolTipAt(int row, const QRect& rect, QPoint point) const {
  const AdminTacticRowLook look = rowLook(row);
  const TacticCardGeometry g(rect, look.counts);
  // The full name is offered when it does not fit its line and the pointer is over it.
  if (g.name.contains(point) && !row_paint::fits(look.name, tacticNameFont(), g.name.width())) return look.name;
  return {};
}

void AdminUserTacticsTab::activate(int row) {
  if (row < 0 || row >= _tactics.size() || !_onOpen) return;
  // A copy, because the callback may lead to setTactics, which would destroy the entry a reference
  // pointed to.
  const TacticBoard board = _tactics[row].board;
  _onOpen(board);
}

}  // namespace brumora
