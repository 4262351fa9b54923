/*
 * Tests how the sync state is kept in its JSON file and how it is tied to an account. The fixture
 * gives each test its own temporary folder; tests either save through the file store and compare
 * raw bytes, or write raw text and check what loading makes of it. The account store wraps the
 * file store and decides at load whether the saved state belongs to the signed-in account.
 */
#include "services/sync/engine/sync_state.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brumora::test {
namespace {

class SyncStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(_dir.isValid()); }

  [[nodiscard]] QString file() const { return _dir.path() + "/sync_state_v3.json"; }
  // A failed assertion here returns only from this helper; the test itself goes on. The bytes
  // reach the disk when `f` closes at the end of the scope.
  void writeFile(const QByteArray& bytes) {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // A missing file and an empty one both read as empty bytes.
  [[nodiscard]] QByteArray readFile() const {
    QFile f(file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Every call makes a new store, so a load after a save goes through the file and not through
  // anything the saving object kept.
  [[nodiscard]] FileSyncStateStore store() const { return FileSyncStateStore(_dir.path()); }
  [[nodiscard]] AccountSyncStateStore accountStore(std::optional<QString> account) const {
    return AccountSyncStateStore(store(), [account] { return account; });
  }

  // The two entries cover both written forms: one with a base etag and shots, one deleted with
  // neither. The first time does not fit in 32 bits, so a narrowed number would show.
  static SyncState sample(std::optional<QString> account) {
    SyncState s;
    s.account = std::move(account);
    s.migrated = true;
    s.items.set("game:g1", {.baseEtag = "aa", .serverEtag = "bb", .updatedAt = 1700000000123,
                            .dirty = true, .deleted = false, .shots = 12});
    s.items.set("team:dm:t", {.baseEtag = std::nullopt, .serverEtag = "deleted", .updatedAt = 5,
                              .dirty = false, .deleted = true});
    return s;
  }

  QTemporaryDir _dir;
};

// The comparison fixes the key order and the absence of whitespace. A missing base etag is written
// as null, while missing shots leave their key out.
TEST_F(SyncStateTest, FileIsByteExactWithAccountAndShots) {
  store().save(sample("acc-1"));
  EXPECT_EQ(readFile(),
            R"({"version":1,"migrated":true,"account":"acc-1","items":{"game:g1":{"baseEtag":"aa","serverEtag":"bb","updatedAt":1700000000123,"dirty":true,"deleted":false,"shots":12},"team:dm:t":{"baseEtag":null,"serverEtag":"deleted","updatedAt":5,"dirty":false,"deleted":true}}})");
  EXPECT_EQ(store().load(), sample("acc-1"));
}

// An empty account id is written like no account at all.
TEST_F(SyncStateTest, FileWithoutAccountHasNoAccountKey) {
  store().save(SyncState{});
  EXPECT_EQ(readFile(), R"({"version":1,"migrated":false,"items":{}})");
  SyncState emptyAccount;
  emptyAccount.account = "";
  store().save(emptyAccount);
  EXPECT_EQ(readFile(), R"({"version":1,"migrated":false,"items":{}})");
}

// Order is that of insertion, not of sorting: "a:first" goes last, and "game:g1" stays first when
// set again. The order also survives the file.
TEST_F(SyncStateTest, NewKeysAppendAndKeepTheirPlace) {
  SyncState s = sample(std::nullopt);
  s.items.set("a:first", {});
  s.items.set("game:g1", {.updatedAt = 9});
  EXPECT_EQ(s.items.keys(), (QStringList{"game:g1", "team:dm:t", "a:first"}));
  store().save(s);
  EXPECT_EQ(store().load().items.keys(), s.items.keys());
}

struct LoadCase {
  const char* name;
  const char* text;  // nullptr: no file
  std::int64_t version;
  bool fresh;
  int items;
};

class SyncStateLoadTest : public SyncStateTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SyncStateLoadTest, Reads) {
  const LoadCase& c = GetParam();
  if (c.text != nullptr) writeFile(c.text);
  const SyncState s = store().load();
  EXPECT_EQ(s.version, c.version);
  EXPECT_EQ(s.items.size(), c.items);
  // Version and item count alone would miss a leftover account or migrated flag, so the whole
  // state is compared with a default one.
  if (c.fresh) {
    EXPECT_EQ(s, SyncState{});
  }
}

// A version or account of the wrong type discards the whole file, even its valid items, whereas a
// damaged entry is dropped alone. In the last case "game:b" goes because its dirty flag is text
// and "game:d" because it is no object, which leaves 2 items; the missing version reads as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncStateLoadTest,
    ::testing::Values(
        LoadCase{"Missing", nullptr, 1, true, 0}, LoadCase{"Empty", "", 1, true, 0},
        LoadCase{"NotJson", "{\"version\":", 1, true, 0}, LoadCase{"Array", "[1,2]", 1, true, 0},
        LoadCase{"Text", "\"state\"", 1, true, 0},
        LoadCase{"VersionAsText", R"({"version":"1","items":{"k:a":{}}})", 1, true, 0},
        LoadCase{"AccountNotText", R"({"account":5,"items":{"k:a":{}}})", 1, true, 0},
        LoadCase{"VersionTruncated", R"({"version":2.7})", 2, false, 0},
        LoadCase{"ItemsNotObject", R"({"version":1,"items":[1]})", 1, true, 0},
        LoadCase{"DamagedEntryDropped",
                 R"({"items":{"game:a":{"dirty":true},"game:b":{"dirty":"yes"},"game:c":{"updatedAt":12.9},"game:d":3}})",
                 1, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading truncates 2.7 to 2, yet saving writes 1 whatever version the state holds.
TEST_F(SyncStateTest, AReadVersionIsWrittenBackAsOne) {
  writeFile(R"({"version":2.7,"migrated":true})");
  SyncState s = store().load();
  EXPECT_EQ(s.version, 2);
  store().save(s);
  EXPECT_EQ(readFile(), R"({"version":1,"migrated":true,"items":{}})");
}

// A migrated flag given as text reads as false without discarding the items. Fractions are cut,
// not rounded: 12.9 becomes 12 and 3.5 becomes 3.
TEST_F(SyncStateTest, EntryReadingRules) {
  writeFile(R"({"migrated":"true","items":{"game:c":{"updatedAt":12.9,"shots":3.5,"baseEtag":null},"game:a":{"dirty":true}}})");
  const SyncState s = store().load();
  EXPECT_FALSE(s.migrated);
  // Must be an ASSERT, as the lines below dereference the result.
  ASSERT_NE(s.items.find("game:c"), nullptr);
  EXPECT_EQ(s.items.find("game:c")->updatedAt, 12);
  EXPECT_EQ(s.items.find("game:c")->shots, 3);
  EXPECT_EQ(s.items.find("game:c")->baseEtag, std::nullopt);
  EXPECT_EQ(s.items.keys(), (QStringList{"game:c", "game:a"}));
}

TEST_F(SyncStateTest, SaveFailureReachesTheCaller) {
  FileSyncStateStore missing(_dir.path() + "/no/such/folder");
  EXPECT_THROW(missing.save(sample("a")), StorageError);
}

struct AccountCase {
  const char* name;
  const char* stored;   // account in the file; nullptr: none
  const char* current;  // signed-in account; nullptr: none
  const char* expected;
  bool keepsItems;
};

class AccountSyncStateTest : public SyncStateTest,
                             public ::testing::WithParamInterface<AccountCase> {};

// The sample is saved with one account and loaded under another. Since it has 2 items and is
// migrated, both checks tell a kept state from a fresh one.
TEST_P(AccountSyncStateTest, StampsAdoptsOrStartsFresh) {
  const AccountCase& c = GetParam();
  const auto opt = [](const char* s) { return s ? std::optional<QString>(s) : std::nullopt; };
  store().save(sample(opt(c.stored)));
  const QByteArray before = readFile();
  const SyncState s = accountStore(opt(c.current)).load();
  EXPECT_EQ(s.account, opt(c.expected));
  EXPECT_EQ(s.items.size(), c.keepsItems ? 2 : 0);
  EXPECT_EQ(s.migrated, c.keepsItems);
  EXPECT_EQ(readFile(), before);  // only a save changes the file
}

// A state without an account is adopted by whoever is signed in, items included. One stamped "A"
// is kept only for "A": under "B" it starts fresh with account "B", and signed out it starts fresh
// with none. An empty id counts as no account on either side.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountSyncStateTest,
    ::testing::Values(AccountCase{"SameAccount", "A", "A", "A", true},
                      AccountCase{"OtherAccount", "A", "B", "B", false},
                      AccountCase{"SignedOut", "A", nullptr, nullptr, false},
                      AccountCase{"SignedOutEmptyId", "A", "", nullptr, false},
                      AccountCase{"AdoptedWithoutAccount", nullptr, "B", "B", true},
                      AccountCase{"EmptyIdIsNoAccount", "", "B", "B", true},
                      AccountCase{"NobodyAnywhere", nullptr, nullptr, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::test
