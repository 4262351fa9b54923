#pragma once

#include "json/json.h"
#include "support/fake_http_server.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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
//   with 400, and so is a get without "keys" or a push without "items" and "client_now_ms";
// - sign-in: "/auth/request" answers a bot link whose "start" value is a random word tied to the
//   device; "/auth/verify" issues a new session for `signInAccount` when the device asked for a
//   code and sends `signInCode` (otherwise 401); "/session/check" answers the session's account
//   (401 with "session_replaced" and the platform for tokens in `replacedSessions`); DELETE
//   "/account" drops the account's sessions and data;
// - a new session ends the account's other sessions: their tokens are answered with 401 from then
//   on, and session check names the platform that took over;
// - VK ID: "/auth/vk/start" answers 503 unless `vkConfigured`, refuses "link" without a session
//   (401) and otherwise names `vkAuthUrl` with a new login id, poll token and `vkConfirmCode`;
//   "/auth/vk/poll" answers 404 for an unknown login id or a wrong poll token, and otherwise the
//   next answer of `vkPolls` ("pending" once they run out). "done" signs `vkAccount` in (login)
//   or marks the session's account as linked (link); "done" and "error" end the pending sign-in;
// - administrator: "/admin/auth" issues `adminToken` for `adminPassword` (401 otherwise); every
//   other administrator route wants "X-Admin-Token" equal to that token (401 otherwise). The
//   per-user routes take the user id as one percent-encoded path segment. Item listings and items
//   come from `entities`; game entries of a listing carry the game's summary fields.
// - "/account/data_sharing" keeps the account's consent ({"allowed", "version"}; 400 without
//   them), which session check then answers as "data_sharing" unless `dataSharing` is set;
// - "/telemetry/logs" keeps the entries sent ({"entries": [...]}; 400 when an entry lacks "ts",
//   "level", "message", "app_version" or "platform");
// - "/app/version?platform=windows" answers `versionReply` (400 for another platform);
// - the older whole-data exchange keeps one data set per account in `legacyData`: POST
//   "/sync/push" (400 unless the body is an object) replaces or appends each sent game,
//   tournament and tactics board by "id" and each team and pair by "name", then drops the games,
//   tournaments and boards named in "deleted_game_ids", "deleted_tournament_ids" and
//   "deleted_tactic_ids" and the teams and pairs named in "deleted_team_ids", and answers the
//   numbers sent as "synced_games", "synced_teams" (teams plus pairs), "synced_tournaments" and
//   "synced_tactics"; GET "/sync/pull" answers the data set with all five arrays. The session
//   and platform checks, `latencyMs` and `alterReply` apply as to the other routes.
class FakeBackend {
 public:
  explicit FakeBackend(FakeHttpServer& server);

  void addSession(const QString& token, const QString& account);
  // A sign-in of `device` without the code exchange: a new token for `account`, the account's other
  // sessions ended.
  QString signIn(const QString& account, const QString& device,
                 const QString& platform = QStringLiteral("windows"));

  // Knobs (0 means no limit).
  int getPageSize = 50;
  qint64 pushByteLimit = 0;
  qint64 tooLargeItemBytes = 0;
  int latencyMs = 0;

  // Stored items per account and key, as the back end would answer them in get.
  QMap<QString, QMap<QString, json::Object>> entities;
  QStringList etagMismatches;
  // Whole-data sets by account: "games", "teams", "dm_teams", "tournaments", "tactics".
  QMap<QString, json::Object> legacyData;
  // When set, "/sync/pull" answers a body made by the stream this gives (one per request) instead
  // of `legacyData`: for data sets too large to hold in a test.
  std::function<FakeBodyStream()> legacyPullStream;
  QList<json::Object> reports;
  // Changes the answers of the synchronisation routes after the back end has done its work: a
  // fault switched on for one request.
  std::function<void(const FakeRequest&, FakeReply&)> alterReply;

  // Sign-in and account.
  QString botLink = QStringLiteral("https://t.me/brumora_bot");
  QString signInCode = QStringLiteral("123456");
  QString signInAccount = QStringLiteral("1001");
  QString signInUsername = QStringLiteral("coach");
  std::optional<bool> dataSharing;              // "data_sharing" of session check answers, for all
  QHash<QString, bool> dataSharingOf;           // account -> consent as uploaded
  QList<json::Object> consentUploads;           // bodies of accepted consent uploads
  QList<json::Object> telemetryEntries;         // every entry of accepted telemetry uploads
  json::Object versionReply;                    // the answer to "/app/version"
  QHash<QString, QString> replacedSessions;     // token -> platform of the device that took over
  QStringList deletedAccounts;
  [[nodiscard]] QStringList sessionsOf(const QString& account) const { return _sessions.keys(account); }

  // VK ID. A poll answer: "pending", "done", "error:<word>" ({"status":"error","error":<word>};
  // "error:" alone sends no word), "gone" (404), or a status number ("503").
  bool vkConfigured = true;
  QString vkAuthUrl = QStringLiteral("https://id.vk.example/authorize?state=s");
  QString vkConfirmCode = QStringLiteral("4821");
  QString vkAccount = QStringLiteral("vk_2002");
  QString vkUsername = QStringLiteral("vk_coach");
  QStringList vkPolls;
  QStringList vkLinkedAccounts;
  [[nodiscard]] int vkPendingCount() const { return static_cast<int>(_vkPending.size()); }

  // Administrator routes. `alterReply` and `latencyMs` apply to them too.
  QString adminPassword = QStringLiteral("master-pass");
  QString adminToken = QStringLiteral("admin-token-1");
  json::Array adminUsers;                       // "users" of "/admin/users/list"
  QMap<QString, json::Array> adminTeams;        // by user id: "teams" of ".../teams"
  QMap<QString, json::Array> adminTournaments;  // "tournaments"
  QMap<QString, json::Array> adminTactics;      // "tactics"
  QByteArray adminDataset;                      // the body of "/admin/ai/export"
  std::function<FakeBodyStream()> adminDatasetStream;  // when set, makes that body instead
  QByteArray adminDatasetType = "application/x-ndjson; charset=utf-8";

  void store(const QString& account, json::Object item);
  // Key -> etag of the account's items that are not deletions.
  [[nodiscard]] QMap<QString, QString> liveEtags(const QString& account) const;
  [[nodiscard]] const json::Object* stored(const QString& account, const QString& key) const;

 private:
  [[nodiscard]] std::optional<QString> accountOf(const FakeRequest& request, FakeReply& refusal) const;
  FakeReply manifest(const FakeRequest& request);
  FakeReply get(const FakeRequest& request);
  FakeReply push(const FakeRequest& request);
  FakeReply report(const FakeRequest& request);
  FakeReply legacyPush(const FakeRequest& request);
  FakeReply legacyPull(const FakeRequest& request);
  FakeReply authRequest(const FakeRequest& request);
  FakeReply authVerify(const FakeRequest& request);
  FakeReply sessionCheck(const FakeRequest& request);
  FakeReply deleteAccount(const FakeRequest& request);
  FakeReply vkStart(const FakeRequest& request);
  FakeReply vkPoll(const FakeRequest& request);
  // Null when the request may pass; otherwise the refusal.
  [[nodiscard]] std::optional<FakeReply> adminRefusal(const FakeRequest& request) const;
  FakeReply adminAuth(const FakeRequest& request);
  FakeReply adminUsersList(const FakeRequest& request);
  FakeReply adminUser(const FakeRequest& request);
  FakeReply adminV3User(const FakeRequest& request);
  FakeReply adminExport(const FakeRequest& request);
  FakeReply uploadConsent(const FakeRequest& request);
  FakeReply uploadTelemetry(const FakeRequest& request);
  FakeReply appVersion(const FakeRequest& request);
  [[nodiscard]] FakeReply withLatency(FakeReply reply) const;
  [[nodiscard]] FakeReply altered(const FakeRequest& request, FakeReply reply) const;

  QHash<QString, QString> _sessions;
  QHash<QString, QString> _sessionDevices;
  QHash<QString, QString> _pendingDevices;  // device -> start value
  int _issued = 0;
  struct VkPending {
    QString pollToken;
    QString device;
    QString linkAccount;  // empty for a sign-in
  };
  QHash<QString, VkPending> _vkPending;  // login id -> pending sign-in
};

}  // namespace brumora::test
