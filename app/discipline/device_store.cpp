/*
 * Finds the device storage under a discipline by casting its store, and picks a discipline out of
 * a list by its kind; both throw instead of returning null.
 */
#include "discipline/device_store.h"

#include "discipline/discipline.h"
#include "storage/device_game_store.h"
#include "storage/local_storage.h"

#include <algorithm>
#include <stdexcept>

namespace brumora {

LocalStorage& deviceStoreOf(const Discipline& discipline) {
  // A null store casts to null as well, so a default-made discipline also ends in the throw.
  auto* store = dynamic_cast<DeviceGameStore*>(discipline.store().get());
  if (store == nullptr) throw std::logic_error("The discipline is not over a device store");
  return store->device();
}

// The result refers into the caller's vector and lasts only as long as that element.
const Discipline& disciplineOf(const std::vector<Discipline>& disciplines, GameDiscipline kind) {
  const auto found = std::find_if(disciplines.begin(), disciplines.end(),
                                  [kind](const Discipline& d) { return d.kind() == kind; });
  if (found == disciplines.end()) throw std::logic_error("No store of a discipline");
  return *found;
}

}  // namespace brumora
