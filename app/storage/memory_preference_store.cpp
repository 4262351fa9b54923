/*
 * Stores nothing durably: a write either throws for its key or is counted.
 */
#include "storage/memory_preference_store.h"

namespace brumora {

void MemoryPreferenceStore::persist(const json::Object&, const QString& key) {
  if (_shouldFail && _shouldFail(key)) {
    throw PreferenceError(QStringLiteral("Cannot store preference %1").arg(key).toStdString());
  }
  ++_writeCount;
}

void MemoryPreferenceStore::persistTogether(const json::Object& next, const QStringList& keys) {
  for (const QString& key : keys) {
    // The first key that would fail goes to persist, whose error names it; otherwise the batch
    // counts once.
    if (_shouldFail && _shouldFail(key)) return persist(next, key);
  }
  persist(next, keys.first());
}

}  // namespace brumora
