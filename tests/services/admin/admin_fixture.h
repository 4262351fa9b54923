#pragma once

#include "flaky_secrets.h"

#include "net/http_client.h"
#include "platform/memory_secret_store.h"
#include "services/admin/admin_service.h"
#include "services/memory_preferences.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace brumora::test {

// The administrator's service over the fake back end, the memory preferences and secrets.
class AdminFixture : public ::testing::Test {
 protected:
  AdminFixture() { remake(); }

  // A new service over the same stores (the next start of the program).
  void remake() {
    admin = std::make_unique<AdminService>(
        AdminServiceDeps{.preferences = prefs, .secrets = secrets, .http = client},
        AdminServiceOptions{.loginTimeout = timeout,
                            .requestTimeout = timeout,
                            .exportTimeout = timeout,
                            .maxExportBytes = maxExportBytes});
    QObject::connect(admin.get(), &AdminService::loggedInChanged, [this](bool on) { changes << on; });
  }

  // Signs in with the fake back end's password.
  void signIn() {
    ASSERT_TRUE(awaitTask(admin->login(backend.adminPassword)));
    server.clearRequests();
  }

  [[nodiscard]] QString storedToken() const {
    return secrets.values().value(AdminService::kTokenKey);
  }

  FakeHttpServer server;
  FakeBackend backend{server};
  HttpClient client{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
  MemoryPreferences prefs;
  FlakySecrets secrets;
  // Tests that let the back end stay silent shorten it and remake the service.
  std::chrono::milliseconds timeout{std::chrono::seconds(10)};
  qint64 maxExportBytes = AdminServiceOptions{}.maxExportBytes;
  std::unique_ptr<AdminService> admin;
  QList<bool> changes;
};

// The headers a request carried that the service chose (not the network stack's own).
inline QStringList appHeaders(const FakeRequest& request) {
  QStringList names;
  for (const auto& [name, value] : request.headers) {
    const QByteArray lower = name.toLower();
    if (lower.startsWith("x-") || lower == "content-type") names << QString::fromLatin1(name + ": " + value);
  }
  names.sort();
  return names;
}

}  // namespace brumora::test
