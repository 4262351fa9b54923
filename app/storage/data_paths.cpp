#include "storage/data_paths.h"

#include "storage/storage_error.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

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

void DataPaths::secureDataDir() const {
  ensureFolder(_dataDir);
#ifndef Q_OS_WIN
  const QByteArray native = QFile::encodeName(_dataDir);
  struct stat info {};
  if (::stat(native.constData(), &info) == 0 && (info.st_mode & 07777) != 0700 &&
      ::chmod(native.constData(), 0700) != 0) {
    throw StorageError(QStringLiteral("Cannot make folder %1 private").arg(_dataDir).toStdString());
  }
#endif
}

DataPaths DataPaths::withTempRoot(QString tempRoot) const {
  DataPaths copy = *this;
  copy._tempRoot = std::move(tempRoot);
  return copy;
}

QString DataPaths::ensureExportDir() const {
  const QString root = _tempRoot.isEmpty() ? QDir::tempPath() : _tempRoot;
#ifdef Q_OS_WIN
  // The temporary location of Windows is already the user's own.
  const QString dir = root + QStringLiteral("/brumora-exports");
  ensureFolder(dir);
  return dir;
#else
  const QString dir = root + QStringLiteral("/brumora-exports-") + QString::number(::getuid());
  const QByteArray native = QFile::encodeName(dir);
  const auto fail = [&](const char* why) {
    throw StorageError(QStringLiteral("Cannot use export folder %1: %2")
                           .arg(dir, QString::fromLatin1(why))
                           .toStdString());
  };
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) fail("cannot create it");
  // Whatever is there must be this user's own real folder, reachable by nobody else.
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) fail("cannot read it");
  if (!S_ISDIR(info.st_mode)) fail("not a folder");
  if (info.st_uid != ::getuid()) fail("owned by another user");
  if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) fail("cannot make it private");
  return dir;
#endif
}

namespace {

constexpr int kMaxFileNameBytes = 255;

}  // namespace

int fileNameLimit(const QString& folder) {
#ifndef Q_OS_WIN
  const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
  if (limit > 0 && limit < kMaxFileNameBytes) return static_cast<int>(limit);
#else
  (void)folder;
#endif
  return kMaxFileNameBytes;
}

QString fitFileName(const QString& stem, const QString& suffix, int maxBytes) {
  const qsizetype room = maxBytes - suffix.toUtf8().size();
  if (stem.toUtf8().size() <= room) return stem + suffix;
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, stem);
  qsizetype cut = 0;
  qsizetype bytes = 0;
  for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
    bytes += stem.sliced(cut, next - cut).toUtf8().size();
    if (bytes > room) break;
    cut = next;
  }
  return stem.left(cut) + suffix;
}

}  // namespace brumora
