#pragma once

// For targets whose input is a back end's answer: the process's application object, a local
// server on 127.0.0.1 that gives every request the answer of the current input, and the HTTP
// client of the program pointed at it. One of each for the whole run.

#include "fuzz/fuzz_target.h"
#include "net/http_client.h"
#include "support/await_task.h"
#include "support/fake_http_server.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>

namespace brumora::fuzz {

class Loopback {
 public:
  // Made once, from LLVMFuzzerInitialize.
  static Loopback& instance(int* argc, char*** argv) {
    static Loopback loopback(argc, argv);
    return loopback;
  }

  // Every request until the next call gets this answer.
  void answer(test::FakeReply reply) {
    _server->clearRequests();
    _server->clearTraffic();
    _server->setFallback([reply = std::move(reply)](const test::FakeRequest&) { return reply; });
  }
  // A JSON answer with this status and body.
  void answerJson(int status, QByteArray body) { answer(test::FakeReply::json(std::move(body), status)); }
  // These bytes as they stand, then the connection closed.
  void answerRaw(QByteArray bytes) {
    const qint64 length = bytes.size();
    answer({.raw = std::move(bytes), .closeAfterBytes = length});
  }

  [[nodiscard]] HttpClient& client() { return *_client; }
  [[nodiscard]] int requests() const { return static_cast<int>(_server->requests().size()); }

  // A short pause limit: the server answers at once or not at all.
  static constexpr std::chrono::milliseconds kTimeout{2000};

 private:
  Loopback(int* argc, char*** argv)
      : _app(*argc, *argv),
        _server(std::make_unique<test::FakeHttpServer>()),
        _client(std::make_unique<HttpClient>(BackendSettings::forLoopback(_server->baseAddress()),
                                             HttpClientOptions{.maxBodyBytes = 64 * 1024, .noProxy = true})) {
    if (qgetenv("FUZZ_VERBOSE").isEmpty()) silenceDiagnostics();
  }

  QCoreApplication _app;
  std::unique_ptr<test::FakeHttpServer> _server;
  std::unique_ptr<HttpClient> _client;
};

}  // namespace brumora::fuzz
