/*
 * Gives out two persistent ids, one for the install and one for the data folder. Both go through
 * storedId(), which reads the preference and creates it on first use.
 */
#include "services/auth/device_id.h"

#include "storage/preference_keys.h"
#include "storage/preference_store.h"

#include <QDebug>
#include <QUuid>

namespace brumora {

namespace {

// The id stored under `key`, made and stored when there is none.
QString storedId(PreferenceStore& preferences, const QString& key, const char* what) {
  // An empty stored value counts as missing and is replaced.
  if (std::optional<QString> stored = preferences.getString(key); stored && !stored->isEmpty()) {
    return *stored;
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  // Stored before it is returned: if the write throws, no caller gets an id that would differ next
  // time.
  preferences.setString(key, id);
  qInfo().noquote() << "[AuthService] generated a new" << what;
  return id;
}

}  // namespace

QString getDeviceId(PreferenceStore& preferences) {
  return storedId(preferences, QString::fromLatin1(prefkey::kDeviceId), "device id");
}

QString getDataFolderId(PreferenceStore& preferences) {
  return storedId(preferences, QString::fromLatin1(prefkey::kDataFolderId), "data folder id");
}

}  // namespace brumora
