/*
 * Puts a real AuthService on top of fakes and lets tests read back what it did and in which order.
 * Secrets, preferences, the links and the sign-in count append to one shared journal, so a single
 * list comparison checks the order across them. Stores, server and launcher outlive the service: a
 * test calls remake() to start a new service on what the last one left behind. signIn() runs the
 * whole sign-in where a test needs a session, and its journal lines stay until the test clears
 * them.
 */
#pragma once

#include "net/http_client.h"
#include "platform/memory_secret_store.h"
#include "platform/url_launcher.h"
#include "services/auth/auth_service.h"
#include "storage/json_file_preference_store.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace brumora::test {

// One line per change, in the order they happened, across secrets, preferences and the links.
using Journal = QStringList;

// Keeps the journal by reference, as the other journalling fakes do, so the journal must outlive
// it. Reads are counted but not journalled.
class JournalSecrets : public MemorySecretStore {
 public:
  explicit JournalSecrets(Journal& journal) : _journal(journal) {}
  bool failReads = false;
  bool failWrites = false;
  bool failRemoves = false;
  std::chrono::milliseconds readDelay{0};  // a credential store that takes its time
  int reads = 0;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

 private:
  Journal& _journal;
};

// The preferences file of the test, with every write journalled.
class JournalPreferences : public PreferenceStore {
 public:
  JournalPreferences(QString path, Journal& journal) : file(std::move(path)), _journal(journal) {}
  // Public so that a test can reach the file directly, past the journal and failWrite.
  JsonFilePreferenceStore file;
  std::function<bool(const QString&)> failWrite = [](const QString&) { return false; };

  std::optional<QString> getString(const QString& k) const override { return file.getString(k); }
  std::optional<QStringList> getStringList(const QString& k) const override { return file.getStringList(k); }
  std::optional<qint64> getInt(const QString& k) const override { return file.getInt(k); }
  std::optional<bool> getBool(const QString& k) const override { return file.getBool(k); }
  void setString(const QString& k, const QString& v) override { note("pref:", k); file.setString(k, v); }
  void setStringList(const QString& k, const QStringList& v) override { note("pref:", k); file.setStringList(k, v); }
  void setInt(const QString& k, qint64 v) override { note("pref:", k); file.setInt(k, v); }
  void setBool(const QString& k, bool v) override { note("pref:", k); file.setBool(k, v); }
  void remove(const QString& k) override { note("pref-remove:", k); file.remove(k); }
  bool containsKey(const QString& k) const override { return file.containsKey(k); }
  QStringList keys() const override { return file.keys(); }

 private:
  // Runs before the file is touched, so a refused change leaves neither a journal line nor a
  // changed file. Removing an absent key is journalled like any other removal.
  void note(const char* what, const QString& key) {
    if (failWrite(key)) throw PreferenceError("cannot write " + key.toStdString());
    _journal << QString::fromLatin1(what) + key;
  }
  Journal& _journal;
};

class JournalSync : public AccountSyncLink {
 public:
  explicit JournalSync(Journal& journal) : _journal(journal) {}
  void syncNow() override { _journal << "syncNow"; }
  void clearDecision() override { _journal << "clearDecision"; }
  // The parameter lives in this coroutine's frame, so whatever the function captured stays alive
  // until the change has finished. An exception from the change passes on to the caller.
  QCoro::Task<> switchSession(std::function<QCoro::Task<>()> change) override {
    QCoro::Task<> changing = change();
    co_await std::move(changing);
  }

 private:
  Journal& _journal;
};

class JournalSharing : public DataSharingLink {
 public:
  explicit JournalSharing(Journal& journal) : _journal(journal) {}
  bool fail = false;
  std::vector<std::optional<bool>> applied;

  QCoro::Task<> syncAccount() override { return step("sharing:syncAccount"); }
  QCoro::Task<> reset() override { return step("sharing:reset"); }
  // Keeps the value next to the journal line, because the line alone does not tell true, false and
  // none apart.
  QCoro::Task<> applyServer(std::optional<bool> server) override {
    applied.push_back(server);
    return step("sharing:applyServer");
  }

 private:
  QCoro::Task<> step(QString name);
  Journal& _journal;
};

// Refuses links of one scheme (the desktop has no handler that takes them).
class PickyLauncher : public FakeUrlLauncher {
 public:
  QString refusedScheme;
  // The link is recorded before it is judged, so refused launches appear in launched as well.
  bool launch(const QUrl& url) override {
    launched << url;
    return launchSucceeds && url.scheme() != refusedScheme;
  }
};

inline BackendSettings withBot(BackendSettings settings) {
  settings.botName = QStringLiteral("brumora_bot");
  return settings;
}

QCoro::Task<> recordWait(std::vector<std::chrono::milliseconds>* waits, std::chrono::milliseconds duration);

// A signed-out device talking to the fake back end: preferences in a file, the memory secret
// store, a fake launcher, recorded waits and journalled links.
class AuthFixture : public ::testing::Test {
 protected:
  AuthFixture() {
    launcher.launchableSchemes << QStringLiteral("tg");
    remake();
  }

  // A new service over the same stores (the next start of the program).
  void remake() {
    // The new service is built before the assignment destroys the old one, so both exist for a
    // moment. The timeout is read here: a test that changes requestTimeout has to call remake()
    // for it to count.
    auth = std::make_unique<AuthService>(
        AuthServiceDeps{.preferences = prefs,
                        .secrets = secrets,
                        .http = client,
                        .launcher = launcher,
                        .clearAllTombstones = [this] { journal << "clearAllTombstones"; }},
        AuthServiceOptions{.requestTimeout = requestTimeout,
                           .sessionCheckTimeout = requestTimeout,
                           .wait = [this](std::chrono::milliseconds d) { return recordWait(&waits, d); }});
    // Links and the signal connection belong to one service object, so each new one needs them
    // again.
    auth->setSyncLink(sync);
    auth->setDataSharingLink(sharing);
    QObject::connect(auth.get(), &AuthService::signInCountChanged,
                     [this](int count) { journal << QStringLiteral("signInCount:%1").arg(count); });
  }

  // Signs in through the bot's code with the fake back end; returns the issued token.
  QString signIn() {
    EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
    (void)awaitTask(auth->authVerify(backend.signInCode));
    const auto token = secrets.values().value(QStringLiteral("session_token"));
    EXPECT_FALSE(token.isEmpty());
    return token;
  }

  [[nodiscard]] QByteArray prefsFileText() const {
    QFile file(prefs.file.path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Declaration order matters: members are built top down and destroyed bottom up. The journal
  // comes before the fakes that refer to it, the server before the back end and settings, and auth
  // comes last so that the service goes before everything it uses.
  QTemporaryDir dir;
  Journal journal;
  FakeHttpServer server;
  FakeBackend backend{server};
  BackendSettings settings = withBot(BackendSettings::forLoopback(server.baseAddress()));
  HttpClient client{settings, {.noProxy = true}};
  JournalPreferences prefs{dir.filePath(QStringLiteral("preferences.json")), journal};
  JournalSecrets secrets{journal};
  PickyLauncher launcher;
  JournalSync sync{journal};
  JournalSharing sharing{journal};
  std::vector<std::chrono::milliseconds> waits;
  // Short where a test lets the back end stay silent.
  std::chrono::milliseconds requestTimeout{std::chrono::seconds(15)};
  std::unique_ptr<AuthService> auth;
};

// The headers a request carried that the service chose (not the network stack's own).
inline QStringList appHeaders(const FakeRequest& request) {
  QStringList names;
  for (const auto& [name, value] : request.headers) {
    // Lower case is for matching only; the entry keeps the name as sent. Accept is matched whole,
    // so Accept-Encoding is left out.
    const QByteArray lower = name.toLower();
    if (lower == "accept" || lower.startsWith("x-") || lower == "content-type") {
      names << QString::fromLatin1(name + ": " + value);
    }
  }
  names.sort();
  return names;
}

}  // namespace brumora::test
