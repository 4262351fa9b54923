#pragma once

#include "services/auth/auth_errors.h"
#include "services/auth/vk_auth_service.h"

#include <QString>

namespace brumora {

class AppStrings;

// The messages the sign-in screens show for each failure.
[[nodiscard]] QString startErrorText(const AppStrings& s, AuthStartError error);
[[nodiscard]] QString verifyErrorText(const AppStrings& s, AuthVerifyError error);
// The VK ID sign-in section's message.
[[nodiscard]] QString vkSignInMessage(const AppStrings& s, VkAuthError error);
// The VK ID link tile's message.
[[nodiscard]] QString vkLinkMessage(const AppStrings& s, VkAuthError error);

}  // namespace brumora
