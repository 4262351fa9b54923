#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace brumora {

class HttpClient;

// The back end's answer to "/app/version".
struct VersionReply {
  QString minVersion = QStringLiteral("0.0.0");
  QString latestVersion = QStringLiteral("0.0.0");
  QString updateUrl{};
  bool forceUpdate = false;
};

// What the update dialog offers.
struct UpdateOffer {
  bool forced = false;
  QString latestVersion;
  QString updateUrl;
};

// Asks the back end once whether the running version is still supported.
class VersionCheck {
 public:
  using Numbers = std::array<qint64, 4>;

  explicit VersionCheck(HttpClient& http, std::chrono::milliseconds timeout = std::chrono::seconds(8));

  // The offer for `runningVersion` ("1.4.2+37"), or none: no update due, or the back end could not
  // be asked or gave an unreadable answer (logged). Never throws.
  [[nodiscard]] QCoro::Task<std::optional<UpdateOffer>> fetchOffer(QString runningVersion);

  // Four numbers from a version text split at ".", "+", "_" and "-"; a piece that is not a whole
  // number counts 0, missing places are 0, places after the fourth are ignored.
  [[nodiscard]] static Numbers parse(const QString& text);
  // Whether `a` is lower than `b`, place by place from the left.
  [[nodiscard]] static bool isLower(const QString& a, const QString& b);
  // Forced when the back end demands it or the running version is below the minimum; optional
  // when only a newer version exists.
  [[nodiscard]] static std::optional<UpdateOffer> decide(const VersionReply& reply,
                                                         const QString& runningVersion);
  // Throws json::JsonError on a body that is not an object or a value of the wrong type.
  [[nodiscard]] static VersionReply readReply(const QByteArray& body);

 private:
  HttpClient& _http;
  std::chrono::milliseconds _timeout;
};

}  // namespace brumora
