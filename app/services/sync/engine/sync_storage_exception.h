#pragma once

#include <QString>

#include <stdexcept>

namespace brumora {

// The device's stores could not be read or written for synchronisation.
class SyncStorageException : public std::runtime_error {
 public:
  explicit SyncStorageException(const QString& message)
      : std::runtime_error(message.toStdString()), _message(message) {}

  [[nodiscard]] const QString& message() const { return _message; }
  // "SyncStorageException(<message>)".
  [[nodiscard]] QString toString() const {
    return QStringLiteral("SyncStorageException(") + _message + QLatin1Char(')');
  }

 private:
  QString _message;
};

}  // namespace brumora
