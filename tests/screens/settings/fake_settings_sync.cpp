/*
 * Each run is counted, then either throws before anything is recorded or finishes with the
 * prepared report.
 */
#include "fake_settings_sync.h"

#include <stdexcept>

namespace brumora::settings_test {

QCoro::Task<SyncReport> FakeSettingsSync::syncNow() {
  ++runs;
  if (failSave) throw std::runtime_error("the state file could not be saved");
  finish(nextReport, QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
  co_return nextReport;
}

}  // namespace brumora::settings_test
