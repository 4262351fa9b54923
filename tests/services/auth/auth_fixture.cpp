/*
 * Carries out the journalled calls on the fake stores and links, and notes waits without sleeping.
 * A refused secret write or removal throws before its journal line, so the journal shows only the
 * secret changes let through.
 */
#include "auth_fixture.h"

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace brumora::test {

QCoro::Task<std::optional<QString>> JournalSecrets::read(QString key) {
  // Counted first, so slow and refused reads count too.
  ++reads;
  if (readDelay.count() > 0) co_await QCoro::sleepFor(readDelay);
  if (failReads) throw SecretStoreError("the credential store is locked");
  co_return co_await MemorySecretStore::read(key);
}

QCoro::Task<> JournalSecrets::write(QString key, QString value) {
  if (failWrites) throw SecretStoreError("the credential store is locked");
  _journal << "secret:" + key;
  co_await MemorySecretStore::write(key, value);
}

QCoro::Task<> JournalSecrets::remove(QString key) {
  if (failRemoves) throw SecretStoreError("the credential store is locked");
  _journal << "secret-remove:" + key;
  co_await MemorySecretStore::remove(key);
}

QCoro::Task<> JournalSharing::step(QString name) {
  // Journalled before the failure, so a step that throws still shows as reached.
  _journal << name;
  if (fail) throw std::runtime_error("consent store failed");
  co_return;
}

QCoro::Task<> recordWait(std::vector<std::chrono::milliseconds>* waits, std::chrono::milliseconds duration) {
  waits->push_back(duration);
  co_return;
}

}  // namespace brumora::test
