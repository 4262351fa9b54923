// The readers of the synchronisation back end's answers: manifest, get and push bodies, their items
// and verdicts, and the body of a refused request.
// Promises: any body gives the items or a json::JsonError; every item read writes an object that
// reads back to the same item; a refused body keeps its first 4 KiB (a character cut at their end
// aside) and its length, and the failure's text shows the status and that length, never the body.

#include "fuzz/fuzz_target.h"
#include "services/sync/protocol/sync_answers.h"
#include "services/sync/protocol/sync_api_exception.h"

using namespace brumora;

namespace {

void checkItem(const SyncItem& item) {
  FUZZ_CHECK(SyncItem::fromJson(item.toJson()) == item);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body = fuzz::bytesOf(data, size);

  const SyncApiException refused = SyncApiException::fromResponse(500, body);
  FUZZ_CHECK(refused.status() == 500 && refused.bodyLength() == body.size());
  FUZZ_CHECK(refused.toString() == QStringLiteral("SyncApiException(500, body of %1 bytes)").arg(body.size()));
  FUZZ_CHECK(QString::fromUtf8(refused.what()) == refused.toString());
  FUZZ_CHECK(refused.message().has_value());
  const QString whole = QString::fromUtf8(body);
  const QString& kept = *refused.message();
  QString uncut = kept;
  for (int i = 0; i < 3 && uncut.endsWith(QChar(0xFFFD)); ++i) uncut.chop(1);
  FUZZ_CHECK(whole.startsWith(uncut));
  if (body.size() <= SyncApiException::kKeptBodyBytes) FUZZ_CHECK(kept == whole);

  json::Object answer;
  try {
    answer = decodeSyncAnswer(body, "/sync/v3/manifest");
  } catch (const json::JsonError&) {
    return 0;
  }
  try {
    SyncAnswerItems items;
    readSyncAnswerItems(answer, items);
    for (const SyncItem& item : items.items) checkItem(item);
  } catch (const json::JsonError&) {
  }
  try {
    (void)readSyncGetRest(answer);
  } catch (const json::JsonError&) {
  }
  try {
    for (const PushResult& result : readSyncPushResults(answer)) {
      if (result.server) checkItem(*result.server);
    }
  } catch (const json::JsonError&) {
  }
  return 0;
}
