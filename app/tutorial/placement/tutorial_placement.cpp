/*
 * Works out where the tutorial bubble and its arrow go in a window. arrange first limits the
 * bubble's size, then compute picks its position, and arrange turns the result into rectangles.
 * compute tries the sides of the control together with its card, then of the control alone, and
 * finally falls back to an edge of the safe area. Nothing is stored between calls.
 */
#include "tutorial/placement/tutorial_placement.h"

#include <algorithm>

namespace brumora {

namespace {

constexpr qreal kSideMargin = 16;     // the safe area's left and right margin
constexpr qreal kEdgeMargin = 8;      // below the top inset and above the bottom one
constexpr qreal kTargetInflate = 6;   // the lit hole around a control
constexpr qreal kArrowGap = 14;       // the 10 px arrow with 2 px free either side
constexpr qreal kArrowInset = 24;     // the arrow keeps this far from the bubble's sides
constexpr qreal kLargeWidthShare = 0.9;
constexpr qreal kLargeHeightShare = 0.5;
constexpr qreal kSafeHeightMargin = 16;
constexpr qreal kArrowLift = 12;      // pointing down, the arrow's box ends 2 px above the edge
constexpr qreal kArrowDrop = 2;

// std::clamp with bounds that may cross (a bubble too narrow for its arrow margins, a window
// smaller than the bubble): then the middle of the two bounds.
qreal clampLoose(qreal value, qreal lo, qreal hi) {
  // std::clamp is undefined for crossed bounds. For a bubble 40 wide at x 16 the arrow's bounds
  // are 40 and 32, which gives 36, the bubble's middle.
  if (lo > hi) return (lo + hi) / 2;
  return std::clamp(value, lo, hi);
}

QRectF inflated(const QRectF& r, qreal by) { return r.adjusted(-by, -by, by, by); }

// The vertical range open to the bubble; compute keeps bottom from falling above top, so the
// height is never negative.
struct SafeArea {
  qreal top;
  qreal bottom;
  [[nodiscard]] qreal height() const { return bottom - top; }
  [[nodiscard]] qreal centerY() const { return (top + bottom) / 2; }
};

std::optional<TutorialPlacement> beside(const QRectF& r, bool preferAbove, qreal x, qreal arrowX,
                                        QSizeF bubble, SafeArea safe) {
  const bool belowFits = safe.bottom >= r.bottom() + kArrowGap + bubble.height();
  const qreal aboveY = r.top() - kArrowGap - bubble.height();
  // preferAbove is a wish: without room above, the bubble still goes below if it fits there. For r
  // from 94 to 146, a safe top of 8 and a bubble 120 high, aboveY is -40, so the bubble goes below
  // at 160.
  if (aboveY >= safe.top && (preferAbove || !belowFits))
    return TutorialPlacement{.offset = {x, aboveY}, .arrowDown = true, .arrowX = arrowX, .arrowY = r.top()};
  if (belowFits)
    return TutorialPlacement{.offset = {x, r.bottom() + kArrowGap},
                             .arrowDown = false,
                             .arrowX = arrowX,
                             .arrowY = r.bottom()};
  return std::nullopt;
}

}  // namespace

TutorialPlacement TutorialPlacement::compute(QSizeF bubble, TutorialEdge edge, std::optional<QRectF> target,
                                             std::optional<QRectF> keepFree, bool preferBelow,
                                             QMarginsF safeInsets, QSizeF screen) {
  const qreal safeTop = safeInsets.top() + kEdgeMargin;
  const SafeArea safe{safeTop, std::max(safeTop, screen.height() - safeInsets.bottom() - kEdgeMargin)};
  const qreal maxX = std::max(kSideMargin, screen.width() - kSideMargin - bubble.width());

  // A control starting at or below the safe bottom cannot be pointed at, so the bubble goes to the
  // top whatever edge was passed.
  if (!target || target->top() >= safe.bottom) {
    const qreal x = clampLoose((screen.width() - bubble.width()) / 2, kSideMargin, maxX);
    const TutorialEdge used = target ? TutorialEdge::top : edge;
    qreal y = safe.top;
    // The lower bound of safe.top makes a bubble taller than the safe area start at its top and
    // overrun the bottom.
    if (used == TutorialEdge::center)
      y = std::max(safe.top, safe.centerY() - bubble.height() / 2);
    else if (used == TutorialEdge::bottom)
      y = std::max(safe.top, safe.bottom - bubble.height());
    return {.offset = {x, y}};
  }

  const QRectF t = inflated(*target, kTargetInflate);
  const qreal x = clampLoose(t.center().x() - bubble.width() / 2, kSideMargin, maxX);
  const qreal arrowX = clampLoose(t.center().x(), x + kArrowInset, x + bubble.width() - kArrowInset);

  if (keepFree) {
    const QRectF u = t.united(inflated(*keepFree, kTargetInflate));
    // Above is preferred when the control sits in the upper half of the union, which puts the
    // bubble on the control's side of the card. The arrow then starts from the union's edge, not
    // the control's.
    const bool preferAbove = !preferBelow && t.center().y() < u.center().y();
    if (auto placed = beside(u, preferAbove, x, arrowX, bubble, safe)) return *placed;
  }
  // Neither side of the card had room, so the card may now be covered. Here a control in the lower
  // half of the safe area prefers the bubble above, where there is more space.
  const bool preferAbove = !preferBelow && t.center().y() > safe.centerY();
  if (auto placed = beside(t, preferAbove, x, arrowX, bubble, safe)) return *placed;

  // With no room on either side the bubble may overlap the control: at the bottom over one that
  // fills most of the window, otherwise at the top.
  const bool large = t.width() >= kLargeWidthShare * screen.width() &&
                     t.height() >= kLargeHeightShare * safe.height();
  const qreal y = large ? std::max(safe.top, safe.bottom - bubble.height()) : safe.top;
  return {.offset = {x, y}};
}

bool TutorialPlacement::hasRoomBelow(const QRectF& target, qreal windowHeight, qreal bottomInset) {
  return windowHeight - bottomInset - target.bottom() >= kRoomBelowNeeded;
}

QSizeF TutorialBubbleLayout::maxBubbleSize(QSizeF screen) const {
  // The 16 taken off equals compute's two edge margins, so the tallest bubble exactly fills the
  // safe area: 784 in a window 800 high without insets.
  return {width,
          std::max<qreal>(0, screen.height() - safeInsets.top() - safeInsets.bottom() - kSafeHeightMargin)};
}

TutorialBubbleLayout::Geometry TutorialBubbleLayout::arrange(QSizeF screen, QSizeF bubble) const {
  const QSizeF limit = maxBubbleSize(screen);
  // The size must be limited before compute, which tests the room against it.
  bubble = QSizeF(std::min(bubble.width(), limit.width()), std::min(bubble.height(), limit.height()));
  Geometry g;
  g.placement = TutorialPlacement::compute(bubble, edge, target, keepFree, preferBelow, safeInsets, screen);
  g.bubble = QRectF(g.placement.offset, bubble);
  // Both arrows start at the hidden position and at most one is moved, so a placement without an
  // arrow needs no further case.
  g.arrowDown = QRectF(kHiddenArrow, kArrowSize);
  g.arrowUp = QRectF(kHiddenArrow, kArrowSize);
  if (target && g.placement.arrowDown) {
    const qreal left = g.placement.arrowX - kArrowSize.width() / 2;
    // For an edge at 94 the arrow's box starts at 82, 2 px under a bubble that ends at 80.
    if (*g.placement.arrowDown)
      g.arrowDown.moveTopLeft({left, g.placement.arrowY - kArrowLift});
    else
      g.arrowUp.moveTopLeft({left, g.placement.arrowY + kArrowDrop});
  }
  return g;
}

}  // namespace brumora
