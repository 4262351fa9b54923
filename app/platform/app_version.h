#pragma once

#include <QString>

namespace brumora {

// The application's version and build number, from the CMake project.
struct AppVersion {
  QString version{};
  QString buildNumber{};

  // The version, "+" and the build number; the version alone when the build number is empty.
  [[nodiscard]] QString text() const;

  [[nodiscard]] static AppVersion current();
};

}  // namespace brumora
