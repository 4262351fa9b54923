#pragma once

#include "json/json.h"
#include "support/fake_http_server.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace brumora::test {

// The synchronisation back end in memory, over a FakeHttpServer: V3 entities per account, session
// tokens mapped to accounts.
//
// Its rules are our assumptions about the real service, to be confirmed with its owner:
// - a push is accepted when nothing is stored under the key or its "updated_at" is at least the
//   stored one; otherwise the result is "stale" with the stored item (without "key") as "server";
// - the etag is kept as sent; for items with data it must equal etagOf(data), and every mismatch
//   is recorded in `etagMismatches` (tests expect none: it catches integer/real slips);
// - a deletion is kept as a tombstone with etag "deleted" and no data; the manifest lists it and
//   get answers it;
// - get answers at most `getPageSize` keys per request and lists the others in "rest"; keys that
//   were never stored are answered by nothing;
// - a push body over `pushByteLimit` bytes is refused with 413; an item whose compact JSON is over
//   `tooLargeItemBytes` gets "too_large";
// - an unknown or missing session token is answered with 401, a missing "X-App-Platform: windows"
//   with 400, and so is a get without "keys" or a push without "items" and "client_now_ms".
class FakeBackend {
 public:
  explicit FakeBackend(FakeHttpServer& server);

  void addSession(const QString& token, const QString& account);

  // Knobs (0 means no limit).
  int getPageSize = 50;
  qint64 pushByteLimit = 0;
  qint64 tooLargeItemBytes = 0;
  int latencyMs = 0;

  // Stored items per account and key, as the back end would answer them in get.
  QMap<QString, QMap<QString, json::Object>> entities;
  QStringList etagMismatches;
  QList<json::Object> reports;

  void store(const QString& account, json::Object item);
  [[nodiscard]] const json::Object* stored(const QString& account, const QString& key) const;

 private:
  [[nodiscard]] std::optional<QString> accountOf(const FakeRequest& request, FakeReply& refusal) const;
  FakeReply manifest(const FakeRequest& request);
  FakeReply get(const FakeRequest& request);
  FakeReply push(const FakeRequest& request);
  FakeReply report(const FakeRequest& request);
  [[nodiscard]] FakeReply withLatency(FakeReply reply) const;

  QHash<QString, QString> _sessions;
};

}  // namespace brumora::test
