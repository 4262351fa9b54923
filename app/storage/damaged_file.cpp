#include "storage/damaged_file.h"

#include "storage/storage_error.h"

#include <QDateTime>
#include <QFile>

namespace brumora {

QString setDamagedFileAside(const QString& path) {
  const QString base = path + QStringLiteral(".damaged-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
  QString target = base;
  for (int n = 2; QFile::exists(target); ++n) target = base + QLatin1Char('-') + QString::number(n);
  QFile file(path);
  if (!file.rename(target)) {
    throw StorageError(QStringLiteral("Cannot set damaged file %1 aside: %2")
                           .arg(path, file.errorString())
                           .toStdString());
  }
  // The copy keeps the user's data: nobody else may read it, whatever mode the file had.
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  qWarning("Damaged file %s was kept as %s", qUtf8Printable(path), qUtf8Printable(target));
  return target;
}

}  // namespace brumora
