#include "services/auth/device_id.h"

#include "storage/preference_store.h"

#include <QDebug>
#include <QUuid>

namespace brumora {

QString getDeviceId(PreferenceStore& preferences) {
  const QString key = QStringLiteral("device_id");
  if (std::optional<QString> stored = preferences.getString(key); stored && !stored->isEmpty()) {
    return *stored;
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  preferences.setString(key, id);
  qInfo().noquote() << "[AuthService] generated a new device id";
  return id;
}

}  // namespace brumora
