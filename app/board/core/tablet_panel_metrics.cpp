/*
 * Gives the coach's note panels their width, closed-panel letter, visibility and key. The
 * functions keep no state and do not call each other.
 */
#include "board/core/tablet_panel_metrics.h"

#include "sheet/sheet_geometry.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

constexpr double kPanelGap = 16;
constexpr double kMinPanelWidth = 110;
constexpr double kMaxPanelWidth = 220;
constexpr int kMinShortestSide = 600;

}  // namespace

double tabletCoachPanelWidth(double boardWidth, double pxPerMeter) {
  // A sheet drawn 700 wide on a board of 1000 leaves 150 on either side, so the panel gets 134.
  const double margin = (boardWidth - sheet::kWidth * pxPerMeter) / 2 - kPanelGap;
  // std::clamp would hand a NaN back, since its comparisons with the limits are false.
  if (std::isnan(margin)) return kMinPanelWidth;
  return std::clamp(margin, kMinPanelWidth, kMaxPanelWidth);
}

QString tabletPanelDisplayLetter(const QString& letter, const QString& title) {
  if (!letter.isEmpty()) return letter;
  if (title.isEmpty()) return QStringLiteral("?");
  // One user-perceived character, so an accented or surrogate-pair letter stays whole.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
  // toNextBoundary gives -1 when it finds no boundary; one code unit is taken then.
  const qsizetype end = graphemes.toNextBoundary();
  return title.left(end > 0 ? end : 1).toUpper();
}

bool showsTabletCoachPanels(QSize window) {
  return std::min(window.width(), window.height()) >= kMinShortestSide;
}

QString tabletCoachPanelKey(TabletNoteKind kind, int endNumber, int deliveryNumber) {
  return (kind == TabletNoteKind::tactic ? QStringLiteral("live_tactic_")
                                         : QStringLiteral("live_team_")) +
         QString::number(endNumber) + QLatin1Char('_') + QString::number(deliveryNumber);
}

}  // namespace brumora
