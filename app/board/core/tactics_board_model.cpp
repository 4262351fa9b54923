/*
 * Keeps the stones of a tactics board in place while its box changes size, and handles dragging,
 * export and loading. Stones exist only while the sheet is laid out: until then a load waits in
 * _pendingLoad, and the positions of the last usable box wait in _kept. The next layout that
 * succeeds uses both. Layouts and loads with a usable saved box move stones through carried(), and
 * the TacticsCarry they return lets drawings follow.
 */
#include "board/core/tactics_board_model.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {
const QString kTacticsRed = QStringLiteral("red");
const QString kTacticsYellow = QStringLiteral("yellow");
}  // namespace

// Where the limits cross, the upper one wins because min comes last: with w = 10 and r = 8 the
// limits are 8 and 2, and x becomes 2.
QPointF TacticsBounds::clamp(QPointF p) const {
  // Written as max-then-min, not std::clamp: a box narrower than a stone must not be undefined.
  return {std::min(std::max(p.x(), r), w - r), std::min(std::max(p.y(), topInset + r), h - r)};
}

QPointF TacticsCarry::onSheet(QPointF point) const {
  if (from.m > 0.0 && from.teeY > 0.0) return to.toPixels(from.toMetres(point));
  if (from.w <= 0.0 || from.h <= 0.0) return point;
  return {point.x() * to.w / from.w, point.y() * to.h / from.h};
}

QPointF TacticsCarry::operator()(QPointF point) const {
  // Runs backwards because later stones lie on top. The radius is a multiple of the scale, so the
  // check on from.r also keeps the division by from.m from meeting zero.
  for (auto it = stones.rbegin(); it != stones.rend(); ++it) {
    const auto& [before, after] = *it;
    if (from.r > 0.0 && QLineF(point, before).length() <= from.r) {
      const double scale = to.m / from.m;
      return after + (point - before) * scale;
    }
  }
  return onSheet(point);
}

TacticsBounds TacticsBoardModel::bounds() const {
  return {.w = _size.width(), .h = _size.height(), .topInset = _topInset, .r = _sheet.r};
}

std::optional<TacticsCarry> TacticsBoardModel::layout(QSizeF size) {
  if (!_stones.empty() && size == _size) return std::nullopt;
  std::optional<Snapshot> old;
  // The old state must be copied before the members below are overwritten. During a run of boxes
  // that are too small it travels from _kept into old and back again.
  if (!_stones.empty() && !_size.isEmpty()) {
    Snapshot s{.homeSpots = _homeSpots, .sheet = _sheet};
    for (const TStone& stone : _stones) s.positions.push_back(stone.position);
    old = std::move(s);
  } else if (_kept) {
    old = std::move(_kept);
  }
  // Moving out of an optional leaves it engaged, so it has to be emptied explicitly.
  _kept.reset();
  _size = size;
  _sheet = TacticsSheet::of(size);
  _stones.clear();
  _homeSpots.clear();
  if (!_sheet.laidOut()) {
    // Too small for the band, the inset and a stone: no stones until the box grows again, and
    // then the stones come back where they were.
    _kept = std::move(old);
    return std::nullopt;
  }

  // _sheet and _homeSpots must belong to the new box before carried() runs below, as it reads
  // both.
  const auto spots = tacticsHomeSpots(_sheet);
  _homeSpots.assign(spots.begin(), spots.end());
  for (int i = 0; i < kStoneCount; ++i) {
    _stones.push_back(
        {.team = i < 8 ? kTacticsRed : kTacticsYellow, .number = i % 8 + 1, .position = spots[i]});
  }

  std::optional<TacticsCarry> carry;
  if (old && old->positions.size() == static_cast<std::size_t>(kStoneCount)) {
    const bool hasHome = old->homeSpots.size() == static_cast<std::size_t>(kStoneCount);
    carry = TacticsCarry{.from = old->sheet, .to = _sheet, .stones = {}};
    for (int k = 0; k < kStoneCount; ++k) {
      _stones[k].position = carried(k, old->positions[k],
                                    hasHome ? std::optional(old->homeSpots[k]) : std::nullopt, old->sheet);
      carry->stones.emplace_back(old->positions[k], _stones[k].position);
    }
  }

  // Applied last, so that loaded positions replace those just carried over from the old box.
  if (_pendingLoad) {
    const QList<TacticStone> pending = std::move(*_pendingLoad);
    const std::optional<QSizeF> box = _pendingLoadBox;
    _pendingLoad.reset();
    _pendingLoadBox.reset();
    if (std::optional<TacticsCarry> loaded = applyLoad(pending, box)) carry = std::move(loaded);
  }
  return carry;
}

QPointF TacticsBoardModel::carried(int index, QPointF oldPos, const std::optional<QPointF>& oldHome,
                                   const TacticsSheet& was) const {
  // The distance is in old pixels but the tolerance in new radii: with a new radius of 10, a stone
  // less than 12 old pixels from home goes to its new home spot.
  if (oldHome && QLineF(oldPos, *oldHome).length() < kHomeTolerance * _sheet.r) {
    return _homeSpots[static_cast<std::size_t>(index)];
  }
  return bounds().clamp(TacticsCarry{.from = was, .to = _sheet, .stones = {}}.onSheet(oldPos));
}

void TacticsBoardModel::move(int index, QPointF delta) {
  if (index < 0 || index >= static_cast<int>(_stones.size())) return;
  const TacticsBounds box = bounds();
  std::vector<QPointF> centres;
  centres.reserve(_stones.size());
  for (const TStone& s : _stones) centres.push_back(s.position);
  // The dragged stone is held in the box first; the others then give way to where it really ended
  // up.
  centres[index] = box.clamp(centres[index] + delta);
  resolveCollisions(centres, index, box);
  for (std::size_t i = 0; i < _stones.size(); ++i) _stones[i].position = centres[i];
}

// Pushes overlapping centres apart along the line between them. One push can cause another
// overlap, or be cut short by the edge of the box, hence the repeated passes.
void TacticsBoardModel::resolveCollisions(std::vector<QPointF>& c, int dragged,
                                          const TacticsBounds& bounds) {
  const double touching = 2.0 * bounds.r;
  const int n = static_cast<int>(c.size());
  for (int pass = 0; pass < kCollisionPasses; ++pass) {
    for (int j = 0; j < n; ++j) {
      for (int k = j + 1; k < n; ++k) {
        const QPointF between = c[k] - c[j];
        const double d = std::hypot(between.x(), between.y());
        // Two stones on exactly the same centre have no direction to be pushed in, and dividing by
        // d would fail.
        if (d >= touching || d == 0.0) continue;
        const double overlap = touching - d;
        const QPointF u = between / d;
        // The stone beside a dragged one moves by twice the overlap: with r = 10 and centres 15
        // apart it moves 10, to a distance of 25. Two other stones move 2.5 each and just touch at
        // 20.
        if (j == dragged) {
          c[k] = bounds.clamp(c[k] + u * (2.0 * overlap));
        } else if (k == dragged) {
          c[j] = bounds.clamp(c[j] - u * (2.0 * overlap));
        } else {
          c[j] = bounds.clamp(c[j] - u * (overlap / 2.0));
          c[k] = bounds.clamp(c[k] + u * (overlap / 2.0));
        }
      }
    }
  }
}

std::optional<int> TacticsBoardModel::stoneAt(QPointF point) const {
  const double r = _sheet.r;
  for (int i = static_cast<int>(_stones.size()) - 1; i >= 0; --i) {
    const QPointF c = _stones[i].position;
    // A square test, unlike the circle in TacticsCarry: with r = 10 a point 9 right of and 9 below
    // the centre still hits.
    if (std::abs(point.x() - c.x()) <= r && std::abs(point.y() - c.y()) <= r) return i;
  }
  return std::nullopt;
}

QList<TacticStone> TacticsBoardModel::exportStones() const {
  QList<TacticStone> out;
  if (_stones.empty()) return out;
  out.reserve(static_cast<qsizetype>(_stones.size()));
  for (const TStone& s : _stones) {
    // Stones exist only on a laid-out sheet, whose positive scale implies a positive width and
    // height, so neither division meets zero.
    out.append({.x = s.position.x() / _size.width(), .y = s.position.y() / _size.height(), .color = s.team});
  }
  return out;
}

std::optional<TacticsCarry> TacticsBoardModel::loadStones(const QList<TacticStone>& stones,
                                                          std::optional<QSizeF> savedIn) {
  // A later load replaces one that is still waiting.
  if (_stones.empty()) {
    _pendingLoad = stones;
    _pendingLoadBox = savedIn;
    return std::nullopt;
  }
  return applyLoad(stones, savedIn);
}

std::optional<TacticsCarry> TacticsBoardModel::applyLoad(const QList<TacticStone>& stones,
                                                         const std::optional<QSizeF>& savedIn) {
  // Fractions of another box put the sheet elsewhere: with that box known, stones are carried
  // over as a new layout carries them. A box too small for a sheet gives no metres: its
  // fractions are taken as they are, and what is drawn in that box follows them alike.
  std::optional<TacticsSheet> was;
  if (savedIn && savedIn->width() > 0.0 && savedIn->height() > 0.0 && *savedIn != _size) {
    was = TacticsSheet::of(*savedIn);
  }
  const bool inMetres = was && was->laidOut();
  const auto oldHomes = inMetres ? tacticsHomeSpots(*was) : std::array<QPointF, 16>{};
  std::optional<TacticsCarry> carry;
  if (was) carry = TacticsCarry{.from = *was, .to = _sheet, .stones = {}};
  // Surplus saved stones are ignored, and board stones without a saved partner stay where they
  // are. The saved colour is not consulted.
  const qsizetype count = std::min<qsizetype>(stones.size(), static_cast<qsizetype>(_stones.size()));
  for (qsizetype i = 0; i < count; ++i) {
    const TacticStone& s = stones[i];
    // Boards arrive by synchronisation too: a value that is no number of the box is skipped.
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
    auto& position = _stones[static_cast<std::size_t>(i)].position;
    if (inMetres) {
      const QPointF oldPos(s.x * was->w, s.y * was->h);
      position = carried(static_cast<int>(i), oldPos, oldHomes[static_cast<std::size_t>(i)], *was);
    } else {
      position = {s.x * _size.width(), s.y * _size.height()};
    }
    if (carry) carry->stones.emplace_back(QPointF(s.x * was->w, s.y * was->h), position);
  }
  return carry;
}

void TacticsBoardModel::reset() {
  _pendingLoad.reset();
  _pendingLoadBox.reset();
  // Without dropping the waiting load and the kept positions, the next layout would bring them
  // back over the home spots.
  _kept.reset();
  if (_stones.size() != _homeSpots.size()) return;
  for (std::size_t i = 0; i < _stones.size(); ++i) _stones[i].position = _homeSpots[i];
}

}  // namespace brumora
