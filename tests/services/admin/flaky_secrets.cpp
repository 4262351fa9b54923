/*
 * Lets a test break secret reads, writes and removals one kind at a time: a set flag throws before
 * the in-memory store is reached, so a refused change alters nothing stored.
 */
#include "flaky_secrets.h"

namespace brumora::test {

QCoro::Task<std::optional<QString>> FlakySecrets::read(QString key) {
  if (failReads) throw SecretStoreError("the credential store is locked");
  co_return co_await MemorySecretStore::read(key);
}

QCoro::Task<> FlakySecrets::write(QString key, QString value) {
  if (failWrites) throw SecretStoreError("the credential store is locked");
  co_await MemorySecretStore::write(key, value);
}

QCoro::Task<> FlakySecrets::remove(QString key) {
  if (failRemoves) throw SecretStoreError("the credential store is locked");
  co_await MemorySecretStore::remove(key);
}

}  // namespace brumora::test
