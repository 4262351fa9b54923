#pragma once

// Internal to the statistics: one pass over a shots list that splits it by game id, and the
// stable ordering by end and shot number that the row builders need. Shots are held by pointer
// into the caller's list.

#include <QHash>
#include <QList>
#include <QString>

#include <span>

#include <vector>

namespace brumora {

struct ShotRecord;

class ShotsByGame {
 public:
  explicit ShotsByGame(std::span<const ShotRecord> shots);

  struct Group {
    QString gameId;
    std::vector<const ShotRecord*> shots;  // in list order
  };
  // In order of first appearance.
  [[nodiscard]] const std::vector<Group>& groups() const { return _groups; }
  // The group of the shot at each position of the list.
  [[nodiscard]] const std::vector<int>& groupOfShot() const { return _groupOfShot; }

 private:
  std::vector<Group> _groups;
  std::vector<int> _groupOfShot;
};

// Positions of the shots that have a score percent, ordered by end number, then shot number;
// shots equal in both keep their list order.
[[nodiscard]] std::vector<int> scoredShotsByEndAndShot(std::span<const ShotRecord> shots);

}  // namespace brumora
