#pragma once

#include "json/json_fwd.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace brumora {

// One delivery of a game. Points are held as board fractions and, when known, as metres from
// the centre of the tee (x to the right, y toward the hog line).
struct ShotRecord {
  QString gameId;
  std::int64_t endNumber = 1;
  std::int64_t shotNumber = 1;
  QString team = QStringLiteral("red");
  QString shotCategory = QStringLiteral("draw_guard");
  std::int64_t difficulty = 1;
  std::optional<std::int64_t> scorePercent;
  QString turn = QStringLiteral("in");
  QString playerName;
  std::optional<QString> note;
  std::optional<QString> tacticNote;
  std::optional<QString> teamNote;
  std::optional<double> targetX, targetY;
  std::optional<double> broomX, broomY;
  std::optional<double> firstContactX, firstContactY;
  std::optional<QString> contactShiftsJson;
  std::optional<double> stoneEndX, stoneEndY;
  std::optional<QString> stoneOutsJson;
  std::optional<std::int64_t> throwingStoneNumber;
  std::optional<double> targetXm, targetYm;
  std::optional<double> broomXm, broomYm;
  std::optional<double> firstContactXm, firstContactYm;
  std::optional<double> stoneEndXm, stoneEndYm;

  // Throws json::TypeError on a value of the wrong JSON type. "techniqueNote" is read as the
  // tactic note when "tacticNote" is missing or null.
  [[nodiscard]] static ShotRecord fromJson(const json::Object& map);
  // The 23 first keys always (absent as null), then each metric key only when present.
  [[nodiscard]] json::Object toJson() const;
  // Appends the text json::writeTo writes for toJson(), without building the object.
  void writeJsonTo(std::string& out) const;

  // Each given value replaces its field; an absent one keeps the old value (never clears).
  struct Changes {
    std::optional<QString> gameId{};
    std::optional<double> targetX{}, targetY{}, broomX{}, broomY{}, firstContactX{}, firstContactY{};
    std::optional<QString> contactShiftsJson{};
    std::optional<double> stoneEndX{}, stoneEndY{};
    std::optional<QString> stoneOutsJson{};
    std::optional<std::int64_t> throwingStoneNumber{};
    std::optional<double> targetXm{}, targetYm{}, broomXm{}, broomYm{};
    std::optional<double> firstContactXm{}, firstContactYm{}, stoneEndXm{}, stoneEndYm{};
  };
  [[nodiscard]] ShotRecord copyWith(const Changes& changes) const;

  [[nodiscard]] bool hasGeneralNote() const;
  [[nodiscard]] bool hasTacticNote() const;
  [[nodiscard]] bool hasTeamNote() const;
  [[nodiscard]] bool hasAnyNote() const;
};

}  // namespace brumora
