/*
 * Reads the JSON texts stored with a shot, its movements and its stones out, into values for the
 * review. Each reader goes through arrayOf, which turns missing, unreadable or non-array text into
 * none, and then walks the elements in document order. The two typed readers catch errors inside
 * the loop, so a bad element costs only itself, while contactShiftMaps hands out the raw objects
 * without looking at their contents.
 */
#include "screens/review/core/review_documents.h"

#include "json/json.h"
#include "models/shot_record.h"
#include "sheet/recording_frame.h"

#include <QDebug>

namespace brumora {

namespace {

// The array of a stored document, or none when there is no usable list.
std::optional<json::Array> arrayOf(const std::optional<QString>& text, const char* what) {
  // Blank text means nothing was stored; returning before the parser keeps it from being reported
  // as unreadable.
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  try {
    json::Value value = json::parse(*text, what);
    if (!value.is_array()) return std::nullopt;
    return std::move(value.as_array());
  } catch (const json::JsonError&) {
    qDebug() << what << "is not readable JSON";
    return std::nullopt;
  }
}

// A missing key and a value of another kind both give false, without throwing.
bool isNumber(const json::Object& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && it->value().is_number();
}

// With "number" 3 and "stoneNumber" 5 the result is 3; the second key is read only when the first
// gives nothing.
std::optional<std::int64_t> numberFirst(const json::Object& map) {
  std::optional<std::int64_t> n = json::optInteger(map, "number");
  if (!n) n = json::optInteger(map, "stoneNumber");
  return n;
}

// Only a TypeError carries the key at fault; for other JSON errors the line shows "?".
void reportSkipped(const char* what, std::size_t index, const json::JsonError& e) {
  const auto* type = dynamic_cast<const json::TypeError*>(&e);
  qDebug().noquote() << "Skipped" << what << "element" << index << "with a wrong value at"
                     << QString::fromStdString(type != nullptr ? type->key() : std::string("?"));
}

}  // namespace

std::vector<ReviewMovement> readReviewMovements(const std::optional<QString>& text,
                                                const RecordingFrame& frame) {
  std::vector<ReviewMovement> movements;
  const std::optional<json::Array> list = arrayOf(text, "contactShiftsJson");
  if (!list) return movements;
  const StoneShift::PointOf pointOf = [&frame](double x, double y) { return frame.point(x, y); };
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json::Value& element = (*list)[i];
    if (!element.is_object()) continue;
    const json::Object& map = element.get_object();
    try {
      ReviewMovement m;
      m.number = numberFirst(map);
      m.shift = StoneShift::fromMap(map, pointOf);
      // The flags are read from the raw map. An element with numeric "fromX" and "fromY" but no
      // "toX" has a from point and no shift points.
      m.hasFromPoint = isNumber(map, "fromX") && isNumber(map, "fromY");
      m.hasShiftPoints = m.hasFromPoint && isNumber(map, "toX") && isNumber(map, "toY");
      // Adding comes last, so an element that throws halfway leaves no partial entry behind.
      movements.push_back(std::move(m));
    } catch (const json::JsonError& e) {
      reportSkipped("contactShiftsJson", i, e);
    }
  }
  return movements;
}

std::vector<ReviewStoneOut> readReviewStoneOuts(const std::optional<QString>& text) {
  std::vector<ReviewStoneOut> outs;
  const std::optional<json::Array> list = arrayOf(text, "stoneOutsJson");
  if (!list) return outs;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json::Value& element = (*list)[i];
    if (!element.is_object()) continue;
    const json::Object& map = element.get_object();
    try {
      std::optional<StoneOut> stored = StoneOut::fromJson(map);
      // An element that yields no stone is passed over silently; the diagnostic is kept for values
      // that throw.
      if (!stored) continue;
      outs.push_back({.stored = std::move(*stored), .number = numberFirst(map)});
    } catch (const json::JsonError& e) {
      reportSkipped("stoneOutsJson", i, e);
    }
  }
  return outs;
}

std::vector<json::Object> contactShiftMaps(const ShotRecord& record) {
  std::vector<json::Object> maps;
  const std::optional<json::Array> list = arrayOf(record.contactShiftsJson, "contactShiftsJson");
  if (!list) return maps;
  for (const json::Value& element : *list) {
    // The objects are copied, since the parsed list ends with this function.
    if (element.is_object()) maps.push_back(element.get_object());
  }
  return maps;
}

}  // namespace brumora
