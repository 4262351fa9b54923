#include "storage/data_paths.h"

#include "storage/storage_error.h"

#include <cerrno>

#include <QCoreApplication>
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
  // Others lose their access; the owner's own is left as the owner set it (a folder the owner
  // made read-only stays so, and is reported at start).
  if (::stat(native.constData(), &info) == 0 && (info.st_mode & 07077) != 0 &&
      ::chmod(native.constData(), info.st_mode & 0700) != 0) {
    throw StorageError(QStringLiteral("Cannot make folder %1 private").arg(_dataDir).toStdString());
  }
#endif
}

namespace {

// Why no file can be made in `dir` (or, when it is missing, in the nearest folder above it that
// exists, where it would be made); nothing when one can.
std::optional<QString> folderWriteProblem(QString dir) {
  while (!QFileInfo(dir).isDir()) {
    const QString parent = QFileInfo(dir).absolutePath();
    if (QFileInfo(dir).exists() || parent == dir) return QStringLiteral("%1 is not a folder").arg(dir);
    dir = parent;
  }
  // Asking for the right is not enough: an administrator has every right on a read-only disk.
  const QString probe =
      dir + QStringLiteral("/.brumora-write-check-%1").arg(QCoreApplication::applicationPid());
  QFile file(probe);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    file.close();
  } else if (!QFileInfo::exists(probe)) {
    return QStringLiteral("%1: %2").arg(dir, file.errorString());
  }
  // One left by an earlier check tells as much if it goes.
  if (!file.remove()) return QStringLiteral("%1: %2").arg(dir, file.errorString());
  return std::nullopt;
}

}  // namespace

std::optional<QString> DataPaths::writeProblem() const {
  if (std::optional<QString> problem = folderWriteProblem(_dataDir)) return problem;
  const QString preferencesDir = QFileInfo(_preferencesFile).absolutePath();
  if (QDir(preferencesDir) == QDir(_dataDir)) return std::nullopt;
  return folderWriteProblem(preferencesDir);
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
