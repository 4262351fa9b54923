/*
 * Binds the Tactics tab's storage operations to the real stores: the list of boards goes through
 * LocalStorage, the autosave text through one key of PreferenceStore.
 */
#include "screens/tactics/tactics_storage.h"

#include "screens/tactics/core/tactics_autosave.h"
#include "storage/local_storage.h"
#include "storage/preference_store.h"

namespace brumora {

TacticsStorage tacticsStorageOver(LocalStorage& store, PreferenceStore& preferences) {
  // The returned functions keep these bare pointers, so both stores must outlive every copy of the
  // result. The key is captured by value instead.
  LocalStorage* s = &store;
  PreferenceStore* p = &preferences;
  const QString key = QString::fromLatin1(kTacticsAutosaveKey);
  return {
      .loadBoards = [s] { return s->tacticBoards().load(); },
      .addBoard = [s](const TacticBoard& board) { s->tacticBoards().add(board); },
      .deleteBoard = [s](const QString& id) { s->tacticBoards().remove(id); },
      .readAutosave = [p, key] { return p->getString(key); },
      .writeAutosave = [p, key](const QString& text) { p->setString(key, text); },
  };
}

}  // namespace brumora
