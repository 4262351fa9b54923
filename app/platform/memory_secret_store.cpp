/*
 * Each method works directly on the hash and finishes without suspending; writing an existing key
 * replaces its value, and removing an unknown one changes nothing.
 */
#include "platform/memory_secret_store.h"

namespace brumora {

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
  auto it = _values.constFind(key);
  if (it == _values.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value) {
  _values.insert(key, value);
  co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
  _values.remove(key);
  co_return;
}

}  // namespace brumora
