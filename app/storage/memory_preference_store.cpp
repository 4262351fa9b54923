#include "storage/memory_preference_store.h"

namespace brumora {

void MemoryPreferenceStore::persist(const json::Object&, const QString& key) {
  if (_shouldFail && _shouldFail(key)) {
    throw PreferenceError(QStringLiteral("Cannot store preference %1").arg(key).toStdString());
  }
  ++_writeCount;
}

}  // namespace brumora
