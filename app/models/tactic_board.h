#pragma once

#include "json/date_time.h"
#include "json/json_fwd.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace brumora {

// A stone on a saved tactics board, at fractions of the board's width and height.
struct TacticStone {
  double x = 0.0;
  double y = 0.0;
  QString color;  // "red" or "yellow"

  // Every field is required.
  [[nodiscard]] static TacticStone fromJson(const json::Object& map);
  // "x", "y", "color".
  [[nodiscard]] json::Object toJson() const;
};

// A drawn line, or an arrow from its first to its last point; points are board fractions.
struct TacticStroke {
  QList<QPointF> pts;
  QString color;  // "#aarrggbb", lowercase
  double width = 0.0;
  bool isArrow = false;

  // "pts", "color" and "width" are required; "isArrow" defaults to false.
  [[nodiscard]] static TacticStroke fromJson(const json::Object& map);
  // "pts", "color", "width", "isArrow".
  [[nodiscard]] json::Object toJson() const;
};

// A saved tactics board.
struct TacticBoard {
  QString id;
  QString name;
  DateTime createdAt;
  QList<TacticStone> stones;
  QList<TacticStroke> strokes;
  std::optional<QString> preview;  // Base64 picture of the board

  // "id", "name" and "createdAt" are required (TypeError; FormatError for a bad time); each
  // element of "stones" and "strokes" must be an object.
  [[nodiscard]] static TacticBoard fromJson(const json::Object& map);
  // "id", "name", "createdAt", "stones", "strokes", "preview".
  [[nodiscard]] json::Object toJson() const;
};

}  // namespace brumora
