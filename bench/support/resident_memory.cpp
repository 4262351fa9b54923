/*
 * Reads this process's memory figures from Linux's /proc; a file that cannot be opened gives 0, or
 * leaves the peak unreset.
 */
#include "support/resident_memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace brumora::bench {

std::int64_t residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  // The second field counts resident pages: 300 pages of 4096 bytes give 1228800.
  return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

void resetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  // 5 makes the kernel lower VmHWM, read below, to the current resident size.
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

std::int64_t peakResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The value is in kB: 5120 kB gives 5120 * 1024 = 5242880 bytes.
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
  }
  return 0;
}

}  // namespace brumora::bench
