#pragma once

#include "json/json.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "sheet/stone_shift.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace brumora::review_test {

// A board whose positions carry no metres, so fractions map plainly: (x * 400, y * 800).
inline constexpr QSizeF kBoard{400, 800};

// A stone whose pixel point on kBoard is (px, py).
inline StonePosition stoneAt(const char* team, double px, double py,
                             std::optional<std::int64_t> number = std::nullopt) {
  StonePosition p;
  p.team = QString::fromLatin1(team);
  p.x = px / kBoard.width();
  p.y = py / kBoard.height();
  p.stoneNumber = number;
  return p;
}

// A movements element in pixels of the recording board (values above 2 are used as they stand).
inline json::Object movement(
    const char* team, QPointF from, QPointF to,
    std::initializer_list<std::pair<const char*, json::Value>> extra = {}) {
  json::Object o;
  o["fromX"] = json::real(from.x());
  o["fromY"] = json::real(from.y());
  o["toX"] = json::real(to.x());
  o["toY"] = json::real(to.y());
  o["team"] = team;
  for (const auto& [key, value] : extra) o[key] = value;
  return o;
}

// A stones-out element; x and y are fractions of kBoard.
inline json::Object outAt(const char* team, QPointF to,
                          std::initializer_list<std::pair<const char*, json::Value>> extra = {}) {
  json::Object o;
  o["team"] = team;
  o["x"] = json::real(to.x() / kBoard.width());
  o["y"] = json::real(to.y() / kBoard.height());
  for (const auto& [key, value] : extra) o[key] = value;
  return o;
}

inline QString document(std::initializer_list<json::Value> items) {
  json::Array list;
  for (const json::Value& v : items) list.push_back(v);
  return json::writeQ(list);
}

inline ShotRecord shotBy(const char* team, std::optional<std::int64_t> throwingStone = 3) {
  ShotRecord r;
  r.team = QString::fromLatin1(team);
  r.throwingStoneNumber = throwingStone;
  return r;
}

inline void expectNear(QPointF actual, QPointF expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << "x";
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << "y";
}

// A shift reduced to what the tests compare.
struct Arrow {
  QPointF from;
  QPointF to;
  QString team;
  std::optional<std::int64_t> number;
  bool isOut = false;
  bool isStatic = false;
};

inline void expectShifts(const std::vector<StoneShift>& actual,
                         const std::vector<Arrow>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "shift " << i);
    expectNear(actual[i].from, expected[i].from);
    expectNear(actual[i].to, expected[i].to);
    EXPECT_EQ(actual[i].team, expected[i].team);
    EXPECT_EQ(actual[i].stoneNumber, expected[i].number);
    EXPECT_EQ(actual[i].isOut, expected[i].isOut);
    EXPECT_EQ(actual[i].isStatic, expected[i].isStatic);
  }
}

}  // namespace brumora::review_test
