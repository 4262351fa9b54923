#pragma once

#include <stdexcept>

namespace brumora {

// Result of AuthService::authStart (none is success).
enum class AuthStartError { networkError, backendError, launchFailed };
// Carried by AuthVerifyException.
enum class AuthVerifyError { invalidCode, networkError };
// Result of AuthService::deleteAccount (none is success).
enum class AccountDeletionError { unauthorized, networkError, backendError };

[[nodiscard]] const char* authVerifyErrorName(AuthVerifyError error);

// A sign-in that the back end refused (`invalidCode`) or could not be reached (`networkError`).
// A reply that cannot be decoded is a json::JsonError instead.
class AuthVerifyException : public std::runtime_error {
 public:
  explicit AuthVerifyException(AuthVerifyError error);
  [[nodiscard]] AuthVerifyError error() const { return _error; }

 private:
  AuthVerifyError _error;
};

}  // namespace brumora
