/*
 * Runs a VK ID sign-in or link through the back end. start() obtains the page's address and the
 * credentials for polling, _startAndOpen() opens the page in the browser, and waitForResult()
 * repeats pollOnce() until there is a result, a cancel or a timeout. login() then hands the reply
 * to AuthService, while link() drops it and refreshes the profile. The screen that began the flow
 * can vanish while a coroutine is suspended, so the owner and the cancel callback are asked again
 * after the awaits. Failures of the flow itself are thrown as VkAuthException.
 */
#include "services/auth/vk_auth_service.h"

#include "json/json.h"
#include "platform/clock.h"
#include "platform/clock_sleep.h"
#include "platform/url_launcher.h"
#include "services/auth/auth_service.h"

#include <QDebug>
#include <QPointer>

#include <string>

namespace brumora {

namespace {

const QString kStartPath = QStringLiteral("/auth/vk/start");
const QString kPollPath = QStringLiteral("/auth/vk/poll");

// The page's owner: gone means the flow was left.
class OwnerGuard {
 public:
  explicit OwnerGuard(const QObject* owner) : _owner(owner), _hadOwner(owner != nullptr) {}
  [[nodiscard]] bool gone() const { return _hadOwner && _owner.isNull(); }
  [[nodiscard]] const QObject* get() const { return _owner.data(); }

 private:
  QPointer<const QObject> _owner;
  // The QPointer is null both when no owner was given and when the owner has been destroyed; this
  // flag tells the two apart. Without an owner, gone() stays false.
  bool _hadOwner;
};

QByteArray jsonBody(const json::Object& object) { return QByteArray::fromStdString(json::write(object)); }

// The body as a JSON object; none when it is anything else.
std::optional<json::Object> objectOf(const QByteArray& body) {
  try {
    json::Value value =
        json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), "auth/vk");
    if (!value.is_object()) return std::nullopt;
    return std::move(value.get_object());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A non-empty text under `key`, else none.
std::optional<QString> textOf(const json::Object& object, std::string_view key) {
  const json::Value* value = object.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return json::toQString(value->get_string());
}

// An unknown or missing error word becomes `backend`, so a new word from the back end still ends
// the sign-in with an error.
VkAuthError errorOfReply(const json::Object& reply) {
  const QString error = textOf(reply, "error").value_or(QString());
  if (error == u"vk_already_used") return VkAuthError::alreadyUsed;
  if (error == u"cancelled") return VkAuthError::cancelled;
  if (error == u"vk_not_configured") return VkAuthError::notConfigured;
  return VkAuthError::backend;
}

// Being noreturn, it can end a coroutine such as waitForResult() without a co_return after it.
[[noreturn]] void fail(VkAuthError error) { throw VkAuthException(error); }

}  // namespace

// These words go out as "mode" in the start request, so changing them changes what the back end
// receives.
const char* vkAuthModeName(VkAuthMode mode) { return mode == VkAuthMode::link ? "link" : "login"; }

const char* vkAuthErrorName(VkAuthError error) {
  // There is no default case, so a compiler can warn when a new error has no name here.
  switch (error) {
    case VkAuthError::network: return "network";
    case VkAuthError::expired: return "expired";
    case VkAuthError::alreadyUsed: return "alreadyUsed";
    case VkAuthError::cancelled: return "cancelled";
    case VkAuthError::notConfigured: return "notConfigured";
    case VkAuthError::backend: return "backend";
    case VkAuthError::launchFailed: return "launchFailed";
  }
  return "unknown";
}

VkAuthException::VkAuthException(VkAuthError error)
    : std::runtime_error(std::string("VkAuthException(VkAuthError.") + vkAuthErrorName(error) + ")"),
      _error(error) {}

// The dependencies are references: the four objects must outlive the service.
VkAuthService::VkAuthService(VkAuthServiceDeps deps, VkAuthServiceOptions options)
    : _deps(deps), _options(std::move(options)) {}

QCoro::Task<> VkAuthService::_wait(std::chrono::milliseconds duration) {
  if (_options.wait) {
    QCoro::Task<> waiting = _options.wait(duration);
    co_await std::move(waiting);
  } else {
    co_await sleepOn(_deps.clock, duration);
  }
}

// Asks the back end for a new pending sign-in. Linking sends the headers of the current session,
// which say whose account is meant; a login has no session and sends plain ones. The device id is
// taken by value because the coroutine still needs it after it has been suspended.
QCoro::Task<VkLoginStart> VkAuthService::start(VkAuthMode mode, QString deviceId, const QObject* owner) {
  const OwnerGuard guard(owner);
  HttpHeaders headers;
  if (mode == VkAuthMode::link) {
    std::optional<HttpHeaders> session = co_await _deps.auth.authHeaders();
    if (!session) {
      qWarning().noquote() << "[VkAuthService] link: not signed in, nothing sent";
      fail(VkAuthError::backend);
    }
    headers = std::move(*session);
  } else {
    headers = {{"Content-Type", "application/json"}, {"X-App-Platform", "windows"}};
  }
  // Fetching the session headers may have suspended. With the owner gone, guard.get() would be
  // null and the request would go out with nothing to abort it.
  if (guard.gone()) fail(VkAuthError::cancelled);
  json::Object body;
  body["device_id"] = json::str(deviceId);
  body["mode"] = vkAuthModeName(mode);
  HttpRequest request{
      .method = "POST",
      .path = kStartPath,
      .headers = std::move(headers),
      .body = jsonBody(body),
      .timeout = _options.startTimeout,
      .abortWith = guard.get(),
  };
  HttpResponse response;
  try {
    response = co_await _deps.http.send(std::move(request));
  } catch (const HttpError& e) {
    // A destroyed owner aborts the request, which arrives here as an HttpError too. Asking the
    // guard first keeps leaving the screen from being reported as a network failure.
    if (guard.gone()) fail(VkAuthError::cancelled);
    qWarning().noquote() << "[VkAuthService] start:" << httpErrorKindName(e.kind());
    fail(VkAuthError::network);
  }
  // Only 503 is read as VK ID not being set up; a 500 or a 429 ends as `backend` below.
  if (response.status == 503) {
    qWarning().noquote() << "[VkAuthService] start: VK ID is not configured on the back end";
    fail(VkAuthError::notConfigured);
  }
  if (response.status != 200) {
    qWarning().noquote() << "[VkAuthService] start: HTTP" << response.status;
    fail(VkAuthError::backend);
  }
  const std::optional<json::Object> reply = objectOf(response.body);
  if (!reply) {
    qWarning().noquote() << "[VkAuthService] start: the answer is not a JSON object";
    fail(VkAuthError::backend);
  }
  const std::optional<QString> authUrl = textOf(*reply, "auth_url");
  const std::optional<QString> loginId = textOf(*reply, "login_id");
  const std::optional<QString> pollToken = textOf(*reply, "poll_token");
  // The flow cannot go on without these three. A missing confirm_code is accepted and becomes an
  // empty text.
  if (!authUrl || !loginId || !pollToken) {
    qWarning().noquote() << "[VkAuthService] start: the answer lacks auth_url, login_id or poll_token";
    fail(VkAuthError::backend);
  }
  co_return VkLoginStart{
      .authUrl = QUrl(*authUrl, QUrl::StrictMode),
      .loginId = *loginId,
      .pollToken = *pollToken,
      .confirmCode = textOf(*reply, "confirm_code").value_or(QString()),
  };
}

QCoro::Task<VkLoginStart> VkAuthService::_startAndOpen(VkAuthMode mode, QString deviceId,
                                                       VkIsCancelled isCancelled, VkOnConfirmCode onConfirmCode,
                                                       const QObject* owner) {
  const OwnerGuard guard(owner);
  VkLoginStart started = co_await start(mode, deviceId, owner);
  // Left while the start request ran: the browser does not open any more.
  if (guard.gone() || (isCancelled && isCancelled())) fail(VkAuthError::cancelled);
  const QUrl& url = started.authUrl;
  // The address comes from the reply and goes to the system's browser, so only a valid https
  // address with a host passes. The scheme is compared without regard to case: "HTTPS" passes,
  // "http" does not.
  const bool https = url.isValid() && url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
                     !url.host().isEmpty();
  if (!https) {
    qWarning().noquote() << "[VkAuthService] the VK ID page's address is not https, not opened";
    fail(VkAuthError::launchFailed);
  }
  if (!_deps.launcher.launch(url)) {
    qWarning().noquote() << "[VkAuthService] the browser did not open the VK ID page";
    fail(VkAuthError::launchFailed);
  }
  // Called only once the browser has opened, so no code is shown for a page that never appeared.
  if (onConfirmCode) onConfirmCode(started.confirmCode);
  co_return started;
}

// Has three ways out: the reply when the sign-in is done, none when it is worth asking again, and
// an exception when the back end has ended it.
QCoro::Task<std::optional<json::Object>> VkAuthService::pollOnce(VkLoginStart start, const QObject* owner) {
  json::Object body;
  body["login_id"] = json::str(start.loginId);
  body["poll_token"] = json::str(start.pollToken);
  HttpRequest request{
      .method = "POST",
      .path = kPollPath,
      .headers = {{"Content-Type", "application/json"}},
      .body = jsonBody(body),
      .timeout = _options.pollTimeout,
      .abortWith = owner,
  };
  HttpResponse response;
  try {
    response = co_await _deps.http.send(std::move(request));
  } catch (const HttpError& e) {
    // One lost request does not end the sign-in, as the user may still be busy in the browser. An
    // abort by a destroyed owner also lands here; waitForResult() notices that itself.
    qInfo().noquote() << "[VkAuthService] poll:" << httpErrorKindName(e.kind()) << "- still waiting";
    co_return std::nullopt;
  }
  // Of the failing statuses only 404 is final; a 502, for instance, is treated as passing and
  // polled again.
  if (response.status == 404) fail(VkAuthError::expired);
  if (response.status != 200) {
    qInfo().noquote() << "[VkAuthService] poll: HTTP" << response.status << "- still waiting";
    co_return std::nullopt;
  }
  std::optional<json::Object> reply = objectOf(response.body);
  if (!reply) co_return std::nullopt;
  const QString status = textOf(*reply, "status").value_or(QString());
  if (status == u"done") co_return reply;
  if (status == u"error") {
    const VkAuthError error = errorOfReply(*reply);
    qInfo().noquote() << "[VkAuthService] poll: ended with" << vkAuthErrorName(error);
    fail(error);
  }
  // A status other than "done" or "error", or none at all, means still waiting.
  co_return std::nullopt;
}

// Polls at once, then after each pause. With the default 600 s and a pause of 2 s that is at most
// about 300 polls, fewer as each request takes time too.
QCoro::Task<json::Object> VkAuthService::waitForResult(VkLoginStart start, VkIsCancelled isCancelled,
                                                       const QObject* owner) {
  const OwnerGuard guard(owner);
  const auto cancelled = [&] { return guard.gone() || (isCancelled && isCancelled()); };
  const QDateTime deadline = _deps.clock.now().addMSecs(_options.timeout.count());
  // The time is tested only before a poll: one begun at 599 s may be answered after 600 s, and its
  // "done" still counts.
  while (_deps.clock.now() < deadline) {
    if (cancelled()) fail(VkAuthError::cancelled);
    std::optional<json::Object> reply = co_await pollOnce(start, guard.get());
    // A cancel during the poll wins over its answer: nothing is signed in after Cancel.
    if (cancelled()) fail(VkAuthError::cancelled);
    if (reply) co_return std::move(*reply);
    // A cancel does not cut this pause short; the test at the top of the loop sees it afterwards.
    co_await _wait(_options.pollInterval);
  }
  qInfo().noquote() << "[VkAuthService] the sign-in was not confirmed in time";
  fail(VkAuthError::expired);
}

QCoro::Task<UserProfile> VkAuthService::login(VkIsCancelled isCancelled, VkOnConfirmCode onConfirmCode,
                                              const QObject* owner) {
  const OwnerGuard guard(owner);
  // The same id goes into the start request and to applyLoginResponse(), so the session is applied
  // for the device that asked for it.
  const QString deviceId = _deps.auth.getDeviceId();
  const VkLoginStart started =
      co_await _startAndOpen(VkAuthMode::login, deviceId, isCancelled, std::move(onConfirmCode), owner);
  // Needed before guard.get() is passed on: a null owner means "no owner" to waitForResult(),
  // which would then poll until the deadline for a screen that is gone.
  if (guard.gone()) fail(VkAuthError::cancelled);
  json::Object reply = co_await waitForResult(started, isCancelled, guard.get());
  // The last point at which a cancel counts: after it the reply is applied to the account.
  if (guard.gone() || (isCancelled && isCancelled())) fail(VkAuthError::cancelled);
  QCoro::Task<UserProfile> applying = _deps.auth.applyLoginResponse(std::move(reply), deviceId);
  co_return co_await std::move(applying);
}

// The reply only tells that linking is done and is dropped. The session check at the end fetches
// and caches the profile with its new vk_linked; if it gets no answer, the link still counts as
// successful.
QCoro::Task<> VkAuthService::link(VkIsCancelled isCancelled, VkOnConfirmCode onConfirmCode, const QObject* owner) {
  const OwnerGuard guard(owner);
  const QString deviceId = _deps.auth.getDeviceId();
  const VkLoginStart started =
      co_await _startAndOpen(VkAuthMode::link, deviceId, isCancelled, std::move(onConfirmCode), owner);
  if (guard.gone()) fail(VkAuthError::cancelled);
  (void)co_await waitForResult(started, isCancelled, guard.get());
  (void)co_await _deps.auth.getMeDetailed();
}

}  // namespace brumora
