/*
 * Checks how sync keys are taken apart and built. A table gives each key its expected kind and id,
 * or the failure text, and the parameterised test asks kindOf, idOf and isHoldable about the same
 * key so that their answers stay consistent. Plain tests then cover disciplines, key builders and
 * the names of kinds.
 */
#include "json/json.h"
#include "services/sync/protocol/sync_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace brumora {
namespace {

// --- kindOf and idOf --------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  const char* key;
  std::optional<SyncKind> kind;  // nullopt: kindOf fails with "Unknown sync key"
  const char* id;                // nullptr: idOf fails (with the message below)
  // Must be set whenever id is nullptr, because the test then builds a std::string from it; cases
  // with an id leave it out and it stays null.
  const char* failure;
};

class SyncKeyReading : public ::testing::TestWithParam<KeyCase> {};

// Joins message and source so one comparison checks both, as in "Unknown sync key / widget:1". If
// nothing is thrown, "no error" comes back and matches no expected text.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const json::FormatError& e) {
    return e.message() + " / " + e.source();
  }
  return "no error";
}

TEST_P(SyncKeyReading, KindAndId) {
  const KeyCase& c = GetParam();
  const QString key = QString::fromUtf8(c.key);
  // Kind and id are judged separately: team:1 has the kind team, yet idOf rejects it for lack of a
  // discipline.
  if (c.kind) {
    EXPECT_EQ(SyncKeys::kindOf(key), *c.kind);
  } else {
    EXPECT_EQ(messageOf([&] { (void)SyncKeys::kindOf(key); }), std::string("Unknown sync key / ") + c.key);
  }
  if (c.id) {
    EXPECT_EQ(SyncKeys::idOf(key), QString::fromUtf8(c.id));
    // isHoldable has to agree with idOf: true where an id can be read, false where idOf throws.
    EXPECT_TRUE(SyncKeys::isHoldable(key));
  } else {
    EXPECT_EQ(messageOf([&] { (void)SyncKeys::idOf(key); }), std::string(c.failure) + " / " + c.key);
    EXPECT_FALSE(SyncKeys::isHoldable(key));
  }
}

// The id is everything after the prefix, so game:a:b gives a:b. Team prefixes include the
// discipline, so team:classic:7 gives 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncKeyReading,
    ::testing::Values(
        KeyCase{"Game", "game:g1", SyncKind::game, "g1"},
        KeyCase{"GameIdWithColons", "game:a:b", SyncKind::game, "a:b"},
        KeyCase{"Tournament", "tournament:t", SyncKind::tournament, "t"},
        KeyCase{"Tactic", "tactic:x y/ä", SyncKind::tactic, "x y/ä"},
        KeyCase{"ClassicTeam", "team:classic:7", SyncKind::team, "7"},
        KeyCase{"DmTeamLegacyId", "team:dm:legacy_0123456789abcdef0123", SyncKind::team,
                "legacy_0123456789abcdef0123"},
        KeyCase{"DmTeamPrefixAlone", "team:dm:", SyncKind::team, nullptr, "Malformed sync key"},
        KeyCase{"TeamOfNoDiscipline", "team:other:1", SyncKind::team, nullptr, "Malformed sync key"},
        KeyCase{"TeamWithoutDiscipline", "team:1", SyncKind::team, nullptr, "Malformed sync key"},
        KeyCase{"GamePrefixAlone", "game:", SyncKind::game, nullptr, "Malformed sync key"},
        KeyCase{"KindWordAlone", "game", SyncKind::game, nullptr, "Malformed sync key"},
        KeyCase{"UnknownKind", "widget:1", std::nullopt, nullptr, "Unknown sync key"},
        KeyCase{"KindNotLowerCase", "Game:1", std::nullopt, nullptr, "Unknown sync key"},
        KeyCase{"Empty", "", std::nullopt, nullptr, "Unknown sync key"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the rest of the vocabulary ---------------------------------------------------------------

TEST(SyncKeys, DisciplineOfKeyAndDmTeamKeys) {
  EXPECT_EQ(disciplineOfKey(u"team:dm:1"), "double_mixed");
  EXPECT_EQ(disciplineOfKey(u"team:classic:1"), "classic");
  EXPECT_EQ(disciplineOfKey(u"game:1"), "");
  EXPECT_EQ(disciplineOfKey(u"team:other:1"), "");
  // Only the prefix counts here: team:dm: passes although it has no id and is not holdable.
  EXPECT_TRUE(SyncKeys::isDmTeamKey(u"team:dm:"));
  EXPECT_FALSE(SyncKeys::isDmTeamKey(u"team:classic:1"));
}

TEST(SyncKeys, BuildersAndKindNames) {
  EXPECT_EQ(SyncKeys::game("g"), "game:g");
  EXPECT_EQ(SyncKeys::tournament("t"), "tournament:t");
  // toString and syncKindFromName are not inverses: one writes "SyncKind.tactic", the other reads
  // the bare word. An unknown name gives nullopt, whereas kindOf throws.
  EXPECT_EQ(toString(SyncKind::tactic), "SyncKind.tactic");
  EXPECT_EQ(syncKindFromName(u"tournament"), SyncKind::tournament);
  EXPECT_EQ(syncKindFromName(u"teams"), std::nullopt);
}

}  // namespace
}  // namespace brumora
