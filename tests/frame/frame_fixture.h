#pragma once

#include "frame/app_context.h"
#include "platform/fake_clock.h"
#include "platform/folder_secret_store.h"
#include "platform/memory_secret_store.h"
#include "services/auth/device_id.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "ui/motion.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace brumora::testing {

// Preferences whose reads of chosen keys fail, over an in-memory store.
class FlakyPreferences : public PreferenceStore {
 public:
  std::function<bool(const QString&)> failRead = [](const QString&) { return false; };
  MemoryPreferenceStore inner;

  std::optional<QString> getString(const QString& k) const override { check(k); return inner.getString(k); }
  std::optional<QStringList> getStringList(const QString& k) const override { check(k); return inner.getStringList(k); }
  std::optional<qint64> getInt(const QString& k) const override { check(k); return inner.getInt(k); }
  std::optional<bool> getBool(const QString& k) const override { check(k); return inner.getBool(k); }
  void setString(const QString& k, const QString& v) override { inner.setString(k, v); }
  void setStringList(const QString& k, const QStringList& v) override { inner.setStringList(k, v); }
  void setInt(const QString& k, qint64 v) override { inner.setInt(k, v); }
  void setBool(const QString& k, bool v) override { inner.setBool(k, v); }
  void remove(const QString& k) override { inner.remove(k); }
  bool containsKey(const QString& k) const override { return inner.containsKey(k); }
  QStringList keys() const override { return inner.keys(); }

 private:
  void check(const QString& k) const;
};

// A data folder, preferences, the classic store and a fake clock for one test.
struct FrameEnv {
  QTemporaryDir dir;
  FlakyPreferences preferences;
  std::unique_ptr<LocalStorage> store;
  std::unique_ptr<LocalStorage> dmStore;
  FakeClock clock;
  // No test reads the machine's credential store.
  MemorySecretStore secrets;

  FrameEnv();

  // Keeps `token` as this data folder's session in `store` (the env's own when null), where a
  // sign-in in this folder keeps it.
  void storeSession(const QString& token, SecretStore* store = nullptr);
  // Forgets this data folder's session in `store` (the env's own when null), with the account it
  // was issued for.
  void clearSession(SecretStore* store = nullptr);

  std::unique_ptr<AppContext> context(AppContext::Hooks hooks = {});
};

using test::settle;

}  // namespace brumora::testing
