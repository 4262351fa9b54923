#include "storage/legacy_coords_migration.h"

#include "sheet/legacy_coords.h"
#include "storage/preference_store.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <set>

namespace brumora {

namespace {

const QString kMigratedKey = QStringLiteral("coords_meters_migrated_v1");
const QString kSkippedKey = QStringLiteral("coords_meters_skipped_v1");

// Ids of games a pass examined and left unchanged: the stored ones first, then new ones in order.
class SkippedGames {
 public:
  explicit SkippedGames(QStringList stored)
      : _ids(std::move(stored)), _set(_ids.begin(), _ids.end()) {}
  [[nodiscard]] bool contains(const QString& id) const { return _set.contains(id); }
  void add(const QString& id) {
    if (_set.contains(id)) return;
    _set.insert(id);
    _ids.append(id);
  }
  [[nodiscard]] const QStringList& ids() const { return _ids; }

 private:
  QStringList _ids;
  QSet<QString> _set;
};

struct Converted {
  bool anyStone = false;
  bool anyShot = false;
  [[nodiscard]] bool any() const { return anyStone || anyShot; }
};

bool hasAnyMeters(const StonePosition& p) { return p.xm.has_value() || p.ym.has_value(); }

// Metres for one point of a shot that has fractions and no metres at all; the result goes into
// `xm`, `ym` of the changes.
bool convertPoint(const std::optional<double>& x, const std::optional<double>& y,
                  const std::optional<double>& storedXm, const std::optional<double>& storedYm,
                  double aspect, std::optional<double>& xm, std::optional<double>& ym) {
  if (storedXm || storedYm || !x || !y) return false;
  const std::optional<QPointF> m = LegacyCoords::toMeters(*x, *y, aspect);
  if (!m) return false;
  xm = m->x();
  ym = m->y();
  return true;
}

bool convertShot(ShotRecord& shot, const LegacyGameFit& fit) {
  const std::optional<double> aspect = fit.aspectFor(shot.endNumber, shot.shotNumber);
  if (!aspect) return false;
  const ShotRecord& s = shot;
  ShotRecord::Changes c;
  bool any = convertPoint(s.targetX, s.targetY, s.targetXm, s.targetYm, *aspect, c.targetXm,
                          c.targetYm);
  any |= convertPoint(s.broomX, s.broomY, s.broomXm, s.broomYm, *aspect, c.broomXm, c.broomYm);
  any |= convertPoint(s.firstContactX, s.firstContactY, s.firstContactXm, s.firstContactYm,
                      *aspect, c.firstContactXm, c.firstContactYm);
  any |= convertPoint(s.stoneEndX, s.stoneEndY, s.stoneEndXm, s.stoneEndYm, *aspect,
                      c.stoneEndXm, c.stoneEndYm);
  if (!any) return false;
  shot = shot.copyWith(c);
  return true;
}

// Converts one game's records in place: `stoneIndexes` into `stones`, `shotIndexes` into `shots`
// (the game's shots).
Converted convertGameIn(const LegacyGameFit& fit, std::vector<StonePosition>& stones,
                        const std::vector<std::size_t>& stoneIndexes,
                        std::vector<ShotRecord>& shots,
                        const std::vector<std::size_t>& shotIndexes) {
  std::set<SnapshotKey> metricSnapshots;
  for (const std::size_t i : stoneIndexes) {
    const StonePosition& p = stones[i];
    if (hasAnyMeters(p)) metricSnapshots.insert({p.endNumber, p.shotNumber});
  }
  Converted converted;
  for (const std::size_t i : stoneIndexes) {
    StonePosition& p = stones[i];
    if (hasAnyMeters(p)) continue;
    const std::optional<double> aspect = fit.aspectFor(p.endNumber, p.shotNumber);
    if (!aspect) continue;
    const std::optional<QPointF> m = LegacyCoords::toMeters(p.x, p.y, *aspect);
    if (!m) continue;
    StonePosition::Changes c;
    c.xm = m->x();
    c.ym = m->y();
    p = p.copyWith(c);
    converted.anyStone = true;
  }
  for (const std::size_t i : shotIndexes) {
    ShotRecord& s = shots[i];
    if (metricSnapshots.contains({s.endNumber, s.shotNumber})) continue;
    if (convertShot(s, fit)) converted.anyShot = true;
  }
  return converted;
}

// One discipline's pass: the number of games converted.
int runPass(const LegacyCoordsStore& store, BankLayout layout, SkippedGames& skipped) {
  const std::map<QString, std::optional<DateTime>> createdAt = store.loadRawGameCreatedAt();
  // Every game's first stone in metres: the games are listed as skipped, as a full look would,
  // without reading every record.
  if (store.firstStonePositionsOfGames) {
    if (const std::optional<std::vector<StonePosition>> firsts = store.firstStonePositionsOfGames();
        firsts && std::all_of(firsts->begin(), firsts->end(), hasAnyMeters)) {
      for (const StonePosition& first : *firsts) {
        if (createdAt.contains(first.gameId)) skipped.add(first.gameId);
      }
      return 0;
    }
  }
  std::vector<StonePosition> stones = store.loadStonePositions();
  std::vector<ShotRecord> shots = store.loadShots();

  // Stones by game, the games in the order of their first stone.
  QStringList gameOrder;
  QHash<QString, std::vector<std::size_t>> stonesByGame;
  for (std::size_t i = 0; i < stones.size(); ++i) {
    auto it = stonesByGame.find(stones[i].gameId);
    if (it == stonesByGame.end()) {
      gameOrder.append(stones[i].gameId);
      it = stonesByGame.insert(stones[i].gameId, {});
    }
    it->push_back(i);
  }
  QHash<QString, std::vector<std::size_t>> shotsByGame;
  for (std::size_t i = 0; i < shots.size(); ++i) shotsByGame[shots[i].gameId].push_back(i);

  int count = 0;
  Converted all;
  for (const QString& gameId : gameOrder) {
    if (skipped.contains(gameId)) continue;
    const auto created = createdAt.find(gameId);
    // Stones of a game that no longer exists.
    if (created == createdAt.end()) continue;
    const std::vector<std::size_t>& stoneIndexes = stonesByGame[gameId];
    // A game whose stones all carry metres has nothing to fit, as convertGame says too.
    if (std::all_of(stoneIndexes.begin(), stoneIndexes.end(),
                    [&](std::size_t i) { return hasAnyMeters(stones[i]); })) {
      skipped.add(gameId);
      continue;
    }
    std::vector<StonePosition> gameStones;
    gameStones.reserve(stoneIndexes.size());
    for (const std::size_t i : stoneIndexes) gameStones.push_back(stones[i]);

    const std::optional<LegacyGameFit> fit =
        LegacyCoords::inferGame(gameStones, layout, created->second);
    Converted converted;
    if (fit) converted = convertGameIn(*fit, stones, stoneIndexes, shots, shotsByGame[gameId]);
    if (converted.any()) {
      ++count;
      all.anyStone |= converted.anyStone;
      all.anyShot |= converted.anyShot;
    } else {
      skipped.add(gameId);
    }
  }
  if (count == 0) return 0;
  if (all.anyShot) store.saveShots(std::move(shots));
  if (all.anyStone) store.saveStonePositions(std::move(stones));
  return count;
}

}  // namespace

LegacyCoordsMigration::LegacyCoordsMigration(PreferenceStore& preferences,
                                             LegacyCoordsStore classic,
                                             LegacyCoordsStore doubleMixed)
    : _preferences(preferences),
      _classic(std::move(classic)),
      _doubleMixed(std::move(doubleMixed)) {}

int LegacyCoordsMigration::run() {
  if (_preferences.getBool(kMigratedKey).value_or(false)) return 0;
  SkippedGames skipped(_preferences.getStringList(kSkippedKey).value_or(QStringList()));
  int count = runPass(_classic, BankLayout::classic, skipped);
  count += runPass(_doubleMixed, BankLayout::doubleMixed, skipped);
  _preferences.setStringList(kSkippedKey, skipped.ids());
  _preferences.setBool(kMigratedKey, true);
  return count;
}

void LegacyCoordsMigration::runSafely() noexcept {
  try {
    (void)run();
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("LegacyCoordsMigration failed: ") +
                              QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << QStringLiteral("LegacyCoordsMigration failed: unknown error");
  }
}

std::optional<ConvertedGame> LegacyCoordsMigration::convertGame(
    const std::optional<DateTime>& createdAt, const QString& gameId, BankLayout layout,
    const std::vector<ShotRecord>& shots, const std::vector<StonePosition>& stones) {
  if (std::all_of(stones.begin(), stones.end(), hasAnyMeters)) return std::nullopt;
  const std::optional<LegacyGameFit> fit = LegacyCoords::inferGame(stones, layout, createdAt);
  if (!fit) return std::nullopt;
  ConvertedGame result{shots, stones};
  std::vector<std::size_t> stoneIndexes(stones.size());
  for (std::size_t i = 0; i < stones.size(); ++i) stoneIndexes[i] = i;
  std::vector<std::size_t> shotIndexes;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    if (shots[i].gameId == gameId) shotIndexes.push_back(i);
  }
  if (!convertGameIn(*fit, result.stones, stoneIndexes, result.shots, shotIndexes).any()) {
    return std::nullopt;
  }
  return result;
}

}  // namespace brumora
