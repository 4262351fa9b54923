// The HTTP client's handling of what a server sends: the status line, the headers, the body and
// its declared length, through a local server that writes the input as it stands and closes; and
// the dataset download's reading of the character set its answer declares.
// The first byte chooses: even, the input is the whole answer; odd, it is a Content-Type value
// (its first line) and the body of a 200 answer to the dataset download.
// Promises: an answer is whole or an HttpError: a body never exceeds the client's cap, and a
// plain body with one declared length holds exactly that many bytes. The dataset is written as
// valid UTF-8, and a body without a declared character set is written as the UTF-8 it holds.

#include "fuzz/fuzz_loopback.h"
#include "platform/memory_secret_store.h"
#include "services/admin/admin_service.h"
#include "storage/memory_preference_store.h"

#include <QBuffer>
#include <QStringDecoder>

using namespace brumora;

namespace {

fuzz::Loopback* loopback = nullptr;

constexpr qint64 kCap = 64 * 1024;  // the loopback client's

bool statusHasBody(int status) { return status >= 200 && status != 204 && status != 304; }

void checkAnswer(const QByteArray& raw) {
  loopback->answerRaw(raw);
  HttpResponse response;
  try {
    response = test::awaitTask(loopback->client().send(
        {.path = QStringLiteral("/fuzz"), .timeout = fuzz::Loopback::kTimeout}));
  } catch (const HttpError& e) {
    FUZZ_CHECK(e.kind() != HttpErrorKind::insecure);
    return;
  }
  FUZZ_CHECK(response.body.size() <= kCap);
  int lengths = 0;
  bool plain = true;
  for (const auto& [name, value] : response.headers) {
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) ++lengths;
    if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) plain = false;
    if (name.compare("Content-Encoding", Qt::CaseInsensitive) == 0 &&
        value.trimmed().toLower() != "identity") {
      plain = false;
    }
  }
  bool ok = false;
  const qint64 declared = response.header("Content-Length").trimmed().toLongLong(&ok);
  if (plain && lengths == 1 && ok && statusHasBody(response.status)) {
    FUZZ_CHECK(response.body.size() == declared);
  }
}

bool isUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  (void)decoder.decode(bytes);
  return !decoder.hasError();
}

// The text of UTF-8 bytes read whole, as UTF-8 (a leading byte order mark dropped).
QByteArray utf8Text(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  return QString(decoder.decode(bytes)).toUtf8();
}

void checkDataset(const QByteArray& input) {
  const qsizetype lineEnd = input.indexOf('\n');
  QByteArray contentType = lineEnd < 0 ? input : input.left(lineEnd);
  contentType.replace('\r', ' ');
  const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
  loopback->answer({.status = 200, .headers = {{"Content-Type", contentType}}, .body = body});
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  AdminService admin(AdminServiceDeps{.preferences = prefs, .secrets = secrets, .http = loopback->client()},
                     AdminServiceOptions{.exportTimeout = fuzz::Loopback::kTimeout});
  QByteArray written;
  QBuffer out(&written);
  out.open(QIODevice::WriteOnly);
  const bool saved = test::awaitTask(admin.exportAiDataset(&out));
  if (!saved) {
    // A body that turns out not to be text at its end fails after its first pieces were written
    // (the caller throws them away); what was written is still the text as far as it went.
    FUZZ_CHECK(isUtf8(written));
    return;
  }
  FUZZ_CHECK(isUtf8(written));
  if (!contentType.contains(';') && isUtf8(body)) FUZZ_CHECK(written == utf8Text(body));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  loopback = &fuzz::Loopback::instance(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    checkAnswer(rest);
  } else {
    checkDataset(rest);
  }
  return 0;
}
