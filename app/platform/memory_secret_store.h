#pragma once

#include "platform/secret_store.h"

#include <QHash>

namespace brumora {

// Keeps secrets in memory for this run only: the fake of tests, and the fallback where no
// credential store is reachable.
class MemorySecretStore : public SecretStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  [[nodiscard]] const QHash<QString, QString>& values() const { return _values; }

 private:
  QHash<QString, QString> _values;
};

}  // namespace brumora
