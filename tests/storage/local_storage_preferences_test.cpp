/*
 * Checks the values that the store keeps in preferences instead of list files. The tests go in
 * through the store and look at the raw text in `_prefs`, or plant raw text there and read it back
 * through the store. That way they pin both the stored form and what the store makes of absent,
 * damaged or foreign text.
 */
#include "records.h"
#include "storage_fixture.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using LocalStoragePreferencesTest = test::StoreFixture;

TEST_F(LocalStoragePreferencesTest, LocaleAbsentGivesRussianWhileAnEmptyTextStaysEmpty) {
  EXPECT_EQ(_store->loadLocale(), QString("ru"));
  // An absent key and a stored empty text differ: only the absent one falls back to "ru".
  _store->saveLocale("");
  EXPECT_EQ(_store->loadLocale(), QString(""));
  _store->saveLocale("en");
  EXPECT_EQ(_store->loadLocale(), QString("en"));
  EXPECT_FALSE(_store->loadOnboardingDone());
  _store->saveOnboardingDone();
  EXPECT_TRUE(_store->loadOnboardingDone());
  EXPECT_EQ(_prefs.getBool("onboarding_done"), true);
}

TEST_F(LocalStoragePreferencesTest, EndScoresUpsertInPlaceAppendAndDeleteEveryDuplicate) {
  // End 3 of "g" stands twice on purpose. The first upsert rewrites row 0 and adds nothing, the
  // second finds no end 4 and appends, giving 4 + 1 = 5 rows.
  _store->endScores().save({{"g", 3, 1, 0}, {"g", 2, 0, 0}, {"g", 3, 5, 5}, {"h", 3, 0, 1}});
  _store->endScores().upsert({"g", 3, 2, 0});
  _store->endScores().upsert({"g", 4, 0, 2});
  auto scores = _store->endScores().load();
  ASSERT_EQ(scores.size(), 5u);
  EXPECT_EQ(scores[0].redScore, 2);
  EXPECT_EQ(scores[4].endNumber, 4);
  // Both rows of end 3 of "g" go, 5 - 2 = 3. End 3 of "h" stays, because game and end must both
  // match.
  _store->endScores().remove("g", 3);
  scores = _store->endScores().load();
  ASSERT_EQ(scores.size(), 3u);
  _store->endScores().removeOfGame("g");
  scores = _store->endScores().load();
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].gameId, QString("h"));
  EXPECT_EQ(_prefs.getString("end_scores"),
            QString(R"([{"gameId":"h","endNumber":3,"redScore":0,"yellowScore":1}])"));
}

TEST_F(LocalStoragePreferencesTest, LineupsRoundTripAndDamageReadsAsNothing) {
  const ClassicLineups lineups{{"red", {Player{"Анна", "Б", 1}, Player{"C", "D", 2}}},
                               {"yellow", {}}};
  _store->lineups().saveClassic("g1", lineups);
  EXPECT_EQ(_store->lineups().loadClassic("g1"), lineups);
  EXPECT_EQ(_store->lineups().loadClassic("g2"), std::nullopt);
  // Text that is valid JSON but of the wrong shape counts as damage too: an array for the whole, a
  // number in place of a side's list or of a player, a position number given as text.
  for (const char* bad : {"", "not json", "[]", R"({"red":5})", R"({"red":[3]})",
                          R"({"red":[{"positionNumber":"1"}]})"}) {
    _prefs.setString("game_active_lineups_g3", bad);
    EXPECT_EQ(_store->lineups().loadClassic("g3"), std::nullopt) << bad;
  }
  _store->lineups().remove("g1");
  // Removing takes the key itself away and does not store an empty line-up, which would read back
  // as a value.
  EXPECT_FALSE(_prefs.containsKey("game_active_lineups_g1"));
}

TEST_F(LocalStoragePreferencesTest, TournamentsAddUpdateKeepOrder) {
  _store->tournaments().add(test::tournament("t1", "One"));
  _store->tournaments().add(test::tournament("t2", "Two"));
  // The update finds its record by id and keeps its place, so "t1" is still first.
  _store->tournaments().update(test::tournament("t1", "Renamed"));
  const auto list = _store->tournaments().load(true);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, QString("Renamed"));
  EXPECT_EQ(list[1].id, QString("t2"));
}

// The list read last is kept with its text: the same text gives the same records without being
// read again, and a text written by anyone else (or damaged) is read anew.
TEST_F(LocalStoragePreferencesTest, TournamentsReadAgainOnlyWhenTheirTextChanged) {
  _store->tournaments().add(test::tournament("t1", "One"));
  const auto first = _store->tournaments().load(true);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(_store->tournaments().load(true)[0].name, QString("One"));
  const QString text = *_prefs.getString("tournaments");
  QString renamed = text;
  renamed.replace(QStringLiteral("\"One\""), QStringLiteral("\"Elsewhere\""));
  ASSERT_NE(renamed, text);
  // Writing straight to the preferences stands for another writer: the store is not told, and can
  // notice only by comparing the text.
  _prefs.setString("tournaments", renamed);
  const auto second = _store->tournaments().load(true);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].name, QString("Elsewhere"));
  _prefs.setString("tournaments", "not json");
  // The ordinary load turns damage into an empty list, the strict one throws. Neither may leave
  // its result behind as the kept list, or the good text put back below would not read as "One".
  EXPECT_TRUE(_store->tournaments().load(false).empty());
  EXPECT_THROW((void)_store->tournaments().load(true), std::exception);
  _prefs.setString("tournaments", text);
  EXPECT_EQ(_store->tournaments().load(true)[0].name, QString("One"));
}

}  // namespace
}  // namespace brumora
