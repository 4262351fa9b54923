// The texts boards keep of themselves and of deliveries: the tactics autosave, a shot's
// movements and stones-out documents as the review reads them, and its stone shifts.
// The first byte chooses the reader; the rest is the text.
// Promises: the autosave reads whole or throws a json::JsonError, and what it read is saved as a
// text that reads back to the same; a board size read is positive. Shifts and stones out read
// leniently (never throwing), at most one per element, and written again read back the same.
// The review's readers never throw and give at most one entry per element.

#include "fuzz/fuzz_target.h"
#include "json/json.h"
#include "models/shot_record.h"
#include "screens/review/core/review_documents.h"
#include "screens/tactics/core/tactics_autosave.h"
#include "sheet/recording_frame.h"
#include "sheet/stone_shift.h"

using namespace brumora;

namespace {

// The elements of the text when it is a JSON list.
std::size_t elementsOf(const QString& text) {
  try {
    const json::Value value = json::parse(text);
    return value.is_array() ? value.get_array().size() : 0;
  } catch (const json::JsonError&) {
    return 0;
  }
}

void checkAutosave(const QString& text) {
  TacticsSnapshot read;
  try {
    read = decodeTacticsAutosave(text);
  } catch (const json::JsonError&) {
    return;
  }
  if (read.boardSize) FUZZ_CHECK(read.boardSize->width() > 0 && read.boardSize->height() > 0);
  const QString saved = encodeTacticsAutosave(read.stones, read.strokes, read.boardSize);
  const TacticsSnapshot again = decodeTacticsAutosave(saved);
  FUZZ_CHECK(encodeTacticsAutosave(again.stones, again.strokes, again.boardSize) == saved);
}

// On a board of 1 by 1 fractions and pixels are the same numbers.
QPointF unit(double x, double y) { return {x, y}; }

void checkShifts(const QString& text) {
  const std::vector<StoneShift> shifts = readContactShifts(text, unit);
  FUZZ_CHECK(shifts.size() <= elementsOf(text));
  const std::optional<QString> saved = liveContactShiftsJson(shifts, QSizeF(1, 1));
  FUZZ_CHECK(saved.has_value() == !shifts.empty());
  if (!saved) return;
  const std::vector<StoneShift> again = readContactShifts(saved, unit);
  FUZZ_CHECK(again.size() == shifts.size());
  FUZZ_CHECK(liveContactShiftsJson(again, QSizeF(1, 1)) == saved);
}

void checkStonesOut(const QString& text) {
  const std::vector<StoneOut> outs = readStoneOuts(text);
  FUZZ_CHECK(outs.size() <= elementsOf(text));
  const std::optional<QString> saved = stoneOutsJson(outs);
  if (!saved) return;
  const std::vector<StoneOut> again = readStoneOuts(saved);
  FUZZ_CHECK(again.size() == outs.size());
  FUZZ_CHECK(stoneOutsJson(again) == saved);
}

void checkReview(const QString& text) {
  const RecordingFrame frame{.size = QSizeF(300, 600), .recordingAspect = 0.5};
  const std::vector<ReviewMovement> movements = readReviewMovements(text, frame);
  FUZZ_CHECK(movements.size() <= elementsOf(text));
  for (const ReviewMovement& m : movements) FUZZ_CHECK(!m.hasShiftPoints || m.hasFromPoint);
  FUZZ_CHECK(readReviewStoneOuts(text).size() <= elementsOf(text));
  ShotRecord shot;
  shot.contactShiftsJson = text;
  FUZZ_CHECK(contactShiftMaps(shot).size() <= elementsOf(text));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QString text = QString::fromUtf8(fuzz::bytesOf(data + 1, size - 1));
  switch (data[0] % 4) {
    case 0: checkAutosave(text); break;
    case 1: checkShifts(text); break;
    case 2: checkStonesOut(text); break;
    default: checkReview(text); break;
  }
  return 0;
}
