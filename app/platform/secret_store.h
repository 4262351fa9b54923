#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace brumora {

// A credential store could not read, write or delete a secret; reaches the caller.
class SecretStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where secrets (session and administrator tokens) live; never in preferences, files or logs.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // No value when nothing is stored under the key.
  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Deleting a key that holds nothing succeeds.
  virtual QCoro::Task<> remove(QString key) = 0;

  // True once what is written is kept in memory only and is gone when the program quits.
  [[nodiscard]] virtual bool keepsForThisRunOnly() const { return false; }
};

}  // namespace brumora
