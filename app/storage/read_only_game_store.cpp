/*
 * Defines one forwarded read and the refusal that the wrapper's write methods share.
 */
#include "storage/read_only_game_store.h"

#include "models/dm_active_lineup.h"

#include <QtGlobal>

#include <string>

namespace brumora {

std::optional<DmActiveLineup> ReadOnlyGameStore::loadDmActiveLineup(const QString& gameId) {
  return _store.loadDmActiveLineup(gameId);
}

void ReadOnlyGameStore::refuse(const char* operation) {
  // Logged before the throw, so a caught refusal still leaves a trace.
  qWarning("A read-only store refused %s", operation);
  throw ReadOnlyStoreError(std::string("This data is read-only: ") + operation + " was refused");
}

}  // namespace brumora
