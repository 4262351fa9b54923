/*
 * Forwards each request to the shared store under a name made from the key and the folder's id,
 * and hands back that store's task, so results and errors arrive unchanged.
 */
#include "platform/folder_secret_store.h"

namespace brumora {

FolderSecretStore::FolderSecretStore(SecretStore& shared, QString folderId)
    : _shared(shared), _folderId(std::move(folderId)) {}

QString FolderSecretStore::entryName(const QString& key, const QString& folderId) {
  // Key "token" in folder "a1" becomes "token@a1".
  return key + QLatin1Char('@') + folderId;
}

QCoro::Task<std::optional<QString>> FolderSecretStore::read(QString key) {
  return _shared.read(entryName(key, _folderId));
}

QCoro::Task<> FolderSecretStore::write(QString key, QString value) {
  return _shared.write(entryName(key, _folderId), std::move(value));
}

QCoro::Task<> FolderSecretStore::remove(QString key) { return _shared.remove(entryName(key, _folderId)); }

}  // namespace brumora
