#include "json/json.h"
#include "storage/json_file_preference_store.h"
#include "storage/memory_preference_store.h"
#include "storage_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

class JsonFilePreferenceStoreTest : public ::testing::Test {
 protected:
  QString file() const { return _dir.path() + "/prefs/preferences.json"; }
  QTemporaryDir _dir;
};

TEST_F(JsonFilePreferenceStoreTest, TypedValuesSurviveAReopenAndMissingDiffersFromEmpty) {
  {
    JsonFilePreferenceStore prefs(file());
    prefs.setString("app_locale", "");
    prefs.setString("name", QStringLiteral("Хаммер \"1\""));
    prefs.setStringList("pending", {"a", "", "b"});
    prefs.setInt("stamp", 1'700'000'000'123);
    prefs.setBool("onboarding_done", true);
    prefs.setString("gone", "x");
    prefs.remove("gone");
  }
  JsonFilePreferenceStore prefs(file());
  EXPECT_EQ(prefs.getString("app_locale"), QString(""));
  EXPECT_EQ(prefs.getString("missing"), std::nullopt);
  EXPECT_EQ(prefs.getString("name"), QStringLiteral("Хаммер \"1\""));
  EXPECT_EQ(prefs.getStringList("pending"), (QStringList{"a", "", "b"}));
  EXPECT_EQ(prefs.getInt("stamp"), 1'700'000'000'123);
  EXPECT_EQ(prefs.getBool("onboarding_done"), true);
  EXPECT_FALSE(prefs.containsKey("gone"));
  EXPECT_EQ(prefs.keys(), (QStringList{"app_locale", "name", "pending", "stamp", "onboarding_done"}));
  EXPECT_THROW((void)prefs.getInt("name"), PreferenceError);
  EXPECT_THROW((void)prefs.getString("pending"), PreferenceError);
}

TEST_F(JsonFilePreferenceStoreTest, FileIsOwnerOnlyAndFolderIsCreated) {
  JsonFilePreferenceStore prefs(file());
  prefs.setBool("flag", false);
  EXPECT_EQ(QFile::permissions(file()) & 0x7077,  // owner, group, other
            (QFileDevice::ReadOwner | QFileDevice::WriteOwner) & 0x7077);
  EXPECT_EQ(QFile::permissions(_dir.path() + "/prefs") & 0x7077,
            (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) & 0x7077);
  EXPECT_FALSE(QFile::exists(file() + ".tmp"));
}

TEST_F(JsonFilePreferenceStoreTest, UnchangedWritesAreSkipped) {
  JsonFilePreferenceStore prefs(file());
  prefs.setString("k", "v");
  prefs.setStringList("l", {"x"});
  ASSERT_EQ(prefs.writeCount(), 2);
  const QByteArray before = readBytes(file());
  QFile::remove(file());  // a skipped write must not recreate it
  prefs.setString("k", "v");
  prefs.setStringList("l", {"x"});
  prefs.remove("never-set");
  EXPECT_EQ(prefs.writeCount(), 2);
  EXPECT_FALSE(QFile::exists(file()));
  prefs.setString("k", "w");  // a change of value is written, as is a change of type
  prefs.setInt("k", 0);
  EXPECT_EQ(prefs.writeCount(), 4);
  EXPECT_FALSE(before.isEmpty());
}

TEST_F(JsonFilePreferenceStoreTest, FailedWriteRaisesAndKeepsTheOldValue) {
  JsonFilePreferenceStore prefs(file());
  prefs.setString("k", "old");
  ASSERT_TRUE(QDir().mkpath(file() + ".tmp/blocker"));
  EXPECT_THROW(prefs.setString("k", "new"), PreferenceError);
  EXPECT_EQ(prefs.getString("k"), QString("old"));
  EXPECT_EQ(JsonFilePreferenceStore(file()).getString("k"), QString("old"));
}

// A failed write says what was not saved in words, and a folder that takes no files as such;
// the key is the program's own.
TEST_F(JsonFilePreferenceStoreTest, FailedWriteSaysWhatWasNotSaved) {
  const struct {
    const char* name;
    QString file;
    QString key;
    const char* says;
  } cases[] = {
      {"deletions, folder the system serves", "/proc/self/fdinfo/preferences.json",
       "pending_deleted_game_ids", "Cannot save the games deleted on this device: the folder cannot be written"},
      {"a lineup, folder the system serves", "/proc/self/fdinfo/preferences.json", "game_active_lineups_g1",
       "Cannot save the game's lineup: the folder cannot be written"},
      {"a setting, file blocked", file(), "theme_mode", "Cannot save the settings: Cannot "},
  };
  ASSERT_TRUE(QDir().mkpath(file() + ".tmp/blocker"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonFilePreferenceStore prefs(c.file);
    try {
      prefs.setStringList(c.key, {"g1"});
      FAIL() << "stored";
    } catch (const PreferenceError& e) {
      const QString said = QString::fromUtf8(e.what());
      EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.says))) << e.what();
      EXPECT_FALSE(said.contains(c.key)) << e.what();
    }
  }
}

TEST_F(JsonFilePreferenceStoreTest, DamagedFileIsSetAsideBeforeTheFirstWrite) {
  ASSERT_TRUE(QDir().mkpath(_dir.path() + "/prefs"));
  writeBytes(file(), "{\"k\": tru");
  JsonFilePreferenceStore prefs(file());
  EXPECT_TRUE(prefs.keys().isEmpty());
  prefs.setString("k", "v");
  const QStringList aside =
      QDir(_dir.path() + "/prefs").entryList({"preferences.json.damaged-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readBytes(_dir.path() + "/prefs/" + aside.first()), QByteArray("{\"k\": tru"));
  EXPECT_EQ(JsonFilePreferenceStore(file()).getString("k"), QString("v"));
}

// A batch of string writes over a stored file: what it holds afterwards in memory and on disk,
// and how many times the file was written.
struct BatchCase {
  const char* name;
  std::vector<std::pair<QString, QString>> before;
  std::vector<PreferenceStringWrite> writes;
  bool blocked;  // the file cannot be replaced
  std::vector<std::pair<QString, QString>> after;
  int fileWrites;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class PreferenceBatchTest : public JsonFilePreferenceStoreTest,
                            public ::testing::WithParamInterface<BatchCase> {
 protected:
  static std::vector<std::pair<QString, QString>> valuesOf(const PreferenceStore& prefs) {
    std::vector<std::pair<QString, QString>> out;
    for (const QString& key : prefs.keys()) out.emplace_back(key, *prefs.getString(key));
    return out;
  }
};

TEST_P(PreferenceBatchTest, WritesTheFileOnceOrNotAtAll) {
  const BatchCase& c = GetParam();
  JsonFilePreferenceStore prefs(file());
  for (const auto& [key, value] : c.before) prefs.setString(key, value);
  const int writesBefore = prefs.writeCount();
  const QByteArray stored = QFile::exists(file()) ? readBytes(file()) : QByteArray();
  if (c.blocked) {
    ASSERT_TRUE(QDir().mkpath(file() + ".tmp/blocker"));
    EXPECT_THROW(prefs.writeStrings(c.writes), PreferenceError);
    EXPECT_EQ(readBytes(file()), stored);
  } else {
    prefs.writeStrings(c.writes);
  }
  EXPECT_EQ(prefs.writeCount() - writesBefore, c.fileWrites);
  EXPECT_EQ(valuesOf(prefs), c.after);
  EXPECT_EQ(valuesOf(JsonFilePreferenceStore(file())), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceBatchTest,
    ::testing::Values(
        BatchCase{"NewKeys",
                  {{"a", "1"}},
                  {{"b", QString("2")}, {"c", QString("")}},
                  false,
                  {{"a", "1"}, {"b", "2"}, {"c", ""}},
                  1},
        BatchCase{"ChangedKeys",
                  {{"a", "1"}, {"b", "2"}},
                  {{"b", QString("two")}, {"a", QString("один")}},
                  false,
                  {{"a", "один"}, {"b", "two"}},
                  1},
        BatchCase{"RemovedKeys",
                  {{"a", "1"}, {"b", "2"}, {"c", "3"}},
                  {{"a", std::nullopt}, {"c", std::nullopt}, {"never", std::nullopt}},
                  false,
                  {{"b", "2"}},
                  1},
        BatchCase{"NewChangedAndRemovedTogether",
                  {{"a", "1"}, {"b", "2"}},
                  {{"b", std::nullopt}, {"a", QString("3")}, {"d", QString("4")}},
                  false,
                  {{"a", "3"}, {"d", "4"}},
                  1},
        BatchCase{"TheLaterWriteOfAKeyWins",
                  {{"a", "1"}},
                  {{"a", QString("2")}, {"a", std::nullopt}, {"b", QString("x")},
                   {"b", QString("y")}},
                  false,
                  {{"b", "y"}},
                  1},
        BatchCase{"NothingChangedWritesNothing",
                  {{"a", "1"}},
                  {{"a", QString("1")}, {"gone", std::nullopt}},
                  false,
                  {{"a", "1"}},
                  0},
        BatchCase{"AFailedWriteKeepsTheOldFileAndEveryValue",
                  {{"a", "1"}, {"b", "2"}},
                  {{"a", QString("changed")}, {"b", std::nullopt}, {"c", QString("new")}},
                  true,
                  {{"a", "1"}, {"b", "2"}},
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// Changes made inside writeTogether over a stored file: read back at once, the file written
// once at the end (or, when that write fails, every value as before), ending byte for byte as
// the same changes made one by one.
struct TogetherCase {
  const char* name;
  std::function<void(MappedPreferenceStore&)> changes;
  bool throws;   // the work throws after its changes
  bool blocked;  // the file cannot be replaced
  int fileWrites;
};

void PrintTo(const TogetherCase& c, std::ostream* os) { *os << c.name; }

class PreferencesTogetherTest : public JsonFilePreferenceStoreTest,
                                public ::testing::WithParamInterface<TogetherCase> {
 protected:
  static void stored(PreferenceStore& prefs) {
    prefs.setString("a", "1");
    prefs.setStringList("pending", {"g1", "g2"});
    prefs.setInt("n", 7);
  }
};

TEST_P(PreferencesTogetherTest, WritesTheFileOnceAsTheChangesOneByOne) {
  const TogetherCase& c = GetParam();
  // The same changes one by one, in a file of their own.
  const QString alone = _dir.path() + "/alone/preferences.json";
  {
    JsonFilePreferenceStore prefs(alone);
    stored(prefs);
    c.changes(prefs);
  }
  JsonFilePreferenceStore prefs(file());
  stored(prefs);
  const int writesBefore = prefs.writeCount();
  const QByteArray before = readBytes(file());
  const std::optional<std::string> valuesBefore = prefs.snapshot();
  if (c.blocked) {
    ASSERT_TRUE(QDir().mkpath(file() + ".tmp/blocker"));
  }
  JsonFilePreferenceStore oneByOne(alone);
  const auto work = [&] {
    c.changes(prefs);
    // Read back at once, nothing on disk yet (a call inside writes nothing of its own).
    EXPECT_EQ(prefs.snapshot(), oneByOne.snapshot());
    EXPECT_EQ(readBytes(file()), before);
    if (c.throws) throw std::runtime_error("work failed");
  };
  // The work's own failure reaches the caller first.
  if (c.throws) {
    EXPECT_THROW(prefs.writeTogether(work), std::runtime_error);
  } else if (c.blocked) {
    EXPECT_THROW(prefs.writeTogether(work), PreferenceError);
  } else {
    prefs.writeTogether(work);
  }
  EXPECT_EQ(prefs.writeCount() - writesBefore, c.fileWrites);
  if (c.blocked) {
    EXPECT_EQ(prefs.snapshot(), valuesBefore);
    EXPECT_EQ(readBytes(file()), before);
  } else {
    EXPECT_EQ(prefs.snapshot(), oneByOne.snapshot());
    EXPECT_EQ(readBytes(file()), readBytes(alone));
  }
  // Writes after it are written at once again.
  if (!c.blocked) {
    prefs.setString("after", "x");
    EXPECT_EQ(JsonFilePreferenceStore(file()).getString("after"), QString("x"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesTogetherTest,
    ::testing::Values(
        TogetherCase{"EveryKindOfChange",
                     [](MappedPreferenceStore& p) {
                       p.setString("a", "2");
                       p.setStringList("pending", {"g2"});
                       p.setStringList("tombstone", {"g1"});
                       p.remove("n");
                       p.writeTogether([&p] { p.setBool("b", false); });
                       p.writeStrings({{"lineup_g1", QString("{}")}, {"a", std::nullopt}});
                     },
                     false, false, 1},
        TogetherCase{"TheLaterChangeOfAKeyWins",
                     [](MappedPreferenceStore& p) {
                       p.setString("a", "2");
                       p.setString("a", "3");
                       p.remove("pending");
                       p.setStringList("pending", {"g3"});
                     },
                     false, false, 1},
        TogetherCase{"NothingChangedWritesNothing",
                     [](MappedPreferenceStore& p) {
                       p.setString("a", "1");
                       p.setInt("n", 7);
                       p.remove("never");
                     },
                     false, false, 0},
        TogetherCase{"WorkThatThrowsKeepsWhatItChanged",
                     [](MappedPreferenceStore& p) {
                       p.setString("a", "2");
                       p.remove("pending");
                     },
                     true, false, 1},
        TogetherCase{"AFailedWritePutsEveryValueBack",
                     [](MappedPreferenceStore& p) {
                       // A key changed twice, one removed from among the others, one added:
                       // every value and their order as before.
                       p.setString("a", "2");
                       p.remove("pending");
                       p.setStringList("tombstone", {"g1"});
                       p.setString("a", "3");
                     },
                     false, true, 0},
        TogetherCase{"AFailedWriteAfterWorkThatThrowsPutsEveryValueBack",
                     [](MappedPreferenceStore& p) { p.setString("a", "2"); }, true, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A string's stored bytes are given only where reading it as text gives exactly those bytes
// back; every other value is read as text.
TEST_F(JsonFilePreferenceStoreTest, StringBytesAreGivenOnlyWhereTheTextGivesThemBack) {
  JsonFilePreferenceStore prefs(file());
  const QString scores = QStringLiteral("[{\"gameId\":\"g1\",\"endNumber\":1}]").repeated(40);
  const struct {
    const char* key;
    QString value;
    bool given;
  } cases[] = {
      {"empty", QString(), true},
      {"scores", scores, true},
      {"nameAtTheEnd", scores + QString::fromUtf8("Иванов"), false},
      {"nameInTheFirstWord", QString::fromUtf8("aé") + scores, false},
      {"loneSurrogate", QStringLiteral("ab") + QChar(0xD800), false},
  };
  for (const auto& c : cases) prefs.setString(c.key, c.value);
  prefs.setStringList("list", {"a"});
  prefs.setInt("number", 3);
  for (const auto& c : cases) {
    const std::optional<std::string_view> bytes = prefs.stringUtf8(c.key);
    EXPECT_EQ(bytes.has_value(), c.given) << c.key;
    if (bytes) {
      EXPECT_EQ(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())),
                prefs.getString(c.key)->toUtf8())
          << c.key;
    }
  }
  for (const char* other : {"list", "number", "missing"}) EXPECT_FALSE(prefs.stringUtf8(other)) << other;
}

// The file holds the values exactly as json::write writes them, whether a long text was made
// ahead (prepareString), kept from an earlier write, or is new.
TEST_F(JsonFilePreferenceStoreTest, LongTextsMadeAheadOrKeptAreWrittenAsTheirValuesAre) {
  const QString list = QStringLiteral("[{\"gameId\":\"g1\",\"note\":\"a\\\\b\\n\"}]").repeated(800);
  const QString other = QString::fromUtf8("Иванов \t\"") + list + QChar(0xD800);
  JsonFilePreferenceStore prefs(file());
  const auto expectFileHoldsTheValues = [&](const char* when) {
    json::Object values;
    for (const QString& key : prefs.keys()) {
      if (key == QStringLiteral("n")) {
        values[json::fromQString(key)] = static_cast<std::int64_t>(*prefs.getInt(key));
      } else {
        values[json::fromQString(key)] = json::str(*prefs.getString(key));
      }
    }
    EXPECT_EQ(readBytes(file()).toStdString(), json::write(values)) << when;
  };
  prefs.prepareString(list);
  prefs.setString("scores", list);
  prefs.setInt("n", 1);
  expectFileHoldsTheValues("made ahead");
  prefs.prepareString(other);
  prefs.setString("scores", list + "x");
  prefs.setString(QString::fromUtf8("ключ"), other);
  expectFileHoldsTheValues("made ahead for another key, one new");
  prefs.writeTogether([&] {
    prefs.setString("scores", list);
    prefs.remove("n");
  });
  expectFileHoldsTheValues("kept from earlier writes");
}

TEST(MemoryPreferenceStoreTest, ChangesTogetherFailWhenAnyOfTheirKeysWould) {
  MemoryPreferenceStore prefs;
  prefs.setString("tournaments", "[]");
  prefs.setWriteFailure([](const QString& key) { return key == "end_scores"; });
  EXPECT_THROW(prefs.writeTogether([&] {
    prefs.setString("tournaments", "[1]");
    prefs.setString("end_scores", "[2]");
  }),
               PreferenceError);
  EXPECT_EQ(prefs.getString("tournaments"), QString("[]"));
  EXPECT_FALSE(prefs.containsKey("end_scores"));
  EXPECT_EQ(prefs.writeCount(), 1);
}

TEST(MemoryPreferenceStoreTest, InjectedFailureRaisesAndChangesNothing) {
  MemoryPreferenceStore prefs;
  prefs.setString("end_scores", "[]");
  prefs.setWriteFailure([](const QString& key) { return key == "end_scores"; });
  EXPECT_THROW(prefs.setString("end_scores", "[1]"), PreferenceError);
  EXPECT_THROW(prefs.remove("end_scores"), PreferenceError);
  EXPECT_EQ(prefs.getString("end_scores"), QString("[]"));
  prefs.setBool("other", true);
  EXPECT_EQ(prefs.writeCount(), 2);
}

}  // namespace
}  // namespace brumora
