/*
 * Answers credential requests from the `entries` container instead of a system keychain. Each
 * request is first counted in `asked`, then turned away if `refusal` is anything but ok, and only
 * then reaches the entries, so a refused write or removal changes nothing.
 */
#include "support/scripted_credentials.h"

namespace brumora::test {

namespace {

// A slash inside either part can make two pairs meet: "a/b" with "c" and "a" with "b/c" both give
// "a/b/c".
QString entryOf(const QString& service, const QString& key) { return service + QLatin1Char('/') + key; }

CredentialResult refused(CredentialAnswer answer) {
  return {.answer = answer, .detail = QStringLiteral("refused by the test")};
}

}  // namespace

QCoro::Task<CredentialResult> ScriptedCredentialJobs::read(QString service, QString key) {
  ++asked;
  if (refusal != CredentialAnswer::ok) co_return refused(refusal);
  const auto it = entries.constFind(entryOf(service, key));
  if (it == entries.constEnd()) co_return CredentialResult{.answer = CredentialAnswer::notFound};
  co_return CredentialResult{.answer = CredentialAnswer::ok, .text = *it};
}

QCoro::Task<CredentialResult> ScriptedCredentialJobs::write(QString service, QString key, QString value) {
  ++asked;
  if (refusal != CredentialAnswer::ok) co_return refused(refusal);
  // An entry already stored under this service and key is overwritten.
  entries.insert(entryOf(service, key), value);
  co_return CredentialResult{};
}

QCoro::Task<CredentialResult> ScriptedCredentialJobs::remove(QString service, QString key) {
  ++asked;
  if (refusal != CredentialAnswer::ok) co_return refused(refusal);
  // remove() returns how many entries it took out, so 0 means there was none.
  if (entries.remove(entryOf(service, key)) == 0) co_return CredentialResult{.answer = CredentialAnswer::notFound};
  co_return CredentialResult{};
}

// ok has no place here, since as a `refusal` it lets requests through.
QList<CredentialRefusal> credentialRefusals() {
  return {
      {"NoKeyringService", CredentialAnswer::noBackend},
      {"LockedCollection", CredentialAnswer::denied},
      {"DeniedByTheUser", CredentialAnswer::deniedByUser},
      {"MissingCollection", CredentialAnswer::other},
      {"NotImplemented", CredentialAnswer::notImplemented},
      {"NoAnswer", CredentialAnswer::noAnswer},
      {"CouldNotDelete", CredentialAnswer::couldNotDelete},
  };
}

// The store owns the scripted jobs, and each call makes new ones, so no entries carry over between
// stores.
std::unique_ptr<KeychainSecretStore> keychainOver(CredentialAnswer refusal) {
  return std::make_unique<KeychainSecretStore>(QStringLiteral("BrumoraTests"),
                                               std::make_unique<ScriptedCredentialJobs>(refusal));
}

}  // namespace brumora::test
