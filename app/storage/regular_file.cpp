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
    return refuse(notRegular());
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
  if (!QFileInfo(path).isFile()) return refuse(notRegular());
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  return true;
#endif
}

}  // namespace brumora
