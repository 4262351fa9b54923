#pragma once

// Stone positions as an older board stored them: fractions only, recorded on a board of a known
// aspect (width / height), with the unthrown stones on their bank spots.

#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"

#include <QString>

#include <vector>

namespace brumora::testing {

// Sides alternate, red first: red stone n goes with delivery 2n - 1, yellow stone n with 2n.
inline int deliveryOf(const QString& team, int number) {
  return team == QLatin1String("red") ? 2 * number - 1 : 2 * number;
}

// The snapshot after `shot` of `end`: stones already delivered lie in the house, the others wait
// on their bank spots of a board `aspect` wide and 1 high. `jitter` (in board heights) moves
// every bank stone right by that much.
inline std::vector<StonePosition> bankSnapshot(const QString& gameId, int end, int shot,
                                               double aspect, BankLayout layout,
                                               double jitter = 0) {
  const SheetGeometry g = SheetGeometry::fromSize(QSizeF(aspect, 1.0));
  std::vector<StonePosition> stones;
  for (const QString& team : {QStringLiteral("red"), QStringLiteral("yellow")}) {
    for (int n = 1; n <= stonesPerTeam(layout); ++n) {
      StonePosition p;
      p.gameId = gameId;
      p.endNumber = end;
      p.shotNumber = shot;
      p.team = team;
      p.stoneNumber = n;
      if (deliveryOf(team, n) <= shot) {
        p.x = 0.3 + 0.04 * deliveryOf(team, n);
        p.y = 0.12 + 0.015 * deliveryOf(team, n);
      } else {
        const QPointF spot = *g.bankSpot(layout, team, n);
        p.x = spot.x() / aspect + jitter / aspect;
        p.y = spot.y();
      }
      stones.push_back(p);
    }
  }
  return stones;
}

inline int deliveriesPerEnd(BankLayout layout) { return 2 * stonesPerTeam(layout); }

// Every snapshot of ends 1..aspects.size(), end e recorded at aspects[e - 1].
inline std::vector<StonePosition> bankGame(const QString& gameId, BankLayout layout,
                                           const std::vector<double>& aspects) {
  std::vector<StonePosition> all;
  for (std::size_t e = 0; e < aspects.size(); ++e) {
    for (int shot = 1; shot <= deliveriesPerEnd(layout); ++shot) {
      const auto snap = bankSnapshot(gameId, static_cast<int>(e) + 1, shot, aspects[e], layout);
      all.insert(all.end(), snap.begin(), snap.end());
    }
  }
  return all;
}

}  // namespace brumora::testing
