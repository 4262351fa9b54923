#pragma once

#include "services/sync/engine/sync_report.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>

#include <optional>

namespace brumora {

class AppStrings;

// What the Settings tab shows of synchronisation and asks of it: whether a run goes (whoever
// started it), when the last good run ended, how the last run went, and a run on request.
class SettingsSyncLink : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  [[nodiscard]] virtual bool syncing() const = 0;
  // The end of the last run that went well; none before the first.
  [[nodiscard]] virtual std::optional<QDateTime> lastSyncAt() const = 0;
  // How the last finished run went, good or not; none before the first.
  [[nodiscard]] virtual std::optional<SyncReport> lastReport() const = 0;
  // Runs now and reports how it went. Throws when the run's state could not be saved.
  virtual QCoro::Task<SyncReport> syncNow() = 0;

 Q_SIGNALS:
  void syncingChanged(bool syncing);
  void lastSyncAtChanged();
  // The device's data was replaced (another account, a merge): the tab starts over.
  void resetRequested();
};

// Where the program does not synchronise yet: never busy, never synced, and a run asked for
// reports that it is not supported.
class NoSettingsSync : public SettingsSyncLink {
  Q_OBJECT

 public:
  using SettingsSyncLink::SettingsSyncLink;
  [[nodiscard]] bool syncing() const override { return false; }
  [[nodiscard]] std::optional<QDateTime> lastSyncAt() const override { return std::nullopt; }
  [[nodiscard]] std::optional<SyncReport> lastReport() const override { return _last; }
  QCoro::Task<SyncReport> syncNow() override;

 private:
  std::optional<SyncReport> _last;
};

// The one-line summary of a run shown after "Sync Now" and in the status line after a failed run.
[[nodiscard]] QString syncReportText(const AppStrings& strings, const SyncReport& report);

// The status line's time: day.month.year hour:minute, local time.
[[nodiscard]] QString syncTimeText(const QDateTime& at);

}  // namespace brumora
