#include "storage/local_storage_dm.h"

#include "storage/json_file_preference_store.h"
#include "storage/store_layout.h"
#include "storage/team_list.h"

namespace brumora {

namespace {

const QString kPowerPlayCategory = QStringLiteral("power_play");

}  // namespace

LocalStorageDm::LocalStorageDm(DataPaths paths, PreferenceStore& preferences)
    : _core(StoreLayout::doubleMixed(), std::move(paths), preferences) {}

LocalStorageDm& LocalStorageDm::instance() {
  static LocalStorageDm storage(DataPaths::standard(), appPreferences());
  return storage;
}

std::vector<DmTeam> LocalStorageDm::loadTeams(bool strict) {
  return team_list::load<DmTeam>(_core, strict);
}

void LocalStorageDm::saveTeams(const std::vector<DmTeam>& teams) { team_list::save(_core, teams); }

void LocalStorageDm::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  _core.removeShotsIf([&](const ShotRecord& s) {
    return s.shotNumber == 0 && s.endNumber == endNumber && s.gameId == gameId &&
           s.shotCategory == kPowerPlayCategory;
  });
}

std::optional<DmActiveLineup> LocalStorageDm::loadDmActiveLineup(const QString& gameId) {
  const std::optional<json::Object> object = _core.loadLineupObject(gameId);
  if (!object) return std::nullopt;
  try {
    return DmActiveLineup::fromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LocalStorageDm::saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) {
  _core.saveLineupObject(gameId, lineup.toJson());
}

}  // namespace brumora
