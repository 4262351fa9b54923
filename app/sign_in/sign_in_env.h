#pragma once

#include "services/auth/vk_auth_options.h"

#include <memory>

namespace brumora {

class AppNavigator;
class AuthService;
class Clock;
class HttpClient;
class UrlLauncher;
class VkAuthService;

// What the sign-in screens and elements work with. The services outlive every screen.
struct SignInEnv {
  AuthService* auth = nullptr;
  HttpClient* http = nullptr;
  UrlLauncher* launcher = nullptr;
  Clock* clock = nullptr;
  AppNavigator* navigator = nullptr;
  // The VK ID flows' timing; tests shorten it or inject the pause between polls.
  VkAuthServiceOptions vk{};

  [[nodiscard]] bool isComplete() const {
    return auth != nullptr && http != nullptr && launcher != nullptr && clock != nullptr;
  }
  // A VK ID service of its own for one section or tile.
  [[nodiscard]] std::shared_ptr<VkAuthService> makeVkAuthService() const;
};

}  // namespace brumora
