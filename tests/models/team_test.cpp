/*
 * Checks the team and player models of both disciplines: reading from JSON, writing back, names,
 * equality and derived ids. A team without a usable stored id gets one derived from its discipline
 * and name when it is written. The tests therefore look at the id both after reading and after
 * writing. Reading is lenient about absent or null fields, which take defaults, and strict about
 * wrong types, which throw TypeError. The lineup tests build on the pair team, with required sides
 * and optional pending ones.
 */
#include "models/dm_active_lineup.h"
#include "models/dm_team.h"
#include "models/legacy_team_id.h"
#include "models/player.h"
#include "models/team.h"

#include "models/json_fixtures.h"

#include <gtest/gtest.h>

#include <QSet>

#include <unordered_set>

namespace brumora {
namespace {

using test::keysOf;
using test::object;

// Expected digests computed outside this program with sha1sum over the UTF-8 text.
TEST(LegacyTeamIdTest, MatchesAnIndependentSha1) {
  struct Case {
    const char16_t* discipline;
    const char* name;
    const char* id;
  };
  // The discipline is part of the hashed text, so "Team A" has a different id as a classic and as
  // a dm team. An empty name still gives an id, and the name is hashed exactly as given.
  const Case cases[] = {
      {u"classic", "Team A", "legacy_953a0b4eb2f7a040a463"},
      {u"dm", "Team A", "legacy_02fad4ca57c7bd6fcc2f"},
      {u"classic", "Сборная Москвы", "legacy_94e73f2b6954a151d45f"},
      {u"dm", "Сборная Москвы", "legacy_3698b79005e53e699658"},
      {u"classic", "", "legacy_12d11220cad0c0cf35b5"},
      {u"classic", " Team A ", "legacy_1366d359c6206495c79b"},  // no trimming
      {u"classic", "😀 Ёж", "legacy_bc65f072e01651884be4"},
  };
  for (const Case& c : cases) {
    const QString id = legacyTeamId(QStringView(c.discipline), QString::fromUtf8(c.name));
    EXPECT_EQ(id, QString::fromUtf8(c.id)) << c.name;
    // The prefix "legacy_" has 7 characters and 20 hexadecimal digits follow, half of a SHA-1
    // digest's 40.
    EXPECT_EQ(id.size(), 27);
  }
  // These words feed the derived ids. A changed word would give teams without a stored id a new
  // one, which would no longer match data saved under the old.
  EXPECT_EQ(QStringView(u"classic"), kClassicDisciplineWord);
  EXPECT_EQ(QStringView(u"dm"), kDmDisciplineWord);
}

TEST(TeamIdFromJsonTest, OnlyNonEmptyTextIsAnId) {
  const json::Object o = object(R"({"text":"t-1","empty":"","null":null,"number":7,
                                    "object":{},"list":["x"],"bool":true})");
  EXPECT_EQ(teamIdFromJson(o.if_contains("text")), QStringLiteral("t-1"));
  // "missing" isn't a key of the object, so if_contains passes a null pointer. Absent, empty and
  // mistyped ids all count as no id and none of them throws.
  for (const char* key : {"empty", "null", "number", "object", "list", "bool", "missing"}) {
    EXPECT_EQ(teamIdFromJson(o.if_contains(key)), std::nullopt) << key;
  }
}

TEST(TeamTest, IdRulesOnReadAndWrite) {
  struct Case {
    const char* name;
    const char* json;
    std::optional<QString> readId;
    const char* writtenId;
  };
  // Reading leaves an unusable id unset, and the derived one first appears in the written form.
  // The number 42 is not turned into text.
  const Case cases[] = {
      {"stored", R"({"id":"abc","name":"Team A"})", QStringLiteral("abc"), "abc"},
      {"missing", R"({"name":"Team A"})", std::nullopt, "legacy_953a0b4eb2f7a040a463"},
      {"null", R"({"id":null,"name":"Team A"})", std::nullopt, "legacy_953a0b4eb2f7a040a463"},
      {"empty", R"({"id":"","name":"Team A"})", std::nullopt, "legacy_953a0b4eb2f7a040a463"},
      {"number", R"({"id":42,"name":"Team A"})", std::nullopt, "legacy_953a0b4eb2f7a040a463"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Team team = Team::fromJson(object(c.json));
    EXPECT_EQ(team.id, c.readId);
    const json::Object written = team.toJson();
    // keysOf keeps the order of the object, so this fixes the order of the written keys as well as
    // their names.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "name", "players"}));
    EXPECT_EQ(written.at("id").as_string(), c.writtenId);
  }
}

TEST(TeamTest, ReadsAndWritesPlayersInOrder) {
  // The second player lacks a first name and a position, and the third has nulls throughout. Both
  // get an empty text and position 1 for what is absent, and the unknown key is ignored.
  const Team team = Team::fromJson(object(R"({"id":"t","name":"Ёлки","players":[
      {"firstName":"Анна","lastName":"Петрова","positionNumber":4},
      {"lastName":"Smith"},
      {"firstName":null,"lastName":null,"positionNumber":null,"extra":1}]})"));
  ASSERT_EQ(team.players.size(), 3);
  EXPECT_EQ(team.players[0], (Player{QStringLiteral("Анна"), QStringLiteral("Петрова"), 4}));
  EXPECT_EQ(team.players[1], (Player{QString(), QStringLiteral("Smith"), 1}));
  EXPECT_EQ(team.players[2], (Player{}));

  const json::Object written = team.toJson();
  // Compares the whole text, which shows that defaults are written out, Cyrillic stays unescaped
  // and the unknown key is gone.
  EXPECT_EQ(json::write(written),
            R"({"id":"t","name":"Ёлки","players":[)"
            R"({"firstName":"Анна","lastName":"Петрова","positionNumber":4},)"
            R"({"firstName":"","lastName":"Smith","positionNumber":1},)"
            R"({"firstName":"","lastName":"","positionNumber":1}]})");
}

TEST(TeamTest, EmptyObjectReadsAsEmptyTeam) {
  const Team team = Team::fromJson(object("{}"));
  EXPECT_EQ(team.id, std::nullopt);
  EXPECT_EQ(team.name, QString());
  EXPECT_TRUE(team.players.isEmpty());
  EXPECT_EQ(Team::fromJson(object(R"({"players":null})")).players.size(), 0);
}

TEST(TeamTest, WrongTypesFail) {
  // A position must be a JSON integer: 2.0 is refused even though its value is whole, and so is
  // the text "2".
  const char* cases[] = {
      R"({"name":5})",
      R"({"players":{}})",
      R"({"players":[1]})",
      R"({"players":[{"positionNumber":2.0}]})",
      R"({"players":[{"positionNumber":"2"}]})",
      R"({"players":[{"firstName":["A"]}]})",
  };
  for (const char* text : cases) {
    EXPECT_THROW(Team::fromJson(object(text)), json::TypeError) << text;
  }
}

TEST(TeamTest, StartingPlayersAreTheFirstFour) {
  Team team;
  // Positions run against the list order: players "1" to "5" get positions 5 to 1. Taking the
  // first four by list gives "1" to "4", while sorting by position would give "2" to "5", so a
  // mix-up shows.
  for (int i = 1; i <= 5; ++i) {
    team.players.append(Player{QString::number(i), QStringLiteral("P"), 6 - i});
  }
  const QList<Player> starting = team.startingPlayers();
  ASSERT_EQ(starting.size(), 4);
  EXPECT_EQ(starting, team.players.first(4));

  // With fewer than four players the whole list is returned.
  team.players.resize(2);
  EXPECT_EQ(team.startingPlayers(), team.players);
}

TEST(PlayerTest, ValueEqualityAndHash) {
  const Player a{QStringLiteral("Ivan"), QStringLiteral("Petrov"), 2};
  // Each variant differs from a in one field, so leaving any field out of the comparison would
  // fail one of the checks below.
  const Player differentFirst{QStringLiteral("Iván"), QStringLiteral("Petrov"), 2};
  const Player differentLast{QStringLiteral("Ivan"), QStringLiteral("Petrova"), 2};
  const Player differentPosition{QStringLiteral("Ivan"), QStringLiteral("Petrov"), 3};
  EXPECT_EQ(a, Player::fromJson(a.toJson()));
  EXPECT_NE(a, differentFirst);
  EXPECT_NE(a, differentLast);
  EXPECT_NE(a, differentPosition);

  // Equal players must have equal hashes, or the hashed sets would keep duplicates. QSet uses
  // qHash and unordered_set uses std::hash, so both are exercised.
  EXPECT_EQ(qHash(a), qHash(Player::fromJson(a.toJson())));
  const QSet<Player> qset{a, Player::fromJson(a.toJson()), differentPosition};
  EXPECT_EQ(qset.size(), 2);
  const std::unordered_set<Player> stdset{a, a, differentFirst, differentLast};
  EXPECT_EQ(stdset.size(), 3u);
}

TEST(DmPlayerTest, Names) {
  struct Case {
    const char16_t* first;
    const char16_t* last;
    const char16_t* fullName;
    const char16_t* shortName;
  };
  // The full name always has the space between its parts, so two empty names give a single space.
  // The short name leaves out an empty part together with its space. Its initial is a whole
  // user-perceived character, so cutting at the first UTF-16 unit would break the last three rows.
  const Case cases[] = {
      {u"Anna", u"Sidorova", u"Anna Sidorova", u"Sidorova A."},
      {u"Анна", u"Сидорова", u"Анна Сидорова", u"Сидорова А."},
      {u"", u"Sidorova", u" Sidorova", u"Sidorova"},
      {u"Anna", u"", u"Anna ", u"A."},
      {u"", u"", u" ", u""},
      {u"😀nna", u"X", u"😀nna X", u"X 😀."},             // surrogate pair kept whole
      {u"E\u0301mile", u"Zola", u"E\u0301mile Zola", u"Zola E\u0301."},  // combining accent
      {u"👩‍👩‍👧x", u"Y", u"👩‍👩‍👧x Y", u"Y 👩‍👩‍👧."},          // one user-perceived character
  };
  for (const Case& c : cases) {
    const DmPlayer p{QString::fromUtf16(c.first), QString::fromUtf16(c.last)};
    EXPECT_EQ(p.fullName(), QString::fromUtf16(c.fullName)) << p.fullName().toStdString();
    EXPECT_EQ(p.shortName(), QString::fromUtf16(c.shortName)) << p.shortName().toStdString();
  }
}

TEST(DmTeamTest, ReadsLeadAndSecondWithTheOlderKeys) {
  struct Case {
    const char* name;
    const char* json;
    const char* lead;
    const char* second;
  };
  // The current key wins unless it is absent or null, and then the older one is read. Players
  // absent under both keys become empty, which fullName() shows as a single space.
  const Case cases[] = {
      {"current keys",
       R"({"lead":{"firstName":"A","lastName":"L"},"second":{"firstName":"B","lastName":"S"}})",
       "A L", "B S"},
      {"older keys",
       R"({"player1":{"firstName":"A","lastName":"L"},"player2":{"firstName":"B","lastName":"S"}})",
       "A L", "B S"},
      {"current keys win",
       R"({"lead":{"firstName":"A","lastName":"L"},"player1":{"firstName":"X","lastName":"X"},
           "second":{"firstName":"B","lastName":"S"},"player2":{"firstName":"Y","lastName":"Y"}})",
       "A L", "B S"},
      {"null falls back",
       R"({"lead":null,"player1":{"firstName":"A","lastName":"L"},
           "second":null,"player2":{"firstName":"B","lastName":"S"}})",
       "A L", "B S"},
      {"no players", R"({"name":"Pair"})", " ", " "},
      {"null older keys", R"({"player1":null,"player2":null})", " ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DmTeam team = DmTeam::fromJson(object(c.json));
    EXPECT_EQ(team.lead.fullName(), QString::fromUtf8(c.lead));
    EXPECT_EQ(team.second.fullName(), QString::fromUtf8(c.second));

    const json::Object written = team.toJson();
    // Writing uses the current keys whichever ones were read, so data in the older form is
    // converted when it is saved again.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "name", "lead", "second"}));
    EXPECT_EQ(keysOf(written.at("lead").as_object()),
              (std::vector<std::string>{"firstName", "lastName"}));
    const std::string text = json::write(written);
    // Searching the whole text also covers nested objects, which the check of the top-level keys
    // can't see.
    EXPECT_EQ(text.find("player1"), std::string::npos) << text;
    EXPECT_EQ(text.find("player2"), std::string::npos) << text;
  }
  const DmTeam empty = DmTeam::fromJson(object("{}"));
  EXPECT_EQ(empty.lead.shortName(), QString());
  EXPECT_EQ(empty.second.shortName(), QString());
}

TEST(DmTeamTest, WrongTypesFail) {
  // In the second row "second" is absent, so the older key is read and its wrong type must still
  // throw.
  for (const char* text : {R"({"lead":"A"})", R"({"player2":[]})", R"({"name":1})",
                           R"({"lead":{"firstName":1}})"}) {
    EXPECT_THROW(DmTeam::fromJson(object(text)), json::TypeError) << text;
  }
}

TEST(DmTeamTest, IdsCopiesAndClassicForm) {
  // The empty id counts as none, so storedId stays unset while id() derives one from the dm word
  // and the name.
  const DmTeam legacy = DmTeam::fromJson(object(
      R"({"id":"","name":"Team A","lead":{"firstName":"A","lastName":"L"},
          "second":{"firstName":"B","lastName":"S"}})"));
  EXPECT_EQ(legacy.storedId, std::nullopt);
  EXPECT_EQ(legacy.id(), QStringLiteral("legacy_02fad4ca57c7bd6fcc2f"));
  EXPECT_EQ(legacy.toJson().at("id").as_string(), "legacy_02fad4ca57c7bd6fcc2f");
  // The same name in the classic discipline is another team.
  Team classic;
  classic.name = QStringLiteral("Team A");
  EXPECT_NE(classic.toJson().at("id").as_string(), legacy.toJson().at("id").as_string());

  // copyWith takes the new lead and then the new second. It stores the derived id in the copy, so
  // the copy's identity no longer depends on its name.
  const DmTeam swapped = legacy.copyWith(legacy.second, legacy.lead);
  EXPECT_EQ(swapped.storedId, QStringLiteral("legacy_02fad4ca57c7bd6fcc2f"));
  EXPECT_EQ(swapped.name, legacy.name);
  EXPECT_EQ(swapped.lead.firstName, QStringLiteral("B"));
  EXPECT_EQ(swapped.second.firstName, QStringLiteral("A"));

  // The id is handed over explicitly. Left unset, the classic team would derive its own from the
  // classic word and no longer match the pair. The lead becomes position 1 and the second position
  // 2.
  const Team asClassic = legacy.toClassic();
  EXPECT_EQ(asClassic.id, QStringLiteral("legacy_02fad4ca57c7bd6fcc2f"));
  EXPECT_EQ(asClassic.name, QStringLiteral("Team A"));
  EXPECT_EQ(asClassic.players,
            (QList<Player>{Player{QStringLiteral("A"), QStringLiteral("L"), 1},
                           Player{QStringLiteral("B"), QStringLiteral("S"), 2}}));

  // A stored id takes precedence over the derived one, and toClassic() passes it on too.
  DmTeam stored = legacy;
  stored.storedId = QStringLiteral("pair-1");
  EXPECT_EQ(stored.id(), QStringLiteral("pair-1"));
  EXPECT_EQ(stored.toClassic().id, QStringLiteral("pair-1"));
}

TEST(DmActiveLineupTest, PendingValuesOnlyWhenObjects) {
  // The text "swap" is not an object, so the pending red side is dropped without an error. The
  // pending yellow side uses the older player key, which is accepted inside a lineup as well.
  const json::Object o = object(
      R"({"red":{"id":"r","name":"R"},"yellow":{"id":"y","name":"Y"},
          "pendingRed":"swap","pendingYellow":{"id":"y","name":"Y",
          "player1":{"firstName":"S","lastName":"Y"}}})");
  const DmActiveLineup lineup = DmActiveLineup::fromJson(o);
  EXPECT_EQ(lineup.red.id(), QStringLiteral("r"));
  EXPECT_EQ(lineup.yellow.id(), QStringLiteral("y"));
  EXPECT_EQ(lineup.pendingRed, std::nullopt);
  ASSERT_TRUE(lineup.pendingYellow);
  EXPECT_EQ(lineup.pendingYellow->lead.firstName, QStringLiteral("S"));

  // An unset pending side is left out of the written object, not written as null.
  const json::Object written = lineup.toJson();
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{"red", "yellow", "pendingYellow"}));
  const DmActiveLineup plain = DmActiveLineup::fromJson(
      object(R"({"red":{"name":"R"},"yellow":{"name":"Y"},"pendingRed":null})"));
  EXPECT_EQ(keysOf(plain.toJson()), (std::vector<std::string>{"red", "yellow"}));
}

TEST(DmActiveLineupTest, SidesAreRequired) {
  // An empty object is a valid team, so each row fails through its one bad side: absent, null, a
  // text or a list. The pending sides, by contrast, tolerate such values.
  for (const char* text : {R"({"yellow":{}})", R"({"red":{},"yellow":null})",
                           R"({"red":"R","yellow":{}})", R"({"red":{},"yellow":[]})"}) {
    EXPECT_THROW(DmActiveLineup::fromJson(object(text)), json::TypeError) << text;
  }
}

}  // namespace
}  // namespace brumora
