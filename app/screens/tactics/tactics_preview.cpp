/*
 * Makes the pictures of saved boards: captures a widget as PNG text, decodes such text through a
 * cache, and draws a board from its stones and strokes. The cache holds one entry per board id,
 * replaced once the hash or the length of the preview text differs. Cache and decode counter are
 * function statics without a lock, so their callers must stay on one thread.
 */
#include "screens/tactics/tactics_preview.h"

#include "board/core/drawing_controller.h"
#include "board/sheet_painter.h"
#include "board/stone_painter.h"

#include <QBuffer>
#include <QCache>
#include <QDebug>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace brumora {

namespace {

// Costs are counted in KB: an 800 x 800 image of 4 bytes a pixel costs 2500, so 78 of them fit
// before the least recently used is dropped.
constexpr qint64 kCacheCostLimitKb = 192 * 1024;

struct CachedPreview {
  size_t textHash = 0;
  qsizetype textSize = 0;
  QImage image;  // null: the preview could not be used
};

QCache<QString, CachedPreview>& previewCache() {
  static QCache<QString, CachedPreview> cache(kCacheCostLimitKb);
  return cache;
}

int& decodeCount() {
  static int count = 0;
  return count;
}

// A stone's radius in a picture, of its width: larger than to scale, to be seen.
constexpr double kStoneRadiusShare = 0.065;

void fillDisc(QPainter& p, QPointF centre, double radius, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(centre, radius, radius);
}

}  // namespace

std::optional<QString> captureBoardPreview(QWidget* region) {
  if (region == nullptr || region->width() <= 0 || region->height() <= 0) return std::nullopt;
  QImage image(region->size(), QImage::Format_RGB32);
  image.setDevicePixelRatio(1.0);
  image.fill(Qt::black);
  // With DrawChildren alone the region's own background is left out, so the black fill shows
  // wherever no child paints.
  region->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    qWarning("[TacticsScreen] preview not encoded");
    return std::nullopt;
  }
  return QString::fromLatin1(png.toBase64());
}

QImage cachedBoardPreview(const TacticBoard& board) {
  if (!board.preview || board.preview->isEmpty()) return {};
  const QString& text = *board.preview;
  const size_t hash = qHash(QStringView(text));
  QCache<QString, CachedPreview>& cache = previewCache();
  // The entry keeps only hash and length of the text, not the long text itself; a board saved
  // again under the same id misses here and is decoded anew.
  if (const CachedPreview* hit = cache.object(board.id); hit && hit->textHash == hash && hit->textSize == text.size())
    return hit->image;
  ++decodeCount();
  QImage image;
  if (std::optional<QImage> decoded = decodeBoardPreview(text)) {
    image = decoded->width() > kPreviewCacheSide || decoded->height() > kPreviewCacheSide
                ? decoded->scaled(kPreviewCacheSide, kPreviewCacheSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : std::move(*decoded);
  }
  auto* entry = new CachedPreview{.textHash = hash, .textSize = text.size(), .image = image};
  // The cache owns the entry from here and may delete it at once if it is too costly, so the local
  // image is returned, not the entry's. A failed decode is stored too, as a null image of cost 1,
  // and is not tried again on each paint.
  cache.insert(board.id, entry, std::max<qint64>(1, image.sizeInBytes() / 1024));
  return image;
}

int boardPreviewDecodeCount() { return decodeCount(); }

void clearBoardPreviewCache() { previewCache().clear(); }

void paintVectorPreview(QPainter& p, QSizeF size, const TacticBoard& board) {
  const double w = size.width();
  const double h = size.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  SheetPainter(SheetPaintSpec::thumbnail(size)).paint(p, size);

  const double stoneRadius = kStoneRadiusShare * w;
  for (const TacticStone& s : board.stones) {
    paintStone(p, QPointF(s.x * w, s.y * h), 2 * stoneRadius, thumbnailStoneLook(s.color));
  }

  // Stroke widths count for a board 400 wide: on a picture 200 wide, k is 0.5 and a width of 4 is
  // drawn as 2.
  const double k = w / 400.0;
  for (const TacticStroke& stroke : board.strokes) {
    if (stroke.pts.isEmpty()) continue;
    const QColor color = QColor::fromRgba(hexToColor(stroke.color));
    const auto at = [&](const QPointF& f) { return QPointF(f.x() * w, f.y() * h); };
    const auto dot = [&](QPointF centre, double radius) { fillDisc(p, centre, radius, color); };
    QPen pen(color, stroke.width * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (stroke.pts.size() == 1) {
      dot(at(stroke.pts.constFirst()), stroke.width * k);
      continue;
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (!stroke.isArrow) {
      QPainterPath path(at(stroke.pts.constFirst()));
      for (qsizetype i = 1; i < stroke.pts.size(); ++i) path.lineTo(at(stroke.pts[i]));
      p.drawPath(path);
      continue;
    }
    const QPointF from = at(stroke.pts.constFirst());
    const QPointF tip = at(stroke.pts.constLast());
    // Without a length the arrow has no direction to turn its head to, so a dot stands for it.
    if (from == tip) {
      dot(from, 1.2 * stroke.width * k);
      continue;
    }
    p.drawLine(from, tip);
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    const double head = 10.0 * k;
    // Two lines run back from the tip, 0.45 radians to either side of the shaft. For an arrow
    // pointing right at k = 1 they end about 9 left of the tip and 4.3 above and below it.
    for (const double turn : {-0.45, 0.45}) {
      const double a = angle + turn;
      p.drawLine(tip, tip - QPointF(std::cos(a) * head, std::sin(a) * head));
    }
  }
  p.restore();
}

}  // namespace brumora
