#include "platform/keychain_secret_store.h"

#include <QDebug>

#if BRUMORA_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>
#endif

namespace brumora {

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {
#if !BRUMORA_HAVE_KEYCHAIN
  fallBackToMemory(QStringLiteral("built without QtKeychain"));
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

bool isMissingBackend(QKeychain::Error error) {
  return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

QCoro::Task<> runJob(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  if (!_fallback) {
    QKeychain::ReadPasswordJob job(_service);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() == QKeychain::NoError) co_return job.textData();
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (!isMissingBackend(job.error()))
      throw SecretStoreError("reading a secret failed: " + job.errorString().toStdString());
    fallBackToMemory(job.errorString());
  }
  co_return co_await _fallback->read(key);
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value) {
  if (!_fallback) {
    QKeychain::WritePasswordJob job(_service);
    job.setKey(key);
    job.setTextData(value);
    co_await runJob(job);
    if (job.error() == QKeychain::NoError) co_return;
    if (!isMissingBackend(job.error()))
      throw SecretStoreError("storing a secret failed: " + job.errorString().toStdString());
    fallBackToMemory(job.errorString());
  }
  co_await _fallback->write(key, value);
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
  if (!_fallback) {
    QKeychain::DeletePasswordJob job(_service);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) co_return;
    if (!isMissingBackend(job.error()))
      throw SecretStoreError("deleting a secret failed: " + job.errorString().toStdString());
    fallBackToMemory(job.errorString());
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
