// The answers of the synchronisation, sign-in and administrator services as they arrive: each
// request made by the service itself, through the program's HTTP client, to a local server that
// answers with the input.
// The first byte chooses the request (bits 0-3) and the answer's status (bits 4-6); the rest is
// the answer's body.
// Promises: the service gives what its reader gives for the same body, or fails as it says it
// does: synchronisation calls throw SyncApiException with the status and the body's length (its
// text form never showing the body) for a refused request, the reader's json::JsonError for a
// body that does not read, and "get made no progress" when an answer leaves keys to ask for again
// and again; a push refused as too large marks its one item so. The sign-in takes the token and
// the account the body names, or fails as a wrong code; the session check gives the body's
// profile, ends a session the back end revoked (naming the device that took it over) and asks a
// failing back end three times. The administrator's lists are the body's elements read one by
// one, empty for a request that failed, an AdminListError for a list of the wrong shape; a game
// package is read whole or not at all; a password is accepted only for a body with a token.

#include "fuzz/fuzz_loopback.h"
#include "platform/memory_secret_store.h"
#include "platform/url_launcher.h"
#include "services/admin/admin_service.h"
#include "services/auth/auth_errors.h"
#include "services/auth/auth_service.h"
#include "services/auth/auth_service_parts.h"
#include "services/sync/protocol/sync_answers.h"
#include "services/sync/protocol/sync_api_exception.h"
#include "services/sync/protocol/sync_api_v3.h"
#include "storage/memory_preference_store.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

using namespace brumora;

namespace {

fuzz::Loopback* loopback = nullptr;

constexpr int kStatuses[] = {200, 200, 200, 200, 401, 413, 500, 404};

std::string itemText(const SyncItem& item) { return json::write(item.toJson()); }

std::string itemsText(const std::vector<SyncItem>& items) {
  std::string out;
  for (const SyncItem& item : items) out += itemText(item) + "\n";
  return out;
}

// --- synchronisation ------------------------------------------------------------------------------

SyncApiV3 syncApi() {
  return SyncApiV3(loopback->client(),
                   []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); },
                   SyncApiV3Options{.timeout = fuzz::Loopback::kTimeout});
}

// A refused request's failure, as the text form promises.
void checkRefused(const SyncApiException& e, int status, const QByteArray& body) {
  FUZZ_CHECK(e.status() == status);
  FUZZ_CHECK(e.bodyLength() == body.size());
  FUZZ_CHECK(e.toString() == QStringLiteral("SyncApiException(%1, body of %2 bytes)").arg(status).arg(body.size()));
  // The body's first bytes, a character cut at their end aside.
  FUZZ_CHECK(e.message().has_value());
  const QString whole = QString::fromUtf8(body);
  const QString& kept = *e.message();
  QString uncut = kept;
  for (int i = 0; i < 3 && uncut.endsWith(QChar(0xFFFD)); ++i) uncut.chop(1);
  FUZZ_CHECK(whole.startsWith(uncut));
}

// The items of a manifest or get body as the reader gives them; none when it refuses the body.
std::optional<std::string> readItems(const QByteArray& body, bool holdData, QStringList* rest = nullptr) {
  try {
    const json::Object answer = decodeSyncAnswer(body, "fuzz");
    SyncAnswerItems read;
    readSyncAnswerItems(answer, read, holdData);
    if (rest != nullptr) *rest = readSyncGetRest(answer);
    return itemsText(read.items);
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
}

void checkManifest(int status, const QByteArray& body) {
  SyncApiV3 api = syncApi();
  const std::optional<std::string> expected = readItems(body, false);
  try {
    const std::vector<SyncItem> items = test::awaitTask(api.manifest());
    FUZZ_CHECK(status == 200 && expected && itemsText(items) == *expected);
  } catch (const SyncApiException& e) {
    FUZZ_CHECK(status != 200);
    checkRefused(e, status, body);
  } catch (const json::JsonError&) {
    FUZZ_CHECK(status == 200 && !expected);
  }
}

void checkGet(int status, const QByteArray& body, bool holdData) {
  SyncApiV3 api = syncApi();
  const QStringList keys{QStringLiteral("game:a"), QStringLiteral("game:b"), QStringLiteral("team:c")};
  QStringList rest;
  const std::optional<std::string> expected = readItems(body, holdData, &rest);
  try {
    const std::vector<SyncItem> items =
        test::awaitTask(holdData ? api.getHeld(keys) : api.get(keys));
    FUZZ_CHECK(status == 200 && expected && rest.isEmpty());
    FUZZ_CHECK(itemsText(items) == *expected);
  } catch (const SyncApiException& e) {
    if (status != 200) {
      checkRefused(e, status, body);
      return;
    }
    // The same answer again leaves as many keys as were asked for.
    FUZZ_CHECK(expected && !rest.isEmpty());
    FUZZ_CHECK(!e.status() && e.message() == QStringLiteral("get made no progress"));
    FUZZ_CHECK(loopback->requests() == (rest.size() >= keys.size() ? 1 : 2));
  } catch (const json::JsonError&) {
    FUZZ_CHECK(status == 200 && !expected);
  }
}

void checkPush(int status, const QByteArray& body) {
  SyncApiV3 api = syncApi();
  const SyncItem item{.key = QStringLiteral("game:a")};
  std::optional<std::vector<PushResult>> expected;
  try {
    expected = readSyncPushResults(decodeSyncAnswer(body, "fuzz"));
  } catch (const json::JsonError&) {
  }
  try {
    const std::vector<PushResult> results = test::awaitTask(api.push({item}, 1000));
    if (status == 413) {
      FUZZ_CHECK(results.size() == 1 && results[0].key == item.key &&
                 results[0].status == PushStatus::tooLarge);
      return;
    }
    FUZZ_CHECK(status == 200 && expected && results.size() == expected->size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      FUZZ_CHECK(results[i].key == (*expected)[i].key && results[i].status == (*expected)[i].status);
      FUZZ_CHECK(results[i].server.has_value() == (*expected)[i].server.has_value());
      if (results[i].server) FUZZ_CHECK(itemText(*results[i].server) == itemText(*(*expected)[i].server));
    }
  } catch (const SyncApiException& e) {
    FUZZ_CHECK(status != 200 && status != 413);
    checkRefused(e, status, body);
  } catch (const json::JsonError&) {
    FUZZ_CHECK(status == 200 && !expected);
  }
}

// --- sign-in ----------------------------------------------------------------------------------------

struct Account {
  Account()
      : auth(AuthServiceDeps{.preferences = prefs, .secrets = secrets, .http = loopback->client(),
                             .launcher = launcher, .clearAllTombstones = [] {}},
             AuthServiceOptions{.requestTimeout = fuzz::Loopback::kTimeout,
                                .sessionCheckTimeout = fuzz::Loopback::kTimeout,
                                .wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }}) {}
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  FakeUrlLauncher launcher;
  AuthService auth;
};

void checkVerify(int status, const QByteArray& body) {
  Account account;
  // The profile and token the body names; none when the reader refuses it.
  std::optional<std::pair<UserProfile, QString>> expected;
  bool readable = true;
  try {
    const json::Object reply = auth_keys::decodeObject(body, "fuzz");
    const QString token = json::string(reply, "session_token");
    const UserProfile profile{.tgUserId = json::string(reply, "tg_user_id"),
                              .username = json::string(reply, "username")};
    if (!token.isEmpty()) expected.emplace(profile, token);
  } catch (const json::JsonError&) {
    readable = false;
  }
  try {
    const UserProfile profile = test::awaitTask(account.auth.authVerify(QStringLiteral("123456")));
    FUZZ_CHECK(status == 200 && expected);
    FUZZ_CHECK(profile.tgUserId == expected->first.tgUserId && profile.username == expected->first.username);
    FUZZ_CHECK(account.auth.isLoggedIn());
    FUZZ_CHECK(test::awaitTask(account.auth.getSessionToken()) == expected->second);
  } catch (const AuthVerifyException& e) {
    FUZZ_CHECK(status != 200 || (readable && !expected));
    FUZZ_CHECK(e.error() == AuthVerifyError::invalidCode);
    FUZZ_CHECK(!account.auth.isLoggedIn());
  } catch (const json::JsonError&) {
    FUZZ_CHECK(status == 200 && !readable);
    FUZZ_CHECK(!account.auth.isLoggedIn());
  }
}

void checkSession(int status, const QByteArray& body) {
  Account account;
  std::optional<UserProfile> expected;
  try {
    expected = UserProfile::fromJson(auth_keys::decodeObject(body, "fuzz"));
  } catch (const json::JsonError&) {
  }
  const SessionCheck check = test::awaitTask(account.auth.getMeDetailed(nullptr, QStringLiteral("tok")));
  FUZZ_CHECK(check.sessionRevoked == (status == 401));
  FUZZ_CHECK(loopback->requests() == (status >= 500 ? 3 : 1));
  if (status == 401) {
    FUZZ_CHECK(account.auth.sessionReplaced() == AuthService::replacedBy(body));
  } else {
    FUZZ_CHECK(!account.auth.sessionReplaced());
  }
  FUZZ_CHECK(check.profile == (status == 200 ? expected : std::nullopt));
}

// --- administrator ------------------------------------------------------------------------------

// A record's JSON text without its creation time: a record read without one takes the time it
// was read at, which differs between two readings.
template <typename T>
QString recordText(const T& record) {
  json::Object object = record.toJson();
  object.erase("createdAt");
  return QString::fromStdString(json::write(object));
}

QString textOf(const AdminUser& u) {
  return QStringList{u.tgUserId, u.username, u.fullName, u.teamNames.join(u'|'),
                     u.tournamentNames.join(u'|'), u.recentMatch.value_or(QStringLiteral("-")),
                     u.provider.value_or(QStringLiteral("-")), QString::number(u.gamesCount)}
      .join(u'/');
}
QString textOf(const AdminItemHeader& h) { return h.key + u'/' + QString::fromStdString(json::write(h.raw)); }
QString textOf(const AdminGame& g) {
  return QStringList{g.id, g.redTeamName, g.yellowTeamName, g.discipline, g.createdAt.value_or(QStringLiteral("-")),
                     QString::number(g.ends), QString::number(g.finalRedScore.value_or(-1)),
                     QString::number(g.finalYellowScore.value_or(-1)), g.tournamentId.value_or(QStringLiteral("-")),
                     g.deleted ? QStringLiteral("deleted") : QStringLiteral("kept")}
      .join(u'/');
}
QString textOf(const AdminTacticBoard& b) {
  return b.name + u'/' + recordText(b.board);
}

// The list the body holds under `key` read element by element, empty when the request failed;
// none for a list of the wrong shape.
template <class T>
std::optional<QStringList> expectedList(int status, const QByteArray& body, const char* key) {
  QStringList texts;
  if (status != 200) return texts;
  json::Object reply;
  try {
    reply = auth_keys::decodeObject(body, "fuzz");
  } catch (const json::JsonError&) {
    return texts;
  }
  const json::Value* list = reply.if_contains(key);
  if (list == nullptr || list->is_null()) return texts;
  if (!list->is_array()) return std::nullopt;
  for (const json::Value& element : list->get_array()) {
    if (!element.is_object()) return std::nullopt;
    try {
      texts.append(textOf(T::fromJson(element.get_object())));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return texts;
}

struct Admin {
  Admin() : service(AdminServiceDeps{.preferences = prefs, .secrets = secrets, .http = loopback->client()},
                    AdminServiceOptions{.loginTimeout = fuzz::Loopback::kTimeout,
                                        .requestTimeout = fuzz::Loopback::kTimeout}) {}
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  AdminService service;
};

template <class T>
void checkList(int status, const QByteArray& body, const char* key,
               const std::function<QCoro::Task<QList<T>>(AdminService&)>& fetch) {
  Admin admin;
  const std::optional<QStringList> expected = expectedList<T>(status, body, key);
  try {
    const QList<T> list = test::awaitTask(fetch(admin.service));
    QStringList texts;
    for (const T& element : list) texts.append(textOf(element));
    FUZZ_CHECK(expected && texts == *expected);
  } catch (const AdminListError&) {
    FUZZ_CHECK(!expected);
  }
}

QString packageText(const FullGameInspectionResult& p) {
  QString out = recordText(p.game);
  for (const ShotRecord& s : p.shots) out += recordText(s);
  for (const StonePosition& s : p.stones) out += recordText(s);
  for (const EndScore& s : p.endScores) out += recordText(s);
  return out + (p.isDm ? QStringLiteral("dm") : QStringLiteral("classic")) + (p.deleted ? QStringLiteral("deleted") : QStringLiteral("kept"));
}

void checkPackage(int status, const QByteArray& body) {
  Admin admin;
  std::optional<QString> expected;
  if (status == 200) {
    try {
      const json::Object reply = auth_keys::decodeObject(body, "fuzz");
      const json::Value* item = reply.if_contains("item");
      const json::Value* data = item != nullptr && item->is_object() ? item->get_object().if_contains("data") : nullptr;
      if (data != nullptr && data->is_object()) {
        const json::Value* deleted = item->get_object().if_contains("deleted");
        expected = packageText(FullGameInspectionResult::fromPackage(
            data->get_object(), deleted != nullptr && deleted->is_bool() && deleted->get_bool()));
      }
    } catch (const json::JsonError&) {
    }
  }
  const std::optional<FullGameInspectionResult> package =
      test::awaitTask(admin.service.fetchGamePackage(QStringLiteral("u1"), QStringLiteral("g1")));
  FUZZ_CHECK(package.has_value() == expected.has_value());
  if (package) FUZZ_CHECK(packageText(*package) == *expected);
}

void checkLogin(int status, const QByteArray& body) {
  Admin admin;
  std::optional<QString> token;
  if (status == 200) {
    try {
      const QString issued = json::string(auth_keys::decodeObject(body, "fuzz"), "admin_token");
      if (!issued.isEmpty()) token = issued;
    } catch (const json::JsonError&) {
    }
  }
  const bool accepted = test::awaitTask(admin.service.login(QStringLiteral(" secret ")));
  FUZZ_CHECK(accepted == token.has_value());
  FUZZ_CHECK(admin.service.isAdminLoggedIn() == accepted);
  FUZZ_CHECK(admin.service.token() == token);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  loopback = &fuzz::Loopback::instance(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Within the loopback client's cap on a body.
  if (size == 0 || size > 60000) return 0;
  const int status = kStatuses[(data[0] >> 4) & 7];
  const QByteArray body = fuzz::bytesOf(data + 1, size - 1);
  loopback->answerJson(status, body);
  const QString user = QStringLiteral("u1");
  switch (data[0] & 15) {
    case 0: checkManifest(status, body); break;
    case 1: checkGet(status, body, false); break;
    case 2: checkGet(status, body, true); break;
    case 3: checkPush(status, body); break;
    case 4: checkVerify(status, body); break;
    case 5: checkSession(status, body); break;
    case 6:
      checkList<AdminUser>(status, body, "users", [](AdminService& s) { return s.fetchUsers(); });
      break;
    case 7:
      checkList<AdminItemHeader>(status, body, "items", [user](AdminService& s) {
        return s.fetchItems(user, QStringLiteral("game"));
      });
      break;
    case 8:
      checkList<AdminTacticBoard>(status, body, "tactics",
                                  [user](AdminService& s) { return s.fetchUserTactics(user); });
      break;
    case 9: checkPackage(status, body); break;
    case 10: checkLogin(status, body); break;
    default: {
      // The game listing: the item listing's entries read as games.
      Admin admin;
      std::optional<QStringList> headers = expectedList<AdminItemHeader>(status, body, "items");
      std::optional<QStringList> expected;
      if (headers) {
        expected = QStringList();
        std::optional<json::Object> reply;
        try {
          if (status == 200) reply = auth_keys::decodeObject(body, "fuzz");
        } catch (const json::JsonError&) {
        }
        const json::Array* items = reply ? json::optArray(*reply, "items") : nullptr;
        for (std::size_t i = 0; items != nullptr && i < items->size(); ++i) {
          try {
            expected->append(textOf(AdminGame::fromJson((*items)[i].get_object())));
          } catch (const std::exception&) {
            expected.reset();
            break;
          }
        }
      }
      try {
        const QList<AdminGame> games = test::awaitTask(admin.service.fetchUserGames(user));
        QStringList texts;
        for (const AdminGame& game : games) texts.append(textOf(game));
        FUZZ_CHECK(expected && texts == *expected);
      } catch (const AdminListError&) {
        FUZZ_CHECK(!expected);
      }
      break;
    }
  }
  return 0;
}
