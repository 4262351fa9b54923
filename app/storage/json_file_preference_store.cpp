#include "storage/json_file_preference_store.h"

#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/damaged_file.h"
#include "storage/regular_file.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brumora {

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

JsonFilePreferenceStore::JsonFilePreferenceStore(QString path) : _path(std::move(path)) {
  QFile file(_path);
  if (!file.exists()) return;
  QString why;
  // A pipe, a socket or a device holds no preferences: it is set aside as a damaged file is. A
  // file or folder that cannot be read is left to the user.
  if (!openRegularFile(file, _path, &why)) {
    if (const QFileInfo info(_path); info.isFile() || info.isDir()) {
      throw PreferenceError(QStringLiteral("Cannot read %1: %2").arg(_path, why).toStdString());
    }
  } else {
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.trimmed().isEmpty()) return;
    try {
      json::Value value =
          json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                      _path.toStdString());
      if (value.is_object()) {
        resetValues(std::move(value.get_object()));
        return;
      }
    } catch (const json::JsonError&) {
    }
  }
  try {
    _damagedCopy = setDamagedFileAside(_path);
  } catch (const StorageError& e) {
    throw PreferenceError(e.what());
  }
  qWarning("Preferences file %s is damaged; starting without stored preferences",
           qUtf8Printable(_path));
}

void JsonFilePreferenceStore::persist(const json::Object& next, const QString& key) {
  try {
    const QString dir = QFileInfo(_path).absolutePath();
    if (!QFileInfo(dir).isDir()) DataPaths(dir).ensureDataDir();
    textOf(next, _text);
    AtomicFile::writeString(_path, _text, kOwnerOnly);
  } catch (const StorageError& e) {
    throw PreferenceError(
        QStringLiteral("Cannot store preference %1: %2").arg(key, QString::fromUtf8(e.what()))
            .toStdString());
  }
  ++_writeCount;
}

PreferenceStore& appPreferences() {
  static JsonFilePreferenceStore store(DataPaths::standard().preferencesFile());
  return store;
}

}  // namespace brumora
