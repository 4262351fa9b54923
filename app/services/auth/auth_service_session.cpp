// The session check, sign-out and account deletion.
#include "json/json.h"
#include "services/auth/auth_service.h"

#include "platform/secret_store.h"
#include "services/auth/auth_service_parts.h"
#include "storage/preference_store.h"

#include <QDebug>

#include <exception>

namespace brumora {

using namespace auth_keys;

namespace {

const QString kAccountPath = QStringLiteral("/account");
// Counts the first request too: with 3, a back end that keeps answering 500 is asked three times,
// with two waits between.
constexpr int kCheckRequests = 3;

// The flag travels as two booleans: GCC 12 warns wrongly about an optional coroutine parameter.
QCoro::Task<> applyGuarded(DataSharingLink* link, bool known, bool allowed) {
  // An error ends in the log here, because the caller drops the task without awaiting it and
  // nobody else would see the exception.
  try {
    QCoro::Task<> applying = link->applyServer(known ? std::optional(allowed) : std::nullopt);
    co_await std::move(applying);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] data_sharing apply error:" << e.what();
  }
}

// A task that is complete at once, for the session switch in logout(): its callback must return a
// task although its work is synchronous.
QCoro::Task<> finished() { co_return; }

}  // namespace

// Tells a replaced session from an ordinary 401. None means it was not replaced; an empty string
// means it was, but the body names no platform as text. So
// {"error":"session_replaced","platform":"ios"} gives "ios", and the same body without "platform"
// gives the empty string.
std::optional<QString> AuthService::replacedBy(const QByteArray& body) {
  try {
    const json::Value value =
        json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!value.is_object()) return std::nullopt;
    const json::Object& object = value.get_object();
    const json::Value* error = object.if_contains("error");
    if (!error || !error->is_string() || error->get_string() != "session_replaced") return std::nullopt;
    const json::Value* platform = object.if_contains("platform");
    return platform && platform->is_string() ? json::toQString(platform->get_string()) : QString();
  } catch (const std::exception&) {
    // A body that does not parse is an ordinary 401, so the sign-out in getMeDetailed() still goes
    // ahead.
    return std::nullopt;
  }
}

// A missing key changes nothing. True and false are passed on as they are; a key with another
// type, such as null, goes to the link as nullopt and not as false.
void AuthService::_applyDataSharing(const json::Object& object) {
  const json::Value* flag = object.if_contains("data_sharing");
  if (!flag) return;
  // Not waited for: the check answers without it.
  QCoro::Task<> applying = applyGuarded(_sharing, flag->is_bool(), flag->is_bool() && flag->get_bool());
  (void)applying;
}

// Checks the given token, or the stored one when none is given, and turns the answer into a
// profile, a revoked session or an empty result. The empty result means that nothing was learnt,
// and the user stays signed in.
QCoro::Task<SessionCheck> AuthService::getMeDetailed(HttpClient* client, std::optional<QString> token) {
  // The service can be destroyed during any co_await here, so this watch is tested after each one
  // before a member is touched.
  const auto alive = _lifetime.watch();
  co_await load();
  if (!alive) co_return SessionCheck{};
  const bool fromStore = !token.has_value();
  const QString checked = token ? *token : _token.value_or(QString());
  if (checked.isEmpty()) co_return SessionCheck{};
  HttpClient& http = client ? *client : _deps.http;

  HttpResponse response;
  try {
    // Only a 5xx answer is asked again. An exception leaves the loop at once, since the try block
    // surrounds it, and a third 5xx falls through to the test for 200 below.
    for (int sent = 1;; ++sent) {
      // Built anew for each round, because send() takes the request by move.
      HttpRequest request{
          .method = "GET",
          .path = kCheckPath,
          .headers = _sessionHeaders(checked),
          .timeout = _options.sessionCheckTimeout,
          .abortWith = _lifetime.anchor(),
      };
      response = co_await http.send(std::move(request));
      if (!alive) co_return SessionCheck{};
      if (response.status < 500 || sent >= kCheckRequests) break;
      co_await _wait(_options.checkRetryWait);
      if (!alive) co_return SessionCheck{};
    }
  } catch (const std::exception& e) {
    // The service may be gone: its requests end with it.
    if (!alive) co_return SessionCheck{};
    qWarning().noquote() << "[AuthService] getMe error:" << e.what();
    co_return SessionCheck{};
  }

  // A sign-out or another sign-in while the check was under way: its answer is about a session
  // this device no longer holds, and must not end or overwrite the current one.
  const bool outdated = fromStore && _token.value_or(QString()) != checked;

  if (response.status == 401) {
    if (outdated) co_return SessionCheck{};
    // Read before the sign-out but recorded after it, and only while the service still exists.
    const std::optional<QString> replacingPlatform = replacedBy(response.body);
    QCoro::Task<> signingOut = logout();
    try {
      co_await std::move(signingOut);
    } catch (const std::exception& e) {
      // A failed clean-up does not change the verdict: the back end has refused the token, so the
      // session is reported as revoked all the same.
      qWarning().noquote() << "[AuthService] getMe error:" << e.what();
    }
    if (!alive) co_return SessionCheck{.profile = std::nullopt, .sessionRevoked = true};
    if (replacingPlatform) setSessionReplaced(replacingPlatform);
    co_return SessionCheck{.profile = std::nullopt, .sessionRevoked = true};
  }
  // Other statuses say nothing certain about the session, so the token is kept.
  if (response.status != 200) co_return SessionCheck{};

  try {
    // Decoding comes before saving: a body that cannot be decoded leaves the cached profile as it
    // was.
    const json::Object object = decodeObject(response.body, "session/check");
    UserProfile profile = UserProfile::fromJson(object);
    // An outdated answer still returns its profile to the caller, but it is neither cached nor
    // allowed to change the data sharing state.
    if (!outdated) {
      _saveCachedProfile(profile);
      _applyDataSharing(object);
    }
    co_return SessionCheck{.profile = std::move(profile), .sessionRevoked = false};
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthService] getMe error:" << e.what();
  }
  co_return SessionCheck{};
}

// Drops the token from memory first, then clears what is stored. The clean-up steps do not depend
// on each other: one that fails is remembered, the rest still run, and the first failure is thrown
// at the end. Callers that must carry on regardless have to catch it, as getMeDetailed() and
// deleteAccount() do.
QCoro::Task<> AuthService::logout() {
  const auto alive = _lifetime.watch();
  co_await load();
  if (!alive) co_return;
  // A run of this session ends first, and none starts while the token is still held.
  QCoro::Task<> ending = _sync->switchSession([this] {
    _setToken(std::nullopt);
    _tokenForThisRunOnly = false;
    return finished();
  });
  co_await std::move(ending);
  if (!alive) co_return;
  std::exception_ptr failure;
  // Serves the synchronous steps only. The lambda is not a coroutine, so the awaited removals
  // below repeat the same try and catch themselves.
  const auto step = [&failure](const auto& run) {
    try {
      run();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  for (const QString& key : {kSessionToken, kSessionAccount}) {
    try {
      co_await _deps.secrets.remove(key);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // Tested inside the loop, because the next round uses _deps again.
    if (!alive) co_return;
  }
  PreferenceStore& preferences = _deps.preferences;
  step([&] {
    if (preferences.containsKey(kSessionToken)) preferences.remove(kSessionToken);
  });
  step([&] { preferences.remove(kUsername); });
  step([&] { preferences.remove(kUserId); });
  step([&] { preferences.remove(kCachedProfile); });
  step([&] {
    // The callback is optional, so it is tested before the call.
    if (_deps.clearAllTombstones) _deps.clearAllTombstones();
  });
  step([&] { _sync->clearDecision(); });
  QCoro::Task<> consent = _guardDataSharing(_sharing->reset());
  co_await std::move(consent);
  if (!alive) co_return;
  try {
    co_await _admin->endAdminSession();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    // Rethrown here only to get at the text for the log; an exception of another type has none,
    // and is still passed on below.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[AuthService] logout error:" << e.what();
    } catch (...) {
    }
    std::rethrow_exception(failure);
  }
}

// None means that the account is deleted. A missing answer leaves the local session untouched, so
// the user can try again.
QCoro::Task<std::optional<AccountDeletionError>> AuthService::deleteAccount() {
  const auto alive = _lifetime.watch();
  co_await load();
  if (!alive) co_return AccountDeletionError::networkError;
  // Nothing is sent when signed out, and the request below dereferences _token on the strength of
  // this check.
  if (!isLoggedIn()) co_return AccountDeletionError::unauthorized;
  HttpRequest request{
      .method = "DELETE",
      .path = kAccountPath,
      .headers = _sessionHeaders(*_token),
      .timeout = _options.requestTimeout,
      .abortWith = _lifetime.anchor(),
  };
  HttpResponse response;
  bool reached = true;
  try {
    response = co_await _deps.http.send(std::move(request));
  } catch (const std::exception& e) {
    // Destroying the service aborts the request as well; that is no error worth logging.
    if (alive) qWarning().noquote() << "AuthService deleteAccount error:" << e.what();
    reached = false;
  }
  if (!alive) co_return AccountDeletionError::networkError;
  if (!reached) co_return AccountDeletionError::networkError;

  const int status = response.status;
  // A 401 shares the local sign-out with the two success codes but is still reported as
  // unauthorized below. From the sign-out on, only local values are used, as the service may be
  // gone by then.
  if (status == 200 || status == 204 || status == 401) {
    // The account is gone (or the session already was): a sign-out step that fails changes nothing
    // of that, and the token left in the secret store is removed at the next start.
    QCoro::Task<> signingOut = logout();
    try {
      co_await std::move(signingOut);
    } catch (const std::exception& e) {
      qWarning().noquote() << "AuthService deleteAccount sign-out error:" << e.what();
    }
    if (status == 401) co_return AccountDeletionError::unauthorized;
    co_return std::nullopt;
  }
  // The account still exists, so the session is kept.
  qWarning().noquote() << "AuthService deleteAccount HTTP" << status;
  co_return AccountDeletionError::backendError;
}

}  // namespace brumora
