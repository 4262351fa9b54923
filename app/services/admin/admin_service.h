#pragma once

#include "json/json.h"
#include "net/http_client.h"
#include "platform/lifetime.h"
#include "services/admin/admin_models.h"
#include "services/auth/auth_links.h"
#include "storage/preference_keys.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace brumora {

class PreferenceStore;
class SecretStore;

// Query items, unencoded: the client encodes them.
using AdminQuery = QList<QPair<QString, QString>>;

// A list reply of the wrong shape (the list under its key not a list, an element not an object,
// an element that cannot be read). The text names the path (never its query) and the element.
class AdminListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a dataset export wrote no whole dataset.
enum class AdminExportFailure {
  none,
  // No 200 answer, a 401 (which signs out), no connection, a body cut short or over the cap.
  notDownloaded,
  // The body holds bytes that its character set does not read, or ends inside a character.
  notText,
  // The file refused a write.
  notWritten,
};

struct AdminServiceDeps {
  // Only to move a token left under the old preference key into the secret store.
  PreferenceStore& preferences;
  SecretStore& secrets;
  HttpClient& http;
};

struct AdminServiceOptions {
  std::chrono::milliseconds loginTimeout{std::chrono::seconds(10)};
  std::chrono::milliseconds requestTimeout{std::chrono::seconds(15)};
  // The dataset streams to its file: the timeout bounds its start and every pause while it
  // arrives, the limit the whole transfer.
  std::chrono::milliseconds exportTimeout{std::chrono::seconds(30)};
  std::chrono::milliseconds exportLimit{std::chrono::minutes(30)};
  // The largest dataset taken, once decoded.
  qint64 maxExportBytes = qint64(4) * 1024 * 1024 * 1024;
};

// The administrator's client of the back end: signs in with the master password, keeps the
// issued token in the secret store under "admin_master_token", and reads (never writes) what the
// back end holds for every account. Touches none of the device's own stores.
//
// Every GET carries the token while one is held; a 401 to any of them signs the administrator
// out. Single requests answer none when they fail; list fetches answer an empty list when the
// request fails and throw AdminListError when the reply has the wrong shape. Requests may run at
// the same time; each reads the token when it is sent. The token never reaches a log line.
// Requests still under way when the service goes are abandoned.
class AdminService : public QObject, public AdminSessionLink {
  Q_OBJECT

 public:
  static inline const QString kTokenKey = QString::fromLatin1(prefkey::kAdminMasterToken);

  explicit AdminService(AdminServiceDeps deps, AdminServiceOptions options = {}, QObject* parent = nullptr);
  ~AdminService() override;

  [[nodiscard]] const std::optional<QString>& token() const { return _token; }
  // Observable: loggedInChanged.
  [[nodiscard]] bool loggedIn() const { return _loggedIn; }
  [[nodiscard]] bool isAdminLoggedIn() const { return _token && !_token->isEmpty(); }

  // Reads the stored token without asking the back end (a stale one is found out by the first
  // 401). A value under the old preference key is moved into the secret store once.
  QCoro::Task<> init();
  // POST "/admin/auth" with the trimmed password; true when a token was issued and kept.
  [[nodiscard]] QCoro::Task<bool> login(QString password);
  // Forgets the token at once; removing it from the secret store may fail (only logged).
  QCoro::Task<> logout();
  QCoro::Task<> endAdminSession() override { return logout(); }

  // `failure`, when given, receives why a failed request gave no list (empty when it was a 401,
  // which signs out).
  [[nodiscard]] QCoro::Task<QList<AdminUser>> fetchUsers(QString* failure = nullptr);
  [[nodiscard]] QCoro::Task<QList<AdminTeam>> fetchUserTeams(QString userId);
  [[nodiscard]] QCoro::Task<QList<AdminTournament>> fetchUserTournaments(QString userId);
  [[nodiscard]] QCoro::Task<QList<AdminTacticBoard>> fetchUserTactics(QString userId);
  // `failed`, when given, is set when the request gave no list (an empty listing leaves it).
  [[nodiscard]] QCoro::Task<QList<AdminItemHeader>> fetchItems(QString userId, QString kind,
                                                               bool includeDeleted = true, bool* failed = nullptr);
  // The game listing, deleted games included.
  [[nodiscard]] QCoro::Task<QList<AdminGame>> fetchUserGames(QString userId);
  [[nodiscard]] QCoro::Task<std::optional<FullGameInspectionResult>> fetchGamePackage(QString userId,
                                                                                    QString gameId);
  // The listed team items fetched one after another; unreadable ones skipped. `failed`, when
  // given, is set when the listing itself could not be fetched.
  [[nodiscard]] QCoro::Task<QList<AdminTeamFull>> fetchTeams(QString userId, bool* failed = nullptr);
  // Writes the dataset to `out` as UTF-8 (an answer without a character set is taken as UTF-8),
  // piece by piece as it arrives, character for character as the back end sent it (a leading
  // byte order mark is the character set's, not the text's, and is dropped). False when
  // the back end did not answer it with 200, the body did not arrive whole (cut, over the cap),
  // it is not text in its character set (a byte sequence the set does not have, a character cut
  // at the end), or `out` refused a write; what was written by then stays, and the caller
  // discards it. `failure`, when given, says which.
  [[nodiscard]] QCoro::Task<bool> exportAiDataset(QIODevice* out, AdminExportFailure* failure = nullptr);

 Q_SIGNALS:
  void loggedInChanged(bool loggedIn);

 private:
  // The headers of every administrator GET.
  [[nodiscard]] HttpHeaders _headers() const;
  // The object a 200 answer carries; none on any failure (401 signs out first).
  [[nodiscard]] QCoro::Task<std::optional<json::Object>> _getJson(QString path, AdminQuery query = {},
                                                                  QString* failure = nullptr);
  // The reply's "item" object, or none.
  [[nodiscard]] QCoro::Task<std::optional<json::Object>> _item(QString userId, QString key);
  template <class T>
  QCoro::Task<QList<T>> _list(QString path, AdminQuery query, const char* key, QString* failure = nullptr);
  void _setToken(std::optional<QString> token);

  AdminServiceDeps _deps;
  AdminServiceOptions _options;
  std::optional<QString> _token;
  bool _loggedIn = false;
  // Raised by every login and logout, so an init that read the store before one of them does
  // not overwrite what it did.
  int _generation = 0;
  // Last: it goes first.
  Lifetime _lifetime;
};

}  // namespace brumora
