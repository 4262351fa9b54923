/*
 * Follows an error from record() through the bounded buffer and flush() to the fake back end.
 * Consent acts at two points: a refusal empties the buffer and stops collection, while an unknown
 * choice or a missing session lets entries gather but holds back the upload. Entries leave the
 * buffer only after a successful upload, and just those that were in it. Some tests use the reply
 * hook to change the buffer or the choice while a request is under way, and the fake clock drives
 * the timed uploads.
 */
#include "privacy_fixture.h"

#include <QDir>

#include "json/json.h"

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::waitUntil;
using test::FakeReply;

QStringList messagesOf(const std::deque<TelemetryEntry>& entries) {
  QStringList messages;
  for (const TelemetryEntry& entry : entries) messages << entry.message;
  return messages;
}

class Telemetry : public test::PrivacyFixture {
 protected:
  // Signed in, with sharing allowed and accepted.
  void allow() {
    // The sign-in has to come first: a choice made while signed out would stay pending instead of
    // being accepted.
    signIn();
    awaitTask(sharing->set(true));
    // A failed ASSERT leaves only this helper, so the calling test would still go on.
    ASSERT_TRUE(sharing->isAllowed());
  }
  // Counts requests that reached the server, including ones it answered with an error.
  [[nodiscard]] int uploads() const { return int(server.requestsTo("/telemetry/logs").size()); }
};

TEST_F(Telemetry, KeepsTheNewestFiftyErrors) {
  // One more than the buffer holds, so "error 1" is pushed out and "error 2" becomes the oldest.
  for (int i = 1; i <= 51; ++i) telemetry->record(QStringLiteral("error %1").arg(i));
  const QStringList kept = messagesOf(telemetry->entries());
  ASSERT_EQ(kept.size(), 50);
  EXPECT_EQ(kept.first(), "error 2");
  EXPECT_EQ(kept.last(), "error 51");
}

struct CutCase {
  const char* name;
  qsizetype messageLength;
  qsizetype stackLength;  // 0: no stack
  qsizetype keptMessage;
  std::optional<qsizetype> keptStack;
};

class TelemetryCut : public test::PrivacyFixture, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TelemetryCut, MessagesAndStacksAreCutToTheirLimits) {
  const CutCase& c = GetParam();
  // A length of 0 gives an empty stack string, which the entry has to treat as no stack at all.
  telemetry->record(QString(c.messageLength, QLatin1Char('m')), QString(c.stackLength, QLatin1Char('s')));
  ASSERT_EQ(telemetry->entries().size(), 1u);
  const TelemetryEntry& entry = telemetry->entries().front();
  EXPECT_EQ(entry.message.size(), c.keptMessage);
  // Turned into an optional length, so that a missing stack and one cut to the wrong length both
  // fail the same comparison.
  EXPECT_EQ(entry.stack ? std::optional(entry.stack->size()) : std::nullopt, c.keptStack);
  // Without a stack the key is left out of the wire form, not written with an empty value.
  EXPECT_EQ(entry.toWire("1.4.2").contains("stack"), c.keptStack.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, TelemetryCut,
                         ::testing::Values(CutCase{"ExactLimitsStayWhole", 2000, 8000, 2000, 8000},
                                           CutCase{"OneOverIsCut", 2001, 8001, 2000, 8000},
                                           CutCase{"NoStack", 12, 0, 12, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Telemetry, TheWireFormKeepsItsKeyOrder) {
  // Compared as text because the order of the keys matters here. The sequence number stays on the
  // device and does not appear in the output; an empty app version is written as "unknown".
  const TelemetryEntry entry{.ts = 1767225600000, .message = "boom", .stack = "at main", .sequence = 7};
  EXPECT_EQ(json::write(entry.toWire("1.4.2")),
            R"({"ts":1767225600000,"level":"error","message":"boom","stack":"at main","app_version":"1.4.2","platform":"windows"})");
  EXPECT_EQ(json::write(TelemetryEntry{.ts = 1, .message = "x"}.toWire("")),
            R"({"ts":1,"level":"error","message":"x","app_version":"unknown","platform":"windows"})");
}

TEST_F(Telemetry, NothingIsCollectedOnceTheUserRefused) {
  signIn();
  // The choice is still unknown here, and that is enough for an entry to be collected.
  telemetry->record("before");
  ASSERT_EQ(telemetry->entries().size(), 1u);
  awaitTask(sharing->set(false));
  EXPECT_TRUE(telemetry->entries().empty()) << "Not now empties the buffer at once";
  telemetry->record("after");
  EXPECT_TRUE(telemetry->entries().empty());
}

TEST_F(Telemetry, NothingIsSentWithoutConsentOrSignedOut) {
  // Unknown choice, signed in: collected, not sent.
  signIn();
  telemetry->record("while unknown");
  telemetry->start();
  awaitTask(telemetry->flush());
  EXPECT_EQ(uploads(), 0);
  EXPECT_EQ(telemetry->entries().size(), 1u);

  // Allowed: the next tick sends it.
  awaitTask(sharing->set(true));
  // Moves the fake clock to the tick that start() scheduled. The upload it begins is asynchronous,
  // so the test waits for the buffer to empty, which happens only after success.
  clock.advance(300s);
  ASSERT_TRUE(waitUntil([&] { return telemetry->entries().empty(); }));
  EXPECT_EQ(uploads(), 1);
  EXPECT_EQ(json::string(backend.telemetryEntries.at(0), "message"), "while unknown");

  // Allowed but signed out: kept, not sent.
  awaitTask(auth->logout());
  // The logout deleted the stored choice, so it is written back by hand. That leaves the missing
  // session as the one reason not to send.
  prefs.setString("data_sharing_choice", "allowed");
  sharing->load();
  ASSERT_TRUE(sharing->isAllowed());
  telemetry->record("signed out");
  awaitTask(telemetry->flush());
  EXPECT_EQ(uploads(), 1);
  EXPECT_EQ(messagesOf(telemetry->entries()), QStringList{"signed out"});
}

TEST_F(Telemetry, AnErrorRecordedDuringAnUploadSurvivesIt) {
  allow();
  telemetry->record("boom");
  telemetry->record("bang");
  // The request was built before this hook runs, so it carries just the first two entries. The
  // buffer then holds boom, bang, boom, later. Removing sent entries by their text would also take
  // the second "boom", so they have to be told apart in another way.
  backend.alterReply = [this](const test::FakeRequest& request, FakeReply&) {
    // Equal text to one on its way, and a new one.
    if (request.path == "/telemetry/logs") {
      telemetry->record("boom");
      telemetry->record("later");
    }
  };
  awaitTask(telemetry->flush());
  EXPECT_EQ(messagesOf(telemetry->entries()), (QStringList{"boom", "later"}));
  ASSERT_EQ(backend.telemetryEntries.size(), 2);
  EXPECT_EQ(json::string(backend.telemetryEntries[0], "message"), "boom");
  EXPECT_EQ(json::string(backend.telemetryEntries[1], "message"), "bang");
  EXPECT_FALSE(telemetry->isUploading());
}

TEST_F(Telemetry, ARefusalDuringAnUploadEmptiesTheBufferAndNothingIsRemovedTwice) {
  allow();
  telemetry->record("sent");
  // The hook cannot wait, so the tasks it starts are kept here and awaited after the flush.
  std::vector<QCoro::Task<>> answers;
  backend.alterReply = [&](const test::FakeRequest& request, FakeReply&) {
    // The set() calls below send uploads that pass through this hook too. Without the path check
    // they would start further choices again and again.
    if (request.path != "/telemetry/logs") return;
    // Takes effect before the call returns: the buffer is emptied, so "sent" is gone, and the next
    // record() is ignored. After sharing is allowed again the buffer holds one new entry. When the
    // answer for "sent" arrives, removing one entry from the front would wrongly take that new
    // one.
    answers.push_back(sharing->set(false));
    telemetry->record("while refused");
    answers.push_back(sharing->set(true));
    telemetry->record("allowed again");
  };
  awaitTask(telemetry->flush());
  for (QCoro::Task<>& answer : answers) awaitTask(std::move(answer));
  EXPECT_EQ(messagesOf(telemetry->entries()), QStringList{"allowed again"});
}

TEST_F(Telemetry, AFailedUploadKeepsEverything) {
  allow();
  telemetry->record("one");
  telemetry->record("two");
  // The first failure is an answer with an error status, the second a connection that breaks
  // without one. Both have to keep the entries in order and end the uploading state.
  server.on("POST", "/telemetry/logs", FakeReply::json("{}", 500));
  awaitTask(telemetry->flush());
  EXPECT_EQ(messagesOf(telemetry->entries()), (QStringList{"one", "two"}));
  server.on("POST", "/telemetry/logs", FakeReply{.reset = true});
  awaitTask(telemetry->flush());
  EXPECT_EQ(messagesOf(telemetry->entries()), (QStringList{"one", "two"}));
  EXPECT_FALSE(telemetry->isUploading());
}

// The data folder's path names the user on most systems: the home folder is kept out of entries.
TEST_F(Telemetry, PathsLoseTheHomeFolderBeforeAnEntryIsKept) {
  const QString home = QDir::homePath();
  // With the root as home there is no folder name to take out, and the expected paths below would
  // not match.
  if (QDir(home).isRoot()) GTEST_SKIP() << "the home folder is the root";
  telemetry->record(QStringLiteral("Cannot write %1/.local/share/brumora/games.json").arg(home),
                    QStringLiteral("  at LocalStorage::save (%1/.local/share/brumora)").arg(home));
  ASSERT_EQ(telemetry->entries().size(), 1U);
  // Checked on the buffered entry and not on a request, since the path has to be gone as soon as
  // the error is recorded.
  EXPECT_EQ(telemetry->entries().front().message, QStringLiteral("Cannot write ~/.local/share/brumora/games.json"));
  EXPECT_EQ(telemetry->entries().front().stack, QStringLiteral("  at LocalStorage::save (~/.local/share/brumora)"));
}

TEST_F(Telemetry, SecretsNeverReachTheRequestBody) {
  allow();
  const QString token = secrets.values().value("session_token");
  const QString device = auth->getDeviceId();
  ASSERT_FALSE(token.isEmpty());
  // The next start: both are known once the session has been read.
  restart();
  sharing->load();
  awaitTask(auth->load());
  ASSERT_TRUE(sharing->isAllowed());
  const QString link = QStringLiteral("https://t.me/brumora_bot?start=a1b2c3d4e5");
  // The device id goes in as upper case, though the service knows it in the form getDeviceId()
  // returned. The links and the bare start value cover secrets that are recognised by their shape
  // alone.
  telemetry->record(QStringLiteral("request with %1 from %2 failed, link %3 start=f00dfeed")
                        .arg(token, device.toUpper(), link),
                    QStringLiteral("X-Session-Token: %1\n  at tg://resolve?domain=brumora_bot&start=a1b2").arg(token));
  awaitTask(telemetry->flush());
  const QList<test::FakeRequest> sent = server.requestsTo("/telemetry/logs");
  ASSERT_EQ(sent.size(), 1);
  const QByteArray body = sent[0].body;
  // "a1b2" is both the start value in the stack and the beginning of the longer one in the
  // message, so one search covers both links.
  for (const QString& secret : {token, device, QStringLiteral("a1b2"), QStringLiteral("f00dfeed")}) {
    EXPECT_FALSE(body.contains(secret.toUtf8())) << secret.toStdString();
    // Both sides are lowered to catch the upper-case device id, which the exact search above would
    // miss.
    EXPECT_FALSE(body.toLower().contains(secret.toLower().toUtf8())) << secret.toStdString();
  }
  // Shows that the entry was sent with its secrets replaced; an empty body would pass the checks
  // above as well.
  EXPECT_TRUE(body.contains("[hidden]"));
  EXPECT_EQ(sent[0].header("X-Session-Token"), token.toUtf8()) << "the token travels only as the header";
}

TEST_F(Telemetry, StartReplacesItsTimer) {
  telemetry->start();
  telemetry->start();
  // A second timer left running would make each period try to upload twice.
  EXPECT_EQ(clock.pendingCount(), 1);
  clock.advance(300s);
  // The tick used up the old timer, so a count of one means that it scheduled its successor. Zero
  // would mean that uploads stop after the first period.
  EXPECT_EQ(clock.pendingCount(), 1) << "the next tick is set";
}

}  // namespace
}  // namespace brumora
