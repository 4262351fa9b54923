/*
 * Runs the sync client against a fake back end over loopback HTTP and checks what it sends, what
 * it hands back and how it fails. The fixture stacks a server, a back end on that server, an HTTP
 * client and the API under test; a test either lets the back end answer from its own store or puts
 * a canned reply on one route. awaitTask runs a coroutine call to its end, and outcomeOf turns the
 * way it ended into a short text, so that many failures can be compared in one line. Tests read
 * the requests the server recorded to prove how often, and with how many items, a call went out.
 */
#include "json/json.h"
#include "net/http_client.h"
#include "services/sync/protocol/sync_api_exception.h"
#include "services/sync/protocol/sync_api_v3.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"

#include <qcoro/qcorotimer.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <utility>
#include <vector>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;

// The back end's session and the leak test near the end both depend on this text: that test puts
// it in its error bodies and searches for a part of it, so change them together.
const QString kToken = QStringLiteral("tok-secret-123");

// Takes the token by value, so the coroutine owns a copy and a later change of the caller's token
// does not reach a read already begun.
QCoro::Task<std::optional<QString>> tokenTask(std::optional<QString> token) { co_return token; }

// Token reads that do not finish while the test looks; the fixture lets them finish (with no
// token) when the test is over, so no read is left waiting when the program ends.
class HeldTokens {
 public:
  // Awaiter for one read: it passes straight through once the tokens are released, otherwise it
  // parks the reader's handle until release() resumes it.
  struct Wait {
    HeldTokens* held;
    bool await_ready() const noexcept { return held->_released; }
    void await_suspend(std::coroutine_handle<> reader) { held->_waiting.push_back(reader); }
    void await_resume() const noexcept {}
  };
  Wait wait() { return Wait{this}; }
  // Sets the flag before resuming, so a reader that waits again passes through instead of parking.
  // The list is emptied first, so resumed code cannot change the list being walked, and a second
  // call finds nothing to resume. The handles are not owned: a parked coroutine must still exist
  // when this runs.
  void release() {
    _released = true;
    for (std::coroutine_handle<> reader : std::exchange(_waiting, {})) reader.resume();
  }

 private:
  bool _released = false;
  std::vector<std::coroutine_handle<>> _waiting;
};

// Keeps a plain pointer across the wait, so the HeldTokens must outlive the coroutine. Despite the
// name it does end, with no token, once release() has run.
QCoro::Task<std::optional<QString>> neverToken(HeldTokens* held) {
  co_await held->wait();
  co_return std::nullopt;
}

json::Object object(std::string_view text) { return json::asObject(json::parse(text)); }

QByteArray text(const json::Value& value) { return QByteArray::fromStdString(json::write(value)); }

// The fields of a braced list are evaluated in their written order, so the digest is taken from
// the data before the data is moved away. Putting data ahead of etag would digest a moved-from
// object.
SyncItem itemOf(const QString& key, std::int64_t updatedAt, json::Object data) {
  return {.key = key,
          .kind = SyncKeys::kindOf(key),
          .discipline = disciplineOfKey(key),
          .updatedAt = updatedAt,
          .etag = QString::fromStdString(json::etagOf(data)),
          .data = std::move(data)};
}

// The letter p needs no escaping in JSON, so each byte of padding makes the written item exactly
// one byte longer. The batch limit test counts on this.
SyncItem paddedItem(const QString& key, qsizetype padding) {
  json::Object data;
  data["s"] = std::string(static_cast<std::size_t>(padding), 'p');
  return itemOf(key, 1, std::move(data));
}

// The item's JSON length plus one byte, counted the way the limit test below needs it to land
// exactly on 1048576.
qsizetype wireSize(const SyncItem& item) {
  return static_cast<qsizetype>(json::write(item.toJson()).size()) + 1;
}

QStringList keysOf(const std::vector<SyncItem>& items) {
  QStringList keys;
  for (const auto& item : items) keys.append(item.key);
  return keys;
}

// How a call ended: "ok", "api:<text form>", "http:<kind>", "type", "format".
template <class Call>
std::string outcomeOf(Call call) {
  // Only these four exception types become text; any other one leaves the function and fails the
  // test. What the call returns is not looked at.
  try {
    call();
    return "ok";
  } catch (const SyncApiException& e) {
    return "api:" + std::string(e.what());
  } catch (const HttpError& e) {
    return std::string("http:") + httpErrorKindName(e.kind());
  } catch (const json::TypeError&) {
    return "type";
  } catch (const json::FormatError&) {
    return "format";
  }
}

// Items counted in each push request, or keys asked in each get request.
std::vector<std::size_t> listSizes(const QList<test::FakeRequest>& requests, const char* field) {
  // Works in the order the requests arrived. The field is read without a check, so every body
  // passed in must hold it as a list.
  std::vector<std::size_t> sizes;
  for (const auto& r : requests) {
    sizes.push_back(json::optArray(object(r.body.toStdString()), field)->size());
  }
  return sizes;
}

// Members are built from top to bottom, each from those above it, and destroyed in reverse: the
// API goes before the client, the client before the back end and the server.
class SyncApiV3Test : public ::testing::Test {
 protected:
  // Ties the token to account-1, the account name under which tests store and look up items
  // directly in the back end.
  void SetUp() override { backend.addSession(kToken, QStringLiteral("account-1")); }
  void TearDown() override {
    // Resumes the parked token reads while the rest of the fixture still exists, then lets the
    // event loop handle what they set off.
    heldTokens.release();
    QCoreApplication::processEvents();
  }

  // Declared first and so destroyed last, because parked reads point into it.
  HeldTokens heldTokens;

  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  HttpClient client{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
  std::optional<QString> token = kToken;
  // The token is read through the lambda, so a test can change the token member between calls
  // without building a new API. The limits are short so that timeout tests end quickly; a reply
  // meant to succeed has to arrive within 300 ms.
  SyncApiV3 api{client, [this] { return tokenTask(token); }, {.timeout = 300ms, .reportLimit = 500ms}};
};

// --- round trip through the back end -----------------------------------------------------------

TEST_F(SyncApiV3Test, PushedEntitiesComeBackInManifestAndGetWithMatchingDigests) {
  // A whole number written as 2.0, a nested list and a letter outside ASCII are values whose
  // written form could change on the way. The back end notes each digest that does not match the
  // data it received, so the empty mismatch list below shows that both sides write them alike.
  const SyncItem game = itemOf("game:g1", 10, object(R"({"score":2.0,"ends":[1,2],"name":"Ä"})"));
  const SyncItem team = itemOf("team:dm:legacy_ab", 11, object(R"({"players":[{"n":"x"}],"w":2})"));
  // A deletion carries the word deleted in place of a digest, and no data.
  const SyncItem gone{.key = "tournament:t1", .kind = SyncKind::tournament, .updatedAt = 12,
                      .etag = "deleted", .deleted = true};
  const auto results = awaitTask(api.push({game, team, gone}, 1000));
  ASSERT_EQ(results.size(), 3u);
  for (const auto& r : results) EXPECT_EQ(r.status, PushStatus::ok) << r.key.toStdString();
  EXPECT_TRUE(backend.etagMismatches.isEmpty()) << backend.etagMismatches.join(',').toStdString();

  const auto manifest = awaitTask(api.manifest());
  ASSERT_EQ(manifest.size(), 3u);
  // The manifest tells which items exist and in what state; their data comes only through get.
  for (const auto& item : manifest) EXPECT_FALSE(item.data) << item.key.toStdString();

  const auto fetched = awaitTask(api.get({"game:g1", "team:dm:legacy_ab", "tournament:t1"}));
  ASSERT_EQ(fetched.size(), 3u);
  EXPECT_EQ(fetched[0], game);
  EXPECT_EQ(fetched[1], team);
  EXPECT_TRUE(fetched[2].deleted);
  EXPECT_EQ(fetched[2].etag, "deleted");
  // Digests the fetched data afresh, which shows that the data survived the round trip and not
  // merely the etag text stored beside it.
  EXPECT_EQ(QString::fromStdString(json::etagOf(*fetched[0].data)), fetched[0].etag);
}

TEST_F(SyncApiV3Test, HeadersAndBodiesAreExactPerCall) {
  (void)awaitTask(api.manifest());
  (void)awaitTask(api.get({"game:1"}));
  // Kind and discipline are not set here, yet the expected body holds both, the kind as game and
  // the discipline as an empty text.
  const SyncItem deletion{.key = "game:2", .updatedAt = 5, .etag = "deleted", .deleted = true};
  (void)awaitTask(api.push({deletion}, 77));
  awaitTask(api.report(object(R"({"result":"account_decision"})")));

  const auto& requests = server.requests();
  ASSERT_EQ(requests.size(), 4);
  // Bodies are compared byte for byte, so the order of the JSON keys counts as well as their
  // values.
  const std::vector<std::tuple<QByteArray, QString, QByteArray>> expected{
      {"GET", "/sync/v3/manifest", ""},
      {"POST", "/sync/v3/get", R"({"keys":["game:1"]})"},
      {"POST", "/sync/v3/push",
       R"({"client_now_ms":77,"items":[{"key":"game:2","kind":"game","discipline":"","updated_at":5,"etag":"deleted","deleted":true}]})"},
      {"POST", "/sync/v3/report", R"({"result":"account_decision"})"}};
  // What the HTTP stack adds on its own; everything else is ours and must be exactly the three.
  const QList<QByteArray> transport{"host", "content-length", "connection", "accept-encoding",
                                    "accept-language", "user-agent"};
  for (int i = 0; i < 4; ++i) {
    const auto& r = requests[i];
    const auto& [method, path, body] = expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.method, method);
    EXPECT_EQ(r.path, path);
    EXPECT_TRUE(r.query.isEmpty());
    EXPECT_EQ(r.body, body) << path.toStdString();
    // Collects every header not on the transport list, so a header newly added by the client fails
    // the test. Sorting makes the order in which they were sent irrelevant. Content-Type is
    // expected on the GET too, although that has no body.
    QStringList ours;
    for (const auto& [name, value] : r.headers) {
      if (!transport.contains(name.toLower())) ours.append(QString::fromLatin1(name + ": " + value));
    }
    ours.sort();
    EXPECT_EQ(ours.join(" | ").toStdString(),
              "Content-Type: application/json | X-App-Platform: windows | X-Session-Token: " +
                  kToken.toStdString())
        << path.toStdString();
  }
}

// --- get ------------------------------------------------------------------------------------

struct GetCase {
  const char* name;
  int keys;
  int pageSize;
  // The number of keys in each request, in the order sent.
  std::vector<std::size_t> asked;
};

class SyncApiV3Get : public SyncApiV3Test, public ::testing::WithParamInterface<GetCase> {};

TEST_P(SyncApiV3Get, ChunksOfFiftyAndTheRestAgain) {
  const GetCase& c = GetParam();
  backend.getPageSize = c.pageSize;
  QStringList keys;
  for (int i = 0; i < c.keys; ++i) {
    // Numbers padded to three digits sort the same as text and as numbers, game:002 before
    // game:010, so the order check below does not depend on which of the two orders the back end
    // uses.
    keys.append(QStringLiteral("game:%1").arg(i, 3, 10, QChar(u'0')));
    backend.store("account-1", itemOf(keys.last(), i, object(R"({"i":1})")).toJson());
  }
  const auto items = awaitTask(api.get(keys));
  EXPECT_EQ(listSizes(server.requestsTo("/sync/v3/get"), "keys"), c.asked);
  EXPECT_EQ(keysOf(items), keys);
}

// With 120 keys and pages of 30, the first 50 keys bring 30 items and a rest of 20, which is asked
// for before the next 50. The second chunk goes the same way and the last 20 fit in one page: 50,
// 20, 50, 20, 20. Without keys no request is sent at all.
INSTANTIATE_TEST_SUITE_P(Cases, SyncApiV3Get,
                         ::testing::Values(GetCase{"AllAnswered", 120, 50, {50, 50, 20}},
                                           GetCase{"PartlyAnswered", 120, 30, {50, 20, 50, 20, 20}},
                                           GetCase{"Nothing", 0, 50, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reply holds no items and returns every key as the rest. Asking again would repeat this
// without end, so the call must fail after the first answer; the request count proves that it did.
// The status is null because the answer itself was a 200.
TEST_F(SyncApiV3Test, GetWithoutProgressFails) {
  server.on("POST", "/sync/v3/get", [](const test::FakeRequest& r) {
    json::Object body;
    body["items"] = json::Array();
    body["rest"] = *json::optArray(object(r.body.toStdString()), "keys");
    return FakeReply::json(text(body));
  });
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.get({"game:1", "game:2"})); }),
            "api:SyncApiException(null, get made no progress)");
  EXPECT_EQ(server.requests().size(), 1);
}

// --- push batches -----------------------------------------------------------------------------

TEST(SyncApiV3Batches, CountsAndBytes) {
  // Splits without sending anything and gives the number of items in each batch.
  auto sizes = [](const std::vector<SyncItem>& items) {
    std::vector<std::size_t> result;
    for (const auto& batch : SyncApiV3::pushBatches(items)) result.push_back(batch.size());
    return result;
  };
  std::vector<SyncItem> small;
  for (int i = 0; i < 120; ++i) small.push_back(paddedItem(QStringLiteral("game:%1").arg(i), 10));
  // The small items are far below the byte limit, so only the limit of 50 items splits them.
  EXPECT_EQ(sizes(small), (std::vector<std::size_t>{50, 50, 20}));
  EXPECT_EQ(sizes({small.begin(), small.begin() + 51}), (std::vector<std::size_t>{50, 1}));

  // Two of these make 1200000 bytes, more than the limit of 1048576, so no two can share a batch.
  const std::vector<SyncItem> big{paddedItem("game:a", 600000), paddedItem("game:b", 600000),
                                  paddedItem("game:c", 600000)};
  EXPECT_EQ(sizes(big), (std::vector<std::size_t>{1, 1, 1}));

  // 64 + both items' sizes exactly at the limit stays one batch; one byte more splits it.
  const SyncItem first = paddedItem("game:a", 500000);
  const qsizetype bare = wireSize(paddedItem("game:b", 0));
  // The padding left for the second item once the base, the first item and the second item's
  // unpadded form are taken off: 1048576 - 64 - 500000 = 548512, less the few bytes around both
  // paddings.
  const qsizetype fill = SyncApiV3::kPushBatchBytes - SyncApiV3::kPushBatchBase - wireSize(first) - bare;
  ASSERT_EQ(SyncApiV3::kPushBatchBase + wireSize(first) + wireSize(paddedItem("game:b", fill)), 1048576);
  EXPECT_EQ(sizes({first, paddedItem("game:b", fill)}), (std::vector<std::size_t>{2}));
  EXPECT_EQ(sizes({first, paddedItem("game:b", fill + 1)}), (std::vector<std::size_t>{1, 1}));

  // An item over the limit travels alone.
  EXPECT_EQ(sizes({small[0], paddedItem("game:huge", 2000000), small[1]}),
            (std::vector<std::size_t>{1, 1, 1}));
  // No items give no batch, not one empty batch.
  EXPECT_TRUE(SyncApiV3::pushBatches({}).empty());
}

// Five items of 900 padding bytes exceed 3500 bytes, so the batch is refused and sent again as its
// first two and its last three items, each under the limit. The results must still come in the
// order of the items pushed, with nothing left over from the refused request.
TEST_F(SyncApiV3Test, A413HalvesTheBatch) {
  std::vector<SyncItem> items;
  for (int i = 0; i < 5; ++i) items.push_back(paddedItem(QStringLiteral("game:%1").arg(i), 900));
  backend.pushByteLimit = 3500;
  const auto results = awaitTask(api.push(items, 1));
  EXPECT_EQ(listSizes(server.requestsTo("/sync/v3/push"), "items"), (std::vector<std::size_t>{5, 2, 3}));
  ASSERT_EQ(results.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(results[static_cast<std::size_t>(i)].key, items[static_cast<std::size_t>(i)].key);
    EXPECT_EQ(results[static_cast<std::size_t>(i)].status, PushStatus::ok);
  }
}

// Any two of these items exceed the client's own batch limit, so each travels alone. At 800000
// bytes the middle one passes the client's limit but not the back end's 700000, and a single item
// cannot be halved further. It gets its own result and the push goes on to the third item.
TEST_F(SyncApiV3Test, A413ForOneItemMarksItTooLargeAndTheRestStillGo) {
  backend.pushByteLimit = 700000;
  const auto results = awaitTask(api.push(
      {paddedItem("game:a", 600000), paddedItem("game:b", 800000), paddedItem("game:c", 600000)}, 1));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].status, PushStatus::ok);
  EXPECT_EQ(results[1], (PushResult{.key = "game:b", .status = PushStatus::tooLarge}));
  EXPECT_EQ(results[2].status, PushStatus::ok);
  EXPECT_NE(backend.stored("account-1", "game:c"), nullptr);
}

// Here the request is accepted and the back end refuses one item inside it. The caller sees the
// same result as for an item refused with a 413.
TEST_F(SyncApiV3Test, ItemsTheBackEndFindsTooLargeComeBackSo) {
  backend.tooLargeItemBytes = 5000;
  const auto results = awaitTask(api.push({paddedItem("game:a", 10), paddedItem("game:b", 6000)}, 1));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].status, PushStatus::ok);
  EXPECT_EQ(results[1], (PushResult{.key = "game:b", .status = PushStatus::tooLarge}));
  EXPECT_EQ(backend.stored("account-1", "game:b"), nullptr);
}

// Status words must match exactly: an unknown word, a missing one and OK in capitals all become
// invalid instead of failing the answer. The server's item has no key of its own and takes the one
// of its entry; a null or a text in its place counts as no item. One item is pushed and six
// results come back, so results follow the answer and not the list that was sent.
TEST_F(SyncApiV3Test, PushResultsAreReadWordByWord) {
  server.on("POST", "/sync/v3/push", FakeReply::json(R"({"items":[
      {"key":"game:1","status":"ok"},
      {"key":"game:2","status":"stale","server":{"updated_at":9,"etag":"e","data":{"a":1}}},
      {"key":"game:3","status":"too_large","server":null},
      {"key":"game:4","status":"conflict"},
      {"key":"game:5"},
      {"key":"game:6","status":"OK","server":"text"}]})"));
  const auto results = awaitTask(api.push({paddedItem("game:1", 1)}, 1));
  ASSERT_EQ(results.size(), 6u);
  const std::vector<PushStatus> statuses{PushStatus::ok, PushStatus::stale, PushStatus::tooLarge,
                                         PushStatus::invalid, PushStatus::invalid, PushStatus::invalid};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(results[i].status, statuses[i]) << i;
  ASSERT_TRUE(results[1].server);
  EXPECT_EQ(results[1].server->key, "game:2");
  EXPECT_EQ(results[1].server->updatedAt, 9);
  EXPECT_FALSE(results[2].server);
  EXPECT_FALSE(results[5].server);
}

// Time 10 meets the stored time 20, so the push is turned down and the stored item comes back
// whole, data included, without a further get.
TEST_F(SyncApiV3Test, AnOlderPushIsStaleWithTheStoredItem) {
  const SyncItem newer = itemOf("tactic:t", 20, object(R"({"v":2})"));
  (void)awaitTask(api.push({newer}, 1));
  const auto results = awaitTask(api.push({itemOf("tactic:t", 10, object(R"({"v":1})"))}, 1));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, PushStatus::stale);
  ASSERT_TRUE(results[0].server);
  EXPECT_EQ(*results[0].server, newer);
}

// --- failures -----------------------------------------------------------------------------------

class SyncApiV3WithoutSession : public SyncApiV3Test, public ::testing::WithParamInterface<const char*> {};

// A parameter with no characters leaves the token out; the word empty first becomes a token and is
// then replaced by one that is present but has no characters. Both must be refused before anything
// is sent, which is why the message is null: no back end wrote it. A report ends quietly even
// then.
TEST_P(SyncApiV3WithoutSession, FailsWith401AndSendsNothing) {
  token = *GetParam() ? std::optional<QString>(QString::fromUtf8(GetParam())) : std::nullopt;
  if (QString::fromUtf8(GetParam()) == "empty") token = QString();
  const std::string unauthorized = "api:SyncApiException(401, null)";
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.manifest()); }), unauthorized);
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.get({"game:1"})); }), unauthorized);
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.push({paddedItem("game:1", 1)}, 1)); }), unauthorized);
  EXPECT_EQ(outcomeOf([&] { awaitTask(api.report(object("{}"))); }), "ok");
  EXPECT_TRUE(server.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncApiV3WithoutSession, ::testing::Values("", "empty"),
                         [](const auto& info) { return std::string(*info.param ? "EmptyToken" : "NoToken"); });

// Of a body of 10240 bytes the exception keeps the first 4096 and remembers the full length. Its
// text form gives only the length, so what a body says does not reach a log through it.
TEST_F(SyncApiV3Test, AnswersOtherThan200KeepStatusAndTheStartOfTheBody) {
  const QByteArray body = QByteArray(10240, 'b');
  server.on("GET", "/sync/v3/manifest", FakeReply::json(body, 500));
  try {
    (void)awaitTask(api.manifest());
    FAIL() << "no error";
  } catch (const SyncApiException& e) {
    EXPECT_EQ(e.status(), 500);
    EXPECT_EQ(e.message()->size(), 4096);
    EXPECT_EQ(e.bodyLength(), 10240);
    EXPECT_EQ(e.toString(), "SyncApiException(500, body of 10240 bytes)");
  }
  server.on("GET", "/sync/v3/manifest", FakeReply::json("missing", 404));
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.manifest()); }), "api:SyncApiException(404, body of 7 bytes)");
  // Overrides the status of every route until it is lifted below.
  server.forceStatus(503);
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.get({"game:1"})); }),
            "api:SyncApiException(503, body of 12 bytes)");
  server.forceStatus(std::nullopt);
  // This token is sent and the back end turns it down, so the 401 has a body, unlike the 401 for a
  // missing token.
  token = QStringLiteral("unknown-token");
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.get({"game:1"})); }),
            "api:SyncApiException(401, body of 24 bytes)");
}

// Covers both ways of being late: no answer within the 300 ms, and headers that arrive in time
// with a body that never follows. The limit therefore has to span the whole answer, not just its
// start.
TEST_F(SyncApiV3Test, NoAnswerInTimeIsATimeout) {
  backend.latencyMs = 3000;
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.manifest()); }), "api:SyncApiException(null, timeout)");
  server.on("POST", "/sync/v3/push", FakeReply{.body = "{\"items\":[]}", .stallAfterHeaders = true});
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.push({paddedItem("game:1", 1)}, 1)); }),
            "api:SyncApiException(null, timeout)");
}

// The outcome is the text outcomeOf gives: format for bytes that are not acceptable JSON, type for
// JSON of the wrong shape, http for a broken connection.
struct MalformedCase {
  const char* name;
  FakeReply reply;
  const char* outcome;
};

class SyncApiV3Malformed : public SyncApiV3Test, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(SyncApiV3Malformed, FailsTheWholeAnswer) {
  server.on("GET", "/sync/v3/manifest", GetParam().reply);
  EXPECT_EQ(outcomeOf([&] { (void)awaitTask(api.manifest()); }), GetParam().outcome);
}

FakeReply answer(const QByteArray& body) { return FakeReply::json(body); }

// One badly typed item fails the whole answer, even between good ones, so a caller does not
// mistake a part for the full manifest. The 200 nested lists must end as format and not as type,
// which shows that the depth is refused while parsing, before the shape is looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncApiV3Malformed,
    ::testing::Values(
        MalformedCase{"NotJson", answer("{"), "format"},
        MalformedCase{"Array", answer("[]"), "type"},
        MalformedCase{"Text", answer("\"items\""), "type"},
        MalformedCase{"TooDeep", answer(QByteArray(200, '[') + QByteArray(200, ']')), "format"},
        MalformedCase{"BadUtf8", answer("{\"items\":[{\"key\":\"game:\xff\"}]}"), "format"},
        MalformedCase{"ItemsNotArray", answer(R"({"items":{}})"), "type"},
        MalformedCase{"ElementNotObject", answer(R"({"items":[1]})"), "type"},
        MalformedCase{"KeyNotText", answer(R"({"items":[{"key":5}]})"), "type"},
        MalformedCase{"TimeAsTextAmongGoodItems",
                      answer(R"({"items":[{"key":"game:1"},{"key":"game:2","updated_at":"12"},{"key":"game:3"}]})"),
                      "type"},
        MalformedCase{"EtagNotText", answer(R"({"items":[{"key":"game:1","etag":5}]})"), "type"},
        MalformedCase{"DataNotObject", answer(R"({"items":[{"key":"game:1","data":[]}]})"), "type"},
        MalformedCase{"Garbage", {.raw = QByteArray("\x01garbage\r\n\r\n"), .closeAfterBytes = 64}, "http:closed"},
        MalformedCase{"CutBody", {.body = QByteArray(500, ' '), .closeAfterBytes = 100}, "http:closed"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- items the device cannot hold --------------------------------------------------------------

class LogCapture {
 public:
  // Qt takes a plain function pointer here, so the handler can capture nothing and the lines have
  // to be static. Each new capture clears them, so use one at a time. Until the destructor puts
  // the previous handler back, messages are collected and not passed on.
  LogCapture() {
    lines().clear();
    _previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
      lines().append(m);
    });
  }
  ~LogCapture() { qInstallMessageHandler(_previous); }
  static QStringList& lines() {
    static QStringList captured;
    return captured;
  }

 private:
  QtMessageHandler _previous;
};

// Five of the eight go: two of an unknown kind, two without an id and one team of an unknown
// discipline. The key decides and not the kind field: widget:2 is dropped although it claims to be
// a game, and the tactic stays although its kind is unknown. Odd characters in an id are kept as
// they are.
TEST_F(SyncApiV3Test, ItemsTheDeviceCannotHoldAreLeftOutWithOneLine) {
  const QByteArray items = R"({"items":[
      {"key":"game:1","updated_at":1},
      {"key":"widget:1","updated_at":1},
      {"key":"widget:2","kind":"game"},
      {"key":"game:"},
      {"key":"team:dm:"},
      {"key":"team:other:1","kind":"team"},
      {"key":"tactic:ä b/../%00 and a rather long id that goes on","kind":"future"},
      {"key":"team:classic:7"}]})";
  server.on("GET", "/sync/v3/manifest", FakeReply::json(items));
  server.on("POST", "/sync/v3/get", FakeReply::json(items));
  LogCapture capture;
  const QStringList kept{"game:1", "tactic:ä b/../%00 and a rather long id that goes on", "team:classic:7"};
  EXPECT_EQ(keysOf(awaitTask(api.manifest())), kept);
  EXPECT_EQ(keysOf(awaitTask(api.get({"game:1"}))), kept);
  // Two calls, two lines: one for each answer, however many items it left out.
  ASSERT_EQ(LogCapture::lines().size(), 2);
  EXPECT_TRUE(LogCapture::lines()[0].contains("left out 5 items")) << LogCapture::lines()[0].toStdString();
}

// --- report -------------------------------------------------------------------------------------

TEST_F(SyncApiV3Test, ReportPostsItsBody) {
  // The keys are not in alphabetical order, so the comparison also shows that they keep the order
  // in which they were written.
  awaitTask(api.report(object(R"({"counts":{"pushed":1},"result":"network","app_version":"1.0"})")));
  ASSERT_EQ(backend.reports.size(), 1);
  EXPECT_EQ(json::write(backend.reports[0]), R"({"counts":{"pushed":1},"result":"network","app_version":"1.0"})");
}

struct ReportCase {
  const char* name;
  FakeReply reply;
  // Replaces the token source with one that stays parked until TearDown, so the reply prepared
  // above is not reached.
  bool tokenNeverComes;
};

class SyncApiV3Report : public SyncApiV3Test, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SyncApiV3Report, IsSilentAndBounded) {
  server.on("POST", "/sync/v3/report", GetParam().reply);
  // The request timeout of 30 s is far above the report limit, so only the limit of 400 ms can end
  // a stalled report in time. Both sources are wrapped explicitly because two lambdas have no
  // common type for the conditional operator.
  SyncApiV3 reporter(client,
                     GetParam().tokenNeverComes ? SessionTokenSource([this] { return neverToken(&heldTokens); })
                                                : SessionTokenSource([this] { return tokenTask(token); }),
                     {.timeout = 30s, .reportLimit = 400ms});
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(outcomeOf([&] { awaitTask(reporter.report(object(R"({"result":"network"})"))); }), "ok");
  // The limit is 400 ms; a hang would run to the request's own 30 s.
  EXPECT_LT(clock.elapsed(), 5000);
}

// The trickle sends one byte every 50 ms and would need 5000 s for its 100000 bytes. Data keeps
// arriving all that time, so a limit on silence alone would not end it; the limit has to cover the
// report as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncApiV3Report,
    ::testing::Values(ReportCase{"ServerError", FakeReply::json("{}", 500), false},
                      ReportCase{"Stall", {.body = "{}", .stallAfterHeaders = true}, false},
                      ReportCase{"NeverAnswered", {.neverAnswer = true}, false},
                      ReportCase{"TrickleForever", {.body = QByteArray(100000, ' '), .trickleBytes = 1, .trickleIntervalMs = 50}, false},
                      ReportCase{"Reset", {.reset = true}, false},
                      ReportCase{"TokenNeverComes", FakeReply::json("{}"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Abandoned reports end at once, whether they wait for the token or for the back end; a hang
// would run to the 30 s limit.
TEST_F(SyncApiV3Test, AbandonedReportsEndAtOnce) {
  for (const bool tokenNeverComes : {false, true}) {
    SCOPED_TRACE(tokenNeverComes ? "waiting for the token" : "waiting for the back end");
    server.on("POST", "/sync/v3/report", FakeReply{.neverAnswer = true});
    SyncApiV3 reporter(client,
                       tokenNeverComes ? SessionTokenSource([this] { return neverToken(&heldTokens); })
                                       : SessionTokenSource([this] { return tokenTask(token); }),
                       {.timeout = 30s, .reportLimit = 30s});
    QElapsedTimer clock;
    clock.start();
    // The task is kept rather than awaited, so that the report is under way when it is abandoned.
    QCoro::Task<> sending = reporter.report(object(R"({"result":"network"})"));
    if (!tokenNeverComes) {
      // Let the request reach the server first.
      while (server.requestsTo("/sync/v3/report").isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      // Without a request on the server the report would be abandoned before it waited for the
      // back end, and the test would prove nothing about that case.
      ASSERT_FALSE(server.requestsTo("/sync/v3/report").isEmpty());
    }
    reporter.abandonReports();
    // An abandoned report ends like a finished one; the caller gets no exception.
    EXPECT_EQ(outcomeOf([&] { awaitTask(std::move(sending)); }), "ok");
    EXPECT_LT(clock.elapsed(), 10000);
  }
}

// --- diagnostics --------------------------------------------------------------------------------

TEST_F(SyncApiV3Test, FailingCallsLeakNoTokenQueryOrBody) {
  // Every failure below has secret text within reach: in the answer, in the request body, in the
  // header or in the query. Both the outcomes and the captured log lines are searched for it.
  const QByteArray secretBody = R"({"error":"BODY-SECRET","token":"tok-secret-123"})";
  QStringList texts;
  auto note = [&texts](const std::string& outcome) { texts.append(QString::fromStdString(outcome)); };
  {
    LogCapture capture;
    server.on("GET", "/sync/v3/manifest", FakeReply::json(secretBody, 500));
    note(outcomeOf([&] { (void)awaitTask(api.manifest()); }));
    server.on("POST", "/sync/v3/get", FakeReply{.body = secretBody, .stallAfterHeaders = true});
    note(outcomeOf([&] { (void)awaitTask(api.get({"game:1"})); }));
    server.on("POST", "/sync/v3/push", FakeReply::json("{\"BODY-SECRET\":[1,2"));
    note(outcomeOf([&] { (void)awaitTask(api.push({paddedItem("game:1", 1)}, 1)); }));
    server.on("POST", "/sync/v3/report", FakeReply::json(secretBody, 500));
    note(outcomeOf([&] { awaitTask(api.report(object(R"({"BODY-SECRET":1})"))); }));
    server.on("POST", "/sync/v3/report", FakeReply{.reset = true});
    note(outcomeOf([&] { awaitTask(api.report(object("{}"))); }));
    // Goes straight to the HTTP client, since the sync calls send no query, and breaks off the
    // answer so that the client's own error is raised.
    server.on("GET", "/x", FakeReply{.body = secretBody, .closeAfterBytes = 60});
    note(outcomeOf([&] {
      (void)awaitTask(client.send({.path = "/x",
                                   .query = {{"device_id", "dev-secret-9"}},
                                   .headers = {{"X-Session-Token", kToken.toUtf8()}},
                                   .timeout = 1s}));
    }));
    texts += LogCapture::lines();
  }
  // One text for each of the six calls, with log lines on top. Without this check an empty list
  // would pass the search below.
  ASSERT_GE(texts.size(), 6);
  for (const QString& t : texts) {
    // Fragments are searched for, so a shortened secret is found as well. The last one is the name
    // of a query field: names must stay out of the texts just like values.
    for (const char* secret : {"tok-secret", "BODY-SECRET", "dev-secret", "device_id"}) {
      EXPECT_FALSE(t.contains(QLatin1String(secret))) << t.toStdString();
    }
  }
}

}  // namespace
}  // namespace brumora
