// The credential store behind the platform layer: a store that refuses keeps secrets for this
// run instead of failing, and every data folder keeps its own entries in the one shared store.

#include "platform/folder_secret_store.h"
#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"
#include "support/await_task.h"
#include "support/scripted_credentials.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace brumora {
namespace {

const QString kKey = QStringLiteral("session_token");

// A keychain store over a scripted credential store; `jobs` stays readable.
struct Keychain {
  // Borrowed from the store, which owns the object. It has to be declared before `store`: members
  // are initialised in this order, and the pointer must be read before `made` is moved away.
  test::ScriptedCredentialJobs* jobs;
  KeychainSecretStore store;

  explicit Keychain(CredentialAnswer refusal)
      : Keychain(std::make_unique<test::ScriptedCredentialJobs>(refusal)) {}

 private:
  explicit Keychain(std::unique_ptr<test::ScriptedCredentialJobs> made)
      : jobs(made.get()), store(QStringLiteral("BrumoraTests"), std::move(made)) {}
};

class KeychainRefusal : public ::testing::TestWithParam<test::CredentialRefusal> {};

TEST_P(KeychainRefusal, AWriteIsKeptForThisRunInsteadOfFailing) {
  Keychain keychain(GetParam().answer);
  // The refusal is already scripted, but the store learns of it only from its first request, so
  // the flag is still false here.
  EXPECT_FALSE(keychain.store.keepsForThisRunOnly());
  EXPECT_NO_THROW(QCoro::waitFor(keychain.store.write(kKey, QStringLiteral("tok-1"))));
  EXPECT_TRUE(keychain.store.keepsForThisRunOnly());
  EXPECT_EQ(QCoro::waitFor(keychain.store.read(kKey)), QStringLiteral("tok-1"));
  // The write succeeded from memory alone, so nothing may have reached the scripted credential
  // store.
  EXPECT_TRUE(keychain.jobs->entries.isEmpty());
  // From then on nothing more is asked of the store that refused.
  const int asked = keychain.jobs->asked;
  QCoro::waitFor(keychain.store.remove(kKey));
  EXPECT_EQ(QCoro::waitFor(keychain.store.read(kKey)), std::nullopt);
  // The count was taken after the refused write, so an equal count means that both the removal and
  // the read were answered from memory.
  EXPECT_EQ(keychain.jobs->asked, asked);
}

TEST_P(KeychainRefusal, ARefusedReadFindsNothingAndWhatFollowsStaysInMemory) {
  Keychain keychain(GetParam().answer);
  EXPECT_EQ(QCoro::waitFor(keychain.store.read(kKey)), std::nullopt);
  EXPECT_TRUE(keychain.store.keepsForThisRunOnly());
  // The credential store would accept requests again from here on, yet the next write must still
  // go to memory: the change to memory is not undone within a run.
  keychain.jobs->refusal = CredentialAnswer::ok;
  QCoro::waitFor(keychain.store.write(kKey, QStringLiteral("tok-2")));
  EXPECT_TRUE(keychain.jobs->entries.isEmpty());
  EXPECT_EQ(QCoro::waitFor(keychain.store.read(kKey)), QStringLiteral("tok-2"));
}

TEST_P(KeychainRefusal, ARefusedDeletionIsToldUnlessNoStoreIsThere) {
  Keychain keychain(CredentialAnswer::ok);
  // Written while the store still works, so there is a real entry that the refused deletion may
  // leave behind.
  QCoro::waitFor(keychain.store.write(kKey, QStringLiteral("tok-3")));
  EXPECT_FALSE(keychain.store.keepsForThisRunOnly());
  keychain.jobs->refusal = GetParam().answer;
  const CredentialAnswer a = GetParam().answer;
  // These three answers count as no store being there, so the removal ends quietly. With the other
  // refusals a store exists and may still hold the secret, so the removal throws.
  const bool storeAbsent =
      a == CredentialAnswer::noBackend || a == CredentialAnswer::notImplemented || a == CredentialAnswer::noAnswer;
  if (storeAbsent) {
    EXPECT_NO_THROW(test::awaitTask(keychain.store.remove(kKey)));
  } else {
    // The secret may still be in the store: the caller must know.
    EXPECT_THROW(test::awaitTask(keychain.store.remove(kKey)), SecretStoreError);
  }
  // Holds on both branches: the store turns to memory even when the removal ended in an exception.
  EXPECT_TRUE(keychain.store.keepsForThisRunOnly());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, KeychainRefusal, ::testing::ValuesIn(test::credentialRefusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeychainSecretStore, AWorkingStoreKeepsSecretsInTheSystemStore) {
  Keychain keychain(CredentialAnswer::ok);
  QCoro::waitFor(keychain.store.write(kKey, QStringLiteral("tok-4")));
  // An entry is named by the service name, a slash and the key, which keeps the entries of
  // different services apart.
  EXPECT_EQ(keychain.jobs->entries.value(QStringLiteral("BrumoraTests/session_token")), QStringLiteral("tok-4"));
  EXPECT_EQ(QCoro::waitFor(keychain.store.read(QStringLiteral("missing"))), std::nullopt);
  QCoro::waitFor(keychain.store.remove(kKey));
  QCoro::waitFor(keychain.store.remove(kKey));  // nothing there: fine
  EXPECT_TRUE(keychain.jobs->entries.isEmpty());
  EXPECT_FALSE(keychain.store.keepsForThisRunOnly());
}

TEST(FolderSecretStore, EachDataFolderKeepsItsOwnEntries) {
  MemorySecretStore shared;
  // Both folders work on the one shared store under the same key, so only the folder name can keep
  // "tok-x" and "tok-y" apart.
  FolderSecretStore x(shared, QStringLiteral("folder-x"));
  FolderSecretStore y(shared, QStringLiteral("folder-y"));
  QCoro::waitFor(x.write(kKey, QStringLiteral("tok-x")));
  QCoro::waitFor(y.write(kKey, QStringLiteral("tok-y")));
  EXPECT_EQ(QCoro::waitFor(x.read(kKey)), QStringLiteral("tok-x"));
  EXPECT_EQ(QCoro::waitFor(y.read(kKey)), QStringLiteral("tok-y"));

  // A new folder finds nothing, and removing there touches nobody else's entry.
  FolderSecretStore fresh(shared, QStringLiteral("folder-z"));
  EXPECT_EQ(QCoro::waitFor(fresh.read(kKey)), std::nullopt);
  QCoro::waitFor(fresh.remove(kKey));
  QCoro::waitFor(y.remove(kKey));
  EXPECT_EQ(QCoro::waitFor(x.read(kKey)), QStringLiteral("tok-x"));
  // After y removed its entry and the new folder removed nothing, exactly x's entry is left. Its
  // name carries the folder, so the bare key never appears in the shared store.
  EXPECT_EQ(shared.values().keys(), QStringList{FolderSecretStore::entryName(kKey, QStringLiteral("folder-x"))});
  EXPECT_FALSE(shared.values().contains(kKey));
}

TEST(FolderSecretStore, TellsWhenTheSharedStoreKeepsForThisRunOnly) {
  Keychain keychain(CredentialAnswer::denied);
  FolderSecretStore folder(keychain.store, QStringLiteral("folder-x"));
  // The folder store passes on the state of the store beneath it, which changes only once a
  // request has been refused.
  EXPECT_FALSE(folder.keepsForThisRunOnly());
  QCoro::waitFor(folder.write(kKey, QStringLiteral("tok")));
  EXPECT_TRUE(folder.keepsForThisRunOnly());
  EXPECT_EQ(QCoro::waitFor(folder.read(kKey)), QStringLiteral("tok"));
}

}  // namespace
}  // namespace brumora
