#pragma once

#include "json/json_fwd.h"
#include "net/http_client.h"
#include "services/auth/user_profile.h"
#include "services/auth/vk_auth_options.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <stdexcept>

class QObject;

namespace brumora {

class AuthService;
class Clock;
class UrlLauncher;

// Sent to the back end by name.
enum class VkAuthMode { login, link };

enum class VkAuthError {
  network,        // the start request got no answer
  expired,        // the back end no longer knows the sign-in, or the time ran out
  alreadyUsed,    // the VK ID belongs to another account
  cancelled,      // the user, the screen or the back end gave up
  notConfigured,  // VK ID is not set up on the back end
  backend,        // any other refusal (linking while signed out included)
  launchFailed,   // the browser did not open, or the page's address is not https
};

[[nodiscard]] const char* vkAuthModeName(VkAuthMode mode);
[[nodiscard]] const char* vkAuthErrorName(VkAuthError error);

// Its text is "VkAuthException(VkAuthError.<name>)".
class VkAuthException : public std::runtime_error {
 public:
  explicit VkAuthException(VkAuthError error);
  [[nodiscard]] VkAuthError error() const { return _error; }

 private:
  VkAuthError _error;
};

// The back end's answer to a start request. The ids and the code are the pending sign-in's
// secrets: they are never logged or stored.
struct VkLoginStart {
  QUrl authUrl{};
  QString loginId{};
  QString pollToken{};
  QString confirmCode{};
};

struct VkAuthServiceDeps {
  AuthService& auth;
  HttpClient& http;
  // Opens the VK ID page in the browser.
  UrlLauncher& launcher;
  // The deadline is read from it; the pause between polls runs on it unless `wait` is given.
  Clock& clock;
};

// Tells a running sign-in that its caller gave up (the user's Cancel, or its screen is gone).
using VkIsCancelled = std::function<bool()>;
// Receives the confirmation code that the VK ID page shows too (possibly empty).
using VkOnConfirmCode = std::function<void(QString)>;

// Sign-in and linking with VK ID through the back end: a start request names the VK ID page,
// which opens in the browser; the device then polls until the user has confirmed there.
//
// A sign-in that is cancelled stores nothing, even when the poll in flight at the moment of the
// cancel answers "done". `owner`, when given, ends the requests in flight as soon as it is
// destroyed (the screen that started the flow).
class VkAuthService {
 public:
  explicit VkAuthService(VkAuthServiceDeps deps, VkAuthServiceOptions options = {});

  // The signed-in profile. Throws VkAuthException, or what AuthService::applyLoginResponse throws
  // (AuthVerifyException for a "done" reply without a session token).
  [[nodiscard]] QCoro::Task<UserProfile> login(VkIsCancelled isCancelled, VkOnConfirmCode onConfirmCode,
                                               const QObject* owner = nullptr);
  // Links a VK ID to the signed-in account, then refreshes the cached profile. Throws
  // VkAuthException; signed out, `backend` before anything is sent.
  [[nodiscard]] QCoro::Task<> link(VkIsCancelled isCancelled, VkOnConfirmCode onConfirmCode,
                                   const QObject* owner = nullptr);

  [[nodiscard]] QCoro::Task<VkLoginStart> start(VkAuthMode mode, QString deviceId,
                                                const QObject* owner = nullptr);
  // The reply once the sign-in is done; none while it is not (or the poll failed).
  [[nodiscard]] QCoro::Task<std::optional<json::Object>> pollOnce(VkLoginStart start,
                                                                  const QObject* owner = nullptr);
  [[nodiscard]] QCoro::Task<json::Object> waitForResult(VkLoginStart start, VkIsCancelled isCancelled,
                                                        const QObject* owner = nullptr);

  [[nodiscard]] const VkAuthServiceOptions& options() const { return _options; }

 private:
  [[nodiscard]] QCoro::Task<VkLoginStart> _startAndOpen(VkAuthMode mode, QString deviceId,
                                                        VkIsCancelled isCancelled,
                                                        VkOnConfirmCode onConfirmCode, const QObject* owner);
  QCoro::Task<> _wait(std::chrono::milliseconds duration);

  VkAuthServiceDeps _deps;
  VkAuthServiceOptions _options;
};

}  // namespace brumora
