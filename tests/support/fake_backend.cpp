/*
 * Answers the app's HTTP requests in tests from memory. The constructor ties each route of a
 * FakeHttpServer to a handler, which checks the request, reads or changes the maps of sessions and
 * stored data, and returns its reply through withLatency; many routes then let the test's
 * alterReply hook change it. Tokens come from addSession or from the sign-in handlers through
 * signIn, and accountOf turns a token into the account whose data is served. The v3 sync routes
 * keep items by key, the older push and pull keep five lists, and the two do not share data.
 */
#include "support/fake_backend.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <utility>

namespace brumora::test {

namespace {

QByteArray text(const json::Value& value) { return QByteArray::fromStdString(json::write(value)); }

FakeReply error(int status, const char* word) {
  json::Object body;
  body["error"] = word;
  return FakeReply::json(text(body), status);
}

// Copies every field but "data" (copying the data first and dropping it costs seconds on a
// season's worth of games).
json::Object withoutData(const json::Object& item) {
  json::Object copy;
  for (const auto& field : item) {
    if (field.key() != "data") copy.emplace(field.key(), field.value());
  }
  return copy;
}

// legacyPush creates the missing ones of these before it fills them, and legacyPull answers with
// all of them. The table of identities in legacyPush must name the same lists, since it takes each
// one as an array.
constexpr const char* kLegacyLists[] = {"games", "teams", "dm_teams", "tournaments", "tactics"};

// Replaces the record with the same `identity` or appends it.
void upsert(json::Array& list, const json::Object& record, std::string_view identity) {
  // A match is replaced whole and keeps its place in the list; fields are not merged, so one that
  // the new record lacks is gone.
  const QString id = json::string(record, identity);
  for (json::Value& stored : list) {
    if (json::string(stored.as_object(), identity) == id) {
      stored = record;
      return;
    }
  }
  list.emplace_back(record);
}

void dropNamed(json::Array& list, const json::Array* named, std::string_view identity) {
  if (named == nullptr) return;
  // Entries that are not strings are passed over. The set lets a long list be filtered in one
  // pass.
  QSet<QString> names;
  for (const json::Value& v : *named) {
    if (v.is_string()) names.insert(json::toQString(v.as_string()));
  }
  // The records that stay are moved over in their order, and the old list is then replaced as a
  // whole.
  json::Array kept;
  for (json::Value& stored : list) {
    if (!names.contains(json::string(stored.as_object(), identity))) kept.emplace_back(std::move(stored));
  }
  list = std::move(kept);
}

}  // namespace

// The handlers hold `this`, so the backend must stay where it is and outlive the requests the
// server passes to it.
FakeBackend::FakeBackend(FakeHttpServer& server) {
  server.on("GET", QStringLiteral("/sync/v3/manifest"), [this](const FakeRequest& r) { return altered(r, manifest(r)); });
  server.on("POST", QStringLiteral("/sync/v3/get"), [this](const FakeRequest& r) { return altered(r, get(r)); });
  server.on("POST", QStringLiteral("/sync/v3/push"), [this](const FakeRequest& r) { return altered(r, push(r)); });
  server.on("POST", QStringLiteral("/sync/v3/report"), [this](const FakeRequest& r) { return altered(r, report(r)); });
  server.on("POST", QStringLiteral("/sync/push"), [this](const FakeRequest& r) { return altered(r, legacyPush(r)); });
  server.on("GET", QStringLiteral("/sync/pull"), [this](const FakeRequest& r) { return altered(r, legacyPull(r)); });
  // From here to /auth/vk/poll the routes bypass altered(), so a test's alterReply hook never sees
  // sign-in, session or account deletion replies.
  server.on("GET", QStringLiteral("/auth/request"), [this](const FakeRequest& r) { return authRequest(r); });
  server.on("POST", QStringLiteral("/auth/verify"), [this](const FakeRequest& r) { return authVerify(r); });
  server.on("GET", QStringLiteral("/session/check"), [this](const FakeRequest& r) { return sessionCheck(r); });
  server.on("DELETE", QStringLiteral("/account"), [this](const FakeRequest& r) { return deleteAccount(r); });
  server.on("POST", QStringLiteral("/auth/vk/start"), [this](const FakeRequest& r) { return vkStart(r); });
  server.on("POST", QStringLiteral("/auth/vk/poll"), [this](const FakeRequest& r) { return vkPoll(r); });
  server.on("POST", QStringLiteral("/admin/auth"), [this](const FakeRequest& r) { return altered(r, adminAuth(r)); });
  server.on("GET", QStringLiteral("/admin/users/list"),
            [this](const FakeRequest& r) { return altered(r, adminUsersList(r)); });
  // The user id is part of the path, so these two match by prefix and userAndRest takes the path
  // apart.
  server.onPrefix("GET", QStringLiteral("/admin/user/"),
                  [this](const FakeRequest& r) { return altered(r, adminUser(r)); });
  server.onPrefix("GET", QStringLiteral("/admin/v3/user/"),
                  [this](const FakeRequest& r) { return altered(r, adminV3User(r)); });
  server.on("GET", QStringLiteral("/admin/ai/export"), [this](const FakeRequest& r) { return altered(r, adminExport(r)); });
  server.on("POST", QStringLiteral("/account/data_sharing"), [this](const FakeRequest& r) { return altered(r, uploadConsent(r)); });
  server.on("POST", QStringLiteral("/telemetry/logs"), [this](const FakeRequest& r) { return altered(r, uploadTelemetry(r)); });
  server.on("GET", QStringLiteral("/app/version"), [this](const FakeRequest& r) { return altered(r, appVersion(r)); });
}

// Indexing `entities` creates the account's empty item map, so the account is present there before
// its first push. Unlike signIn, this ends no earlier session of the account.
void FakeBackend::addSession(const QString& token, const QString& account) {
  _sessions.insert(token, account);
  (void)entities[account];
}

QString FakeBackend::signIn(const QString& account, const QString& device, const QString& platform) {
  // An account signed in here keeps one session: its earlier tokens move to replacedSessions with
  // the platform of the new sign-in, which sessionCheck reports. keys() returns a list of its own,
  // so entries can be removed during the loop. The new token is added only afterwards, or it would
  // be replaced too.
  for (const QString& other : _sessions.keys(account)) {
    _sessions.remove(other);
    _sessionDevices.remove(other);
    replacedSessions.insert(other, platform);
  }
  // The counter shows the order in which tokens were issued; the random part makes them impossible
  // to predict from it.
  const QString token =
      QStringLiteral("session-%1-%2").arg(++_issued).arg(QUuid::createUuid().toString(QUuid::Id128));
  addSession(token, account);
  _sessionDevices.insert(token, device);
  return token;
}

void FakeBackend::store(const QString& account, json::Object item) {
  // Read into its own variable first: the insert moves `item` away, and the order in which
  // arguments are evaluated is not fixed.
  const QString key = json::requireString(item, "key");
  entities[account].insert(key, std::move(item));
}

QMap<QString, QString> FakeBackend::liveEtags(const QString& account) const {
  QMap<QString, QString> live;
  // The read-only access gives an empty map for an unknown account instead of adding one; the
  // reference keeps that result alive to the end of the function.
  const QMap<QString, json::Object>& items = std::as_const(entities)[account];
  for (auto it = items.cbegin(); it != items.cend(); ++it) {
    // Deleted items stay in the map as marks of the deletion and are left out here.
    if (!json::boolean(*it, "deleted", false)) live.insert(it.key(), json::string(*it, "etag"));
  }
  return live;
}

const json::Object* FakeBackend::stored(const QString& account, const QString& key) const {
  // The pointer leads into the map and holds only until the account's items change. An unknown
  // account and an unknown key both give null, and neither is added.
  auto a = entities.find(account);
  if (a == entities.end()) return nullptr;
  auto it = a->find(key);
  return it == a->end() ? nullptr : &*it;
}

std::optional<QString> FakeBackend::accountOf(const FakeRequest& request, FakeReply& refusal) const {
  // `refusal` is set only when no account is returned. The platform comes first, so a request that
  // lacks both headers gets 400 rather than 401.
  if (request.header("X-App-Platform") != "windows") {
    refusal = error(400, "platform");
    return std::nullopt;
  }
  const QString token = QString::fromUtf8(request.header("X-Session-Token"));
  auto it = _sessions.find(token);
  if (token.isEmpty() || it == _sessions.end()) {
    refusal = error(401, "unauthorized");
    return std::nullopt;
  }
  return *it;
}

FakeReply FakeBackend::altered(const FakeRequest& request, FakeReply reply) const {
  // Runs after the handler has done its work: a push whose reply the hook turns into an error has
  // still stored its items. The reply is this request's own copy.
  if (alterReply) alterReply(request, reply);
  return reply;
}

FakeReply FakeBackend::withLatency(FakeReply reply) const {
  // Only notes the delay in the reply, replacing one set before; the handler itself does not wait.
  reply.delayBeforeHeadersMs = latencyMs;
  return reply;
}

FakeReply FakeBackend::manifest(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  json::Array items;
  // Read through a const reference: iterating a temporary copy would detach it, copying every
  // stored item with its data.
  const QMap<QString, json::Object>& stored = std::as_const(entities)[*account];
  // Deleted items are listed as well, with their mark, so that a client can learn of a deletion
  // made elsewhere.
  for (const json::Object& item : stored) items.push_back(withoutData(item));
  json::Object body;
  body["items"] = std::move(items);
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::get(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  const json::Object asked = json::asObject(json::parse(request.body.toStdString()));
  const json::Array* keys = json::optArray(asked, "keys");
  if (!keys) return withLatency(error(400, "keys"));
  json::Array items;
  json::Array rest;
  int answered = 0;
  for (const json::Value& key : *keys) {
    // Counts the keys looked up, found or not. With a page size of 2 and the keys a, b, c, d, of
    // which b is unknown, `items` holds a alone and `rest` holds c and d. A size of 0 sets no
    // limit.
    if (getPageSize > 0 && answered >= getPageSize) {
      rest.push_back(key);
      continue;
    }
    ++answered;
    // A key with no stored item is passed over without an error; the client sees only that it is
    // absent from the answer.
    if (const json::Object* item = stored(*account, json::toQString(key.get_string()))) {
      items.push_back(*item);
    }
  }
  json::Object body;
  body["items"] = std::move(items);
  // Sent only when keys remain, so its absence tells the client that this was the last page.
  if (!rest.empty()) body["rest"] = std::move(rest);
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::push(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  // Measures the whole body before it is parsed, so a batch refused here stores nothing. A limit
  // of 0 switches the check off.
  if (pushByteLimit > 0 && request.body.size() > pushByteLimit) {
    return withLatency(error(413, "too_large"));
  }
  const json::Object pushed = json::asObject(json::parse(request.body.toStdString()));
  const json::Array* items = json::optArray(pushed, "items");
  // The client's clock only has to be present; its value is not used.
  if (!items || !pushed.contains("client_now_ms")) return withLatency(error(400, "items"));
  json::Array results;
  for (const json::Value& element : *items) {
    json::Object item = element.as_object();
    const QString key = json::requireString(item, "key");
    json::Object result;
    result["key"] = json::str(key);
    // Measures the item as written again here, which can differ from the bytes sent. Only this
    // item is refused, and the rest of the batch goes on.
    if (tooLargeItemBytes > 0 && static_cast<qint64>(json::write(item).size()) > tooLargeItemBytes) {
      result["status"] = "too_large";
      results.push_back(std::move(result));
      continue;
    }
    const json::Object* current = stored(*account, key);
    // Only an older item is stale; an equal time overwrites. With 200 stored, 199 is refused and
    // 200 replaces it. A missing time counts as 0.
    if (current && json::integer(item, "updated_at", 0) < json::integer(*current, "updated_at", 0)) {
      result["status"] = "stale";
      // The stored item goes back so the client can take it over: without the key, which the
      // result already carries, but with its data put back in.
      json::Object server = withoutData(*current);
      server.erase("key");
      if (const auto* data = current->if_contains("data")) server["data"] = *data;
      result["server"] = std::move(server);
      results.push_back(std::move(result));
      continue;
    }
    if (json::boolean(item, "deleted", false)) {
      // A deletion keeps the item as a mark without data. Its etag is set to a fixed word,
      // whatever the client sent.
      item.erase("data");
      item["etag"] = "deleted";
    } else if (const json::Object* data = json::optObject(item, "data")) {
      // A differing etag does not refuse the item: the key is noted for the test to check, and the
      // item is stored with the etag it came with.
      if (json::string(item, "etag") != QString::fromStdString(json::etagOf(*data))) {
        etagMismatches.append(key);
      }
    }
    // `current` may point at the item replaced here, so nothing after this line may use it.
    store(*account, std::move(item));
    result["status"] = "ok";
    results.push_back(std::move(result));
  }
  json::Object body;
  body["items"] = std::move(results);
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::report(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  // Kept whole and in order of arrival, for the test to look at.
  reports.append(json::asObject(json::parse(request.body.toStdString())));
  return withLatency(FakeReply::json("{}"));
}

FakeReply FakeBackend::legacyPush(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  json::Value parsed;
  try {
    parsed = json::parse(request.body.toStdString());
  } catch (const json::JsonError&) {
    return withLatency(error(400, "body"));
  }
  // Text that does not parse and a body that is no object get the same answer, before any stored
  // list is touched.
  if (!parsed.is_object()) return withLatency(error(400, "body"));
  const json::Object& sent = parsed.as_object();
  // The first push of an account creates its entry here; the loop below gives it an empty array
  // for each list it still lacks.
  json::Object& data = legacyData[*account];
  for (const char* key : kLegacyLists) {
    if (!data.contains(key)) data[key] = json::Array();
  }
  // A list the client left out reads as empty, so it adds nothing and counts as 0 in the answer.
  const auto sentList = [&sent](std::string_view key) {
    const json::Array* list = json::optArray(sent, key);
    return list != nullptr ? *list : json::Array();
  };
  // Teams and pairs are matched by name, the rest by id. A team sent under a new name is therefore
  // added beside the old one, unless the old name is also sent as deleted.
  const std::pair<const char*, const char*> identities[] = {
      {"games", "id"}, {"teams", "name"}, {"dm_teams", "name"}, {"tournaments", "id"}, {"tactics", "id"}};
  for (const auto& [key, identity] : identities) {
    json::Array& stored = data[key].as_array();
    for (const json::Value& record : sentList(key)) upsert(stored, record.as_object(), identity);
  }
  // Deletions come after the additions, so a record both sent and named as deleted in one push
  // ends up deleted.
  dropNamed(data["games"].as_array(), json::optArray(sent, "deleted_game_ids"), "id");
  dropNamed(data["tournaments"].as_array(), json::optArray(sent, "deleted_tournament_ids"), "id");
  dropNamed(data["tactics"].as_array(), json::optArray(sent, "deleted_tactic_ids"), "id");
  // Despite its key, this list is matched against names, and it applies to both kinds: a name in
  // it drops the classic team and the pair that bear it.
  dropNamed(data["teams"].as_array(), json::optArray(sent, "deleted_team_ids"), "name");
  dropNamed(data["dm_teams"].as_array(), json::optArray(sent, "deleted_team_ids"), "name");
  json::Object body;
  // These count what was sent, not what changed, and teams and pairs share one number: 3 teams and
  // 2 pairs give 5.
  body["synced_games"] = sentList("games").size();
  body["synced_teams"] = sentList("teams").size() + sentList("dm_teams").size();
  body["synced_tournaments"] = sentList("tournaments").size();
  body["synced_tactics"] = sentList("tactics").size();
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::legacyPull(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  // When a test supplies a stream it replaces the stored lists entirely; the function is called
  // anew for each request.
  if (legacyPullStream) {
    FakeReply reply = FakeReply::json({});
    reply.bodyStream = legacyPullStream();
    return withLatency(reply);
  }
  // An account that never pushed reads as an empty object and is not added; the loop below then
  // answers with five empty lists.
  const json::Object stored = legacyData.value(*account);
  json::Object body;
  for (const char* key : kLegacyLists) {
    const json::Array* list = json::optArray(stored, key);
    body[key] = list != nullptr ? *list : json::Array();
  }
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::authRequest(const FakeRequest& request) {
  if (request.header("X-App-Platform") != "windows") return withLatency(error(400, "platform"));
  const QUrlQuery query(QString::fromLatin1(request.query));
  const QString device = query.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded);
  if (device.isEmpty()) return withLatency(error(400, "device_id"));
  const QString start = QUuid::createUuid().toString(QUuid::Id128);
  // A second request from the same device replaces the first. authVerify asks only whether the
  // device is waiting and does not compare this value.
  _pendingDevices.insert(device, start);
  json::Object body;
  body["deep_link"] = json::str(botLink + QStringLiteral("?start=") + start);
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::authVerify(const FakeRequest& request) {
  if (request.header("X-App-Platform") != "windows") return withLatency(error(400, "platform"));
  const json::Object asked = json::asObject(json::parse(request.body.toStdString()));
  const QString device = json::string(asked, "device_id");
  // An unknown device and a wrong code get the same answer. A wrong code leaves the device
  // waiting, so the next try can still succeed.
  if (!_pendingDevices.contains(device) || json::string(asked, "code") != signInCode) {
    return withLatency(error(401, "invalid_code"));
  }
  // Success uses up the request: sending the same code again gives 401 until the device asks anew.
  _pendingDevices.remove(device);
  const QString token = signIn(signInAccount, device);
  json::Object body;
  body["session_token"] = json::str(token);
  body["tg_user_id"] = json::str(signInAccount);
  body["username"] = json::str(signInUsername);
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::sessionCheck(const FakeRequest& request) {
  const QString token = QString::fromUtf8(request.header("X-Session-Token"));
  // Has to come before accountOf: signIn took the old token out of the sessions, so accountOf
  // would answer with a plain 401 and the client could not tell that another sign-in replaced it.
  if (auto replaced = replacedSessions.find(token); replaced != replacedSessions.end()) {
    json::Object body;
    body["error"] = "session_replaced";
    body["platform"] = json::str(*replaced);
    return withLatency(FakeReply::json(text(body), 401));
  }
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  json::Object body;
  body["tg_user_id"] = json::str(*account);
  // Only the account of the code sign-in has a name here; any other gets an empty one.
  body["username"] = json::str(*account == signInAccount ? signInUsername : QString());
  body["device_id"] = json::str(_sessionDevices.value(token));
  body["vk_linked"] = vkLinkedAccounts.contains(*account);
  // The test's own setting wins over what the account uploaded through uploadConsent. With
  // neither, the field is left out, which a client can tell from a refusal.
  if (dataSharing) {
    body["data_sharing"] = *dataSharing;
  } else if (dataSharingOf.contains(*account)) {
    body["data_sharing"] = dataSharingOf.value(*account);
  }
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::deleteAccount(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  // Ends all sessions of the account, not just the one that asked, so its other tokens get 401
  // from now on.
  for (const QString& token : _sessions.keys(*account)) {
    _sessions.remove(token);
    _sessionDevices.remove(token);
  }
  entities.remove(*account);
  deletedAccounts.append(*account);
  return withLatency(FakeReply::json("{}"));
}

// --- administrator ----------------------------------------------------------------------------

namespace {

// The user id and the rest of a per-user path: "/admin/user/<id>/teams" -> ("<id>" decoded, "teams").
std::optional<std::pair<QString, QString>> userAndRest(const QString& path, const QString& prefix) {
  const QString tail = path.mid(prefix.size());
  const qsizetype slash = tail.indexOf(u'/');
  // Refuses a path with no slash after the id, and one whose id is empty.
  if (slash <= 0) return std::nullopt;
  // Split first and decoded after, so an encoded slash stays inside the id: the tail "a%2Fb/teams"
  // has its slash at 5 and gives "a/b" and "teams".
  return std::pair(QUrl::fromPercentEncoding(tail.left(slash).toLatin1()), tail.mid(slash + 1));
}

// The listing entry of a stored item: everything but the data, and a game's summary fields.
json::Object listingEntry(const json::Object& item) {
  json::Object entry = withoutData(item);
  const json::Object* data = json::optObject(item, "data");
  if (data == nullptr || !json::string(item, "key").startsWith(QLatin1String("game:"))) return entry;
  for (const char* key : {"id", "redTeamName", "yellowTeamName", "discipline", "createdAt", "ends",
                          "finalRedScore", "finalYellowScore", "tournamentId"}) {
    // A summary field that the game's data lacks is left out rather than sent as null.
    if (const json::Value* value = data->if_contains(key)) entry[key] = *value;
  }
  return entry;
}

// The request's body as a JSON object, or none when it is not one.
std::optional<json::Object> bodyObject(const FakeRequest& request) {
  // A parse failure ends as none instead of leaving the handler, so the caller can answer 400.
  try {
    const json::Value value = json::parse(request.body.toStdString());
    if (value.is_object()) return value.get_object();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::optional<FakeReply> FakeBackend::adminRefusal(const FakeRequest& request) const {
  // The reverse of accountOf: an empty result means go on. The refusal already carries the
  // latency, so handlers return it as it is.
  if (request.header("X-App-Platform") != "windows") return withLatency(error(400, "platform"));
  const QByteArray token = request.header("X-Admin-Token");
  // An empty token is refused by itself, so it does not pass even when adminToken is empty too.
  if (token.isEmpty() || QString::fromUtf8(token) != adminToken) return withLatency(error(401, "unauthorized"));
  return std::nullopt;
}

FakeReply FakeBackend::adminAuth(const FakeRequest& request) {
  if (request.header("X-App-Platform") != "windows") return withLatency(error(400, "platform"));
  const json::Object asked = json::asObject(json::parse(request.body.toStdString()));
  if (json::string(asked, "password") != adminPassword) return withLatency(error(401, "invalid_password"));
  json::Object body;
  body["admin_token"] = json::str(adminToken);
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::adminUsersList(const FakeRequest& request) {
  if (auto refusal = adminRefusal(request)) return *refusal;
  json::Object body;
  body["users"] = adminUsers;
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::adminUser(const FakeRequest& request) {
  if (auto refusal = adminRefusal(request)) return *refusal;
  const auto parts = userAndRest(request.path, QStringLiteral("/admin/user/"));
  if (!parts) return withLatency(error(404, "not_found"));
  const auto& [user, what] = *parts;
  // The last part of the path chooses the map and is also the key of the list in the answer.
  const QMap<QString, json::Array>* lists = what == QLatin1String("teams")         ? &adminTeams
                                            : what == QLatin1String("tournaments") ? &adminTournaments
                                            : what == QLatin1String("tactics")     ? &adminTactics
                                                                                   : nullptr;
  if (lists == nullptr) return withLatency(error(404, "not_found"));
  json::Object body;
  // A user with no entry gets an empty list and status 200, not 404.
  body[what.toStdString()] = lists->value(user);
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::adminV3User(const FakeRequest& request) {
  if (auto refusal = adminRefusal(request)) return *refusal;
  const auto parts = userAndRest(request.path, QStringLiteral("/admin/v3/user/"));
  if (!parts) return withLatency(error(404, "not_found"));
  const auto& [user, what] = *parts;
  const QUrlQuery query(QString::fromLatin1(request.query));
  // The same items that the v3 sync routes store, so an administrator sees what a client pushed.
  // An unknown user reads as having none.
  const QMap<QString, json::Object>& items = std::as_const(entities)[user];
  json::Object body;
  if (what == QLatin1String("items")) {
    const QString kind = query.queryItemValue(QStringLiteral("kind"), QUrl::FullyDecoded);
    const bool withDeleted = query.queryItemValue(QStringLiteral("include_deleted")) == QLatin1String("1");
    json::Array listed;
    for (const json::Object& item : items) {
      // The colon is part of the prefix, so the kind "game" matches "game:1" but not "games:1".
      // Without a kind the prefix is a bare colon.
      if (!json::string(item, "key").startsWith(kind + u':')) continue;
      if (!withDeleted && json::boolean(item, "deleted", false)) continue;
      listed.push_back(listingEntry(item));
    }
    body["items"] = std::move(listed);
  } else if (what == QLatin1String("item")) {
    const QString key = query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    const json::Object* item = stored(user, key);
    if (item == nullptr) return withLatency(error(404, "not_found"));
    // Given whole, with its data, and also when it is marked as deleted.
    body["item"] = *item;
  } else {
    return withLatency(error(404, "not_found"));
  }
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::adminExport(const FakeRequest& request) {
  if (auto refusal = adminRefusal(request)) return *refusal;
  FakeReply reply{.status = 200, .headers = {{"Content-Type", adminDatasetType}}, .body = adminDataset};
  // Asked for a new stream at each request, so a repeated download starts from the beginning again
  // if the test's function builds one each time.
  if (adminDatasetStream) reply.bodyStream = adminDatasetStream();
  return withLatency(reply);
}

FakeReply FakeBackend::uploadConsent(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  const std::optional<json::Object> body = bodyObject(request);
  const json::Value* allowed = body ? body->if_contains("allowed") : nullptr;
  const json::Value* version = body ? body->if_contains("version") : nullptr;
  // Both types are checked, so "true" as text is refused. Nothing is stored before this point, and
  // a body that is no object ends here as well.
  if (!allowed || !allowed->is_bool() || !version || !version->is_string()) {
    return withLatency(error(400, "consent"));
  }
  // sessionCheck reads the latest answer from here, while the list below keeps every upload in
  // order.
  dataSharingOf.insert(*account, allowed->get_bool());
  consentUploads.append(*body);
  return withLatency(FakeReply::json("{}"));
}

FakeReply FakeBackend::uploadTelemetry(const FakeRequest& request) {
  FakeReply refusal;
  const auto account = accountOf(request, refusal);
  if (!account) return withLatency(refusal);
  const std::optional<json::Object> body = bodyObject(request);
  const json::Value* entries = body ? body->if_contains("entries") : nullptr;
  if (!entries || !entries->is_array()) return withLatency(error(400, "entries"));
  // All or nothing: entries are gathered here first, so when the second of three is incomplete
  // none of them is kept.
  QList<json::Object> received;
  for (const json::Value& entry : entries->get_array()) {
    const json::Object* object = entry.if_object();
    // The time must be an integer; the other four fields only have to be present, whatever their
    // type.
    const bool complete = object && object->contains("ts") && object->at("ts").is_int64() &&
                          object->contains("level") && object->contains("message") &&
                          object->contains("app_version") && object->contains("platform");
    if (!complete) return withLatency(error(400, "entry"));
    received.append(*object);
  }
  telemetryEntries.append(received);
  return withLatency(FakeReply::json("{}"));
}

FakeReply FakeBackend::appVersion(const FakeRequest& request) {
  const QUrlQuery query(QString::fromLatin1(request.query));
  // The platform comes from the query here, not from the header that the other routes read.
  if (query.queryItemValue(QStringLiteral("platform")) != QLatin1String("windows")) {
    return withLatency(error(400, "platform"));
  }
  return withLatency(FakeReply::json(text(versionReply)));
}

// --- VK ID -------------------------------------------------------------------------------------

FakeReply FakeBackend::vkStart(const FakeRequest& request) {
  if (request.header("X-App-Platform") != "windows") return withLatency(error(400, "platform"));
  if (!vkConfigured) return withLatency(error(503, "vk_not_configured"));
  const json::Object asked = json::asObject(json::parse(request.body.toStdString()));
  const QString device = json::string(asked, "device_id");
  const QString mode = json::string(asked, "mode");
  if (device.isEmpty() || (mode != u"login" && mode != u"link")) return withLatency(error(400, "bad_request"));
  VkPending pending{.pollToken = QUuid::createUuid().toString(QUuid::Id128), .device = device};
  // Linking needs a signed-in account; a login ignores any session token sent along.
  if (mode == u"link") {
    FakeReply refusal;
    const auto account = accountOf(request, refusal);
    if (!account) return withLatency(refusal);
    // Stays empty for a login, which is how vkPoll later tells the two modes apart.
    pending.linkAccount = *account;
  }
  const QString loginId = QUuid::createUuid().toString(QUuid::Id128);
  json::Object body;
  body["auth_url"] = json::str(vkAuthUrl);
  body["login_id"] = json::str(loginId);
  body["poll_token"] = json::str(pending.pollToken);
  body["confirm_code"] = json::str(vkConfirmCode);
  // Moved in only after the body has taken its copy of the poll token.
  _vkPending.insert(loginId, std::move(pending));
  return withLatency(FakeReply::json(text(body)));
}

FakeReply FakeBackend::vkPoll(const FakeRequest& request) {
  const json::Object asked = json::asObject(json::parse(request.body.toStdString()));
  const QString loginId = json::string(asked, "login_id");
  auto it = _vkPending.find(loginId);
  // The login id alone is not enough: a wrong poll token gets the same answer as an unknown login,
  // and the login stays.
  if (it == _vkPending.end() || it->pollToken != json::string(asked, "poll_token")) {
    return withLatency(error(404, "not_found"));
  }
  // Each poll uses up one scripted answer, and an empty script means still pending. With
  // "pending", "503", "done" the first poll waits, the second fails with status 503, and the third
  // finishes the login.
  const QString answer = vkPolls.isEmpty() ? QStringLiteral("pending") : vkPolls.takeFirst();
  json::Object body;
  if (answer == u"gone") {
    _vkPending.erase(it);
    return withLatency(error(404, "not_found"));
  }
  bool isNumber = false;
  const int status = answer.toInt(&isNumber);
  // A number stands for a passing failure: the login is kept, so the client can poll again.
  if (isNumber) return withLatency(error(status, "unavailable"));
  if (answer.startsWith(u"error:")) {
    _vkPending.erase(it);
    body["status"] = "error";
    // The prefix is 6 characters long, so "error:denied" sends the word "denied", and "error:"
    // alone sends none.
    const QString word = answer.mid(6);
    if (!word.isEmpty()) body["error"] = json::str(word);
    return withLatency(FakeReply::json(text(body)));
  }
  if (answer != u"done") {
    body["status"] = "pending";
    return withLatency(FakeReply::json(text(body)));
  }
  // Copied before the erase destroys the entry; a finished login cannot be polled again.
  const VkPending pending = *it;
  _vkPending.erase(it);
  body["status"] = "done";
  // A login opens a new session, which ends the account's earlier ones. A link keeps the session
  // it was started from, so its answer holds the status alone, and the account is noted once for
  // sessionCheck to report.
  if (pending.linkAccount.isEmpty()) {
    body["session_token"] = json::str(signIn(vkAccount, pending.device));
    body["tg_user_id"] = json::str(vkAccount);
    body["username"] = json::str(vkUsername);
    body["vk_linked"] = true;
  } else if (!vkLinkedAccounts.contains(pending.linkAccount)) {
    vkLinkedAccounts.append(pending.linkAccount);
  }
  return withLatency(FakeReply::json(text(body)));
}

}  // namespace brumora::test
