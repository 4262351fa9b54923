#pragma once

#include "storage/mapped_preference_store.h"

#include <functional>

namespace brumora {

// Preferences held in memory only (tests, practice games). Failures can be injected per key.
class MemoryPreferenceStore : public MappedPreferenceStore {
 public:
  // Writes of keys for which `shouldFail` answers true throw PreferenceError and change nothing.
  void setWriteFailure(std::function<bool(const QString& key)> shouldFail) {
    _shouldFail = std::move(shouldFail);
  }
  // Writes that changed a value (skipped unchanged writes are not counted).
  [[nodiscard]] int writeCount() const { return _writeCount; }

 protected:
  void persist(const json::Object& next, const QString& key) override;
  // Fails when a write of any of the keys would.
  void persistTogether(const json::Object& next, const QStringList& keys) override;

 private:
  std::function<bool(const QString&)> _shouldFail;
  int _writeCount = 0;
};

}  // namespace brumora
