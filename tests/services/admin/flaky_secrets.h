#pragma once

#include "platform/memory_secret_store.h"

namespace brumora::test {

// A secret store whose calls can be made to fail.
class FlakySecrets : public MemorySecretStore {
 public:
  bool failReads = false;
  bool failWrites = false;
  bool failRemoves = false;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
};

}  // namespace brumora::test
