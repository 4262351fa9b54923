#include "storage/data_paths.h"

#include "storage/storage_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brumora {

namespace {

constexpr auto kEnvDataDir = "BRUMORA_DATA_DIR";
constexpr auto kFolderName = "brumora";

void ensureFolder(const QString& dir) {
  if (QFileInfo(dir).isDir()) return;
  if (!QDir().mkpath(dir)) {
    throw StorageError(QStringLiteral("Cannot create folder %1").arg(dir).toStdString());
  }
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner);
}

}  // namespace

DataPaths::DataPaths(QString dataDir, QString preferencesFile)
    : _dataDir(std::move(dataDir)), _preferencesFile(std::move(preferencesFile)) {}

DataPaths::DataPaths(const QString& dataDir)
    : DataPaths(dataDir, dataDir + QStringLiteral("/preferences.json")) {}

DataPaths DataPaths::standard() {
  const QString overridden = qEnvironmentVariable(kEnvDataDir);
  if (!overridden.isEmpty()) return DataPaths(QDir::cleanPath(overridden));
#ifdef Q_OS_WIN
  const QString data = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QLatin1Char('/') + QLatin1String(kFolderName);
#endif
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QLatin1Char('/') + QLatin1String(kFolderName);
  return DataPaths(data, config + QStringLiteral("/preferences.json"));
}

QString DataPaths::filePath(const QString& name) const {
  return _dataDir + QLatin1Char('/') + name;
}

void DataPaths::ensureDataDir() const { ensureFolder(_dataDir); }

}  // namespace brumora
