#pragma once

#include "models/stone_position.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brumora {

// Stored positions handed to a board. Every list a screen hands over gets a new revision, so a
// list equal to the previous one (after an undo) is still applied.
struct BoardPositions {
  std::vector<StonePosition> list;
  std::uint64_t revision = 0;
};

// What a board tells its screen. Points are board pixels (stone centres); "from" is where the
// drag began. A pre-placed stone reports number 0 and `isStatic` true. Unset reports are skipped.
struct BoardReports {
  std::function<void(QPointF position, const QString& team)> onStoneMoved;
  std::function<void(QPointF from, QPointF to, const QString& team, int number)> onStonePushed;
  std::function<void(QPointF from, QPointF to, const QString& team, int number)>
      onActiveStoneAfterContact;
  std::function<void(const QString& team, int number, QPointF from, QPointF to, bool isStatic)>
      onStoneOut;
  std::function<void()> onNonActiveStonePanStarted;
  std::function<void(QPointF from, QPointF to, const QString& team, int number, bool isStatic)>
      onStoneShift;
};

// What the screen tells a board; changing it goes through BoardModel::update.
struct BoardInputs {
  QString currentTeam = QStringLiteral("red");
  BoardPositions positions;
  bool isLive = true;
  std::optional<int> activeStoneNumber;
  std::optional<QString> activeTeam;  // none: currentTeam
};

// What a live screen hands to a board builder in place of building the classic board, so that a
// replacement board gets the same inputs. Glow, button radius and colours come from the game.
struct BoardWidgetParams {
  bool isRotated = false;
  QString currentTeam = QStringLiteral("red");
  BoardPositions positions;
  BoardReports reports;
  bool isLive = true;
  std::optional<int> activeStoneNumber;
  std::optional<QString> activeTeam;
  QString hammerTeam = QStringLiteral("yellow");

  [[nodiscard]] BoardInputs inputs() const {
    return {.currentTeam = currentTeam,
            .positions = positions,
            .isLive = isLive,
            .activeStoneNumber = activeStoneNumber,
            .activeTeam = activeTeam};
  }
};

}  // namespace brumora
