#pragma once

#include <qcoro/qcorotask.h>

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
