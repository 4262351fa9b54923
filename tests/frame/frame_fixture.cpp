/*
 * Backs frame tests with a classic and a double mixed store over one folder and one set of
 * preferences, and builds contexts on them.
 */
#include "frame/frame_fixture.h"

namespace brumora::testing {

void FlakyPreferences::check(const QString& k) const {
  if (failRead(k)) throw PreferenceError("read failed: " + k.toStdString());
}

FrameEnv::FrameEnv() {
  motion::setAnimationsEnabled(false);
  const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
  store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
  dmStore = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, preferences);
}

void FrameEnv::storeSession(const QString& token, SecretStore* store) {
  // Entries are tied to the folder id taken from these preferences; a null store means the
  // environment's own secrets.
  FolderSecretStore folder(store != nullptr ? *store : secrets, getDataFolderId(preferences));
  test::awaitTask(folder.write(QStringLiteral("session_token"), token));
}

void FrameEnv::clearSession(SecretStore* store) {
  FolderSecretStore folder(store != nullptr ? *store : secrets, getDataFolderId(preferences));
  // The account entry goes too, although storeSession writes only the token.
  for (const char* key : {"session_token", "session_account"}) test::awaitTask(folder.remove(QString::fromLatin1(key)));
}

std::unique_ptr<AppContext> FrameEnv::context(AppContext::Hooks hooks) {
  // The context receives a pointer to this environment's secrets, so the environment must outlive
  // it.
  return std::make_unique<AppContext>(preferences, *store, *dmStore, clock, std::move(hooks),
                                      AppContext::Backend{.secrets = &secrets});
}

}  // namespace brumora::testing
