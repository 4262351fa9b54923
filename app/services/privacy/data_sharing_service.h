#pragma once

#include "services/auth/auth_links.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace brumora {

class AuthService;
class HttpClient;
class PreferenceStore;

enum class DataSharingChoice { unknown, allowed, denied };

struct DataSharingDeps {
  PreferenceStore& preferences;
  // Signed-in request headers; the account id is read from the preferences it keeps.
  AuthService& auth;
  HttpClient& http;
};

struct DataSharingOptions {
  std::chrono::milliseconds requestTimeout{std::chrono::seconds(10)};
};

// The user's yes or no to sharing error reports, an activity log and game statistics, kept per
// account on the device ("data_sharing_choice", "data_sharing_pending", "data_sharing_account")
// and sent to the back end. A choice the back end has not accepted stays pending and is sent again
// at the next start or session check; a choice never carries over to another account.
//
// Store failures of `set` reach the caller; uploads and reads of the back end's flag only log.
class DataSharingService : public QObject, public DataSharingLink {
  Q_OBJECT

 public:
  // The version of the consent text the user answered.
  static inline const QString kConsentVersion = QStringLiteral("2026-10-08");

  DataSharingService(DataSharingDeps deps, DataSharingOptions options = {}, QObject* parent = nullptr);
  ~DataSharingService() override;

  [[nodiscard]] DataSharingChoice choice() const { return _choice; }
  [[nodiscard]] bool isAllowed() const { return _choice == DataSharingChoice::allowed; }

  // Reads the stored choice, drops one made under another account and starts sending again one
  // the back end has not accepted (not waited for).
  void load();
  // The user's answer: stored as pending, then sent.
  QCoro::Task<> set(bool allowed);
  // Forgets the choice (sign-out).
  QCoro::Task<> reset() override;
  // Forgets a choice made under another account than the signed-in one (or signed out).
  QCoro::Task<> syncAccount() override;
  // Merges the back end's flag: it wins unless the device holds a choice still pending, which is
  // sent again instead.
  QCoro::Task<> applyServer(std::optional<bool> server) override;
  // Reads the back end's flag through the session check and merges it; false when it could not
  // be read. Never signs out.
  [[nodiscard]] QCoro::Task<bool> refreshFromServer();

  // Whether the consent question was shown since the start of the process or the last sign-in.
  // Kept here, not in the prompt, so a rebuilt shell does not ask again.
  [[nodiscard]] bool shownThisSignIn() const { return _shownThisSignIn; }
  void setShownThisSignIn(bool shown) { _shownThisSignIn = shown; }

 Q_SIGNALS:
  void choiceChanged(brumora::DataSharingChoice choice);
  // The choice was stored as something other than allowed, or forgotten: what was collected
  // under it must go.
  void sharingWithdrawn();

 private:
  void _store(bool allowed, bool pending);
  void _reset();
  void _syncAccount();
  void _setChoice(DataSharingChoice choice);
  QCoro::Task<> _applyServer(bool known, bool server);
  QCoro::Task<> _upload(bool allowed);

  DataSharingDeps _deps;
  DataSharingOptions _options;
  DataSharingChoice _choice = DataSharingChoice::unknown;
  // Raised by every upload and reset: only the latest upload writes the pending flag.
  quint64 _uploadGeneration = 0;
  bool _shownThisSignIn = false;
};

}  // namespace brumora
