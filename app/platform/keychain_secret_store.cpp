/*
 * Sends each request to the credential store through CredentialJobs and switches to a
 * MemorySecretStore at the first answer that shows the store unusable. The switch is one-way: once
 * _fallback is set, new requests go to memory and the jobs are no longer asked. The request that
 * met the failure is finished in memory too. With QtKeychain built in, runJob() turns a job's
 * finished signal, or its silence, into a CredentialResult.
 */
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

namespace {

QString answerName(CredentialAnswer answer) {
  switch (answer) {
    case CredentialAnswer::ok: return QStringLiteral("ok");
    case CredentialAnswer::notFound: return QStringLiteral("not found");
    case CredentialAnswer::couldNotDelete: return QStringLiteral("could not delete");
    case CredentialAnswer::deniedByUser: return QStringLiteral("denied by the user");
    case CredentialAnswer::denied: return QStringLiteral("access denied");
    case CredentialAnswer::noBackend: return QStringLiteral("no credential store");
    case CredentialAnswer::notImplemented: return QStringLiteral("not implemented");
    case CredentialAnswer::other: return QStringLiteral("refused");
    case CredentialAnswer::noAnswer: return QStringLiteral("no answer");
  }
  // Reached only by a value outside the enumerators, as the switch handles each of them.
  return QStringLiteral("refused");
}

// Gives the reason for the log and for SecretStoreError: denied with the detail "locked" reads
// "access denied: locked", and without a detail just "access denied".
QString why(const CredentialResult& r) {
  return r.detail.isEmpty() ? answerName(r.answer) : answerName(r.answer) + QStringLiteral(": ") + r.detail;
}

#if BRUMORA_HAVE_KEYCHAIN
constexpr std::chrono::seconds kJobTimeout{20};

// Keeps QtKeychain's own error type out of the rest of the class, so builds without the library
// and replaced jobs share the same answers.
CredentialAnswer answerOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError: return CredentialAnswer::ok;
    case QKeychain::EntryNotFound: return CredentialAnswer::notFound;
    case QKeychain::CouldNotDeleteEntry: return CredentialAnswer::couldNotDelete;
    case QKeychain::AccessDeniedByUser: return CredentialAnswer::deniedByUser;
    case QKeychain::AccessDenied: return CredentialAnswer::denied;
    case QKeychain::NoBackendAvailable: return CredentialAnswer::noBackend;
    case QKeychain::NotImplemented: return CredentialAnswer::notImplemented;
    case QKeychain::OtherError: return CredentialAnswer::other;
  }
  return CredentialAnswer::other;
}

// Runs a job to its end. The job deletes itself when it finishes, so one that answers after the
// time-out is not touched by us.
QCoro::Task<CredentialResult> runJob(QKeychain::Job* job) {
  // Shared with the slot below, which may run after the time-out has ended this coroutine; a local
  // variable would be gone by then.
  auto result = std::make_shared<std::optional<CredentialResult>>();
  QObject::connect(job, &QKeychain::Job::finished, [result](QKeychain::Job* j) {
    CredentialResult r{answerOf(j->error()), j->errorString(), {}};
    // Only a read job carries text; for writes and deletions the text stays empty.
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j)) r.text = read->textData();
    *result = r;
  });
  // Becomes null if the job is deleted, so no wait is started on a job that is gone.
  QPointer<QKeychain::Job> guard(job);
  job->setAutoDelete(true);
  job->start();  // may finish at once, before anyone could await the signal
  // The signal or the time-out only ends the wait; the outcome is taken from `result`, which the
  // slot connected before the start has filled by then.
  if (!result->has_value() && guard)
    co_await qCoro(guard.data(), &QKeychain::Job::finished, kJobTimeout);
  // Still empty after 20 seconds of silence, which makes the answer noAnswer.
  co_return result->value_or(CredentialResult{.answer = CredentialAnswer::noAnswer});
}

// The jobs are created without a parent; runJob() sets them to delete themselves, so nothing here
// frees them.
class QtKeychainJobs : public CredentialJobs {
 public:
  QCoro::Task<CredentialResult> read(QString service, QString key) override {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    return runJob(job);
  }
  QCoro::Task<CredentialResult> write(QString service, QString key, QString value) override {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(value);
    return runJob(job);
  }
  QCoro::Task<CredentialResult> remove(QString service, QString key) override {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    return runJob(job);
  }
};
#endif

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::unique_ptr<CredentialJobs> jobs)
    : _service(std::move(service)), _jobs(std::move(jobs)) {
  // Jobs passed in are used as they are, without the checks below for a library or a session bus.
  if (_jobs) return;
#if !BRUMORA_HAVE_KEYCHAIN
  fallBackToMemory(QStringLiteral("built without QtKeychain"));
#else
  _jobs = std::make_unique<QtKeychainJobs>();
#if defined(Q_OS_LINUX) && BRUMORA_HAVE_DBUS
  // Every Linux credential store is reached over the session bus; without one the keychain
  // jobs may never answer.
  if (!QDBusConnection::sessionBus().isConnected())
    fallBackToMemory(QStringLiteral("no D-Bus session"));
#endif
#endif
}

KeychainSecretStore::~KeychainSecretStore() = default;

void KeychainSecretStore::fallBackToMemory(const QString& reason) {
  // Several requests may be waiting when the store fails, and each reports it. Only the first
  // creates the memory store; a second one would drop the secrets written to it in between.
  if (_fallback) return;
  qWarning().noquote() << "[KeychainSecretStore] the credential store is not usable (" + reason +
                              "); secrets are kept for this run only";
  _fallback = std::make_unique<MemorySecretStore>();
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  if (!_fallback) {
    const CredentialResult r = co_await _jobs->read(_service, key);
    if (r.answer == CredentialAnswer::ok) co_return r.text;
    // A missing entry is a normal answer, not a failure, so the credential store stays in use.
    if (r.answer == CredentialAnswer::notFound) co_return std::nullopt;
    fallBackToMemory(why(r));
  }
  // Also reached by the read that has just caused the switch; it finds a value only if another
  // request has put one in memory meanwhile.
  co_return co_await _fallback->read(key);
}

// Any answer but ok, a time-out included, puts the value in memory, so the caller sees no error
// and learns of it through keepsForThisRunOnly().
QCoro::Task<> KeychainSecretStore::write(QString key, QString value) {
  if (!_fallback) {
    const CredentialResult r = co_await _jobs->write(_service, key, value);
    if (r.answer == CredentialAnswer::ok) co_return;
    fallBackToMemory(why(r));
  }
  co_await _fallback->write(key, value);
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
  if (!_fallback) {
    const CredentialResult r = co_await _jobs->remove(_service, key);
    // notFound counts as success, since a key that holds nothing may be deleted.
    if (r.answer == CredentialAnswer::ok || r.answer == CredentialAnswer::notFound) co_return;
    fallBackToMemory(why(r));
    // Another request may have switched to memory and written this key while the job was running,
    // so it is cleared there before any throw.
    co_await _fallback->remove(key);
    // A store that is not there holds nothing to delete; one that refused may still hold it.
    const bool absent = r.answer == CredentialAnswer::noBackend || r.answer == CredentialAnswer::notImplemented ||
                        r.answer == CredentialAnswer::noAnswer;
    // After "denied" or "could not delete" the caller gets the exception; after "no credential
    // store" the deletion counts as done. Either way later requests use memory.
    if (!absent) throw SecretStoreError("deleting a secret failed: " + why(r).toStdString());
    co_return;
  }
  co_await _fallback->remove(key);
}

}  // namespace brumora
