/*
 * Checks the text scrubber with tables of input and exact output, so text that must stay is tested
 * as strictly as text that must go. The first tables cover supplied secret values and sign-in
 * links, which become "[hidden]". The later ones cover the home folder, which becomes "~". The
 * scrubber gets its secret values from a callable and can be given a home folder, with the
 * machine's own as the default.
 */
#include "services/privacy/sensitive_text.h"

#include <QDir>

#include <gtest/gtest.h>

namespace brumora {
namespace {

const QString kToken = QStringLiteral("session-7-0f3c9a1be2d44c55");
const QString kDevice = QStringLiteral("5b0e8a52-4f0c-4c1e-9d2a-6f1e2d3c4b5a");

struct ScrubCase {
  const char* name;
  const char* text;
  const char* expected;
};

class Scrub : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(Scrub, HidesTokensDeviceIdsAndSignInLinks) {
  // The third value is there for the OrdinaryText row, where "abc lines" has to stay: a value this
  // short is not hidden, as it would blot out ordinary words.
  const SensitiveTextScrubber scrubber([] { return QStringList{kToken, kDevice, QStringLiteral("abc")}; });
  // In the table, %1 stands for the token and %2 for the device id in upper case. The scrubber
  // holds the id in lower case, so that row passes only if case is ignored.
  const QString text = QString::fromUtf8(GetParam().text).arg(kToken, kDevice.toUpper());
  EXPECT_EQ(scrubber.scrub(text), QString::fromUtf8(GetParam().expected));
}

// Links to the bot disappear whole, but a bare start value is cut only up to the next "&", so
// "&x=1" remains. In "restart=3" the same letters sit inside a longer word and must not match, and
// an ordinary web address stays.
INSTANTIATE_TEST_SUITE_P(
    Table, Scrub,
    ::testing::Values(
        ScrubCase{"Token", "HTTP 500 for %1 on /sync", "HTTP 500 for [hidden] on /sync"},
        ScrubCase{"DeviceIdInAnyCase", "device %2 refused", "device [hidden] refused"},
        ScrubCase{"BotLink", "open https://t.me/brumora_bot?start=Zx81_q failed",
                  "open [hidden] failed"},
        ScrubCase{"TelegramLink", "tg://resolve?domain=brumora_bot&start=Zx81 refused", "[hidden] refused"},
        ScrubCase{"StartValueAlone", "start=Zx81_q&x=1", "start=[hidden]&x=1"},
        ScrubCase{"OrdinaryText", "restart=3 abc lines; https://brumora.invalid/privacy",
                  "restart=3 abc lines; https://brumora.invalid/privacy"}),
    [](const auto& info) { return std::string(info.param.name); });

// The home folder holds the user's login name on most systems: it goes from every path, the rest
// of the path stays.
class ScrubHome : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubHome, ReplacesTheHomeFolderAtTheStartOfAPath) {
  // No secret values and a fixed home folder, so the results do not depend on the machine that
  // runs the test.
  const SensitiveTextScrubber scrubber({}, QStringLiteral("/home/jdoe"));
  EXPECT_EQ(scrubber.scrub(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScrubHome,
    ::testing::Values(
        ScrubCase{"DataFolder", "Cannot write /home/jdoe/.local/share/brumora/games.json: disk full",
                  "Cannot write ~/.local/share/brumora/games.json: disk full"},
        ScrubCase{"Quoted", "rename \"/home/jdoe/data/x.tmp\" failed", "rename \"~/data/x.tmp\" failed"},
        ScrubCase{"TheFolderItself", "folder /home/jdoe.", "folder ~."},
        ScrubCase{"FileAddress", "file:///home/jdoe/a.json", "file://~/a.json"},
        ScrubCase{"TwoPaths", "/home/jdoe/a -> /home/jdoe/b", "~/a -> ~/b"},
        ScrubCase{"AnotherUser", "/home/jdoe2/a and /srv/home/jdoe/a", "/home/jdoe2/a and /srv/home/jdoe/a"},
        ScrubCase{"NoPath", "jdoe pressed Save", "jdoe pressed Save"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrubHome, TheMachinesOwnHomeFolderByDefault) {
  const QString home = QDir::homePath();
  // With "/" as the home folder, the path built below would begin with two slashes and the
  // expected text would not hold.
  if (QDir(home).isRoot()) GTEST_SKIP() << "the home folder is the root";
  const SensitiveTextScrubber scrubber;
  EXPECT_EQ(scrubber.scrub(home + QStringLiteral("/.local/share/brumora")), QStringLiteral("~/.local/share/brumora"));
  // The same folder written with the platform's own separators, which differ from Qt's "/" on
  // Windows.
  EXPECT_EQ(scrubber.scrub(QDir::toNativeSeparators(home) + QDir::separator() + QStringLiteral("x")),
            QStringLiteral("~") + QDir::separator() + QStringLiteral("x"));
}

// The link step is static and knows no secret values, so the token stays while the link goes.
TEST(ScrubLinks, TouchesNoValues) {
  EXPECT_EQ(SensitiveTextScrubber::scrubLinks(kToken + QStringLiteral(" https://t.me/b?start=1")),
            kToken + QStringLiteral(" [hidden]"));
}

}  // namespace
}  // namespace brumora
