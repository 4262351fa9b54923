/*
 * Checks how a consent choice travels between the stored preferences, the service and the fake
 * back end, and which side wins when they disagree. Tests seed the preferences or call the
 * service, wait for its tasks, then compare the choice, the stored pending flag and the uploads
 * the back end recorded. Calling restart() and then load() shows what a new start makes of the
 * stored state. The pending flag is the thread through it all: it stays true until the back end
 * has accepted the current choice.
 */
#include "privacy_fixture.h"

#include "json/json.h"

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::waitUntil;
using test::FakeReply;

// Reduces the recorded uploads to their flags in the order they arrived, so one comparison covers
// both how many were sent and what they said.
QList<bool> allowedValues(const QList<json::Object>& uploads) {
  QList<bool> values;
  for (const json::Object& body : uploads) values << body.at("allowed").as_bool();
  return values;
}

// --- merging the back end's flag -----------------------------------------------------------------

struct ApplyCase {
  const char* name;
  std::optional<QString> stored;  // "data_sharing_choice" before
  bool pending;                   // "data_sharing_pending" before
  std::optional<bool> server;     // the back end's flag
  DataSharingChoice expected;
  // The stored flag is compared as an optional, so a key that is absent and one that holds false
  // are different results.
  std::optional<bool> pendingAfter;
  QList<bool> uploads;            // "allowed" of every upload the merge sent
};

class ApplyServer : public test::PrivacyFixture, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyServer, TheBackEndWinsUnlessTheDeviceHoldsAPendingChoice) {
  const ApplyCase& c = GetParam();
  signIn();
  if (c.stored) prefs.setString("data_sharing_choice", *c.stored);
  // The same account that signIn() uses by default. A choice stored under a different one would be
  // dropped by load().
  prefs.setString("data_sharing_account", "1001");
  // The flag is false while load() runs and gets the case's value only afterwards. A pending
  // choice makes load() send an upload of its own, which would mix with the uploads the merge is
  // judged by. This works because the merge goes by the stored flag.
  prefs.setBool("data_sharing_pending", false);
  sharing->load();
  prefs.setBool("data_sharing_pending", c.pending);

  awaitTask(sharing->applyServer(c.server));
  EXPECT_EQ(sharing->choice(), c.expected);
  EXPECT_EQ(pending(), c.pendingAfter);
  EXPECT_EQ(allowedValues(backend.consentUploads), c.uploads);
}

// The third and fourth rows differ only in the pending flag: the device holds "allowed" and the
// back end says false. Without the flag the result is denied and no upload; with it the choice
// stays allowed and one upload of true goes out. With no flag from the back end, a stored choice
// is sent even when it is not pending, but an unknown one sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyServer,
    ::testing::Values(
        ApplyCase{"ServerFillsAnUnknownChoice", std::nullopt, false, true, DataSharingChoice::allowed, false, {}},
        ApplyCase{"NoFlagLeavesItUnknown", std::nullopt, false, std::nullopt, DataSharingChoice::unknown,
                  false, {}},
        ApplyCase{"ServerWinsWhenNothingIsPending", "allowed", false, false, DataSharingChoice::denied, false, {}},
        ApplyCase{"APendingChoiceIsKeptAndSentAgain", "allowed", true, false, DataSharingChoice::allowed, false,
                  {true}},
        ApplyCase{"APendingRefusalIsSentWhenTheServerIsSilent", "denied", true, std::nullopt,
                  DataSharingChoice::denied, false, {false}},
        ApplyCase{"AnAcceptedChoiceIsSentWhenTheServerIsSilent", "allowed", false, std::nullopt,
                  DataSharingChoice::allowed, false, {true}},
        ApplyCase{"APendingFlagWithoutAChoiceTakesTheServer", std::nullopt, true, true,
                  DataSharingChoice::allowed, false, {}}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// --- storing, uploading, loading --------------------------------------------------------------------

class DataSharing : public test::PrivacyFixture {};

TEST_F(DataSharing, AChoiceTheBackEndDidNotTakeIsSentAgainAtTheNextStart) {
  // The token is kept to compare with the header of the repeated upload, since the session
  // outlives the restart.
  const QString token = signIn();
  server.forceStatus(503);
  // The refused upload does not undo the choice: it applies on the device at once, and only the
  // pending flag records that the back end has not accepted it.
  awaitTask(sharing->set(true));
  EXPECT_EQ(sharing->choice(), DataSharingChoice::allowed);
  EXPECT_EQ(pending(), true);
  EXPECT_EQ(prefs.getString("data_sharing_account"), "1001");

  // Lifted before the restart, because load() sends the pending choice by itself and that attempt
  // has to succeed.
  server.forceStatus(std::nullopt);
  restart();
  sharing->load();
  EXPECT_EQ(sharing->choice(), DataSharingChoice::allowed);
  // The repeated upload runs in the background after load() returns, so the test polls the stored
  // flag instead of waiting for a task.
  ASSERT_TRUE(waitUntil([&] { return pending() == false; }));
  // The first was refused with 503 after the fake had kept it.
  ASSERT_EQ(server.requestsTo("/account/data_sharing").size(), 2);
  EXPECT_EQ(json::write(backend.consentUploads.last()), R"({"allowed":true,"version":"2026-10-08"})");
  const test::FakeRequest sent = server.requestsTo("/account/data_sharing").last();
  EXPECT_EQ(sent.header("X-Session-Token"), token.toUtf8());
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("X-App-Platform"), "windows");
}

TEST_F(DataSharing, SignedOutAChoiceStaysPendingAndNothingIsSent) {
  // No sign-in comes first, so there is no session to send the choice with. It is still stored and
  // marked pending.
  awaitTask(sharing->set(false));
  EXPECT_EQ(sharing->choice(), DataSharingChoice::denied);
  EXPECT_EQ(pending(), true);
  EXPECT_EQ(prefs.getString("data_sharing_account"), "");
  EXPECT_TRUE(server.requestsTo("/account/data_sharing").isEmpty());
}

TEST_F(DataSharing, AnotherAccountsChoiceIsDropped) {
  signIn("1001");
  // This upload under the first account is the single one counted at the end of the test.
  awaitTask(sharing->set(false));
  ASSERT_EQ(sharing->choice(), DataSharingChoice::denied);

  // Signing in to another account drops it at once.
  signIn("2002");
  EXPECT_EQ(sharing->choice(), DataSharingChoice::unknown);
  // The keys have to be gone, not just reset, so that nothing of the first account's choice is
  // left for a later start.
  for (const char* key : {"data_sharing_choice", "data_sharing_pending", "data_sharing_account"}) {
    EXPECT_FALSE(prefs.containsKey(key)) << key;
  }

  // A choice stored under one account is not read for another at the next start.
  prefs.setString("data_sharing_choice", "allowed");
  prefs.setString("data_sharing_account", "1001");
  // Marked pending so that the stored choice would be due for sending if it were accepted. The
  // second account is still signed in, so load() finds a mismatch and has to delete it without an
  // upload.
  prefs.setBool("data_sharing_pending", true);
  restart();
  sharing->load();
  EXPECT_EQ(sharing->choice(), DataSharingChoice::unknown);
  EXPECT_FALSE(prefs.containsKey("data_sharing_choice"));
  EXPECT_EQ(backend.consentUploads.size(), 1) << "the dropped choice is not sent";
}

TEST_F(DataSharing, SignOutForgetsTheChoiceAndWhatTelemetryHeld) {
  signIn();
  awaitTask(sharing->set(true));
  telemetry->record("kept until sign-out");
  // Makes sure that an entry is held before the logout; otherwise the empty buffer checked at the
  // end would prove nothing.
  ASSERT_EQ(telemetry->entries().size(), 1u);

  awaitTask(auth->logout());
  EXPECT_EQ(sharing->choice(), DataSharingChoice::unknown);
  EXPECT_FALSE(prefs.containsKey("data_sharing_choice"));
  EXPECT_FALSE(prefs.containsKey("data_sharing_pending"));
  EXPECT_FALSE(prefs.containsKey("data_sharing_account"));
  EXPECT_TRUE(telemetry->entries().empty());
}

TEST_F(DataSharing, TheSessionCheckHandsItsFlagToTheService) {
  signIn();
  // Set after signing in, so the session check below is what brings the flag to the service.
  backend.dataSharing = false;
  (void)awaitTask(auth->getMeDetailed());
  // The merge may finish later than the session check itself, so the choice is polled.
  ASSERT_TRUE(waitUntil([&] { return sharing->choice() == DataSharingChoice::denied; }));
  EXPECT_EQ(pending(), false);
}

TEST_F(DataSharing, AnOlderUploadAnsweredLateDoesNotMarkANewerChoiceAccepted) {
  signIn();
  int uploads = 0;
  // The order is: allow is sent, refuse is sent and fails with 503, then the 200 for allow
  // arrives. That late 200 belongs to a choice that has been replaced, so it must not clear the
  // pending flag.
  backend.alterReply = [&uploads](const test::FakeRequest& request, FakeReply& reply) {
    if (request.path != "/account/data_sharing") return;
    // The first (allow) is answered late with 200, the second (refuse) fails at once.
    if (++uploads == 1) {
      // Long enough for the second upload to be answered while the first one still waits.
      reply.delayBeforeHeadersMs = 300;
    } else {
      reply.status = 503;
    }
  };
  // Held and not awaited here, so that both uploads are under way together.
  QCoro::Task<> allowing = sharing->set(true);
  // The refusal may start only once the first request has reached the server. Otherwise the
  // counter could give the delay to the wrong upload.
  ASSERT_TRUE(waitUntil([&] { return uploads == 1; }));
  awaitTask(sharing->set(false));
  EXPECT_EQ(pending(), true);
  // Only now is the late 200 processed, so the checks below see the state after both answers.
  awaitTask(std::move(allowing));

  EXPECT_EQ(sharing->choice(), DataSharingChoice::denied);
  EXPECT_EQ(pending(), true) << "the refusal never reached the back end";
  // Back to normal answers, so the refusal that load() sends after the restart can be accepted.
  backend.alterReply = nullptr;
  restart();
  sharing->load();
  ASSERT_TRUE(waitUntil([&] { return pending() == false; }));
  EXPECT_EQ(backend.dataSharingOf.value("1001"), false);
}

// --- reading the back end's flag ----------------------------------------------------------------------

TEST_F(DataSharing, RefreshReadsTheFlagOnlyWhenTheBackEndAnswers) {
  EXPECT_FALSE(awaitTask(sharing->refreshFromServer())) << "signed out";
  EXPECT_TRUE(server.requestsTo("/session/check").isEmpty());

  signIn();
  // True means that the back end gave a usable answer, not that it held a flag. Without one the
  // choice stays unknown.
  EXPECT_TRUE(awaitTask(sharing->refreshFromServer())) << "no flag yet";
  EXPECT_EQ(sharing->choice(), DataSharingChoice::unknown);

  backend.dataSharing = true;
  EXPECT_TRUE(awaitTask(sharing->refreshFromServer()));
  EXPECT_EQ(sharing->choice(), DataSharingChoice::allowed);
  EXPECT_EQ(pending(), false);

  backend.dataSharing = false;
  // Two error statuses, a body that does not parse, and valid JSON that is an array instead of an
  // object. Each has to return false and leave the earlier choice as it was.
  for (const FakeReply& fault : {FakeReply::json("{}", 500), FakeReply::json("{}", 401),
                                 FakeReply::json("not json"), FakeReply::json("[true]")}) {
    server.on("GET", "/session/check", fault);
    EXPECT_FALSE(awaitTask(sharing->refreshFromServer())) << fault.status << fault.body.toStdString();
    EXPECT_EQ(sharing->choice(), DataSharingChoice::allowed);
  }
  EXPECT_TRUE(auth->isLoggedIn()) << "a 401 here never signs out";
}

}  // namespace
}  // namespace brumora
