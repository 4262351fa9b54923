/*
 * Signs an account in through a Telegram link and a code, keeps the session token in the secret
 * store beside the account it was issued for, and builds request headers from it. load fills the
 * token once, and the coroutines that need it wait for that first. authVerify and
 * applyLoginResponse meet in _finishSignIn, which has the synchronisation service run
 * _storeSession between two runs and then starts a new one. The cached profile is written last and
 * marks a finished sign-in: at the next load a token without it is dropped. After a wait, the
 * lifetime watch is checked before members are used.
 */
#include "services/auth/auth_service.h"

#include "json/json.h"
#include "platform/secret_store.h"
#include "platform/url_launcher.h"
#include "services/auth/auth_service_parts.h"
#include "services/auth/device_id.h"
#include "storage/preference_keys.h"
#include "storage/preference_store.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <exception>
#include <stdexcept>
#include <string>

namespace brumora {

using namespace auth_keys;

namespace {

const QString kRequestPath = QStringLiteral("/auth/request");
const QString kVerifyPath = QStringLiteral("/auth/verify");
// Counts requests, not repeats: three requests with at most two waits between them.
constexpr int kStartAttempts = 3;

// Percent-encoding leaves ASCII only, so reading it as Latin-1 loses nothing. "a&b" becomes
// "a%26b".
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

}  // namespace

AuthService::AuthService(AuthServiceDeps deps, AuthServiceOptions options, QObject* parent)
    : QObject(parent), _deps(std::move(deps)), _options(std::move(options)) {}

AuthService::~AuthService() = default;

// --- the token ---------------------------------------------------------------------------------

QCoro::Task<> AuthService::load() {
  // The first caller reads the token, callers that arrive meanwhile wait for loadFinished, and
  // later ones return at once.
  if (_loadState == LoadState::loaded) co_return;
  if (_loadState == LoadState::loading) {
    co_await qCoro(this, &AuthService::loadFinished);
    co_return;
  }
  const auto alive = _lifetime.watch();
  // Set before the first wait: a second caller arriving during the read must find it, or two reads
  // would work on the same entries.
  _loadState = LoadState::loading;
  co_await _readToken();
  if (!alive) co_return;
  try {
    _setKnownDeviceId(_deps.preferences.getString(QString::fromLatin1(prefkey::kDeviceId)).value_or(QString()));
  } catch (const std::exception&) {
    // An unreadable preference holds no device id to hide.
  }
  // Set before the signal, so that a waiter woken by it finds the load finished.
  _loadState = LoadState::loaded;
  Q_EMIT loadFinished();
}

// Takes the lock that sensitiveValues takes, so that a reader there does not meet a token half
// replaced.
void AuthService::_setToken(std::optional<QString> token) {
  const QMutexLocker lock(&_sensitiveLock);
  _token = std::move(token);
}

void AuthService::_setKnownDeviceId(QString id) {
  const QMutexLocker lock(&_sensitiveLock);
  _knownDeviceId = std::move(id);
}

// Looks for a token in the secret store, then under the old preference key, then in the shared
// store, and checks what it finds against the cached profile. The result goes into _token only at
// the end, so no intermediate value is seen. A store that could not be read is no proof of a
// missing session, which is why readFailed holds back the later clean-up.
QCoro::Task<> AuthService::_readToken() {
  const auto alive = _lifetime.watch();
  std::optional<QString> token;
  bool readFailed = false;
  try {
    token = co_await _deps.secrets.read(kSessionToken);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] session token read error:" << e.what();
    readFailed = true;
  }
  if (!alive) co_return;
  // From here on an empty string and a missing entry are the same case.
  if (token && token->isEmpty()) token.reset();

  std::optional<QString> legacy;
  try {
    legacy = _deps.preferences.getString(kSessionToken);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] old session token key error:" << e.what();
  }
  if (legacy) {
    if (!token && !legacy->isEmpty()) {
      // Kept in memory for this run even when the secret store refuses it.
      token = *legacy;
      // Assumed before the write, so a write that throws leaves it true; after a successful one
      // the store itself says whether it keeps entries beyond this run.
      _tokenForThisRunOnly = true;
      try {
        co_await _deps.secrets.write(kSessionToken, *legacy);
        if (!alive) co_return;
        _tokenForThisRunOnly = _deps.secrets.keepsForThisRunOnly();
      } catch (const std::exception& e) {
        qWarning().noquote() << "[AuthService] session token move error:" << e.what();
      }
      if (!alive) co_return;
    }
    try {
      // Runs whenever the old key holds a value, also when that value was empty or the secret
      // store had its own token.
      _deps.preferences.remove(kSessionToken);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[AuthService] old session token key error:" << e.what();
    }
  }

  // Turns true when a shared entry could not be read or checked. The profile must then stay,
  // because the next start compares the shared token's account with the one recorded in it.
  bool adoptionPending = false;
  // The shared store is asked only when this folder's own store was read and had nothing.
  if (!token && !readFailed && _deps.sharedSecrets != nullptr) {
    token = co_await _adoptSharedToken(&adoptionPending);
    if (!alive) co_return;
  }

  if (token) {
    bool hasProfile = true;  // a value that cannot be read as text still counts
    try {
      const std::optional<QString> profile = _deps.preferences.getString(kCachedProfile);
      hasProfile = profile && !profile->isEmpty();
    } catch (const std::exception&) {
    }
    if (!hasProfile) {
      // A sign-in that never finished, or a sign-out that could not reach the secret store.
      qInfo().noquote() << "[AuthService] removed a session token without a cached profile";
      token.reset();
      co_await _dropToken();
      if (!alive) co_return;
    } else {
      // The token is good for use either way; this may only change which account the preferences
      // name.
      co_await _checkTokenAccount();
      if (!alive) co_return;
    }
  }
  // Three conditions have to meet before a profile is removed. A failed read or a pending adoption
  // may still turn out to be a session, and its profile has to be there for it.
  if (!token && !readFailed && !adoptionPending) {
    // A session that was not kept (a credential store held it for one run only): the device is
    // signed out, so the profile of that session goes too.
    try {
      // Either key is enough to start the removal, so remains of a half-removed profile go as
      // well.
      if (_deps.preferences.containsKey(kCachedProfile) || _deps.preferences.containsKey(kUserId)) {
        qInfo().noquote() << "[AuthService] removed the profile of a session that was not kept";
        for (const QString& key : {kUsername, kUserId, kCachedProfile}) _deps.preferences.remove(key);
      }
    } catch (const std::exception& e) {
      qWarning().noquote() << "[AuthService] profile remove error:" << e.what();
    }
  }
  _setToken(std::move(token));
}

// Takes a token from the shared store only when the back end confirms that it belongs to the
// account recorded here. A 401 removes the shared entry, another account leaves it in place, and a
// failed read, request or reply sets `pending` for a later start.
QCoro::Task<std::optional<QString>> AuthService::_adoptSharedToken(bool* pending) {
  const auto alive = _lifetime.watch();
  // A folder that was never signed in has no account to match, and takes nothing.
  const std::optional<QString> recorded = accountId();
  if (!recorded) co_return std::nullopt;
  // The caller has checked that the pointer is not null.
  SecretStore& shared = *_deps.sharedSecrets;
  std::optional<QString> token;
  try {
    token = co_await shared.read(kSessionToken);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] older session entry read error:" << e.what();
    *pending = true;
    co_return std::nullopt;
  }
  // An absent or empty entry is a final answer, so `pending` stays false.
  if (!alive || !token || token->isEmpty()) co_return std::nullopt;

  // The token is handed to _sessionHeaders directly. authHeaders would wait for the load, and the
  // load is waiting for this check.
  HttpRequest request{
      .method = "GET",
      .path = kCheckPath,
      .headers = _sessionHeaders(*token),
      .timeout = _options.sessionCheckTimeout,
      // Every operation waits for the load: this check may not hold them long.
      .totalLimit = _options.sessionCheckTimeout,
      .abortWith = _lifetime.anchor(),
  };
  HttpResponse response;
  try {
    response = co_await _deps.http.send(std::move(request));
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] older session entry not checked:" << e.what();
    *pending = !alive.isNull();
    co_return std::nullopt;
  }
  if (!alive) co_return std::nullopt;
  if (response.status == 401) {
    // An ended session serves no folder.
    qInfo().noquote() << "[AuthService] removed an older session entry whose session has ended";
    try {
      co_await shared.remove(kSessionToken);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[AuthService] older session entry remove error:" << e.what();
    }
    co_return std::nullopt;
  }
  QString account;
  try {
    // Sends other statuses down the same path as an unreadable reply: a 503 leaves the shared
    // entry where it is and sets `pending`.
    if (response.status != 200) throw std::runtime_error("HTTP " + std::to_string(response.status));
    account = UserProfile::fromJson(decodeObject(response.body, "session/check")).tgUserId;
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] older session entry not checked:" << e.what();
    *pending = true;
    co_return std::nullopt;
  }
  if (account != *recorded) {
    qInfo().noquote() << "[AuthService] the older session entry belongs to another account: left for its folder";
    co_return std::nullopt;
  }
  // This folder's own entries first; the shared one goes only once they hold the session.
  _tokenForThisRunOnly = true;
  // If a write throws, the shared entry is still there, and the token is returned all the same to
  // serve this run.
  try {
    co_await _deps.secrets.write(kSessionToken, *token);
    if (!alive) co_return std::nullopt;
    co_await _deps.secrets.write(kSessionAccount, account);
    if (!alive) co_return std::nullopt;
    _tokenForThisRunOnly = _deps.secrets.keepsForThisRunOnly();
    // A store that forgets its entries after this run must not become the only holder, so the
    // shared entry stays and the next start can take it again.
    if (!_tokenForThisRunOnly) co_await shared.remove(kSessionToken);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] older session entry move error:" << e.what();
  }
  if (!alive) co_return std::nullopt;
  qInfo().noquote() << "[AuthService] took the older session entry of this folder's account";
  co_return token;
}

// Compares the account stored beside the token with the one in the cached profile. On a difference
// the token wins, and the preferences are rewritten to name its account.
QCoro::Task<> AuthService::_checkTokenAccount() {
  const auto alive = _lifetime.watch();
  std::optional<QString> issuedFor;
  try {
    issuedFor = co_await _deps.secrets.read(kSessionAccount);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] session account read error:" << e.what();
  }
  // Without a readable account beside the token there is nothing to compare, and the profile stays
  // as it is.
  if (!alive || !issuedFor || issuedFor->isEmpty()) co_return;
  const std::optional<QString> recorded = accountId();
  // Both sides are optionals, so a profile without an account id counts as different and is
  // rewritten too.
  if (recorded == issuedFor) co_return;
  qWarning().noquote() << "[AuthService] the session token was issued for another account than this folder's:"
                          " that account is the signed-in one now";
  try {
    QString deviceId;
    if (const std::optional<UserProfile> cached = loadCachedProfile()) deviceId = cached->deviceId;
    _deps.preferences.setString(kUsername, QString());
    _deps.preferences.setString(kUserId, *issuedFor);
    // Only the account id is known for the token. The username is left empty and vkLinked false
    // rather than carried over from the other account; the device id is kept.
    _saveCachedProfile(UserProfile{.tgUserId = *issuedFor, .username = {}, .deviceId = deviceId, .vkLinked = false});
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] profile write error:" << e.what();
  }
}

QString AuthService::getDeviceId() {
  // The qualified name picks the free function; the bare one would find this method, which takes
  // no argument. The id is also remembered, so that sensitiveValues can list it.
  _setKnownDeviceId(brumora::getDeviceId(_deps.preferences));
  return _knownDeviceId;
}

QCoro::Task<std::optional<QString>> AuthService::getSessionToken() {
  co_await load();
  // An empty token is answered as none.
  co_return isLoggedIn() ? _token : std::nullopt;
}

std::function<QCoro::Task<std::optional<QString>>()> AuthService::sessionTokenSource() {
  // The function holds a plain pointer to the service, so it must not be called once the service
  // is gone.
  return [this] { return getSessionToken(); };
}

bool AuthService::isLoggedIn() const { return _token && !_token->isEmpty(); }

HttpHeaders AuthService::_baseHeaders() {
  return {{"Accept", "application/json"}, {"X-App-Platform", "windows"}};
}

HttpHeaders AuthService::_sessionHeaders(const QString& token) {
  return {{"X-Session-Token", token.toUtf8()},
          {"X-App-Platform", "windows"},
          {"Accept", "application/json"}};
}

QCoro::Task<std::optional<HttpHeaders>> AuthService::authHeaders() {
  co_await load();
  if (!isLoggedIn()) co_return std::nullopt;
  // The dereference relies on the isLoggedIn check above, with no wait in between that could let
  // the token change.
  HttpHeaders headers = _sessionHeaders(*_token);
  headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  co_return headers;
}

QCoro::Task<> AuthService::_wait(std::chrono::milliseconds duration) {
  // A wait given in the options replaces the timer entirely.
  if (_options.wait) {
    QCoro::Task<> waiting = _options.wait(duration);
    co_await std::move(waiting);
  } else {
    // Precise: a coarse timer may end the wait up to 5 % early.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    co_await timer;
  }
}

void AuthService::setSessionReplaced(std::optional<QString> platform) {
  // Setting the same value again sends no signal.
  if (_sessionReplaced == platform) return;
  _sessionReplaced = std::move(platform);
  Q_EMIT sessionReplacedChanged(_sessionReplaced);
}

// --- sign-in -----------------------------------------------------------------------------------

QCoro::Task<std::optional<AuthStartError>> AuthService::authStart(const QObject* owner) {
  const QPointer<const QObject> guard(owner);
  const auto alive = _lifetime.watch();
  // `owner` is compared with null only, not dereferenced, since the object may be gone. A null
  // owner means that no screen is tied to the call, and then only the service's own lifetime
  // counts.
  const auto left = [&guard, &alive, owner] { return alive.isNull() || (owner != nullptr && guard.isNull()); };
  co_await load();
  if (left()) co_return AuthStartError::launchFailed;
  const QString deviceId = getDeviceId();
  // Another attempt follows only when no status arrived or a 200 carried an unreadable reply. A
  // 503 ends the call at the first attempt with backendError; three attempts without an answer end
  // in networkError.
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    if (left()) co_return AuthStartError::launchFailed;
    HttpRequest request{
        .method = "GET",
        .path = kRequestPath,
        .query = {{QStringLiteral("device_id"), deviceId}},
        .headers = _baseHeaders(),
        .timeout = _options.requestTimeout,
        .abortWith = owner != nullptr ? guard.data() : _lifetime.anchor(),
    };
    std::optional<QString> deepLink;
    // Stays 0 when the request throws, which keeps "no answer" apart from a refusal by status.
    int status = 0;
    try {
      const HttpResponse response = co_await _deps.http.send(std::move(request));
      status = response.status;
      if (status == 200) deepLink = json::string(decodeObject(response.body, "auth/request"), "deep_link");
    } catch (const std::exception& e) {
      qWarning().noquote() << "[AuthService] authStart attempt" << attempt << "error:" << e.what();
    }
    if (left()) {
      qInfo().noquote() << "[AuthService] authStart: the screen was left, the bot is not opened";
      co_return AuthStartError::launchFailed;
    }
    if (deepLink) {
      // An empty link is a readable answer, so it is reported at once rather than asked for again.
      if (deepLink->isEmpty()) co_return AuthStartError::backendError;
      const bool launched = co_await _launchTelegram(*deepLink);
      co_return launched ? std::nullopt : std::optional(AuthStartError::launchFailed);
    }
    if (status != 0 && status != 200) {
      qWarning().noquote() << "[AuthService] authStart: HTTP" << status;
      co_return AuthStartError::backendError;
    }
    // No wait after the last attempt, as no request would follow it.
    if (attempt < kStartAttempts) {
      co_await _wait(_options.startRetryWait);
      if (!alive) co_return AuthStartError::networkError;
    }
  }
  co_return AuthStartError::networkError;
}

QUrl AuthService::telegramLink(const QString& botName, const QString& start) {
  QUrl link;
  link.setScheme(QStringLiteral("tg"));
  link.setHost(QStringLiteral("resolve"));
  // Encoded here: QUrlQuery would leave "&", "=" and "+" in a value as they are.
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("domain"), encoded(botName));
  query.addQueryItem(QStringLiteral("start"), encoded(start));
  link.setQuery(query);
  return link;
}

QCoro::Task<bool> AuthService::_launchTelegram(QString deepLink) {
  // Strict parsing makes a malformed link invalid instead of repairing it, so the checks below see
  // the link as it was sent.
  const QUrl url(deepLink, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || url.host().isEmpty()) {
    qWarning().noquote() << "[AuthService] _launchTelegram: the sign-in link is not https, not opened";
    co_return false;
  }
  const QUrlQuery query(url);
  // Fully decoded because telegramLink encodes it again: "%2B" kept as it is would reach the app
  // as "%252B".
  const QString start = query.hasQueryItem(QStringLiteral("start"))
                            ? query.queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded)
                            : QString();
  const QString bot = _deps.http.settings().botName;
  // The app link needs both the bot's name and the start value; without either, the https link
  // goes straight to the browser.
  if (!start.isEmpty() && !bot.isEmpty()) {
    const QUrl app = telegramLink(bot, start);
    const auto alive = _lifetime.watch();
    const bool available = co_await _deps.launcher.canLaunch(app);
    if (!alive) co_return false;
    if (available && _deps.launcher.launch(app)) co_return true;
    qInfo().noquote() << "[AuthService] _launchTelegram: Telegram app"
                      << (available ? "refused the link" : "not available");
  }
  // Reached when the app link could not be built, has no handler or was refused. The browser gets
  // the link as the back end sent it.
  if (_deps.launcher.launch(url)) co_return true;
  qWarning().noquote() << "[AuthService] _launchTelegram: the browser refused the link";
  co_return false;
}

QCoro::Task<UserProfile> AuthService::authVerify(QString code, const QObject* owner) {
  const QPointer<const QObject> guard(owner);
  const auto alive = _lifetime.watch();
  const auto left = [&guard, &alive, owner] { return alive.isNull() || (owner != nullptr && guard.isNull()); };
  co_await load();
  // A screen left early is reported as networkError, and the code is not sent.
  if (left()) throw AuthVerifyException(AuthVerifyError::networkError);
  const QString deviceId = getDeviceId();
  json::Object body;
  body["device_id"] = json::str(deviceId);
  body["code"] = json::str(code.trimmed());
  HttpHeaders headers = _baseHeaders();
  headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  HttpRequest request{
      .method = "POST",
      .path = kVerifyPath,
      .headers = std::move(headers),
      .body = QByteArray::fromStdString(json::write(body)),
      .timeout = _options.requestTimeout,
      .abortWith = owner != nullptr ? guard.data() : _lifetime.anchor(),
  };
  HttpResponse response;
  try {
    // Only HttpError is translated here; an exception of another type goes on to the caller
    // unchanged.
    response = co_await _deps.http.send(std::move(request));
  } catch (const HttpError& e) {
    qWarning().noquote() << "[AuthService] authVerify network error:" << e.what();
    throw AuthVerifyException(AuthVerifyError::networkError);
  }
  if (left()) {
    qInfo().noquote() << "[AuthService] authVerify: the screen was left, no session stored";
    throw AuthVerifyException(AuthVerifyError::networkError);
  }
  // A status other than 200 counts as a refusal of the code.
  if (response.status != 200) throw AuthVerifyException(AuthVerifyError::invalidCode);
  const json::Object reply = decodeObject(response.body, "auth/verify");
  UserProfile profile{
      .tgUserId = json::string(reply, "tg_user_id"),
      .username = json::string(reply, "username"),
      .deviceId = deviceId,
      .vkLinked = false,
  };
  // The reply is read in full before _finishSignIn is called, so one that lacks a field leaves the
  // previous session as it was.
  const QString token = json::string(reply, "session_token");
  if (token.isEmpty()) throw AuthVerifyException(AuthVerifyError::invalidCode);
  QCoro::Task<UserProfile> finishing = _finishSignIn(token, std::move(profile));
  co_return co_await std::move(finishing);
}

QCoro::Task<UserProfile> AuthService::applyLoginResponse(json::Object reply, QString deviceId) {
  const auto alive = _lifetime.watch();
  co_await load();
  if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
  const QString token = json::string(reply, "session_token");
  if (token.isEmpty()) throw AuthVerifyException(AuthVerifyError::invalidCode);
  // Replaces a device id the reply may carry, so that the profile built from it names the one
  // passed in.
  reply["device_id"] = json::str(deviceId);
  UserProfile profile = UserProfile::fromJson(reply);
  QCoro::Task<UserProfile> finishing = _finishSignIn(token, std::move(profile));
  co_return co_await std::move(finishing);
}

QCoro::Task<UserProfile> AuthService::_finishSignIn(QString token, UserProfile profile) {
  const auto alive = _lifetime.watch();
  // A run of the previous session ends first, and none starts until the new one is stored whole.
  QCoro::Task<> storing =
      _sync->switchSession([this, token, profile] { return _storeSession(token, profile); });
  co_await std::move(storing);
  if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
  // Started only after the new session is stored, so the run works for the account just signed in.
  _sync->syncNow();
  co_return profile;
}

// Stores the token first and the cached profile last. If the program stops in between, the next
// load finds a token without a profile and drops it.
QCoro::Task<> AuthService::_storeSession(QString token, UserProfile profile) {
  const auto alive = _lifetime.watch();
  QCoro::Task<> saving = _saveSession(profile.tgUserId, token, profile.username);
  co_await std::move(saving);
  if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
  // The error is carried out of the handler because C++ does not allow co_await inside a catch
  // block, and dropping the token has to be awaited.
  std::exception_ptr failure;
  try {
    _saveCachedProfile(profile);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Without its profile the session must not remain, neither in memory nor in the store. The
    // first error is then passed on to the caller.
    co_await _dropToken();
    if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
    std::rethrow_exception(failure);
  }
}

QCoro::Task<> AuthService::_saveSession(QString accountId, QString token, QString username) {
  const auto alive = _lifetime.watch();
  // The token and the account it was issued for. A credential store that cannot keep them is no
  // reason to fail a sign-in the back end accepted: the session then lasts for this run only.
  bool kept = true;
  try {
    co_await _deps.secrets.write(kSessionToken, token);
    if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
    co_await _deps.secrets.write(kSessionAccount, accountId);
  } catch (const AuthVerifyException&) {
    // This exception says that the service is gone. It derives from std::runtime_error, so the
    // next handler would otherwise take it for a store that refused the token.
    throw;
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] the session is kept for this run only:" << e.what();
    kept = false;
  }
  if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
  if (!kept) {
    // Nothing half-kept is left for the next start.
    try {
      co_await _deps.secrets.remove(kSessionToken);
    } catch (const std::exception&) {
    }
    if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
  }
  // The token comes into use only after the attempts to store it have ended, whether they
  // succeeded or not.
  _setToken(token);
  // Two cases make a session last for this run only: a write that failed, and a store that accepts
  // entries but does not keep them.
  _tokenForThisRunOnly = !kept || _deps.secrets.keepsForThisRunOnly();
  std::exception_ptr failure;
  try {
    _deps.preferences.setString(kUsername, username);
    _deps.preferences.setString(kUserId, accountId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    co_await _dropToken();
    std::rethrow_exception(failure);
  }
  // Comes after the account id has been written to the preferences. An error in it is only logged
  // and does not undo the sign-in.
  QCoro::Task<> consent = _guardDataSharing(_sharing->syncAccount());
  co_await std::move(consent);
  if (!alive) throw AuthVerifyException(AuthVerifyError::networkError);
  ++_signInCount;
  Q_EMIT signInCountChanged(_signInCount);
}

void AuthService::_saveCachedProfile(const UserProfile& profile) {
  _deps.preferences.setString(kCachedProfile, json::writeQ(profile.toJson()));
}

QCoro::Task<> AuthService::_dropToken() {
  const auto alive = _lifetime.watch();
  // Memory goes first, so the service counts as signed out even while the store is slow or refuses
  // the removal.
  _setToken(std::nullopt);
  // Each key has its own try block: a failure to remove the token does not keep the account entry
  // from being removed.
  for (const QString& key : {kSessionToken, kSessionAccount}) {
    try {
      co_await _deps.secrets.remove(key);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[AuthService] session token remove error:" << e.what();
    }
    if (!alive) co_return;
  }
}

QCoro::Task<> AuthService::_guardDataSharing(QCoro::Task<> operation) {
  try {
    co_await std::move(operation);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] data sharing error:" << e.what();
  }
}

// A missing, an empty and an unreadable profile all give none; only the last is logged.
std::optional<UserProfile> AuthService::loadCachedProfile() const {
  try {
    const std::optional<QString> text = _deps.preferences.getString(kCachedProfile);
    if (!text || text->isEmpty()) return std::nullopt;
    const json::Value value = json::parse(*text, "cached_profile_json");
    return UserProfile::fromJson(json::asObject(value, "cached_profile_json"));
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] loadCachedProfile error:" << e.what();
    return std::nullopt;
  }
}

QStringList AuthService::sensitiveValues() const {
  // Held while both values are copied, so the list belongs to one moment. It leaves out an empty
  // token and a device id not yet known.
  const QMutexLocker lock(&_sensitiveLock);
  QStringList values;
  if (isLoggedIn()) values << *_token;
  if (!_knownDeviceId.isEmpty()) values << _knownDeviceId;
  return values;
}

// Taken from the cached profile, not from the separate user id key, so there is an account only
// once a whole profile has been stored. An empty id counts as none.
std::optional<QString> AuthService::accountId() const {
  const std::optional<UserProfile> profile = loadCachedProfile();
  if (!profile || profile->tgUserId.isEmpty()) return std::nullopt;
  return profile->tgUserId;
}

}  // namespace brumora
