#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace brumora {

// Where a bubble without a usable target goes.
enum class TutorialEdge { center, top, bottom };

// Where the tutorial bubble sits and where its arrow points. Logical pixels.
struct TutorialPlacement {
  QPointF offset;                  // top-left corner of the bubble
  std::optional<bool> arrowDown;   // true: bubble above the target; false: below; none: no arrow
  qreal arrowX = 0;                // horizontal centre of the arrow
  qreal arrowY = 0;                // the edge pointed at: top when pointing down, bottom when up

  // Decides where a bubble of size `bubble` goes on a screen of size `screen`: next to `target`
  // without covering it (and `keepFree`, its card, when given), inside the safe area; without a
  // usable target at `edge`.
  [[nodiscard]] static TutorialPlacement compute(QSizeF bubble, TutorialEdge edge,
                                                 std::optional<QRectF> target,
                                                 std::optional<QRectF> keepFree, bool preferBelow,
                                                 QMarginsF safeInsets, QSizeF screen);

  // Room a step that prefers the bubble below its control needs under it; with less, the
  // bubble collapses to the pill showing the step's text.
  static constexpr qreal kRoomBelowNeeded = 220;
  // Whether there is that room under `target` in a window `windowHeight` tall whose bottom is
  // covered by `bottomInset` (the larger of the system bar and the keyboard).
  [[nodiscard]] static bool hasRoomBelow(const QRectF& target, qreal windowHeight, qreal bottomInset);

  friend bool operator==(const TutorialPlacement&, const TutorialPlacement&) = default;
};

// The geometry of the tutorial scene: the bubble (or the collapsed pill) and its two arrows.
// Pure: the caller measures the bubble within `maxBubbleSize` and applies the rectangles.
struct TutorialBubbleLayout {
  std::optional<QRectF> target;
  std::optional<QRectF> keepFree;
  // Insets of the screen the bubble keeps clear of (system bars, an open keyboard at the bottom).
  QMarginsF safeInsets;
  TutorialEdge edge = TutorialEdge::center;
  qreal width = 0;  // the bubble's width
  bool preferBelow = false;

  static constexpr QSizeF kArrowSize{18, 10};
  // Where an unused arrow is put: off screen.
  static constexpr QPointF kHiddenArrow{-100, -100};

  struct Geometry {
    QRectF bubble;
    QRectF arrowDown;
    QRectF arrowUp;
    TutorialPlacement placement;
  };

  // The largest size the bubble may take: `width` wide, as tall as the safe area.
  [[nodiscard]] QSizeF maxBubbleSize(QSizeF screen) const;
  // Places a bubble that measured `bubble` (within `maxBubbleSize`) on `screen`.
  [[nodiscard]] Geometry arrange(QSizeF screen, QSizeF bubble) const;

  // A layout needs redoing only when one of its inputs changed.
  friend bool operator==(const TutorialBubbleLayout&, const TutorialBubbleLayout&) = default;
};

}  // namespace brumora
