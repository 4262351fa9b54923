/*
 * Converts the tactics board to JSON text and back, and picks ids for saved boards. Reading is
 * strict about stones and strokes, where bad data throws, and lenient about the board size, which
 * is dropped if unusable. Choosing an id is separate from this and looks only at the boards passed
 * in.
 */
#include "screens/tactics/core/tactics_autosave.h"

#include "json/json.h"

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

template <class T>
QList<T> readList(const json::Object& root, std::string_view key) {
  QList<T> out;
  const auto it = root.find(key);
  if (it == root.end()) return out;
  const json::Array& items = json::asArray(it->value(), key);
  out.reserve(static_cast<qsizetype>(items.size()));
  // An element that fails to read throws out of the function, so no partly filled list is
  // returned.
  for (const json::Value& item : items) out.append(T::fromJson(json::asObject(item, key)));
  return out;
}

template <class T>
json::Array writeList(const QList<T>& items) {
  json::Array out;
  out.reserve(static_cast<std::size_t>(items.size()));
  for (const T& item : items) out.emplace_back(item.toJson());
  return out;
}

}  // namespace

QString encodeTacticsAutosave(const QList<TacticStone>& stones, const QList<TacticStroke>& strokes,
                              std::optional<QSizeF> boardSize) {
  json::Object root;
  root.reserve(3);
  root["stones"] = writeList(stones);
  root["strokes"] = writeList(strokes);
  if (boardSize) {
    json::Object board;
    board["width"] = json::real(boardSize->width());
    board["height"] = json::real(boardSize->height());
    root["board"] = std::move(board);
  }
  return json::writeQ(root);
}

TacticsSnapshot decodeTacticsAutosave(const QString& text) {
  const json::Value value = json::parse(text, kTacticsAutosaveKey);
  const json::Object& root = json::asObject(value, kTacticsAutosaveKey);
  TacticsSnapshot snapshot;
  snapshot.stones = readList<TacticStone>(root, "stones");
  snapshot.strokes = readList<TacticStroke>(root, "strokes");
  // Only a help for placing the stones: a board size that does not read is left out.
  const auto board = root.find("board");
  // Checks the type itself instead of calling asObject(), which would throw and lose the stones
  // and strokes over an optional value.
  if (board != root.end() && board->value().is_object()) {
    const json::Object& size = board->value().get_object();
    const json::Value* w = size.if_contains("width");
    const json::Value* h = size.if_contains("height");
    // Integers pass as well as reals, so a width written as 800 reads as 800.0.
    if (w != nullptr && h != nullptr && w->is_number() && h->is_number()) {
      const double width = w->to_number<double>();
      const double height = h->to_number<double>();
      // One unusable side discards the whole size.
      if (std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0) {
        snapshot.boardSize = QSizeF(width, height);
      }
    }
  }
  return snapshot;
}

// With nowMs 1000 and stored ids "1000", "1005" and "abc" the result is "1006". Without "1000"
// among them it is simply "1000".
QString nextTacticBoardId(qint64 nowMs, const std::vector<TacticBoard>& stored) {
  const QString byTime = QString::number(nowMs);
  const bool taken = std::any_of(stored.begin(), stored.end(), [&](const TacticBoard& b) { return b.id == byTime; });
  if (!taken) return byTime;
  qint64 largest = nowMs;
  for (const TacticBoard& b : stored) {
    bool ok = false;
    // Ids that are not decimal numbers are passed over; they cannot equal the numeric result.
    const qint64 n = b.id.toLongLong(&ok);
    if (ok) largest = std::max(largest, n);
  }
  return QString::number(largest + 1);
}

}  // namespace brumora
