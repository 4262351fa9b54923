/*
 * Checks which addresses may replace a configured base address. Each row starts from the same
 * https address, applies one override, and compares the address and the loopback flag afterwards.
 * A refused override leaves both untouched, so its row expects the starting address and false.
 */
#include "net/backend_settings.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace brumora {
namespace {

const QString kBuild = QStringLiteral("https://api.example.org");

struct OverrideCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  const char* value;
  const char* expected;  // the base address afterwards
  bool loopbackHttp;
};

class BaseAddressOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(BaseAddressOverride, TakesOnlySafeAddresses) {
  BackendSettings settings{.baseAddress = kBuild};
  settings.applyBaseAddressOverride(QString::fromUtf8(GetParam().value));
  EXPECT_EQ(settings.baseAddress, QString::fromUtf8(GetParam().expected));
  // The flag is not set above, so it can be true here only because the override itself was a plain
  // http loopback address.
  EXPECT_EQ(settings.allowLoopbackHttp, GetParam().loopbackHttp);
  // Plain http elsewhere stays refused for requests too.
  EXPECT_FALSE(settings.allows(QUrl(QStringLiteral("http://example.org/sync"))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BaseAddressOverride,
    ::testing::Values(
        OverrideCase{"Empty", "", "https://api.example.org", false},
        OverrideCase{"Https", "https://staging.example.org", "https://staging.example.org", false},
        OverrideCase{"LoopbackHttp", "http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
        OverrideCase{"LoopbackHttpV6", "http://[::1]:9000", "http://[::1]:9000", true},
        OverrideCase{"PlainHttpElsewhere", "http://example.org", "https://api.example.org", false},
        OverrideCase{"LocalhostByName", "http://localhost:8080", "https://api.example.org", false},
        OverrideCase{"WithCredentials", "https://user:pw@example.org", "https://api.example.org", false},
        OverrideCase{"OtherScheme", "ftp://127.0.0.1", "https://api.example.org", false},
        OverrideCase{"NotAnAddress", "api", "https://api.example.org", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
