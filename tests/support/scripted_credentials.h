#pragma once

#include "platform/keychain_secret_store.h"

#include <QHash>
#include <QList>

#include <memory>

namespace brumora::test {

// The operating system's credential store as KeychainSecretStore sees it: entries kept in memory
// while `refusal` is ok, every request answered with `refusal` otherwise (no keyring service, a
// locked or missing collection, access denied...). `asked` counts the requests it received.
class ScriptedCredentialJobs : public CredentialJobs {
 public:
  explicit ScriptedCredentialJobs(CredentialAnswer refusal = CredentialAnswer::ok) : refusal(refusal) {}

  QCoro::Task<CredentialResult> read(QString service, QString key) override;
  QCoro::Task<CredentialResult> write(QString service, QString key, QString value) override;
  QCoro::Task<CredentialResult> remove(QString service, QString key) override;

  CredentialAnswer refusal;
  int asked = 0;
  // service + "/" + key -> secret.
  QHash<QString, QString> entries;
};

// Every kind of refusal a credential store answers with, named for parameterised tests.
struct CredentialRefusal {
  const char* name;
  CredentialAnswer answer;
};
[[nodiscard]] QList<CredentialRefusal> credentialRefusals();

// The keychain secret store over a scripted credential store that answers with `refusal`.
[[nodiscard]] std::unique_ptr<KeychainSecretStore> keychainOver(CredentialAnswer refusal);

}  // namespace brumora::test
