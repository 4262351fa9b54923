#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

class QPainter;

namespace brumora {

// How a stone is finished in one view.
enum class StoneFinish {
  recording,  // the recording boards: a shade fading to the rim, the rim and number darker
  tactics,    // lit from above, a rim of the side's ink, the number over its shadow
  marker,     // the guard placement: a white rim and a white letter
  flat,       // a saved board's small picture: a plain disc with a thin rim, no number
};

// The look of one stone of diameter `d` centred on `center`.
struct StoneLook {
  QColor color;
  std::optional<int> number;  // none: a pre-placed stone, drawn without a number
  bool numberTurned = false;  // the board is shown turned half a turn
  StoneFinish finish = StoneFinish::recording;
  QColor rim;      // tactics: the rim and number ink; flat: the rim
  QString letter;  // marker: drawn instead of a number
};

// Display colour of a side's stone colour name, with the side's fallback.
[[nodiscard]] QColor stoneColorOf(const std::optional<QString>& name, bool redSide);
// The stone colour with its HSL lightness lowered.
[[nodiscard]] QColor stoneEdgeColor(const QColor& color);
// A tactics stone of side `team` ("yellow", else red).
[[nodiscard]] StoneLook tacticsStoneLook(const QString& team, int number);
// A lettered marker stone of side `team` ("red", else yellow).
[[nodiscard]] StoneLook markerStoneLook(const QString& team, const QString& letter);

// A stone of side `team` ("red", else yellow) in a saved board's small picture.
[[nodiscard]] StoneLook thumbnailStoneLook(const QString& team);

// Paints every stone of every board.
void paintStone(QPainter& p, QPointF center, double d, const StoneLook& look);

}  // namespace brumora
