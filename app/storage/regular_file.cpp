#include "storage/regular_file.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#endif

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace brumora {

namespace {

QString notRegular() {
  return QStringLiteral("it is not a regular file (a pipe, a folder or a device)");
}

// Says once per refusal which file was passed over: a pipe or a folder put there by a tool or a
// mistake otherwise only shows as data that is not there.
QString refusedAsIrregular(const QString& path) {
  const QString reason = notRegular();
  qWarning("Not read: %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
  return reason;
}

}  // namespace

bool openRegularFile(QFile& file, const QString& path, QString* why) {
  const auto refuse = [&](const QString& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
#ifndef Q_OS_WIN
  const QByteArray native = QFile::encodeName(path);
  // Without O_NONBLOCK a FIFO's open waits for a writer; for a regular file the flag changes
  // nothing that is done with it here, and is cleared anyway.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat status{};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return refuse(QString::fromLocal8Bit(std::strerror(error)));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return refuse(refusedAsIrregular(path));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.setFileName(path);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    const QString reason = file.errorString();
    ::close(fd);
    return refuse(reason);
  }
  return true;
#else
  if (const QFileInfo info(path); !info.isFile()) {
    return refuse(info.exists() ? refusedAsIrregular(path) : notRegular());
  }
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  return true;
#endif
}

std::optional<QByteArray> readRegularFile(const QString& path, QString* why) {
  QFile file;
  if (!openRegularFile(file, path, why)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    if (why != nullptr) *why = file.errorString();
    return std::nullopt;
  }
  return bytes;
}

bool isIrregularFile(const QString& path) {
#ifndef Q_OS_WIN
  struct stat status{};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode)) {
    return false;
  }
#else
  if (const QFileInfo info(path); !info.exists() || info.isFile()) return false;
#endif
  (void)refusedAsIrregular(path);
  return true;
}

}  // namespace brumora
