/*
 * Covers the path from a version reply to an update offer, first as pure functions and then over
 * HTTP. Version text is parsed into four numbers, two versions are compared place by place, and a
 * reply is weighed against the installed version to give a forced offer, an optional one or none.
 * The fetch tests run the same decision against a local fake server, with 1.4.2+37 as the
 * installed version throughout. A reply that cannot be read ends as no offer instead of an error,
 * so a broken server does not disturb the caller.
 */
#include "services/version_check/version_check.h"

#include "net/http_client.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;

struct ParseCase {
  const char* text;
  VersionCheck::Numbers expected;
};

class ParseVersion : public ::testing::TestWithParam<ParseCase> {};

// Places that are absent or not a number count as 0, so the result has four numbers whatever the
// text holds.
TEST_P(ParseVersion, GivesFourNumbers) {
  EXPECT_EQ(VersionCheck::parse(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Dot, underscore, hyphen and plus all separate places. In "1.-2.3" the dot and hyphen enclose an
// empty place, giving 1, 0, 2, 3, and in "1_2-3+4.5" the fifth place is dropped. A number too
// large to hold becomes 0 without spoiling the place after it.
INSTANTIATE_TEST_SUITE_P(Table, ParseVersion,
                         ::testing::Values(ParseCase{"1.4.2+37", {1, 4, 2, 37}},
                                           ParseCase{"2.0-beta", {2, 0, 0, 0}},
                                           ParseCase{"  1.10.0  ", {1, 10, 0, 0}},
                                           ParseCase{"", {0, 0, 0, 0}},
                                           ParseCase{"   ", {0, 0, 0, 0}},
                                           ParseCase{"1_2-3+4.5", {1, 2, 3, 4}},
                                           ParseCase{"1..3", {1, 0, 3, 0}},
                                           ParseCase{"v1.2.x", {0, 2, 0, 0}},
                                           ParseCase{"1.-2.3", {1, 0, 2, 3}},
                                           ParseCase{"99999999999999999999999.1", {0, 1, 0, 0}}));

struct LowerCase {
  const char* a;
  const char* b;
  bool lower;
};

class IsLower : public ::testing::TestWithParam<LowerCase> {};

TEST_P(IsLower, ComparesPlaceByPlaceAsNumbers) {
  const LowerCase& c = GetParam();
  EXPECT_EQ(VersionCheck::isLower(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.lower) << c.a << " < " << c.b;
}

// The first differing place decides: 1.4.2+37 is below 1.4.3 because 2 < 3, and the 37 is never
// weighed. The pair 1.10.0 and 1.9.9 would come out the other way round if compared as text. Equal
// versions are not lower.
INSTANTIATE_TEST_SUITE_P(Table, IsLower,
                         ::testing::Values(LowerCase{"1.4.2+37", "1.4.3", true},
                                           LowerCase{"1.4.2+37", "1.4.2", false},
                                           LowerCase{"1.10.0", "1.9.9", false},
                                           LowerCase{"1.9.9", "1.10.0", true},
                                           LowerCase{"1.4.2", "1.4.2", false},
                                           LowerCase{"1.4.2", "1.4.2+1", true},
                                           LowerCase{"0.0.0", "0.0.0", false}));

struct DecideCase {
  const char* name;
  VersionReply reply;
  // Has three outcomes: true for a forced offer, false for an optional one, empty for no offer.
  std::optional<bool> forced;  // none: nothing is offered
};

class Decide : public ::testing::TestWithParam<DecideCase> {};

TEST_P(Decide, ForcedOptionalOrNothing) {
  const std::optional<UpdateOffer> offer = VersionCheck::decide(GetParam().reply, QStringLiteral("1.4.2+37"));
  EXPECT_EQ(offer ? std::optional(offer->forced) : std::nullopt, GetParam().forced);
}

// The installed 1.4.2+37 counts as above a latest version of 1.4.2, whose fourth place is 0, so
// nothing is offered. 1.4.10 is newer because 10 > 2. The force flag makes an offer by itself,
// even when there is nothing newer to install.
INSTANTIATE_TEST_SUITE_P(
    Table, Decide,
    ::testing::Values(DecideCase{"BelowTheMinimum", {.minVersion = "1.4.3", .latestVersion = "1.5.0"}, true},
                      DecideCase{"TheLatestAlready", {.minVersion = "1.0.0", .latestVersion = "1.4.2"}, std::nullopt},
                      DecideCase{"ANewerOne", {.minVersion = "1.0.0", .latestVersion = "1.4.10"}, false},
                      DecideCase{"DemandedWhileNewest",
                                 {.minVersion = "1.0.0", .latestVersion = "1.4.2", .forceUpdate = true}, true},
                      DecideCase{"NoKeys", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- against the fake back end -------------------------------------------------------------------

class VersionFetch : public ::testing::Test {
 protected:
  [[nodiscard]] std::optional<UpdateOffer> fetch(std::chrono::milliseconds timeout = 8s) {
    // The check is a local that lives until awaitTask returns, so it outlasts the task it started.
    VersionCheck check(client, timeout);
    return awaitTask(check.fetchOffer(QStringLiteral("1.4.2+37")));
  }

  // Members are built in the order they are declared: the back end refers to the server and the
  // client needs its address, so the server must come first.
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  HttpClient client{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
};

TEST_F(VersionFetch, AsksForWindowsWithoutExtraHeaders) {
  // The flag is false here, so the forced offer can come only from the minimum, 1.4.3, being above
  // the installed version.
  backend.versionReply = json::parse(R"({"min_version":"1.4.3","latest_version":"1.5.0",
      "update_url":"https://brumora.invalid/download","force_update":false})").as_object();
  const std::optional<UpdateOffer> offer = fetch();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->forced);
  EXPECT_EQ(offer->latestVersion, "1.5.0");
  EXPECT_EQ(offer->updateUrl, "https://brumora.invalid/download");
  const test::FakeRequest asked = server.requestsTo("/app/version").last();
  EXPECT_EQ(asked.query, "platform=windows");
  EXPECT_FALSE(asked.hasHeader("X-App-Platform"));
  EXPECT_FALSE(asked.hasHeader("X-Session-Token"));
}

TEST_F(VersionFetch, AnswersItCannotReadOfferNothing) {
  struct Fault {
    const char* name;
    FakeReply reply;
  };
  // The 500 reply carries a body that would force an update if the status were ignored. Wrongly
  // typed values spoil the whole answer, unlike null values, which are accepted.
  const Fault faults[] = {
      {"ServerError", FakeReply::json(R"({"force_update":true})", 500)},
      {"NotJson", FakeReply::json("<html>")},
      {"NotAnObject", FakeReply::json(R"(["1.9.9"])")},
      {"MinimumNotText", FakeReply::json(R"({"min_version":2})")},
      {"FlagNotBoolean", FakeReply::json(R"({"force_update":"yes"})")},
      {"NoAnswer", FakeReply{.neverAnswer = true}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    server.on("GET", "/app/version", fault.reply);
    // The short timeout ends the case that never answers after 150 ms instead of the default 8
    // seconds.
    EXPECT_FALSE(fetch(150ms));
  }
}

TEST_F(VersionFetch, NullValuesTakeTheirDefaults) {
  server.on("GET", "/app/version",
            FakeReply::json(R"({"min_version":null,"latest_version":"1.5","update_url":null,"force_update":null})"));
  const std::optional<UpdateOffer> offer = fetch();
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer->forced);
  EXPECT_EQ(offer->updateUrl, "");
}

}  // namespace
}  // namespace brumora
