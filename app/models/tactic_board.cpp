/*
 * Reads and writes saved tactics boards as nested JSON. TacticBoard passes its stones and strokes
 * to the list helpers in records, with TacticStone and TacticStroke as the element types. Reading
 * is mostly strict: the require calls stand where no default would make sense.
 */
#include "models/tactic_board.h"

#include "json/json.h"
#include "models/record_readers.h"

namespace brumora {

TacticStone TacticStone::fromJson(const json::Object& map) {
  TacticStone s;
  s.x = json::requireNumber(map, "x");
  s.y = json::requireNumber(map, "y");
  s.color = json::requireString(map, "color");
  return s;
}

json::Object TacticStone::toJson() const {
  json::Object o;
  o.reserve(3);
  o["x"] = json::real(x);
  o["y"] = json::real(y);
  o["color"] = json::str(color);
  return o;
}

TacticStroke TacticStroke::fromJson(const json::Object& map) {
  TacticStroke s;
  const json::Array* pts = json::optArray(map, "pts");
  // A stroke without a point list is refused here, since optArray reports its absence as null. An
  // empty list passes and gives a stroke with no points.
  if (!pts) throw json::TypeError("pts", "list");
  s.pts.reserve(static_cast<qsizetype>(pts->size()));
  for (const json::Value& v : *pts) {
    const json::Object& p = json::asObject(v, "pts");
    s.pts.append(QPointF(json::requireNumber(p, "x"), json::requireNumber(p, "y")));
  }
  s.color = json::requireString(map, "color");
  s.width = json::requireNumber(map, "width");
  s.isArrow = json::boolean(map, "isArrow", false);
  return s;
}

json::Object TacticStroke::toJson() const {
  // Points keep their order, which matters because an arrow runs from the first to the last.
  json::Array points;
  points.reserve(static_cast<std::size_t>(pts.size()));
  for (const QPointF& p : pts) {
    json::Object point;
    point.reserve(2);
    point["x"] = json::real(p.x());
    point["y"] = json::real(p.y());
    points.emplace_back(std::move(point));
  }
  json::Object o;
  o.reserve(4);
  // Moves the array into the object, so points must not be used after this.
  o["pts"] = std::move(points);
  o["color"] = json::str(color);
  o["width"] = json::real(width);
  o["isArrow"] = isArrow;
  return o;
}

TacticBoard TacticBoard::fromJson(const json::Object& map) {
  TacticBoard b;
  b.id = json::requireString(map, "id");
  b.name = json::requireString(map, "name");
  b.createdAt = records::requireDateTime(map, "createdAt");
  b.stones = records::readList<TacticStone>(map, "stones");
  b.strokes = records::readList<TacticStroke>(map, "strokes");
  b.preview = json::optString(map, "preview");
  return b;
}

json::Object TacticBoard::toJson() const {
  json::Object o;
  o.reserve(6);
  o["id"] = json::str(id);
  o["name"] = json::str(name);
  // JSON has no date type, so the time is stored as ISO 8601 text.
  o["createdAt"] = json::str(createdAt.toIso8601());
  o["stones"] = records::writeList(stones);
  o["strokes"] = records::writeList(strokes);
  o["preview"] = json::optStr(preview);
  return o;
}

}  // namespace brumora
