#pragma once

#include "platform/memory_secret_store.h"

#include <memory>

namespace brumora {

// How the operating system's credential store answered one request.
enum class CredentialAnswer {
  ok,
  notFound,
  couldNotDelete,
  deniedByUser,
  denied,          // a locked collection, among others
  noBackend,       // no keyring service
  notImplemented,
  other,           // a missing collection, among others
  noAnswer,        // nothing came back in time
};

struct CredentialResult {
  CredentialAnswer answer = CredentialAnswer::ok;
  QString detail{};  // the store's own words; never holds the secret
  QString text{};    // what a read found
};

// The requests KeychainSecretStore sends to the credential store (QtKeychain's jobs); tests put
// a store that refuses in their place.
class CredentialJobs {
 public:
  virtual ~CredentialJobs() = default;
  [[nodiscard]] virtual QCoro::Task<CredentialResult> read(QString service, QString key) = 0;
  [[nodiscard]] virtual QCoro::Task<CredentialResult> write(QString service, QString key, QString value) = 0;
  [[nodiscard]] virtual QCoro::Task<CredentialResult> remove(QString service, QString key) = 0;
};

// Secrets in the operating system's credential store under one service name. Where the store
// cannot be reached or refuses (no session bus, no keyring service, a locked or missing
// collection, access denied), secrets are kept in memory for this run only, never written in the
// clear; `keepsForThisRunOnly()` then tells callers that the user must sign in again next run.
// A refused deletion still throws SecretStoreError: the secret may be left in the store.
class KeychainSecretStore : public SecretStore {
 public:
  // Without `jobs`, QtKeychain's (on Linux only while a session bus is there).
  explicit KeychainSecretStore(QString service = QStringLiteral("Brumora"),
                               std::unique_ptr<CredentialJobs> jobs = nullptr);
  ~KeychainSecretStore() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  [[nodiscard]] bool keepsForThisRunOnly() const override { return _fallback != nullptr; }
  [[nodiscard]] bool isVolatile() const { return keepsForThisRunOnly(); }

 private:
  void fallBackToMemory(const QString& reason);

  QString _service;
  std::unique_ptr<CredentialJobs> _jobs;
  std::unique_ptr<MemorySecretStore> _fallback;
};

}  // namespace brumora
