/*
 * Turns game state into texts, enabled buttons and shapes for the bars around the board. The
 * functions keep no state and work from their arguments, with labels taken from the caller's
 * AppStrings. The mixed doubles thrower follows from the shot number by way of the stone number,
 * and the hammer is laid out in proportion to one side length.
 */
#include "board/core/game_bar_texts.h"

#include "l10n/app_strings.h"
#include "models/dm_team.h"

#include <algorithm>

namespace brumora {

GameSide throwingSide(const QString& currentTeam) {
  return currentTeam == u"red" ? GameSide::red : GameSide::yellow;
}

bool isTeamKeyOf(const QString& teamKey, GameSide side) {
  return teamKey == (side == GameSide::red ? u"red" : u"yellow");
}

QString topBarEndText(const QString& endLabel, int currentEnd) {
  QString letter = QStringLiteral("E");
  if (!endLabel.isEmpty()) {
    // One code point, so a letter outside the basic plane stays whole.
    const bool pair = endLabel.size() > 1 && endLabel.at(0).isHighSurrogate();
    letter = endLabel.left(pair ? 2 : 1);
  }
  return letter + QString::number(currentEnd);
}

InfoBarEndText infoBarEndText(const AppStrings& strings, int currentEnd, int totalEnds,
                              bool isExtraEnd, int extraEndNumber) {
  // An extra end is numbered by `extraEndNumber` alone; `currentEnd` and `totalEnds` play no part.
  if (isExtraEnd) {
    return {strings.extraEndLabel() + u' ' + QString::number(extraEndNumber), true};
  }
  return {strings.endLabel() + u' ' + QString::number(currentEnd) + u'/' +
              QString::number(totalEnds),
          false};
}

QString deliveryText(const AppStrings& strings, int currentShot, int deliveriesPerEnd) {
  return strings.shotLabel() + u' ' + QString::number(currentShot) + u'/' +
         QString::number(deliveriesPerEnd);
}

// Shots pair up: 1 and 2 give stone 1, 9 and 10 give stone 5. The clamp lifts shot 0 to stone 1
// and holds shot 12 at 5.
int dmStoneNumber(int currentShot) { return std::clamp((currentShot + 1) / 2, 1, 5); }

// Returned by reference, so `team` must outlive the use of the result.
const DmPlayer& dmThrower(const DmTeam& team, int currentShot) {
  const int stone = dmStoneNumber(currentShot);
  return stone == 1 || stone == 5 ? team.lead : team.second;
}

BottomBarEnablement bottomBarEnablement(bool hasBroom, bool hasTarget, bool hasShotCall,
                                        bool canUndo) {
  return {.preview = hasBroom && hasTarget, .reset = hasShotCall, .undo = canUndo};
}

QString rotateIconName(bool isRotated) {
  return isRotated ? QStringLiteral("screen_rotation") : QStringLiteral("screen_rotation_alt");
}

HammerShape hammerShape(double w) {
  const auto centred = [](double cx, double cy, double width, double height) {
    return QRectF(cx - width / 2, cy - height / 2, width, height);
  };
  // For w = 100 the handle spans y from -20.5 to 44.5 and the head from -36 to -8, so the two
  // overlap and leave no gap.
  HammerShape s;
  // y grows downward: "below the origin" is +y.
  s.handle = centred(0, 0.12 * w, 0.16 * w, 0.65 * w);
  s.handleRadius = 0.08 * w;
  s.head = centred(0, -0.22 * w, 0.68 * w, 0.28 * w);
  s.headRadius = 0.07 * w;
  s.highlight = centred(0, -0.22 * w, 0.1496 * w, 0.14 * w);
  return s;
}

}  // namespace brumora
