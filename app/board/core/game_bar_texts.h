#pragma once

#include <QRectF>
#include <QString>

namespace brumora {

class AppStrings;
struct DmTeam;
struct DmPlayer;

// Which side a bar or a scoreboard row stands for. Team keys other than "red" count as yellow
// where a side must be chosen (the throwing side), and match neither where they are compared.
enum class GameSide { red, yellow };

[[nodiscard]] GameSide throwingSide(const QString& currentTeam);
[[nodiscard]] bool isTeamKeyOf(const QString& teamKey, GameSide side);

// Top bar: the first character of the end label and the end, "E3" / "Э3"; "E" for an empty label.
[[nodiscard]] QString topBarEndText(const QString& endLabel, int currentEnd);

// Info bar, first line: "End 3/8", or "EE 1" in an extra end (shown in the accent colour).
struct InfoBarEndText {
  QString text;
  bool accent = false;
};
[[nodiscard]] InfoBarEndText infoBarEndText(const AppStrings& strings, int currentEnd,
                                            int totalEnds, bool isExtraEnd, int extraEndNumber);
// "Shot 5/16" (classic) or "Shot 5/10" (mixed doubles).
inline constexpr int kClassicDeliveriesPerEnd = 16;
inline constexpr int kDmDeliveriesPerEnd = 10;
[[nodiscard]] QString deliveryText(const AppStrings& strings, int currentShot,
                                   int deliveriesPerEnd);

// Mixed doubles: the throwing side's stone for a delivery, (shot + 1) div 2 kept within 1..5;
// the lead throws the first and the fifth stone, the second the others.
[[nodiscard]] int dmStoneNumber(int currentShot);
[[nodiscard]] const DmPlayer& dmThrower(const DmTeam& team, int currentShot);

// Bottom bar: rotate and "Next shot" are always enabled.
struct BottomBarEnablement {
  bool preview = false;
  bool reset = false;
  bool undo = false;
};
[[nodiscard]] BottomBarEnablement bottomBarEnablement(bool hasBroom, bool hasTarget,
                                                      bool hasShotCall, bool canUndo);
// The icon of the rotate button: the filled form while the board is turned.
[[nodiscard]] QString rotateIconName(bool isRotated);

// The painted hammer for a square of side w, in a frame centred on the square and turned by
// `rotationDegrees` (negative: against the clock on screen).
struct HammerShape {
  double rotationDegrees = -30;
  QRectF handle;
  double handleRadius = 0;
  QRectF head;
  double headRadius = 0;
  QRectF highlight;  // drawn at `highlightOpacity` of the hammer's colour
  double highlightOpacity = 0.3;
};
[[nodiscard]] HammerShape hammerShape(double w);

}  // namespace brumora
