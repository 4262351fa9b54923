#pragma once

#include "json/json_fwd.h"
#include "net/http_client.h"
#include "platform/lifetime.h"
#include "services/auth/auth_errors.h"
#include "services/auth/auth_links.h"
#include "services/auth/user_profile.h"

#include <qcoro/qcorotask.h>

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QUrl;

namespace brumora {

class PreferenceStore;
class SecretStore;
class UrlLauncher;

// Waits the given time before a request is tried again; tests pass one that returns at once.
using AuthWait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

struct AuthServiceDeps {
  PreferenceStore& preferences;
  SecretStore& secrets;
  // Serves every request that is not given a client of its own; its settings give the bot's
  // account name and the administrator ids.
  HttpClient& http;
  UrlLauncher& launcher;
  // The device forgets its deletion records at sign-out, all but those the same account's next
  // synchronisation still has to send.
  std::function<void()> clearAllTombstones;
  // Where older versions kept one session token for every data folder; none when there is no
  // such place. A folder takes the token found there only when the back end names the folder's
  // own account for it.
  SecretStore* sharedSecrets = nullptr;
};

struct AuthServiceOptions {
  std::chrono::milliseconds requestTimeout{std::chrono::seconds(15)};
  std::chrono::milliseconds sessionCheckTimeout{std::chrono::seconds(10)};
  std::chrono::milliseconds startRetryWait{std::chrono::seconds(3)};
  std::chrono::milliseconds checkRetryWait{std::chrono::seconds(2)};
  // A timer when not given.
  AuthWait wait{};
};

// The result of a session check.
struct SessionCheck {
  std::optional<UserProfile> profile;
  bool sessionRevoked = false;
};

// The account layer: sign-in through the bot's code (or a finished VK ID sign-in), the session
// check, sign-out and account deletion, the signed-in request headers and the device id.
//
// The session token lives in the secret store under "session_token", never in preferences; it is
// read once (load) and kept in memory, and only this service writes it. Beside it,
// "session_account" names the account it was issued for: a token whose account is not the one
// this folder's data belongs to is taken as that account signing in here, so the synchronisation
// asks before the data moves. Account id, user name, cached profile and device id are
// preferences. Every asynchronous operation waits for the load first; isLoggedIn answers false
// until it has finished. Requests still under way when the service goes are abandoned.
class AuthService : public QObject {
  Q_OBJECT

 public:
  explicit AuthService(AuthServiceDeps deps, AuthServiceOptions options = {}, QObject* parent = nullptr);
  ~AuthService() override;

  // The services sign-in and sign-out call; stand-ins that do nothing until set. Not owned.
  void setSyncLink(AccountSyncLink& link) { _sync = &link; }
  void setDataSharingLink(DataSharingLink& link) { _sharing = &link; }
  void setAdminSessionLink(AdminSessionLink& link) { _admin = &link; }

  // Reads the token once: moves a value found under the old preference key into the secret
  // store, and removes a token that has no cached profile beside it. Later calls wait for the
  // first one.
  QCoro::Task<> load();
  [[nodiscard]] bool isLoaded() const { return _loadState == LoadState::loaded; }

  [[nodiscard]] QString getDeviceId();
  [[nodiscard]] QCoro::Task<std::optional<QString>> getSessionToken();
  // The token reader of the synchronisation transport and scheduler.
  [[nodiscard]] std::function<QCoro::Task<std::optional<QString>>()> sessionTokenSource();
  // True when a non-empty token is held (false before load has finished).
  [[nodiscard]] bool isLoggedIn() const;
  // Signed in, but the credential store keeps the token in memory only: the user signs in again
  // after quitting.
  [[nodiscard]] bool sessionKeptForThisRunOnly() const { return isLoggedIn() && _tokenForThisRunOnly; }
  // The session headers plus "Content-Type", or none when signed out.
  [[nodiscard]] QCoro::Task<std::optional<HttpHeaders>> authHeaders();

  // `owner`, when given, is the screen the user asks from: its requests end when it goes, and
  // once it is gone nothing more happens (no bot opens: launchFailed; no session is stored:
  // networkError).
  [[nodiscard]] QCoro::Task<std::optional<AuthStartError>> authStart(const QObject* owner = nullptr);
  // Throws AuthVerifyException or json::JsonError (a reply that cannot be decoded). A credential
  // store that cannot keep the token does not fail it: the session lasts for this run only.
  [[nodiscard]] QCoro::Task<UserProfile> authVerify(QString code, const QObject* owner = nullptr);
  [[nodiscard]] QCoro::Task<UserProfile> applyLoginResponse(json::Object reply, QString deviceId);

  // What diagnostics and error reports must never carry: the session token held now and the
  // device id as last read (by load or getDeviceId). Reads no store, so any line may ask, from
  // any thread.
  [[nodiscard]] QStringList sensitiveValues() const;

  // The cached profile; none when there is none or it cannot be read.
  [[nodiscard]] std::optional<UserProfile> loadCachedProfile() const;
  // The cached profile's account id; none when no profile is cached or its id is empty.
  [[nodiscard]] std::optional<QString> accountId() const;

  // Never throws. Uses `client` when given, and checks `token` instead of the stored one.
  [[nodiscard]] QCoro::Task<SessionCheck> getMeDetailed(HttpClient* client = nullptr,
                                                        std::optional<QString> token = std::nullopt);
  // Drops the token at once and finishes every step; a step that failed is thrown afterwards.
  QCoro::Task<> logout();
  [[nodiscard]] QCoro::Task<std::optional<AccountDeletionError>> deleteAccount();

  // Observable values.
  [[nodiscard]] const std::optional<QString>& sessionReplaced() const { return _sessionReplaced; }
  void setSessionReplaced(std::optional<QString> platform);
  [[nodiscard]] int signInCount() const { return _signInCount; }

  // The replacing device's platform when the body reports the session replaced, else none.
  [[nodiscard]] static std::optional<QString> replacedBy(const QByteArray& body);
  // The link that opens the sign-in bot in the Telegram application.
  [[nodiscard]] static QUrl telegramLink(const QString& botName, const QString& start);

 Q_SIGNALS:
  void sessionReplacedChanged(std::optional<QString> platform);
  void signInCountChanged(int count);
  void loadFinished();

 private:
  [[nodiscard]] static HttpHeaders _baseHeaders();
  [[nodiscard]] static HttpHeaders _sessionHeaders(const QString& token);
  enum class LoadState { notLoaded, loading, loaded };

  QCoro::Task<> _readToken();
  // The token older versions kept for every folder, when the back end names this folder's account
  // for it; it then moves into this folder's entry. `pending`: it could not be checked this time.
  QCoro::Task<std::optional<QString>> _adoptSharedToken(bool* pending);
  // A token issued for another account than this folder's: that account becomes the folder's
  // signed-in one, and the synchronisation's account question decides about the data.
  QCoro::Task<> _checkTokenAccount();
  void _setToken(std::optional<QString> token);
  void _setKnownDeviceId(QString id);
  // Opens the bot: in the Telegram application when it can take the link's start value, else
  // the link itself in the browser. Only https links from the back end are opened.
  [[nodiscard]] QCoro::Task<bool> _launchTelegram(QString deepLink);
  QCoro::Task<> _saveSession(QString accountId, QString token, QString username);
  void _saveCachedProfile(const UserProfile& profile);
  QCoro::Task<UserProfile> _finishSignIn(QString token, UserProfile profile);
  QCoro::Task<> _storeSession(QString token, UserProfile profile);
  void _applyDataSharing(const json::Object& object);
  QCoro::Task<> _guardDataSharing(QCoro::Task<> operation);
  QCoro::Task<> _wait(std::chrono::milliseconds duration);
  // Forgets the token in memory and in the secret store (a failure there is only logged).
  QCoro::Task<> _dropToken();

  AuthServiceDeps _deps;
  AuthServiceOptions _options;
  NoAccountSync _noSync;
  NoDataSharing _noSharing;
  NoAdminSession _noAdmin;
  AccountSyncLink* _sync = &_noSync;
  DataSharingLink* _sharing = &_noSharing;
  AdminSessionLink* _admin = &_noAdmin;

  LoadState _loadState = LoadState::notLoaded;
  // Written on the UI thread only, under the lock, so sensitiveValues may read them anywhere.
  mutable QMutex _sensitiveLock;
  std::optional<QString> _token;
  QString _knownDeviceId;
  bool _tokenForThisRunOnly = false;
  std::optional<QString> _sessionReplaced;
  int _signInCount = 0;
  // Last: it goes first.
  Lifetime _lifetime;
};

}  // namespace brumora
