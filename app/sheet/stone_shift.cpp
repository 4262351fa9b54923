/*
 * Turns the stone movements and removals of a delivery into JSON text and back, and works out the
 * arrow that shows a movement. Writing goes from a vector through toMap or toJson into one array
 * text. Reading takes the array from listOf and then goes element by element, so one unreadable
 * element does not cost the others. The arrow functions work on pixel points alone and do not
 * touch the JSON.
 */
#include "sheet/stone_shift.h"

#include "json/json.h"

#include <QDebug>

#include <cmath>

namespace brumora {

namespace {

constexpr double kTipPullBack = 12.0;
constexpr double kHeadLength = 8.0;
// Measured to each side of the shaft, so the whole head is twice this wide.
constexpr double kHeadHalfWidth = 4.0;
constexpr double kMinArrowLength = 1.0;

// NaN fails the comparison as well, so the divisor is always above zero. With a divisor of 1 the
// stored fraction equals the pixel value.
double positiveOrOne(double v) { return v > 0 ? v : 1.0; }

double lengthOf(QPointF v) { return std::hypot(v.x(), v.y()); }

// The array of a stored list text, or none when there is no usable list.
std::optional<json::Array> listOf(const std::optional<QString>& text, const char* what) {
  // Blank text counts as no list and does not reach the parser, so it is not logged as unreadable.
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  try {
    json::Value value = json::parse(*text, what);
    if (!value.is_array()) return std::nullopt;
    return std::move(value.as_array());
  } catch (const json::JsonError& e) {
    qDebug() << what << "text is unreadable:" << e.what();
    return std::nullopt;
  }
}

}  // namespace

// Each point is written twice. The fractions let a board of another size place it, and the pixels
// are what fromMap falls back on when a fraction is missing. On a board 400 wide and 800 high, a
// `from` of (100, 200) also gives fromNormX 0.25 and fromNormY 0.25.
json::Object StoneShift::toMap(double height, double width) const {
  const double w = positiveOrOne(width);
  const double h = positiveOrOne(height);
  json::Object o;
  o["fromX"] = json::real(from.x());
  o["fromY"] = json::real(from.y());
  o["toX"] = json::real(to.x());
  o["toY"] = json::real(to.y());
  o["fromNormX"] = json::real(from.x() / w);
  o["fromNormY"] = json::real(from.y() / h);
  o["toNormX"] = json::real(to.x() / w);
  o["toNormY"] = json::real(to.y() / h);
  o["team"] = json::str(team);
  o["stoneNumber"] = json::optInt(stoneNumber);
  o["isOut"] = isOut;
  o["isStatic"] = isStatic;
  return o;
}

// Accepts two spellings of some keys: "number" is tried only when "stoneNumber" gives nothing, and
// "isOutStone" only when "isOut" gives nothing. The position comes from the four fractions if
// possible, else from the plain coordinates.
StoneShift StoneShift::fromMap(const json::Object& map, const PointOf& pointOf) {
  StoneShift s;
  s.team = json::string(map, "team", QStringLiteral("red"));
  s.stoneNumber = json::optInteger(map, "stoneNumber");
  if (!s.stoneNumber) s.stoneNumber = json::optInteger(map, "number");
  std::optional<bool> out = json::optBool(map, "isOut");
  if (!out) out = json::optBool(map, "isOutStone");
  s.isOut = out.value_or(false);
  s.isStatic = json::boolean(map, "isStatic", false);

  const auto fromNormX = json::optNumber(map, "fromNormX");
  const auto fromNormY = json::optNumber(map, "fromNormY");
  const auto toNormX = json::optNumber(map, "toNormX");
  const auto toNormY = json::optNumber(map, "toNormY");
  // All four are needed, so that `from` and `to` do not come from different sources.
  if (fromNormX && fromNormY && toNormX && toNormY) {
    s.from = pointOf(*fromNormX, *fromNormY);
    s.to = pointOf(*toNormX, *toNormY);
    return s;
  }
  // A missing coordinate reads as 0, which counts as a fraction in the test below.
  const double fromX = json::number(map, "fromX", 0);
  const double fromY = json::number(map, "fromY", 0);
  const double toX = json::number(map, "toX", 0);
  const double toY = json::number(map, "toY", 0);
  // Both values of a pair at 2 or less are fractions; anything larger is pixels.
  const auto isPixel = [](double v) { return !(v <= 2); };
  // One large value decides for both points, so a pixel point near the corner is not scaled up:
  // (1, 1) to (150, 40) stays as it is. With (0.5, 0.25) to (0.5, 0.75) both points go through
  // pointOf. The negated comparison makes NaN count as pixels.
  if (isPixel(fromX) || isPixel(fromY) || isPixel(toX) || isPixel(toY)) {
    s.from = QPointF(fromX, fromY);
    s.to = QPointF(toX, toY);
  } else {
    s.from = pointOf(fromX, fromY);
    s.to = pointOf(toX, toY);
  }
  return s;
}

std::optional<QString> liveContactShiftsJson(const std::vector<StoneShift>& shifts,
                                             QSizeF boardSize) {
  if (shifts.empty()) return std::nullopt;
  json::Array list;
  list.reserve(shifts.size());
  // toMap takes the height first, the reverse of the order in QSizeF.
  for (const StoneShift& s : shifts) list.push_back(s.toMap(boardSize.height(), boardSize.width()));
  return json::writeQ(list);
}

std::vector<StoneShift> readContactShifts(const std::optional<QString>& text,
                                          const StoneShift::PointOf& pointOf) {
  std::vector<StoneShift> shifts;
  const std::optional<json::Array> list = listOf(text, "contactShiftsJson");
  if (!list) return shifts;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json::Value& element = (*list)[i];
    if (!element.is_object()) continue;
    // The try sits inside the loop, so a throw ends only this element and the loop goes on with
    // the next.
    try {
      shifts.push_back(StoneShift::fromMap(element.get_object(), pointOf));
    } catch (const json::JsonError& e) {
      qDebug() << "Skipped stone shift" << i << ":" << e.what();
    }
  }
  return shifts;
}

// Optional members get a key only when they are set, so fromJson reads an unset one back as absent
// and not as 0 or false.
json::Object StoneOut::toJson() const {
  json::Object o;
  o["team"] = json::str(team);
  o["number"] = number;
  if (isStatic) o["isStatic"] = *isStatic;
  o["x"] = json::real(x);
  o["y"] = json::real(y);
  if (fromX) o["fromX"] = json::real(*fromX);
  if (fromY) o["fromY"] = json::real(*fromY);
  return o;
}

std::optional<StoneOut> StoneOut::fromJson(const json::Object& map) {
  const auto isNumber = [&map](const char* key) {
    const auto it = map.find(key);
    return it != map.end() && it->value().is_number();
  };
  // Checked before anything is read, because the defaults of 0 below would otherwise place a stone
  // without coordinates in the corner.
  if (!isNumber("x") || !isNumber("y")) return std::nullopt;
  StoneOut s;
  s.team = json::string(map, "team", QStringLiteral("red"));
  std::optional<std::int64_t> number = json::optInteger(map, "number");
  if (!number) number = json::optInteger(map, "stoneNumber");
  s.number = number.value_or(0);
  s.isStatic = json::optBool(map, "isStatic");
  s.x = json::number(map, "x", 0);
  s.y = json::number(map, "y", 0);
  s.fromX = json::optNumber(map, "fromX");
  s.fromY = json::optNumber(map, "fromY");
  return s;
}

std::optional<QString> stoneOutsJson(const std::vector<StoneOut>& outs) {
  if (outs.empty()) return std::nullopt;
  json::Array list;
  list.reserve(outs.size());
  for (const StoneOut& s : outs) list.push_back(s.toJson());
  return json::writeQ(list);
}

std::vector<StoneOut> readStoneOuts(const std::optional<QString>& text) {
  std::vector<StoneOut> outs;
  const std::optional<json::Array> list = listOf(text, "stoneOutsJson");
  if (!list) return outs;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json::Value& element = (*list)[i];
    if (!element.is_object()) continue;
    try {
      // An element that gives none is passed over without a log line; only a throw is logged.
      if (std::optional<StoneOut> out = StoneOut::fromJson(element.get_object())) {
        outs.push_back(*out);
      }
    } catch (const json::JsonError& e) {
      qDebug() << "Skipped stone out" << i << ":" << e.what();
    }
  }
  return outs;
}

std::optional<ShiftArrow> shiftArrow(const StoneShift& shift) {
  if (shift.isOut) return std::nullopt;
  std::optional<ShiftArrow> arrow = shiftArrowBetween(shift.from, shift.to);
  // The colour is set here because shiftArrowBetween sees only two points. Any team text other
  // than exactly "red" gives false.
  if (arrow) arrow->red = shift.team == QLatin1String("red");
  return arrow;
}

// For a movement from (0, 0) to (100, 0) the tip is (88, 0), u is (1, 0) and across is (0, 1), so
// the head strokes start at (80, -4) and (80, 4).
std::optional<ShiftArrow> shiftArrowBetween(QPointF from, QPointF to) {
  const QPointF delta = to - from;
  const double length = lengthOf(delta);
  // Written as a negation so that a NaN length also gives none. Past this line the length is at
  // least 1 and can be divided by.
  if (!(length >= kMinArrowLength)) return std::nullopt;
  ShiftArrow arrow;
  arrow.from = from;
  // Stop short of the stone's centre so the head stays visible beside the stone.
  arrow.tip = length > kTipPullBack ? to - delta / length * kTipPullBack : to;
  const QPointF shaft = arrow.tip - arrow.from;
  const double shaftLength = lengthOf(shaft);
  // Just beyond the pull-back the shaft almost vanishes: a movement of 12.5 leaves 0.5 and gets no
  // head. A movement of exactly 12 is not pulled back, so its shaft is 12 long and has one.
  if (shaftLength >= kMinArrowLength) {
    const QPointF u = shaft / shaftLength;
    const QPointF across(-u.y(), u.x());
    arrow.headLeft = arrow.tip - kHeadLength * u - kHeadHalfWidth * across;
    arrow.headRight = arrow.tip - kHeadLength * u + kHeadHalfWidth * across;
  }
  return arrow;
}

}  // namespace brumora
