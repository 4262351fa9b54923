/*
 * Signs an administrator in with a password, keeps the issued token in memory and in the secret
 * store, and reads account data and the dataset with it. List fetches go through _list and single
 * items through _item; both end in _getJson, which turns a reply into a JSON object or none and
 * signs out on a 401. The export sends its own request and streams the body through DatasetWriter.
 * A coroutine may resume after the service is gone, so a lifetime watch taken before a wait is
 * checked before members are used again. init, login and logout settle their races through
 * _generation.
 */
#include "services/admin/admin_service.h"

#include "net/http_body.h"
#include "platform/secret_store.h"
#include "storage/preference_store.h"

#include <QDebug>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace brumora {

namespace {

const QString kLoginPath = QStringLiteral("/admin/auth");
const QString kUsersPath = QStringLiteral("/admin/users/list");
const QString kExportPath = QStringLiteral("/admin/ai/export");

// Only the id is passed through pathSegment; `what` is appended as it stands, so callers give it
// fixed path words. An id that pathSegment leaves as 42, with "teams", gives /admin/user/42/teams.
QString userPath(const QString& userId, const char* what) {
  return QStringLiteral("/admin/user/") + HttpClient::pathSegment(userId) + u'/' + QLatin1String(what);
}

// The item listing and the single item live under this prefix; teams, tournaments and tactics use
// userPath instead.
QString v3Path(const QString& userId, const char* what) {
  return QStringLiteral("/admin/v3/user/") + HttpClient::pathSegment(userId) + u'/' + QLatin1String(what);
}

// The view borrows the bytes of `body`, so the array has to live until the parse returns. The
// length is passed along, so a zero byte in the body does not end the text early.
json::Value parseBody(const QByteArray& body, std::string_view what) {
  return json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), what);
}

// The dataset's text is not text in its declared character set.
class DatasetTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A type of its own lets exportAiDataset tell a refused file write from a decoding or transfer
// error and answer notWritten.
class DatasetWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decoder that tells whether it still holds the start of a character.
class DatasetDecoder : public QStringDecoder {
 public:
  DatasetDecoder(const char* name, bool builtIn)
      : QStringDecoder(name), _builtIn(builtIn) {}

  // Bytes of an unfinished character left over at the end, or a sequence the set refuses.
  [[nodiscard]] bool endsInsideCharacter() {
    // Qt counts here what it holds back of an incomplete sequence: UTF-8 input ending in a lone C3
    // byte leaves the count above zero.
    if (state.remainingChars != 0) return true;
    // For Qt's own converters a count of zero settles the question, so they need no probe.
    if (_builtIn) return false;
    // Converters outside Qt keep unfinished characters to themselves: a line break, whole in
    // every ASCII-based set, comes out alone only when nothing was held.
    const QString flushed = decode(QByteArrayView("\n", 1));
    // A held lead byte either makes the probe an error or puts something else in front of the line
    // break, so only exactly one line break passes. The probe feeds the decoder a byte that is not
    // in the dataset: call this once, after the last piece.
    return hasError() || flushed != QStringLiteral("\n");
  }

 private:
  // Tells whether the count in `state` can be relied on or the line-break probe is needed.
  bool _builtIn;
};

// Writes the dataset's text to a file as UTF-8, decoded by the character set the answer declares;
// refuses a body that is not text in that set rather than writing replacement characters.
class DatasetWriter {
 public:
  // The device is borrowed: it must be open and outlive the writer. The decoder is made later, in
  // start, because the character set is known only from the response head.
  explicit DatasetWriter(QIODevice* out) : _out(out) {}

  // The decoder keeps its state from piece to piece, so a character split between two pieces comes
  // out whole with the second. If one piece ends in C3 and the next begins with A9, the first
  // writes nothing for it and the second writes "é".
  void write(const HttpResponse& head, QByteArrayView piece) {
    start(head);
    // The type must be QString: decode returns a lazy object, and only its conversion runs the
    // decoder. With auto, hasError below would be asked before a byte was read.
    const QString text = _decoder->decode(piece);
    // The decoder tells that something failed but not where, so the message gives the range of the
    // piece: with 4096 bytes read before and a piece of 1000, bytes 4096 to 5096.
    if (_decoder->hasError()) {
      throw DatasetTextError("the dataset holds bytes that are not " + _charset.toStdString() + " text (within bytes " +
                             std::to_string(_read) + " to " + std::to_string(_read + piece.size()) + ")");
    }
    // Counts bytes as received, not as written, and moves only after the piece has decoded, so
    // that an error message still has the start of the failing piece.
    _read += piece.size();
    const QByteArray utf8 = text.toUtf8();
    // A short count and the -1 of an error both differ from the size. A piece that yields no text
    // yet writes zero bytes and passes.
    if (_out->write(utf8) != utf8.size()) throw DatasetWriteError("the file could not be written");
  }
  // Also for an empty body: its character set must still be one we know.
  void start(const HttpResponse& head) {
    // The first head fixes the character set for the whole body; later calls change nothing.
    if (_decoder) return;
    const QByteArray charset = httpCharsetOf(head.header("Content-Type"));
    _charset = charset.isEmpty() ? QByteArray("UTF-8") : charset;
    // This asks only about the encodings Qt implements itself. A name outside that list may still
    // give a valid decoder where Qt is built with ICU, and such a decoder needs the probe at the
    // end.
    const bool builtIn = QStringConverter::encodingForName(_charset.constData()).has_value();
    _decoder.emplace(_charset.constData(), builtIn);
    // Checked before the first decode, so a body in an unknown set is refused before a byte of it
    // reaches the file.
    if (!_decoder->isValid()) throw DatasetTextError("unknown character set " + charset.toStdString());
  }
  // After the whole body: nothing may be left of an unfinished character.
  void finish(const HttpResponse& head) {
    start(head);
    if (_decoder->endsInsideCharacter())
      throw DatasetTextError("the dataset ends inside a " + _charset.toStdString() + " character");
  }

 private:
  QIODevice* _out;
  QByteArray _charset;
  qint64 _read = 0;
  // Empty until start has seen a response head; its presence is also the mark that the character
  // set is chosen.
  std::optional<DatasetDecoder> _decoder;
};

}  // namespace

// The dependencies are held as references, so the preferences, the secret store and the HTTP
// client must outlive the service. Nothing is read here: there is no token until init or login has
// run.
AdminService::AdminService(AdminServiceDeps deps, AdminServiceOptions options, QObject* parent)
    : QObject(parent), _deps(deps), _options(options) {}

AdminService::~AdminService() = default;

// --- the session -------------------------------------------------------------------------------

void AdminService::_setToken(std::optional<QString> token) {
  _token = std::move(token);
  const bool loggedIn = isAdminLoggedIn();
  // Observers hear only of a change between signed in and signed out. Replacing one non-empty
  // token by another sends no signal, and an empty token counts as signed out.
  if (loggedIn == _loggedIn) return;
  // Stored before the signal, so a slot that asks loggedIn() gets the new state.
  _loggedIn = loggedIn;
  Q_EMIT loggedInChanged(_loggedIn);
}

QCoro::Task<> AdminService::init() {
  const auto alive = _lifetime.watch();
  // Taken before the first wait, so that a login or logout from here on shows as a different
  // number.
  const int generation = _generation;
  std::optional<QString> token;
  bool readFailed = false;
  try {
    token = co_await _deps.secrets.read(kTokenKey);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AdminService] token read error:" << e.what();
    readFailed = true;
  }
  if (!alive) co_return;

  std::optional<QString> legacy;
  try {
    // Read even when the secret store gave a token, because the old copy has to be removed in that
    // case too.
    legacy = _deps.preferences.getString(kTokenKey);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AdminService] old token key error:" << e.what();
  }
  if (legacy) {
    // The secret store's token takes precedence; the old one steps in only when the store had none
    // or could not be read. An empty old value is just removed.
    if (!token && !legacy->isEmpty()) {
      // Kept for this run even when the secret store refuses it; it is never left in preferences.
      token = *legacy;
      try {
        co_await _deps.secrets.write(kTokenKey, *legacy);
      } catch (const std::exception& e) {
        qWarning().noquote() << "[AdminService] token move error:" << e.what();
      }
      if (!alive) co_return;
    }
    try {
      _deps.preferences.remove(kTokenKey);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[AdminService] old token key error:" << e.what();
    }
  }
  // A login or logout while the store was read decides.
  if (generation != _generation) co_return;
  if (readFailed && !token) co_return;  // keep what this run holds
  // An empty stored string becomes no token, so token() does not hand out an empty one.
  _setToken(token && !token->isEmpty() ? token : std::nullopt);
}

QCoro::Task<bool> AdminService::login(QString password) {
  const auto alive = _lifetime.watch();
  json::Object body;
  body["password"] = json::str(password.trimmed());
  // Both limits are loginTimeout, 10 seconds by default, so neither a pause nor the whole exchange
  // can run longer.
  HttpRequest request{
      .method = "POST",
      .path = kLoginPath,
      .headers = {{"Content-Type", "application/json"}, {"X-App-Platform", "windows"}},
      .body = QByteArray::fromStdString(json::write(body)),
      .timeout = _options.loginTimeout,
      .totalLimit = _options.loginTimeout,
      .abortWith = _lifetime.anchor(),
  };
  // Declared outside the try block to keep two failures apart: one before the token is read
  // refuses the login, one while storing it does not.
  QString token;
  try {
    const HttpResponse response = co_await _deps.http.send(std::move(request));
    if (!alive) co_return false;
    if (response.status != 200) {
      qInfo().noquote() << "[AdminService] login: HTTP" << response.status;
      co_return false;
    }
    const json::Value reply = parseBody(response.body, "admin/auth");
    token = json::string(json::asObject(reply, "admin/auth"), "admin_token");
  } catch (const std::exception& e) {
    if (alive) qWarning().noquote() << "[AdminService] login error:" << e.what();
    co_return false;
  }
  // An empty token would sign nobody in.
  if (token.isEmpty()) co_return false;
  // Raised once the back end has accepted the password and before the write is awaited. If this
  // login makes the number 4 and a logout during the write makes it 5, the comparison below fails
  // and the token is not taken into memory. A refused password leaves the number alone.
  const int generation = ++_generation;
  try {
    co_await _deps.secrets.write(kTokenKey, token);
  } catch (const std::exception& e) {
    // The token still signs in for this run: a credential store that cannot keep it is no
    // reason to refuse a password the back end accepted.
    qWarning().noquote() << "[AdminService] token write error:" << e.what();
  }
  if (!alive) co_return false;
  // A logout while the token was being written wins.
  if (generation != _generation) co_return false;
  // The signed-in state changes only after the attempt to store the token has ended.
  _setToken(token);
  co_return true;
}

QCoro::Task<> AdminService::logout() {
  const auto alive = _lifetime.watch();
  ++_generation;
  // The token goes before the first wait, so a request built from here on carries none, however
  // long the secret store takes.
  _setToken(std::nullopt);
  try {
    co_await _deps.secrets.remove(kTokenKey);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AdminService] token remove error:" << e.what();
  }
  if (!alive) co_return;
  try {
    // A value left under the old key would be picked up by the next init and sign the
    // administrator in again.
    if (_deps.preferences.containsKey(kTokenKey)) _deps.preferences.remove(kTokenKey);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AdminService] old token key error:" << e.what();
  }
}

HttpHeaders AdminService::_headers() const {
  HttpHeaders headers{{"Content-Type", "application/json"}, {"X-App-Platform", "windows"}};
  // isAdminLoggedIn also guards the dereference of _token. Without a token the headers are still
  // valid and the request goes out without X-Admin-Token.
  if (isAdminLoggedIn()) headers.append({"X-Admin-Token", _token->toUtf8()});
  return headers;
}

// --- reading -----------------------------------------------------------------------------------

QCoro::Task<std::optional<json::Object>> AdminService::_getJson(QString path, AdminQuery query,
                                                                QString* failure) {
  // `failure` receives a text for a status other than 200 and for an exception. It stays untouched
  // on a 401 and when the service has gone, so a caller cannot take an empty text alone for
  // success.
  const auto alive = _lifetime.watch();
  HttpRequest request{
      .method = "GET",
      .path = path,
      .query = std::move(query),
      .headers = _headers(),
      .timeout = _options.requestTimeout,
      .totalLimit = _options.requestTimeout,
      .abortWith = _lifetime.anchor(),
  };
  try {
    const HttpResponse response = co_await _deps.http.send(std::move(request));
    if (!alive) co_return std::nullopt;
    // Handled ahead of the general status check because it ends the session. The logout is
    // awaited, so the caller finds the service signed out when it gets its empty answer;
    // fetchItems relies on that.
    if (response.status == 401) {
      co_await logout();
      co_return std::nullopt;
    }
    if (response.status != 200) {
      qInfo().noquote() << "[AdminService] Admin GET" << path << "HTTP" << response.status;
      if (failure != nullptr) *failure = QStringLiteral("HTTP %1").arg(response.status);
      co_return std::nullopt;
    }
    json::Value value = parseBody(response.body, "admin reply");
    // Thrown inside the try block on purpose of one path: a reply that is not an object is logged
    // and reported like one that does not parse.
    if (!value.is_object()) throw json::TypeError("reply", "object");
    co_return std::move(value.get_object());
  } catch (const std::exception& e) {
    if (!alive) co_return std::nullopt;
    qWarning().noquote() << "[AdminService] Admin GET" << path << "error:" << e.what();
    if (failure != nullptr) *failure = QString::fromUtf8(e.what());
  }
  co_return std::nullopt;
}

template <class T>
QCoro::Task<QList<T>> AdminService::_list(QString path, AdminQuery query, const char* key, QString* failure) {
  // `path` is copied here, not moved, because the error texts below still need it.
  const std::optional<json::Object> reply = co_await _getJson(path, std::move(query), failure);
  QList<T> list;
  if (!reply) co_return list;
  const json::Value* value = reply->if_contains(key);
  // A missing or null key means an empty list; another type under the key is an error.
  if (value == nullptr || value->is_null()) co_return list;
  // Builds texts such as: Admin list /admin/users/list "users": element 2 is not an object.
  const auto fail = [&path, key](const std::string& detail) {
    return AdminListError("Admin list " + path.toStdString() + " \"" + key + "\": " + detail);
  };
  if (!value->is_array()) throw fail("not a list");
  const json::Array& array = value->get_array();
  list.reserve(static_cast<qsizetype>(array.size()));
  for (std::size_t i = 0; i < array.size(); ++i) {
    const std::string where = "element " + std::to_string(i);
    if (!array[i].is_object()) throw fail(where + " is not an object");
    try {
      // One unreadable element fails the whole list: the exception leaves with the index, and the
      // elements read before it are dropped.
      list.append(T::fromJson(array[i].get_object()));
    } catch (const std::exception& e) {
      throw fail(where + ": " + e.what());
    }
  }
  co_return list;
}

QCoro::Task<QList<AdminUser>> AdminService::fetchUsers(QString* failure) {
  co_return co_await _list<AdminUser>(kUsersPath, AdminQuery(), "users", failure);
}

// No failure text is asked for here, nor for tournaments and tactics, so a failed request looks
// the same as an account with no entries.
QCoro::Task<QList<AdminTeam>> AdminService::fetchUserTeams(QString userId) {
  co_return co_await _list<AdminTeam>(userPath(userId, "teams"), AdminQuery(), "teams");
}

QCoro::Task<QList<AdminTournament>> AdminService::fetchUserTournaments(QString userId) {
  co_return co_await _list<AdminTournament>(userPath(userId, "tournaments"), AdminQuery(), "tournaments");
}

QCoro::Task<QList<AdminTacticBoard>> AdminService::fetchUserTactics(QString userId) {
  co_return co_await _list<AdminTacticBoard>(userPath(userId, "tactics"), AdminQuery(), "tactics");
}

QCoro::Task<QList<AdminItemHeader>> AdminService::fetchItems(QString userId, QString kind, bool includeDeleted,
                                                             bool* failed) {
  AdminQuery query;
  query.append({QStringLiteral("kind"), kind});
  // When deleted items are not wanted the parameter is left out rather than sent as 0.
  if (includeDeleted) query.append({QStringLiteral("include_deleted"), QStringLiteral("1")});
  QString failure;
  // A 401 leaves `failure` empty but gives no list either.
  const bool wasLoggedIn = isAdminLoggedIn();
  const auto alive = _lifetime.watch();
  QList<AdminItemHeader> items =
      co_await _list<AdminItemHeader>(v3Path(userId, "items"), std::move(query), "items", &failure);
  if (!alive) co_return {};
  // A session that was there before the request and is gone after it points to a 401, the case
  // without a failure text. The flag is only raised here, not cleared, so the caller sets it to
  // false first.
  if (failed != nullptr && (!failure.isEmpty() || (wasLoggedIn && !isAdminLoggedIn()))) *failed = true;
  co_return items;
}

QCoro::Task<QList<AdminGame>> AdminService::fetchUserGames(QString userId) {
  const QList<AdminItemHeader> headers = co_await fetchItems(userId, QStringLiteral("game"));
  QList<AdminGame> games;
  games.reserve(headers.size());
  for (qsizetype i = 0; i < headers.size(); ++i) {
    try {
      // The game is read from the raw object its header kept, so the listing needs no further
      // request for each game.
      games.append(AdminGame::fromJson(headers[i].raw));
    } catch (const std::exception& e) {
      throw AdminListError("Admin game listing element " + std::to_string(i) + ": " + e.what());
    }
  }
  co_return games;
}

// A failed request and a reply without an object under "item" both give none; callers cannot tell
// them apart.
QCoro::Task<std::optional<json::Object>> AdminService::_item(QString userId, QString key) {
  AdminQuery query;
  query.append({QStringLiteral("key"), key});
  const std::optional<json::Object> reply = co_await _getJson(v3Path(userId, "item"), std::move(query));
  if (!reply) co_return std::nullopt;
  const json::Value* item = reply->if_contains("item");
  if (item == nullptr || !item->is_object()) co_return std::nullopt;
  co_return item->get_object();
}

QCoro::Task<std::optional<FullGameInspectionResult>> AdminService::fetchGamePackage(QString userId,
                                                                                  QString gameId) {
  // Games are addressed by a prefixed key: id 17 is asked for as "game:17".
  const std::optional<json::Object> item = co_await _item(userId, QStringLiteral("game:") + gameId);
  if (!item) co_return std::nullopt;
  const json::Value* data = item->if_contains("data");
  if (data == nullptr || !data->is_object()) co_return std::nullopt;
  const json::Value* deleted = item->if_contains("deleted");
  // Only a boolean true marks the game as deleted; a missing value or another type counts as not
  // deleted.
  const bool isDeleted = deleted != nullptr && deleted->is_bool() && deleted->get_bool();
  try {
    co_return FullGameInspectionResult::fromPackage(data->get_object(), isDeleted);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AdminService] Admin game package parse error:" << e.what();
  }
  co_return std::nullopt;
}

QCoro::Task<QList<AdminTeamFull>> AdminService::fetchTeams(QString userId, bool* failed) {
  const auto alive = _lifetime.watch();
  // Deleted teams are left out of the listing. Each listed team then costs a request of its own,
  // so 12 teams take 13 requests.
  const QList<AdminItemHeader> headers = co_await fetchItems(userId, QStringLiteral("team"), false, failed);
  QList<AdminTeamFull> teams;
  for (const AdminItemHeader& header : headers) {
    if (!alive) co_return {};
    // One at a time: the next request is sent only when this one is answered.
    const std::optional<json::Object> item = co_await _item(userId, header.key);
    // A team that could not be fetched is left out without raising `failed`, which speaks of the
    // listing only.
    if (!item) continue;
    const json::Value* data = item->if_contains("data");
    if (data == nullptr || !data->is_object()) continue;
    if (std::optional<AdminTeamFull> team = AdminTeamFull::fromPackage(header.key, data->get_object())) {
      teams.append(std::move(*team));
    }
  }
  co_return teams;
}

// --- the dataset -------------------------------------------------------------------------------

QCoro::Task<bool> AdminService::exportAiDataset(QIODevice* out, AdminExportFailure* failure) {
  AdminExportFailure ignored = AdminExportFailure::none;
  AdminExportFailure& why = failure != nullptr ? *failure : ignored;
  // Set up front as the answer for the exits that name no other reason: a null device, a transfer
  // error, a 401 or another status.
  why = AdminExportFailure::notDownloaded;
  if (out == nullptr) co_return false;
  const auto alive = _lifetime.watch();
  // Shared with the request, which may outlive this frame by a moment when the call is abandoned.
  auto writer = std::make_shared<DatasetWriter>(out);
  // The sink holds its own share of the writer and passes on each piece as it arrives, so the
  // dataset does not have to fit in memory.
  HttpRequest request{
      .method = "GET",
      .path = kExportPath,
      .headers = _headers(),
      .timeout = _options.exportTimeout,
      .totalLimit = _options.exportLimit,
      .abortWith = _lifetime.anchor(),
      .bodySink = [writer](const HttpResponse& head, QByteArrayView piece) { writer->write(head, piece); },
      .maxStreamedBytes = _options.maxExportBytes,
  };
  HttpResponse response;
  // The two dataset errors derive from std::runtime_error, so their handlers have to stand before
  // the one for std::exception, which would catch them and lose the reason.
  try {
    response = co_await _deps.http.send(std::move(request));
    // Also needed for an empty 200 body: no piece has reached the writer then, and finish is what
    // checks the character set.
    if (response.status == 200) writer->finish(response);
  } catch (const DatasetTextError& e) {
    if (!alive) co_return false;
    qWarning().noquote() << "[AdminService] Admin exportAiDataset error:" << e.what();
    why = AdminExportFailure::notText;
    co_return false;
  } catch (const DatasetWriteError& e) {
    if (!alive) co_return false;
    qWarning().noquote() << "[AdminService] Admin exportAiDataset error:" << e.what();
    why = AdminExportFailure::notWritten;
    co_return false;
  } catch (const std::exception& e) {
    if (alive) qWarning().noquote() << "[AdminService] Admin exportAiDataset error:" << e.what();
    co_return false;
  }
  if (!alive) co_return false;
  if (response.status == 401) {
    co_await logout();
    co_return false;
  }
  if (response.status != 200) {
    qInfo().noquote() << "[AdminService] Admin exportAiDataset: HTTP" << response.status;
    co_return false;
  }
  // Success is recorded only here, after the transfer, the last character and the status have been
  // checked.
  why = AdminExportFailure::none;
  co_return true;
}

}  // namespace brumora
