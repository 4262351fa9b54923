#pragma once

#include "platform/memory_secret_store.h"

#include <memory>

namespace brumora {

// Secrets in the operating system's credential store (QtKeychain) under one service name. Where
// no credential store is reachable, secrets are kept in memory for this run only, never written
// in the clear; `isVolatile()` then tells callers that the user must sign in again next run.
class KeychainSecretStore : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("Brumora"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  [[nodiscard]] bool isVolatile() const { return _fallback != nullptr; }

 private:
  void fallBackToMemory(const QString& reason);

  QString _service;
  std::unique_ptr<MemorySecretStore> _fallback;
};

}  // namespace brumora
