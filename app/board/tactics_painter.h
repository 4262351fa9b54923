#pragma once

#include "board/core/tactics_sheet.h"

#include <QColor>
#include <QPointF>

class QPainter;

namespace brumora {

// The colours of the tactics sheet in one brightness.
struct TacticsSheetColors {
  QColor background, topBand, ice, sideLines, bandEdge, guideLines;
  QColor twelveFoot, eightFoot, fourFoot, button, ringOutlines;
  QColor centerLine, backLine, teeLine, hogLine, teeCross;

  [[nodiscard]] static TacticsSheetColors forTheme(bool dark);
};

// Paints the tactics sheet (ice, lines and house) of a laid-out box.
class TacticsPainter {
 public:
  TacticsPainter(const TacticsSheet& sheet, bool dark) : _sheet(sheet), _colors(TacticsSheetColors::forTheme(dark)) {}

  void paint(QPainter& p) const;

 private:
  void hLine(QPainter& p, double y, const QColor& color, double width) const;

  TacticsSheet _sheet;
  TacticsSheetColors _colors;
};

// The looks of a tactics stone: fill and rim of each team.
struct TacticsStoneColors {
  QColor fill, edge;
  [[nodiscard]] static TacticsStoneColors forTeam(const QString& team);
};

// A numbered stone of diameter `d` centred on `centre`.
void paintTacticsStone(QPainter& p, QPointF centre, double d, const TacticsStoneColors& colors, int number);

}  // namespace brumora
