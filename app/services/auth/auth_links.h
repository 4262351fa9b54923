#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace brumora {

// What sign-in and sign-out ask of the synchronisation service.
class AccountSyncLink {
 public:
  virtual ~AccountSyncLink() = default;
  // Starts a synchronisation run; the caller does not wait for it.
  virtual void syncNow() = 0;
  // Drops the pending account-switch decision.
  virtual void clearDecision() = 0;
  // Ends the synchronisation run at work and waits for it to save, then makes `change` (the
  // session's sign-out or sign-in) before any other run starts: a run never goes on under the
  // next session.
  virtual QCoro::Task<> switchSession(std::function<QCoro::Task<>()> change) = 0;
};

// What sign-in, sign-out and the session check ask of the data-sharing consent service.
class DataSharingLink {
 public:
  virtual ~DataSharingLink() = default;
  // Drops a consent choice made under another account.
  virtual QCoro::Task<> syncAccount() = 0;
  // Forgets the consent choice.
  virtual QCoro::Task<> reset() = 0;
  // Merges the back end's flag (none when it sent no boolean).
  virtual QCoro::Task<> applyServer(std::optional<bool> server) = 0;
};

// What an account sign-out asks of the administrator's session: it ends with the account's.
class AdminSessionLink {
 public:
  virtual ~AdminSessionLink() = default;
  virtual QCoro::Task<> endAdminSession() = 0;
};

// Stand-ins until the services themselves are wired: they do nothing.
class NoAccountSync : public AccountSyncLink {
 public:
  void syncNow() override {}
  void clearDecision() override {}
  QCoro::Task<> switchSession(std::function<QCoro::Task<>()> change) override {
    QCoro::Task<> changing = change();
    co_await std::move(changing);
  }
};

class NoAdminSession : public AdminSessionLink {
 public:
  QCoro::Task<> endAdminSession() override { co_return; }
};

class NoDataSharing : public DataSharingLink {
 public:
  QCoro::Task<> syncAccount() override { co_return; }
  QCoro::Task<> reset() override { co_return; }
  QCoro::Task<> applyServer(std::optional<bool>) override { co_return; }
};

}  // namespace brumora
