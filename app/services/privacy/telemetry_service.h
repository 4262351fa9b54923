#pragma once

#include "json/json_fwd.h"
#include "services/privacy/sensitive_text.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace brumora {

class AuthService;
class Clock;
class ClockTimer;
class DataSharingService;
class HttpClient;

// One captured error, as kept until it is uploaded. `sequence` tells entries with equal texts
// apart, so an upload removes exactly the entries it sent.
struct TelemetryEntry {
  qint64 ts = 0;
  QString level = QStringLiteral("error");
  QString message;
  std::optional<QString> stack;
  quint64 sequence = 0;

  static constexpr qsizetype kMaxMessage = 2000;
  static constexpr qsizetype kMaxStack = 8000;

  // The upload form: "ts", "level", "message", "stack" (only when there is one), "app_version",
  // "platform".
  [[nodiscard]] json::Object toWire(const QString& appVersion) const;
};

struct TelemetryDeps {
  DataSharingService& sharing;
  AuthService& auth;
  HttpClient& http;
  // The time of capture and the upload timer.
  Clock& clock;
  // Applied to every message and stack before it is kept.
  SensitiveTextScrubber scrubber{};
  // The application's version without build number; "unknown" when empty.
  QString appVersion{};
};

struct TelemetryOptions {
  std::chrono::milliseconds uploadInterval{std::chrono::seconds(300)};
  std::chrono::milliseconds requestTimeout{std::chrono::seconds(10)};
  std::size_t maxEntries = 50;
};

// Keeps the program's uncaught errors in memory (the newest 50, scrubbed and cut to size) and
// uploads them while the user allows data sharing and is signed in: at start and every five
// minutes. Nothing is kept once the user has refused; nothing is written to disk. Never reports
// to the user and never lets an error of its own escape.
class TelemetryService : public QObject {
  Q_OBJECT

 public:
  TelemetryService(TelemetryDeps deps, TelemetryOptions options = {}, QObject* parent = nullptr);
  ~TelemetryService() override;

  // Keeps one error; `stack` empty means none. Never throws.
  void record(const QString& error, const QString& stack = {}) noexcept;
  // (Re)starts the periodic upload and uploads once now, without waiting.
  void start();
  // Uploads what is kept, once; entries recorded meanwhile stay for the next upload.
  QCoro::Task<> flush();
  // Drops everything kept (the user refused or the consent was reset).
  void onConsentDenied();

  [[nodiscard]] const std::deque<TelemetryEntry>& entries() const { return _entries; }
  [[nodiscard]] bool isUploading() const { return _uploading; }

 private:
  void scheduleNext();
  QCoro::Task<> _flush();

  TelemetryDeps _deps;
  TelemetryOptions _options;
  std::deque<TelemetryEntry> _entries;
  quint64 _nextSequence = 1;
  bool _uploading = false;
  std::unique_ptr<ClockTimer> _timer;
};

}  // namespace brumora
