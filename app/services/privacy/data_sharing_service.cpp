/*
 * Keeps the user's answer in memory and in the preferences and brings it in line with the back
 * end. Changes pass through _store or _reset, which raise the upload generation, so the answer to
 * an earlier upload no longer touches the pending flag; _upload clears that flag once the back end
 * accepts. An account check comes before resending at load and before merging a back-end flag, so
 * neither works with another account's choice. The coroutines that wait on the network hold a
 * QPointer and look at it after each wait, as the service may be gone by then.
 */
#include "services/privacy/data_sharing_service.h"

#include "json/json.h"
#include "net/http_client.h"
#include "services/auth/auth_service.h"
#include "storage/preference_keys.h"
#include "storage/preference_store.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace brumora {
namespace {

const QString kChoiceKey = QString::fromLatin1(prefkey::kDataSharingChoice);
const QString kPendingKey = QString::fromLatin1(prefkey::kDataSharingPending);
const QString kAccountKey = QString::fromLatin1(prefkey::kDataSharingAccount);
const QString kUserIdKey = QString::fromLatin1(prefkey::kUserId);
const QString kUploadPath = QStringLiteral("/account/data_sharing");
const QString kCheckPath = QStringLiteral("/session/check");

DataSharingChoice choiceFromText(const std::optional<QString>& text) {
  if (text == QLatin1String("allowed")) return DataSharingChoice::allowed;
  if (text == QLatin1String("denied")) return DataSharingChoice::denied;
  return DataSharingChoice::unknown;
}

}  // namespace

DataSharingService::DataSharingService(DataSharingDeps deps, DataSharingOptions options, QObject* parent)
    : QObject(parent), _deps(deps), _options(options) {}

DataSharingService::~DataSharingService() = default;

void DataSharingService::_setChoice(DataSharingChoice choice) {
  if (_choice == choice) return;
  _choice = choice;
  Q_EMIT choiceChanged(choice);
}

// The preferences are written before the choice in memory: a failing write leaves through its
// exception with _choice unchanged and no signal sent. sharingWithdrawn goes out on each denial,
// even a repeated one for which choiceChanged stays silent.
void DataSharingService::_store(bool allowed, bool pending) {
  ++_uploadGeneration;
  PreferenceStore& preferences = _deps.preferences;
  preferences.setString(kChoiceKey, allowed ? QStringLiteral("allowed") : QStringLiteral("denied"));
  preferences.setBool(kPendingKey, pending);
  preferences.setString(kAccountKey, preferences.getString(kUserIdKey).value_or(QString()));
  _setChoice(allowed ? DataSharingChoice::allowed : DataSharingChoice::denied);
  if (!allowed) Q_EMIT sharingWithdrawn();
}

void DataSharingService::_reset() {
  ++_uploadGeneration;
  // The choice is forgotten in memory even when the preferences cannot be written.
  std::exception_ptr failure;
  // Each key is tried even after another failed, and the first failure is rethrown only once
  // memory is cleared and the signals are out.
  for (const QString& key : {kChoiceKey, kPendingKey, kAccountKey}) {
    try {
      _deps.preferences.remove(key);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  _setChoice(DataSharingChoice::unknown);
  Q_EMIT sharingWithdrawn();
  if (failure) std::rethrow_exception(failure);
}

void DataSharingService::_syncAccount() {
  const PreferenceStore& preferences = _deps.preferences;
  const QString stored = preferences.getString(kAccountKey).value_or(QString());
  const QString current = preferences.getString(kUserIdKey).value_or(QString());
  // Signed out counts as an empty id, so a choice stored while signed out is dropped after a
  // sign-in, and one stored under an account after the sign-out; two empty ids match.
  if (stored != current) _reset();
}

void DataSharingService::load() {
  _setChoice(choiceFromText(_deps.preferences.getString(kChoiceKey)));
  _syncAccount();
  // Checked after _syncAccount, which may just have forgotten the choice.
  if (_choice != DataSharingChoice::unknown && _deps.preferences.getBool(kPendingKey).value_or(false)) {
    QCoro::Task<> uploading = _upload(isAllowed());
    (void)uploading;  // runs on; it never throws
  }
}

QCoro::Task<> DataSharingService::set(bool allowed) {
  _store(allowed, true);
  co_await _upload(allowed);
}

QCoro::Task<> DataSharingService::reset() {
  _reset();
  co_return;
}

QCoro::Task<> DataSharingService::syncAccount() {
  _syncAccount();
  co_return;
}

QCoro::Task<> DataSharingService::applyServer(std::optional<bool> server) {
  // An optional coroutine parameter upsets GCC 12: the flag travels as two booleans.
  return _applyServer(server.has_value(), server.value_or(false));
}

QCoro::Task<> DataSharingService::_applyServer(bool known, bool server) {
  _syncAccount();
  const bool pending = _deps.preferences.getBool(kPendingKey).value_or(false);
  // With a denial still pending and a back-end flag of true, the denial is uploaded again; without
  // the pending mark the true is stored, as not pending. When the back end's flag is not known, a
  // choice held here is sent again even if it was accepted before.
  if (known && (!pending || _choice == DataSharingChoice::unknown)) {
    _store(server, false);
  } else if (_choice != DataSharingChoice::unknown) {
    co_await _upload(isAllowed());
  }
}

QCoro::Task<> DataSharingService::_upload(bool allowed) {
  const quint64 generation = ++_uploadGeneration;
  QPointer<DataSharingService> self(this);
  bool accepted = false;
  try {
    const std::optional<HttpHeaders> headers = co_await _deps.auth.authHeaders();
    if (!self) co_return;
    // Without headers nothing is sent and accepted stays false, so the choice remains pending.
    if (headers) {
      json::Object body;
      body["allowed"] = allowed;
      body["version"] = json::str(kConsentVersion);
      HttpRequest request{
          .method = "POST",
          .path = kUploadPath,
          .headers = *headers,
          .body = QByteArray::fromStdString(json::write(body)),
          .timeout = _options.requestTimeout,
          .abortWith = this,
      };
      const HttpResponse response = co_await _deps.http.send(std::move(request));
      if (!self) co_return;
      accepted = response.status == 200;
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    qWarning().noquote() << "[DataSharingService] upload error:" << e.what();
  }
  // A newer choice, upload or reset since this upload began decides the flag, not this answer.
  if (generation != _uploadGeneration) co_return;
  try {
    // Only a status of 200 clears the flag. A failing write is logged, not raised, because load
    // drops the task and nobody would receive the exception.
    _deps.preferences.setBool(kPendingKey, !accepted);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[DataSharingService] upload error:" << e.what();
  }
}

QCoro::Task<bool> DataSharingService::refreshFromServer() {
  QPointer<DataSharingService> self(this);
  try {
    const std::optional<HttpHeaders> headers = co_await _deps.auth.authHeaders();
    if (!self || !headers) co_return false;
    HttpRequest request{
        .method = "GET",
        .path = kCheckPath,
        .headers = *headers,
        .timeout = _options.requestTimeout,
        .abortWith = this,
    };
    const HttpResponse response = co_await _deps.http.send(std::move(request));
    if (!self || response.status != 200) co_return false;
    const json::Value value = json::parse(
        std::string_view(response.body.constData(), static_cast<std::size_t>(response.body.size())),
        "session/check");
    const json::Object& object = json::asObject(value, "session/check");
    const json::Value* flag = object.if_contains("data_sharing");
    // A missing or non-boolean flag counts as not known and can still end in a result of true,
    // since the check itself was read.
    const bool known = flag != nullptr && flag->is_bool();
    co_await _applyServer(known, known && flag->get_bool());
    co_return self != nullptr;
  } catch (const std::exception& e) {
    if (self) qWarning().noquote() << "[DataSharingService] refresh error:" << e.what();
  }
  co_return false;
}

}  // namespace brumora
