/*
 * Queues scrubbed errors in memory and posts them as one JSON batch. `record` fills the deque;
 * `start` arms a repeating timer, and each tick runs `flush`, which wraps `_flush` and swallows
 * what it throws. An entry leaves the deque by trimming, by withdrawn consent or after a reply of
 * 200, so a failed upload leaves its entries for a later tick. Other code can run during both
 * awaits, so `_flush` then checks again that the service still exists and that sharing is still
 * allowed.
 */
#include "services/privacy/telemetry_service.h"

#include "json/json.h"
#include "net/http_client.h"
#include "platform/clock.h"
#include "services/auth/auth_service.h"
#include "services/privacy/data_sharing_service.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace brumora {
namespace {

const QString kTelemetryUploadPath = QStringLiteral("/telemetry/logs");

}  // namespace

json::Object TelemetryEntry::toWire(const QString& appVersion) const {
  json::Object object;
  object["ts"] = ts;
  object["level"] = json::str(level);
  object["message"] = json::str(message);
  if (stack) object["stack"] = json::str(*stack);
  object["app_version"] = json::str(appVersion.isEmpty() ? QStringLiteral("unknown") : appVersion);
  object["platform"] = "windows";
  return object;
}

TelemetryService::TelemetryService(TelemetryDeps deps, TelemetryOptions options, QObject* parent)
    : QObject(parent), _deps(std::move(deps)), _options(options) {
  // With `this` as the receiver, Qt drops the connection when this service is destroyed.
  connect(&_deps.sharing, &DataSharingService::sharingWithdrawn, this, &TelemetryService::onConsentDenied);
}

TelemetryService::~TelemetryService() = default;

void TelemetryService::record(const QString& error, const QString& stack) noexcept {
  try {
    if (_deps.sharing.choice() == DataSharingChoice::denied) return;
    // Scrubbed before cutting, so a cut never leaves part of a secret behind.
    TelemetryEntry entry{
        .ts = _deps.clock.now().toMSecsSinceEpoch(),
        .message = _deps.scrubber.scrub(error).left(TelemetryEntry::kMaxMessage),
        .stack = stack.isEmpty()
                     ? std::nullopt
                     : std::optional(_deps.scrubber.scrub(stack).left(TelemetryEntry::kMaxStack)),
        .sequence = _nextSequence++,
    };
    // The new entry goes in before the trim, so with a limit of 50 the 51st error pushes out the
    // oldest.
    _entries.push_back(std::move(entry));
    while (_entries.size() > _options.maxEntries) _entries.pop_front();
  } catch (...) {
    // Recording an error must never raise one.
  }
}

void TelemetryService::start() {
  scheduleNext();
  QCoro::Task<> uploading = flush();
  (void)uploading;  // runs on; it never throws
}

void TelemetryService::scheduleNext() {
  // The next tick is armed before the upload begins, so a slow or failed upload does not break the
  // cycle; a tick that comes while one is running finds `_uploading` set and sends nothing.
  _timer = _deps.clock.callAfter(_options.uploadInterval, [this] {
    scheduleNext();
    QCoro::Task<> uploading = flush();
    (void)uploading;
  });
}

// `_nextSequence` keeps counting, so the reply to an upload under way cannot remove errors
// recorded after this.
void TelemetryService::onConsentDenied() { _entries.clear(); }

QCoro::Task<> TelemetryService::flush() {
  try {
    co_await _flush();
  } catch (...) {
    // Telemetry never lets its own errors out.
  }
}

QCoro::Task<> TelemetryService::_flush() {
  if (_uploading || _entries.empty() || !_deps.sharing.isAllowed()) co_return;
  _uploading = true;
  QPointer<TelemetryService> self(this);
  try {
    const std::optional<HttpHeaders> headers = co_await _deps.auth.authHeaders();
    if (!self) co_return;
    // `back()` below needs a non-empty deque, and consent may have been withdrawn while the
    // headers were awaited.
    if (headers && _deps.sharing.isAllowed() && !_entries.empty()) {
      json::Array sent;
      for (const TelemetryEntry& entry : _entries) sent.push_back(entry.toWire(_deps.appVersion));
      // Every entry kept later has a higher sequence; those kept now and not trimmed meanwhile
      // are exactly the ones at or below the last one sent.
      const quint64 lastSent = _entries.back().sequence;
      json::Object body;
      body["entries"] = std::move(sent);
      HttpRequest request{
          .method = "POST",
          .path = kTelemetryUploadPath,
          .headers = *headers,
          .body = QByteArray::fromStdString(json::write(body)),
          .timeout = _options.requestTimeout,
          .abortWith = this,
      };
      const HttpResponse response = co_await _deps.http.send(std::move(request));
      if (!self) co_return;
      if (response.status == 200 && _deps.sharing.isAllowed()) {
        // With 1 to 3 sent and 4 recorded meanwhile, `lastSent` is 3 and entry 4 stays.
        std::erase_if(_entries, [lastSent](const TelemetryEntry& e) { return e.sequence <= lastSent; });
      }
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    qWarning().noquote() << "[TelemetryService] flush error:" << e.what();
  }
  _uploading = false;
}

}  // namespace brumora
