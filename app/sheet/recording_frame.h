#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace brumora {

struct StonePosition;

// Places fractions stored on a board of one shape onto the board now shown, through metres.
struct RecordingFrame {
  QSizeF size;                            // the board now shown
  std::optional<double> recordingAspect;  // width / height of the recording board

  // The aspect of `positions`, or of `previousPositions` when those give none.
  [[nodiscard]] static RecordingFrame forShot(QSizeF size,
                                              const std::vector<StonePosition>& positions,
                                              const std::vector<StonePosition>& previousPositions);

  // Pixels on the board now shown of a stored fraction pair.
  [[nodiscard]] QPointF point(double x, double y) const;
  // Whether a pixel point of the board now shown lay outside the recording board's area.
  [[nodiscard]] bool isOffRecordingScreen(QPointF p) const;
};

// Width / height of the board on which `positions` were recorded, read from the stones that
// carry both fractions and metres; none when it cannot be worked out.
[[nodiscard]] std::optional<double> recordingAspectOf(const std::vector<StonePosition>& positions);

}  // namespace brumora
