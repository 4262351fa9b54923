/*
 * Chooses the localized text for each kind of sign-in failure, using only the strings and the
 * error passed in.
 */
#include "sign_in/core/sign_in_messages.h"

#include "l10n/app_strings.h"

namespace brumora {

QString startErrorText(const AppStrings& s, AuthStartError error) {
  switch (error) {
    case AuthStartError::networkError: return s.networkError();
    case AuthStartError::backendError: return s.serverError();
    case AuthStartError::launchFailed: return s.cannotOpenTelegram();
  }
  // Reached only by a value that matches no case above.
  return s.serverError();
}

QString verifyErrorText(const AppStrings& s, AuthVerifyError error) {
  // Every failure other than a wrong code is reported as a network error.
  return error == AuthVerifyError::invalidCode ? s.invalidCode() : s.networkError();
}

QString vkSignInMessage(const AppStrings& s, VkAuthError error) {
  switch (error) {
    case VkAuthError::network: return s.vkErrorNetwork();
    case VkAuthError::expired: return s.vkErrorExpired();
    case VkAuthError::alreadyUsed: return s.vkErrorAlreadyUsed();
    default: return s.vkErrorGeneric();
  }
}

QString vkLinkMessage(const AppStrings& s, VkAuthError error) {
  // Network and expiry failures get the generic text here, although vkSignInMessage has a text of
  // its own for each.
  return error == VkAuthError::alreadyUsed ? s.vkErrorAlreadyUsed() : s.vkErrorGeneric();
}

}  // namespace brumora
