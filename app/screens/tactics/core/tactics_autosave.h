#pragma once

#include "models/tactic_board.h"
#include "storage/preference_keys.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace brumora {

// The board and the drawing as the Tactics tab keeps them between runs: stones and strokes at
// fractions of the board area's size, and that size, so stones keep their place on the sheet
// when the next run's board has another size (none in autosaves written before it was kept).
struct TacticsSnapshot {
  QList<TacticStone> stones;
  QList<TacticStroke> strokes;
  std::optional<QSizeF> boardSize;
};

inline constexpr const char* kTacticsAutosaveKey = prefkey::kTacticsAutosave;

// {"stones": [...], "strokes": [...], "board": {"width": w, "height": h}} in the order given
// ("board" only with a size).
[[nodiscard]] QString encodeTacticsAutosave(const QList<TacticStone>& stones, const QList<TacticStroke>& strokes,
                                            std::optional<QSizeF> boardSize = std::nullopt);

// Reads both lists before anything is used: a missing key is an empty list; text that is not a
// JSON object, a key that is not a list or an element that cannot be read throws (json::JsonError).
// A board size that is missing or not two positive numbers is none.
[[nodiscard]] TacticsSnapshot decodeTacticsAutosave(const QString& text);

// The id of a situation saved at `nowMs`: the time as decimal text, or, when a stored board already
// has that id, one more than the largest numeric id stored, so two boards never share an id.
[[nodiscard]] QString nextTacticBoardId(qint64 nowMs, const std::vector<TacticBoard>& stored);

}  // namespace brumora
