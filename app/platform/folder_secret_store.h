#pragma once

#include "platform/secret_store.h"

namespace brumora {

// The secrets of one data folder inside a credential store that every folder of this user
// shares: each entry's name carries the folder's id, so what one folder signs in, replaces or
// deletes never touches another folder's entries.
class FolderSecretStore : public SecretStore {
 public:
  FolderSecretStore(SecretStore& shared, QString folderId);

  // The name of `key`'s entry for the folder `folderId`.
  [[nodiscard]] static QString entryName(const QString& key, const QString& folderId);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  [[nodiscard]] bool keepsForThisRunOnly() const override { return _shared.keepsForThisRunOnly(); }

  // The store every folder shares, where older versions kept one entry for all of them.
  [[nodiscard]] SecretStore& shared() const { return _shared; }

 private:
  SecretStore& _shared;
  QString _folderId;
};

}  // namespace brumora
