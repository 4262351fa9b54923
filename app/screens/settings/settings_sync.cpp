/*
 * Answers sync requests where nothing synchronises and words a run's report for the Settings tab.
 */
#include "screens/settings/settings_sync.h"

#include "l10n/app_strings.h"

namespace brumora {

QCoro::Task<SyncReport> NoSettingsSync::syncNow() {
  SyncReport report;
  report.result = syncresult::notSupported;
  _last = report;
  co_return report;
}

QString syncReportText(const AppStrings& strings, const SyncReport& report) {
  if (!report.result) {
    // An empty result means the run went well. Deletions count as received changes: 3 pulled and 2
    // deleted give 5.
    QString text = strings.syncDone(report.pushed, report.pulled + report.deleted);
    if (report.tooLarge >= 1) text += QStringLiteral(". ") + strings.syncTooLarge(report.tooLarge);
    return text;
  }
  const QString& word = *report.result;
  if (word == syncresult::unauthorized) return strings.syncNeedsLogin();
  if (word == syncresult::storage || word == syncresult::suspiciousSnapshot) return strings.syncLocalDataError();
  if (word == syncresult::accountDecision) return strings.syncAwaitingDecision();
  // Every word not matched above, notSupported included, reads as being offline.
  return strings.syncOffline();
}

QString syncTimeText(const QDateTime& at) {
  return at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

}  // namespace brumora
