/*
 * Turns stones and strokes into JSON text and back, and picks the id of a newly stored situation.
 * Both directions use the same two keys, and each element is converted by its own type's toJson
 * and fromJson. Nothing is caught here, so an exception from parsing or from one element reaches
 * the caller instead of half a snapshot.
 */
#include "screens/tactics/model/tactics_autosave.h"

#include "json/json.h"

#include <algorithm>

namespace brumora {

namespace {

template <class T>
QList<T> readList(const json::Object& root, std::string_view key) {
  QList<T> out;
  const auto it = root.find(key);
  // A missing key reads as an empty list, so text with only one of the lists still decodes.
  if (it == root.end()) return out;
  const json::Array& items = json::asArray(it->value(), key);
  out.reserve(static_cast<qsizetype>(items.size()));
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

QString encodeTacticsAutosave(const QList<TacticStone>& stones, const QList<TacticStroke>& strokes) {
  json::Object root;
  root.reserve(2);
  root["stones"] = writeList(stones);
  root["strokes"] = writeList(strokes);
  return json::writeQ(root);
}

TacticsSnapshot decodeTacticsAutosave(const QString& text) {
  const json::Value value = json::parse(text, kTacticsAutosaveKey);
  const json::Object& root = json::asObject(value, kTacticsAutosaveKey);
  TacticsSnapshot snapshot;
  snapshot.stones = readList<TacticStone>(root, "stones");
  snapshot.strokes = readList<TacticStroke>(root, "strokes");
  return snapshot;
}

QString nextTacticBoardId(qint64 nowMs, const std::vector<TacticBoard>& stored) {
  const QString byTime = QString::number(nowMs);
  const bool taken = std::any_of(stored.begin(), stored.end(), [&](const TacticBoard& b) { return b.id == byTime; });
  if (!taken) return byTime;
  // Ids that are not numbers are passed over: with nowMs 1000 and the ids 1000, 1005 and abc, the
  // new id is 1006.
  qint64 largest = nowMs;
  for (const TacticBoard& b : stored) {
    bool ok = false;
    const qint64 n = b.id.toLongLong(&ok);
    if (ok) largest = std::max(largest, n);
  }
  return QString::number(largest + 1);
}

}  // namespace brumora
