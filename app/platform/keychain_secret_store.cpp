#include "platform/keychain_secret_store.h"

#include <QDebug>
#include <QPointer>

#if BRUMORA_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>
#endif
#if BRUMORA_HAVE_DBUS
#include <QDBusConnection>
#endif

namespace brumora {

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {
#if !BRUMORA_HAVE_KEYCHAIN
  fallBackToMemory(QStringLiteral("built without QtKeychain"));
#elif defined(Q_OS_LINUX) && BRUMORA_HAVE_DBUS
  // Every Linux credential store is reached over the session bus; without one the keychain
  // jobs may never answer.
  if (!QDBusConnection::sessionBus().isConnected())
    fallBackToMemory(QStringLiteral("no D-Bus session"));
#endif
}

void KeychainSecretStore::fallBackToMemory(const QString& reason) {
  if (_fallback) return;
  qDebug().noquote() << "[KeychainSecretStore] no credential store (" + reason +
                            "); secrets are kept for this run only";
  _fallback = std::make_unique<MemorySecretStore>();
}

#if BRUMORA_HAVE_KEYCHAIN
namespace {

constexpr std::chrono::seconds kJobTimeout{20};

struct JobResult {
  QKeychain::Error error = QKeychain::NoError;
  QString errorString;
  QString text;
};

bool isMissingBackend(QKeychain::Error error) {
  return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

// Runs a job to its end; none when the credential store never answers. The job deletes itself
// when it finishes, so one that answers after the time-out is not touched by us.
QCoro::Task<std::optional<JobResult>> runJob(QKeychain::Job* job) {
  auto result = std::make_shared<std::optional<JobResult>>();
  QObject::connect(job, &QKeychain::Job::finished, [result](QKeychain::Job* j) {
    JobResult r{j->error(), j->errorString(), {}};
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j)) r.text = read->textData();
    *result = r;
  });
  QPointer<QKeychain::Job> guard(job);
  job->setAutoDelete(true);
  job->start();  // may finish at once, before anyone could await the signal
  if (!result->has_value() && guard)
    co_await qCoro(guard.data(), &QKeychain::Job::finished, kJobTimeout);
  co_return *result;
}

}  // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  if (!_fallback) {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    const std::optional<JobResult> r = co_await runJob(job);
    if (r && r->error == QKeychain::NoError) co_return r->text;
    if (r && r->error == QKeychain::EntryNotFound) co_return std::nullopt;
    if (r && !isMissingBackend(r->error))
      throw SecretStoreError("reading a secret failed: " + r->errorString.toStdString());
    fallBackToMemory(r ? r->errorString : QStringLiteral("no answer"));
  }
  co_return co_await _fallback->read(key);
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value) {
  if (!_fallback) {
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    const std::optional<JobResult> r = co_await runJob(job);
    if (r && r->error == QKeychain::NoError) co_return;
    if (r && !isMissingBackend(r->error))
      throw SecretStoreError("storing a secret failed: " + r->errorString.toStdString());
    fallBackToMemory(r ? r->errorString : QStringLiteral("no answer"));
  }
  co_await _fallback->write(key, value);
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
  if (!_fallback) {
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    const std::optional<JobResult> r = co_await runJob(job);
    if (r && (r->error == QKeychain::NoError || r->error == QKeychain::EntryNotFound)) co_return;
    if (r && !isMissingBackend(r->error))
      throw SecretStoreError("deleting a secret failed: " + r->errorString.toStdString());
    fallBackToMemory(r ? r->errorString : QStringLiteral("no answer"));
  }
  co_await _fallback->remove(key);
}
#else
QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  co_return co_await _fallback->read(key);
}
QCoro::Task<> KeychainSecretStore::write(QString key, QString value) {
  co_await _fallback->write(key, value);
}
QCoro::Task<> KeychainSecretStore::remove(QString key) { co_await _fallback->remove(key); }
#endif

}  // namespace brumora
