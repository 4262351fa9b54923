/*
 * Fetches the back end's version requirements and turns them into an optional update offer.
 * fetchOffer sends the request, readReply reads the JSON body, and decide compares versions
 * through isLower, which works on the four numbers from parse. These helpers are static and need
 * no HTTP client.
 */
#include "services/version_check/version_check.h"

#include "json/json.h"
#include "net/http_client.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

namespace brumora {

VersionCheck::VersionCheck(HttpClient& http, std::chrono::milliseconds timeout)
    : _http(http), _timeout(timeout) {}

VersionCheck::Numbers VersionCheck::parse(const QString& text) {
  Numbers numbers{0, 0, 0, 0};
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return numbers;
  static const QRegularExpression separators(QStringLiteral("[.+_\\-]"));
  const QStringList pieces = trimmed.split(separators);
  for (qsizetype i = 0; i < pieces.size() && i < qsizetype(numbers.size()); ++i) {
    const QString& piece = pieces[i];
    // "1.4.2-beta" gives 1, 4, 2, 0. The digit test comes first because toLongLong would also
    // accept spaces around a number; a value too large for 64 bits leaves `ok` false and counts 0.
    const bool digitsOnly = !piece.isEmpty() && std::all_of(piece.begin(), piece.end(), [](QChar c) {
      return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    const qint64 value = digitsOnly ? piece.toLongLong(&ok) : 0;
    numbers[std::size_t(i)] = ok ? value : 0;
  }
  return numbers;
}

bool VersionCheck::isLower(const QString& a, const QString& b) {
  const Numbers x = parse(a);
  const Numbers y = parse(b);
  // Places compare as numbers, so 1.9.0 is lower than 1.10.0.
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i]) return x[i] < y[i];
  }
  return false;
}

std::optional<UpdateOffer> VersionCheck::decide(const VersionReply& reply, const QString& runningVersion) {
  // A forced offer does not need a newer latestVersion. Running 1.4.2+37 against a latest of 1.4.2
  // gives no offer, since 37 is above the missing fourth place, read as 0.
  const bool forced = reply.forceUpdate || isLower(runningVersion, reply.minVersion);
  if (!forced && !isLower(runningVersion, reply.latestVersion)) return std::nullopt;
  return UpdateOffer{.forced = forced, .latestVersion = reply.latestVersion, .updateUrl = reply.updateUrl};
}

VersionReply VersionCheck::readReply(const QByteArray& body) {
  const json::Value value =
      json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), "app/version");
  const json::Object& object = json::asObject(value, "app/version");
  VersionReply reply;
  reply.minVersion = json::string(object, "min_version", reply.minVersion);
  reply.latestVersion = json::string(object, "latest_version", reply.latestVersion);
  reply.updateUrl = json::string(object, "update_url");
  reply.forceUpdate = json::boolean(object, "force_update", false);
  return reply;
}

QCoro::Task<std::optional<UpdateOffer>> VersionCheck::fetchOffer(QString runningVersion) {
  try {
    HttpRequest request{
        .method = "GET",
        .path = QStringLiteral("/app/version"),
        .query = {{QStringLiteral("platform"), QStringLiteral("windows")}},
        .timeout = _timeout,
    };
    const HttpResponse response = co_await _http.send(std::move(request));
    if (response.status != 200) co_return std::nullopt;
    co_return decide(readReply(response.body), runningVersion);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[VersionCheck] error:" << e.what();
  }
  co_return std::nullopt;
}

}  // namespace brumora
