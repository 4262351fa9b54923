/*
 * Gives the board model tests a recorder and a mouse-like drag. The log hands the model callbacks
 * that append to one list, so a test can compare both the order and the contents of what was
 * reported. The drag helper runs the model through a start, a series of updates and an end.
 */
#pragma once

#include "board/core/board_model.h"

#include <QLineF>
#include <QPointF>
#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace brumora::testing {

// Every report a board sends, in order.
struct BoardReport {
  QString kind;  // "moved", "pushed", "afterContact", "out", "panStarted", "shift"
  QString team;
  // Stays 0 for "moved" and "panStarted", whose callbacks pass no number.
  int number = 0;
  QPointF from;
  QPointF to;
  bool isStatic = false;
};

struct ReportLog {
  std::vector<BoardReport> all;

  // The callbacks capture this, so the log must stay at the same address for as long as a model
  // may call them.
  [[nodiscard]] BoardReports reports() {
    return {
        .onStoneMoved = [this](QPointF p, const QString& team) {
          all.push_back({.kind = "moved", .team = team, .to = p});
        },
        .onStonePushed = [this](QPointF from, QPointF to, const QString& team, int number) {
          all.push_back({.kind = "pushed", .team = team, .number = number, .from = from, .to = to});
        },
        .onActiveStoneAfterContact =
            [this](QPointF from, QPointF to, const QString& team, int number) {
              all.push_back(
                  {.kind = "afterContact", .team = team, .number = number, .from = from, .to = to});
            },
        .onStoneOut = [this](const QString& team, int number, QPointF from, QPointF to,
                             bool isStatic) {
          all.push_back({.kind = "out", .team = team, .number = number, .from = from, .to = to,
                         .isStatic = isStatic});
        },
        .onNonActiveStonePanStarted = [this] { all.push_back({.kind = "panStarted"}); },
        .onStoneShift = [this](QPointF from, QPointF to, const QString& team, int number,
                               bool isStatic) {
          all.push_back({.kind = "shift", .team = team, .number = number, .from = from, .to = to,
                         .isStatic = isStatic});
        },
    };
  }

  [[nodiscard]] std::vector<QString> kinds() const {
    std::vector<QString> k;
    for (const auto& r : all) k.push_back(r.kind);
    return k;
  }
  // Returns a copy of the earliest match, which stays valid after the list is cleared.
  [[nodiscard]] std::optional<BoardReport> first(const QString& kind) const {
    for (const auto& r : all) {
      if (r.kind == kind) return r;
    }
    return std::nullopt;
  }
};

// Drags stone `index` to `target` in steps of at most `step` pixels, as mouse moves would.
inline void dragInSteps(BoardModel& model, int index, QPointF target, double step = 1.0) {
  model.dragStart(index);
  // Steered from where the stone is, since the board clamps a stone dragged off a low bank spot.
  for (int guard = 0; guard < 100000; ++guard) {
    const QPointF at = model.stones()[index].position;
    const QLineF rest(at, target);
    if (rest.length() < 1e-9) break;
    // The last step lands on the target itself, so tests can compare exactly. With step 3 and 7 px
    // to go, the moves are 3, 3 and 1.
    const QPointF next = rest.length() <= step ? target : rest.pointAt(step / rest.length());
    model.dragUpdate(index, next - at);
  }
  model.dragEnd(index);
}

[[nodiscard]] inline double dist(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace brumora::testing
