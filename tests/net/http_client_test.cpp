/*
 * Runs HttpClient against a FakeHttpServer on loopback and checks what each request ends in. A
 * test registers replies by method and path, sends through run, and compares the one line that
 * describe makes of the response or the error kind. Three tables cover faults on the way, the
 * addresses allowed, and compressed bodies; single tests cover caps, redirects, outgoing requests,
 * timers and streamed bodies. Where it matters, the server's record of requests shows what really
 * went out.
 */
#include "net/http_call.h"
#include "net/http_client.h"
#include "support/await_task.h"
#include "support/fake_http_server.h"
#include "support/large_bodies.h"

#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <variant>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;

using Outcome = std::variant<HttpResponse, HttpErrorKind>;

// Waits for the request to end and turns an HttpError into a value. Other exceptions pass through
// and fail the test. The request is taken by value, so a caller can send the same one again.
Outcome run(HttpClient& client, HttpRequest request) {
  try {
    return test::awaitTask(client.send(std::move(request)));
  } catch (const HttpError& e) {
    return e.kind();
  }
}

// The size is that of the body kept in the response, so an answer streamed to a sink shows 0
// bytes.
std::string describe(const Outcome& outcome) {
  if (const auto* kind = std::get_if<HttpErrorKind>(&outcome)) return httpErrorKindName(*kind);
  const auto& response = std::get<HttpResponse>(outcome);
  return "status " + std::to_string(response.status) + " with " +
         std::to_string(response.body.size()) + " bytes";
}

QByteArray bytes(int n) { return QByteArray(n, 'x'); }

class HttpClientTest : public ::testing::Test {
 protected:
  // Has to be declared before client: members are built in this order, and the client's
  // initialiser asks the running server for its address. It is also destroyed after the client.
  FakeHttpServer server;
  HttpClient client{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
};

// --- answers that arrive whole, and faults on the way -------------------------------------------

struct FaultCase {
  const char* name;
  FakeReply reply;
  // The limit is not simply one on the total time. 1000 bytes sent 100 at a time every 50 ms take
  // about 500 ms and still arrive under a limit of 400 ms. 3000 bytes at 60 ms a step would take
  // about 1.8 s and fail under a limit of 200 ms, though no gap comes near it, because four times
  // the limit is 800 ms.
  std::chrono::milliseconds timeout;
  // A kind, or "status N with M bytes". Qt's HTTP stack drops a connection whose answer is not
  // HTTP and reports it closed.
  std::string expected;
  // Last and with a default, so that only the POST rows have to name it.
  QByteArray method = "GET";
};

// WithParamInterface and not TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would clash.
class HttpClientFaults : public HttpClientTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HttpClientFaults, EndsAsExpected) {
  const FaultCase& c = GetParam();
  // Registered under the row's own method, so a request sent with another one would not find this
  // reply.
  server.on(c.method, "/x", c.reply);
  HttpRequest request{.method = c.method, .path = "/x", .timeout = c.timeout};
  if (c.method == "POST") request.body = "{}";
  const Outcome outcome = run(client, std::move(request));
  EXPECT_EQ(describe(outcome), c.expected);
}

// Error statuses are answers here, not failures. A body short of its length is "closed" when the
// connection ends, early or late, and "timeout" when it stays open in silence. In the deflate row,
// mid(4) cuts off the size that qCompress puts before the zlib stream; the length counts packed
// bytes, so 2 decoded bytes are not mistaken for a cut body.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientFaults,
    ::testing::Values(
        FaultCase{"Ok", FakeReply::json(bytes(5000)), 2s, "status 200 with 5000 bytes"},
        FaultCase{"ErrorStatusIsAnAnswer", FakeReply::json("{\"e\":1}", 500), 2s, "status 500 with 7 bytes"},
        FaultCase{"UnauthorizedIsAnAnswer", FakeReply::json("{}", 401), 2s, "status 401 with 2 bytes"},
        FaultCase{"NotFoundIsAnAnswer", FakeReply::json("nope", 404), 2s, "status 404 with 4 bytes"},
        FaultCase{"TimeOutBeforeHeaders", {.body = "{}", .delayBeforeHeadersMs = 3000}, 200ms, "timeout"},
        FaultCase{"StalledBody", {.body = bytes(100), .stallAfterHeaders = true}, 200ms, "timeout"},
        FaultCase{"TrickledBodyThatFinishes",
                  {.body = bytes(1000), .trickleBytes = 100, .trickleIntervalMs = 50}, 400ms,
                  "status 200 with 1000 bytes"},
        FaultCase{"TrickleBeyondFourTimesTheLimit",
                  {.body = bytes(3000), .trickleBytes = 100, .trickleIntervalMs = 60}, 200ms, "timeout"},
        FaultCase{"Reset", {.reset = true}, 2s, "closed"},
        FaultCase{"ResetAfterDelay", {.delayBeforeHeadersMs = 50, .reset = true}, 2s, "closed"},
        FaultCase{"CutBody", {.body = bytes(1000), .closeAfterBytes = 300}, 2s, "closed"},
        FaultCase{"LongerLengthThenClose", {.body = bytes(100), .closeAfterBytes = 10000, .contentLength = 500},
                  2s, "closed"},
        // Qt takes a body for whole when the close comes a little after its last bytes.
        FaultCase{"LongerLengthThenLateClose",
                  {.body = bytes(100), .closeAfterBytes = 10000, .closeDelayMs = 200, .contentLength = 500},
                  2s, "closed"},
        FaultCase{"PostLongerLengthThenLateClose",
                  {.body = bytes(100), .closeAfterBytes = 10000, .closeDelayMs = 200, .contentLength = 500},
                  2s, "closed", "POST"},
        FaultCase{"PostCutBodyThenLateClose", {.body = bytes(1000), .closeAfterBytes = 300, .closeDelayMs = 200},
                  2s, "closed", "POST"},
        FaultCase{"DeflatedBodyShorterThanItsLength",
                  {.headers = {{"Content-Encoding", "deflate"}}, .body = qCompress(QByteArray("{}")).mid(4)}, 2s,
                  "status 200 with 2 bytes"},
        FaultCase{"LongerLengthThenSilence", {.body = bytes(100), .contentLength = 500}, 200ms, "timeout"},
        FaultCase{"Garbage", {.raw = QByteArray("\x01\x02 this is not http\r\n\r\n"), .closeAfterBytes = 100},
                  2s, "closed"},
        FaultCase{"GarbageKeptOpen", {.raw = QByteArray("\x01\x02 this is not http\r\n\r\n")}, 2s, "closed"},
        FaultCase{"BadStatusLine", {.raw = QByteArray("HTTP/1.1 twohundred OK\r\nContent-Length: 2\r\n\r\n{}")}, 2s, "closed"},
        // Qt reads such a body to the close; the length it names is no number.
        FaultCase{"BadHeaderLine", {.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: xyz\r\n\r\n{}")}, 2s, "protocol"},
        FaultCase{"NeverAnswer", {.neverAnswer = true}, 200ms, "timeout"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the body cap ------------------------------------------------------------------------------

TEST_F(HttpClientTest, BodiesOverTheCapFail) {
  HttpClient capped(BackendSettings::forLoopback(server.baseAddress()), {.maxBodyBytes = 1000, .noProxy = true});
  server.on("GET", "/declared", FakeReply::json(bytes(5000)));
  // Without a length the cap is met while reading.
  server.on("GET", "/undeclared",
            FakeReply{.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + bytes(5000),
                      .closeAfterBytes = 1 << 20});
  // Exactly at the cap: 1000 bytes still pass, only more than that fails.
  server.on("GET", "/fits", FakeReply::json(bytes(1000)));
  EXPECT_EQ(describe(run(capped, {.path = "/declared"})), "too large");
  EXPECT_EQ(describe(run(capped, {.path = "/undeclared"})), "too large");
  EXPECT_EQ(describe(run(capped, {.path = "/fits"})), "status 200 with 1000 bytes");
}

// --- redirects -------------------------------------------------------------------------------

TEST_F(HttpClientTest, RedirectToAnotherPortIsNotFollowed) {
  // The same host on another port, which already makes it another origin.
  FakeHttpServer other;
  // A working answer on purpose: if the redirect were followed, the outcome would be a status 200
  // and not some other error.
  other.on("GET", "/steal", FakeReply::json("{}"));
  server.on("GET", "/x", FakeReply::redirect(302, other.baseAddress().toUtf8() + "/steal"));
  const Outcome outcome =
      run(client, {.path = "/x", .headers = {{"X-Session-Token", "token-1"}}, .timeout = 2s});
  EXPECT_EQ(describe(outcome), "redirect");
  // No request at all may arrive there, so the session token cannot have arrived either.
  EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(HttpClientTest, RedirectWithinTheOriginIsFollowedWithItsHeaders) {
  server.on("GET", "/old", FakeReply::redirect(307, "/new"));
  server.on("GET", "/new", FakeReply::json("{\"ok\":true}"));
  const Outcome outcome =
      run(client, {.path = "/old", .headers = {{"X-Session-Token", "token-1"}}, .timeout = 2s});
  EXPECT_EQ(describe(outcome), "status 200 with 11 bytes");
  // Stops here if the count is wrong, because the next line takes the first element.
  ASSERT_EQ(server.requestsTo("/new").size(), 1);
  EXPECT_EQ(server.requestsTo("/new").first().header("X-Session-Token"), "token-1");
}

TEST_F(HttpClientTest, ARedirectsOwnHeadersAreNotTakenForTheFinalAnswers) {
  // A compressed redirect page before a plain answer: the final body is judged by its own head.
  FakeReply hop = FakeReply::redirect(302, "/new");
  // If this header were still in force for the final answer, its plain JSON would be read as gzip
  // and come out as "undecodable".
  hop.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
  hop.body = test::compressed("<html>moved</html>", test::BodyCoding::gzip);
  server.on("GET", "/old", hop);
  server.on("GET", "/new", FakeReply::json("{\"ok\":true}"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(describe(run(client, {.path = "/old", .timeout = 2s})), "status 200 with 11 bytes");
  // A POST sent on with 303 becomes a GET.
  server.on("POST", "/form", FakeReply::redirect(303, "/new"));
  EXPECT_EQ(describe(run(client, {.method = "POST", .path = "/form", .body = QByteArray("{}"), .timeout = 2s})),
            "status 200 with 11 bytes");
}

TEST_F(HttpClientTest, ARedirectLoopEnds) {
  server.on("GET", "/loop", FakeReply::redirect(307, "/loop"));
  EXPECT_EQ(describe(run(client, {.path = "/loop", .timeout = 2s})), "redirect");
  // The first request and five followed redirects; the next redirect ends the call with
  // "redirect".
  EXPECT_EQ(server.requestsTo("/loop").size(), 6);
}

// --- where requests may go --------------------------------------------------------------------

struct AddressCase {
  const char* name;
  QString base;  // "%1" is the server's port
  bool loopbackFlag;
  // Whether the request may reach the server; it also selects the outcome expected.
  bool sent;
};

// Each row gets a server and port of its own from the fixture; the fixture's client is left unused
// in favour of one built from the row.
class HttpClientAddresses : public HttpClientTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(HttpClientAddresses, PlainHttpOnlyToLoopbackWithTheFlag) {
  const AddressCase& c = GetParam();
  // The reply is ready even for the rows that must be refused, so a request that slipped out would
  // be answered and counted.
  server.on("GET", "/x", FakeReply::json("{}"));
  // Filled in directly and not through forLoopback, so that address and flag can be combined
  // freely.
  BackendSettings settings{.baseAddress = c.base.arg(server.port()), .allowLoopbackHttp = c.loopbackFlag};
  HttpClient local(settings, {.noProxy = true});
  const Outcome outcome = run(local, {.path = "/x", .timeout = 2s});
  EXPECT_EQ(describe(outcome), c.sent ? "status 200 with 2 bytes" : "insecure");
  // Zero requests show that the refusal comes before anything is sent, not after an answer.
  EXPECT_EQ(server.requests().size(), c.sent ? 1 : 0);
}

// The flag opens plain http for the numeric loopback address only: the name localhost and the ftp
// scheme stay refused with the flag set.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientAddresses,
    ::testing::Values(AddressCase{"LoopbackWithFlag", "http://127.0.0.1:%1", true, true},
                      AddressCase{"LoopbackWithoutFlag", "http://127.0.0.1:%1", false, false},
                      AddressCase{"LocalhostNameRefused", "http://localhost:%1", true, false},
                      AddressCase{"OtherSchemeRefused", "ftp://127.0.0.1:%1", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, ClosedPortIsRefused) {
  QTcpServer probe;
  // Port 0 lets the system choose a free port. Closing the probe then leaves a port that nobody
  // listens on.
  probe.listen(QHostAddress::LocalHost, 0);
  // Read before the close, since a QTcpServer that is not listening reports port 0.
  const quint16 port = probe.serverPort();
  probe.close();
  HttpClient local(BackendSettings::forLoopback(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                   {.noProxy = true});
  EXPECT_EQ(describe(run(local, {.path = "/x", .timeout = 2s})), "refused");
}

// --- what goes out -----------------------------------------------------------------------------

TEST_F(HttpClientTest, SendsMethodPathQueryHeadersAndBodyAsGiven) {
  // Registered in its encoded form: pathSegment turns the slash in "b/c" into %2F, and that must
  // not be decoded into a further path segment on the way.
  server.on("POST", "/a/b%2Fc", FakeReply::json("{}"));
  const Outcome outcome =
      run(client, {.method = "POST",
                   .path = "/a/" + HttpClient::pathSegment("b/c"),
                   .query = {{"device_id", "a+b c&d=é"}},
                   .headers = {{"Content-Type", "application/json"}, {"X-App-Platform", "windows"}},
                   .body = QByteArray("{\"k\":1}")});
  EXPECT_EQ(describe(outcome), "status 200 with 2 bytes");
  ASSERT_EQ(server.requests().size(), 1);
  const auto& r = server.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/a/b%2Fc");
  // A plus sign is escaped as %2B, because a bare one may be read as a space; the space itself
  // becomes %20. The ampersand and equals sign are escaped so that they stay part of the value,
  // and é goes out as its two UTF-8 bytes.
  EXPECT_EQ(r.query, "device_id=a%2Bb%20c%26d%3D%C3%A9");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("X-App-Platform"), "windows");
  EXPECT_EQ(r.body, "{\"k\":1}");
}

TEST_F(HttpClientTest, KeepsTheConnectionAlive) {
  server.on("GET", "/x", FakeReply::json("{}"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(describe(run(client, {.path = "/x"})), "status 200 with 2 bytes");
  // Counts connections, not requests: the three calls, one after the other, have to share one.
  EXPECT_EQ(server.connectionCount(), 1);
}

// Private values sit in three places: the query written into the path, the query list and a
// header. The text may hold none of them, so the path is also cut at its question mark.
TEST_F(HttpClientTest, ErrorTextNamesMethodAndPathOnly) {
  server.on("GET", "/x", FakeReply{.neverAnswer = true});
  try {
    (void)test::awaitTask(client.send({.path = "/x?secret=1",
                                      .query = {{"device_id", "dev-123"}},
                                      .headers = {{"X-Session-Token", "tok-9"}},
                                      .timeout = 100ms}));
    FAIL() << "no error";
  } catch (const HttpError& e) {
    EXPECT_STREQ(e.what(), "HTTP request failed (timeout): GET /x");
  }
}

TEST_F(HttpClientTest, AClientGoneMidRequestStillEndsTheCall) {
  server.on("GET", "/x", FakeReply{.neverAnswer = true});
  auto local = std::make_unique<HttpClient>(BackendSettings::forLoopback(server.baseAddress()),
                                            HttpClientOptions{.noProxy = true});
  // Fires while run is waiting and destroys the client under the open request. The server never
  // answers and the limit is 5 s, so only this can end the call early; running into the limit
  // would give "timeout" and not "closed".
  QTimer::singleShot(50, [&local] { local.reset(); });
  EXPECT_EQ(describe(run(*local, {.path = "/x", .timeout = 5s})), "closed");
}

// The limits are kept as given: a coarse timer would end a request up to 5 % early (an answer
// due at 14.8 s of a 15 s limit abandoned at 14.3 s).
TEST_F(HttpClientTest, TimeLimitsArePreciseTimers) {
  server.on("GET", "/x", FakeReply{.neverAnswer = true});
  // Builds the reply by hand so that an HttpCall can be made around it directly and its timers
  // looked up. The server never answers, so the call is still open when they are checked.
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.baseAddress() + "/x")));
  // Two limits, the second four times the first, as in the trickle rows above; one timer is
  // expected for each.
  HttpCall call(reply, 15s, 60s, {.maxBytes = 1024});
  const QList<QTimer*> timers = call.findChildren<QTimer*>();
  // The count matters: with no timers found, the loop below would pass without checking anything.
  ASSERT_EQ(timers.size(), 2);
  for (const QTimer* timer : timers) {
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer->isActive());
  }
}

// --- compressed answers -------------------------------------------------------------------------

using test::BodyCoding;

// About a megabyte of answer text that compresses well, but not to nothing.
QByteArray sampleText() {
  QByteArray text;
  // The multiplication spreads the numbers so that neighbours differ. The text is full after about
  // 84,000 rounds, where the product is near 665 million. Past 271,181 rounds it would overflow
  // int, so a much longer text needs a wider type.
  for (int i = 0; text.size() < 1000000; ++i) text += "{\"n\":" + QByteArray::number(i * 7919 % 100003) + "},";
  // The last item usually runs over the end; cutting to exactly 1000000 bytes gives the size the
  // table expects.
  text.truncate(1000000);
  return text;
}

// bomb harms no bytes: it makes the test pack a different, far larger body.
enum class Damage { none, cutInHalf, cutAtClose, corrupt, bomb };

struct CompressedCase {
  const char* name;
  BodyCoding coding;
  Damage damage;
  std::string expected;
  int status = 200;
};

// The answer: `packed` as the damage leaves it, named as the coding.
FakeReply compressedReply(const CompressedCase& c, const QByteArray& packed) {
  const QByteArray encoding = test::contentEncodingOf(c.coding);
  // The starting point for each kind of damage; the cases below change only what their kind needs.
  FakeReply reply{.status = c.status, .headers = {{"Content-Encoding", encoding}}, .body = packed};
  switch (c.damage) {
    case Damage::none:
    case Damage::bomb: break;
    case Damage::cutInHalf:
      // The whole length declared, half of it sent, then the connection closed.
      reply.body = packed.left(packed.size() / 2);
      reply.contentLength = packed.size();
      // Far more than the body holds, so all of the half is sent before the connection closes.
      reply.closeAfterBytes = 1 << 30;
      break;
    // Writes the head by hand so that it names no length. The status line is part of that text, so
    // the case's own status plays no role here.
    case Damage::cutAtClose:
      // No length: the close ends the body, half-way through the stream.
      reply.raw = "HTTP/1.1 200 OK\r\nContent-Encoding: " + encoding + "\r\nConnection: close\r\n\r\n" +
                  packed.left(packed.size() / 2);
      reply.closeAfterBytes = 1 << 30;
      break;
    case Damage::corrupt:
      // Sixteen bytes from the middle are changed and the size stays the same, so the declared
      // length is met and only decoding can notice. The packed body must have at least 32 bytes.
      for (qsizetype i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
        reply.body[i] = static_cast<char>(reply.body[i] ^ 0x5A);
      break;
  }
  return reply;
}

class HttpClientCompressed : public HttpClientTest, public ::testing::WithParamInterface<CompressedCase> {};

TEST_P(HttpClientCompressed, ABodyIsWholeOrTheRequestFails) {
  const CompressedCase& c = GetParam();
  // The bomb: twice the client's cap of zeros, about 130 KB on the wire.
  const QByteArray packed = c.damage == Damage::bomb ? test::compressedZeros(qint64(128) << 20, c.coding)
                                                     : test::compressed(sampleText(), c.coding);
  server.on("GET", "/x", compressedReply(c, packed));
  EXPECT_EQ(describe(run(client, {.path = "/x", .timeout = 5s})), c.expected);
  // Qt may ask again once when the connection closes early.
  ASSERT_FALSE(server.requests().isEmpty());
  // The header offers gzip and deflate and nothing else, the codings this table packs its bodies
  // with.
  EXPECT_EQ(server.requests().first().header("Accept-Encoding"), "gzip, deflate");
}

// The same half of a stream ends in two ways. With the whole length declared, the missing bytes
// show as "closed"; without one, the close looks like a regular end and only the unfinished stream
// gives "undecodable". A damaged error answer fails as well and is not reported as a status 500 or
// 503.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientCompressed,
    ::testing::Values(
        CompressedCase{"GzipWhole", BodyCoding::gzip, Damage::none, "status 200 with 1000000 bytes"},
        CompressedCase{"DeflateWhole", BodyCoding::deflate, Damage::none, "status 200 with 1000000 bytes"},
        CompressedCase{"RawDeflateWhole", BodyCoding::rawDeflate, Damage::none, "status 200 with 1000000 bytes"},
        CompressedCase{"GzipCutInHalf", BodyCoding::gzip, Damage::cutInHalf, "closed"},
        CompressedCase{"DeflateCutInHalf", BodyCoding::deflate, Damage::cutInHalf, "closed"},
        CompressedCase{"GzipCutAtClose", BodyCoding::gzip, Damage::cutAtClose, "undecodable"},
        CompressedCase{"GzipCorrupt", BodyCoding::gzip, Damage::corrupt, "undecodable"},
        CompressedCase{"DeflateCorrupt", BodyCoding::deflate, Damage::corrupt, "undecodable"},
        CompressedCase{"GzipBomb", BodyCoding::gzip, Damage::bomb, "too large"},
        CompressedCase{"DeflateBomb", BodyCoding::deflate, Damage::bomb, "too large"},
        // An error answer is judged the same way: its body is read too.
        CompressedCase{"ErrorStatusCorrupt", BodyCoding::gzip, Damage::corrupt, "undecodable", 500},
        CompressedCase{"ErrorStatusCutInHalf", BodyCoding::gzip, Damage::cutInHalf, "closed", 503}),
    [](const auto& info) { return std::string(info.param.name); });

// --- bodies taken as they arrive ---------------------------------------------------------------

TEST_F(HttpClientTest, AStreamedBodyPassesTheCapAndKeepsItsOwn) {
  HttpClient capped(BackendSettings::forLoopback(server.baseAddress()), {.maxBodyBytes = 1000, .noProxy = true});
  // Given as a function of the request and not as a ready reply, so each of the two requests made
  // for it gets a stream of its own.
  server.on("GET", "/big", [](const test::FakeRequest&) { return FakeReply{.bodyStream = test::datasetStream(200)}; });
  qint64 streamed = 0;
  int pieces = 0;
  // The sink changes this test's counters by reference, and the same request is sent three times,
  // so the counts run on from one call to the next unless they are reset.
  HttpRequest request{.path = "/big",
                      .bodySink = [&](const HttpResponse& head, QByteArrayView piece) {
                        EXPECT_EQ(head.status, 200);
                        streamed += piece.size();
                        ++pieces;
                      },
                      .maxStreamedBytes = 1 << 20};
  // The body went to the sink piece by piece, so none of it is left in the response.
  EXPECT_EQ(describe(run(capped, request)), "status 200 with 0 bytes");
  // More than the 1000 bytes the client allows for a kept body, which shows that its cap does not
  // apply to a streamed one.
  EXPECT_GT(streamed, 1000);
  EXPECT_GE(pieces, 1);
  // Its own cap holds.
  request.maxStreamedBytes = 5000;
  EXPECT_EQ(describe(run(capped, request)), "too large");
  // Another status keeps its body in the answer, under the client's cap.
  server.on("GET", "/big", FakeReply::json("{\"error\":1}", 500));
  // Cleared because the two earlier calls added to it; from here on it must stay at 0, since an
  // answer with status 500 is not to reach the sink.
  streamed = 0;
  EXPECT_EQ(describe(run(capped, request)), "status 500 with 11 bytes");
  EXPECT_EQ(streamed, 0);
}

TEST_F(HttpClientTest, WhatTheSinkThrowsEndsTheRequest) {
  server.on("GET", "/x", FakeReply{.bodyStream = test::datasetStream(100000)});
  // The sink throws on the first piece it gets. The cap of 1 GiB keeps "too large" from ending the
  // request before that.
  HttpRequest request{.path = "/x",
                      .bodySink = [](const HttpResponse&, QByteArrayView) { throw std::runtime_error("disk full"); },
                      .maxStreamedBytes = qint64(1) << 30};
  try {
    (void)test::awaitTask(client.send(std::move(request)));
    FAIL() << "no error";
  } catch (const HttpError& e) {
    // This handler stands first so that a sink's exception turned into an HttpError is noticed,
    // and not caught by the more general handler below. The exception has to arrive as it was
    // thrown.
    FAIL() << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  // The connection was given up; the next request still goes.
  server.on("GET", "/y", FakeReply::json("{}"));
  // Uses the same client again: the failed transfer must not leave it stuck or hand the leftovers
  // of /x to the next answer.
  EXPECT_EQ(describe(run(client, {.path = "/y"})), "status 200 with 2 bytes");
}

TEST(BackendSettings, BuildValuesAreHttpsOnly) {
  const BackendSettings settings = BackendSettings::fromBuild();
  EXPECT_TRUE(settings.baseAddress.startsWith("https://"));
  EXPECT_FALSE(settings.allowLoopbackHttp);
  EXPECT_TRUE(settings.allows(QUrl(settings.baseAddress + "/sync/v3/manifest")));
  EXPECT_FALSE(settings.allows(QUrl("http://127.0.0.1:8080/sync/v3/manifest")));
  EXPECT_FALSE(settings.allows(QUrl("https://user:pw@api.brumora.invalid/")));
}

}  // namespace
}  // namespace brumora
