/*
 * Gives sign-in errors their names and builds the exception text from them, as in "sign-in failed:
 * networkError".
 */
#include "services/auth/auth_errors.h"

#include <string>

namespace brumora {

const char* authVerifyErrorName(AuthVerifyError error) {
  switch (error) {
    case AuthVerifyError::invalidCode: return "invalidCode";
    case AuthVerifyError::networkError: return "networkError";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

AuthVerifyException::AuthVerifyException(AuthVerifyError error)
    : std::runtime_error(std::string("sign-in failed: ") + authVerifyErrorName(error)), _error(error) {}

}  // namespace brumora
