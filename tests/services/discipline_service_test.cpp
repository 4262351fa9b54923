/*
 * Checks how DisciplineService reads the chosen discipline from the preferences and writes it
 * back, using an in-memory store that can be told to fail. Reading goes through init() with a
 * table of stored names. Switching is checked for its order: the value is stored first, and only
 * then does current() change and the signal go out. A preference error passes on to the caller and
 * leaves the service on classic.
 */
#include "services/discipline_service.h"

#include "memory_preferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct StoredNameCase {
  const char* name;
  // nullopt leaves the key out of the store altogether, which is a different case from an unknown
  // word under it; both end in classic.
  std::optional<QString> stored;
  GameDiscipline expected;
};

class DisciplineServiceInit : public ::testing::TestWithParam<StoredNameCase> {};

TEST_P(DisciplineServiceInit, ReadsStoredName) {
  test::MemoryPreferences prefs;
  if (GetParam().stored) prefs.values["active_discipline"] = *GetParam().stored;
  DisciplineService service(prefs);
  service.init();
  EXPECT_EQ(service.current(), GetParam().expected);
  EXPECT_EQ(service.isDoubleMixed(), GetParam().expected == GameDiscipline::doubleMixed);
}

// Names must match exactly: a near miss such as "DoubleMixed" or "double_mixed" falls back to
// classic instead of raising an error.
INSTANTIATE_TEST_SUITE_P(
    Names, DisciplineServiceInit,
    ::testing::Values(
        StoredNameCase{"absent", std::nullopt, GameDiscipline::classic},
        StoredNameCase{"classic", QStringLiteral("classic"), GameDiscipline::classic},
        StoredNameCase{"doubleMixed", QStringLiteral("doubleMixed"), GameDiscipline::doubleMixed},
        StoredNameCase{"exchangeWord", QStringLiteral("double_mixed"), GameDiscipline::classic},
        StoredNameCase{"textForm", QStringLiteral("GameDiscipline.doubleMixed"),
                       GameDiscipline::classic},
        StoredNameCase{"otherCase", QStringLiteral("DoubleMixed"), GameDiscipline::classic}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameDiscipline, NamesAndTexts) {
  EXPECT_EQ(gameDisciplineName(GameDiscipline::classic), QStringLiteral("classic"));
  EXPECT_EQ(gameDisciplineName(GameDiscipline::doubleMixed), QStringLiteral("doubleMixed"));
  EXPECT_EQ(gameDisciplineText(GameDiscipline::doubleMixed),
            QStringLiteral("GameDiscipline.doubleMixed"));
}

TEST(DisciplineService, SwitchStoresBeforeItShows) {
  test::MemoryPreferences prefs;
  DisciplineService service(prefs);
  std::optional<GameDiscipline> shownDuringWrite;
  // Runs inside the store's write, so it catches what current() returns at that moment. If no
  // write came, the optional would stay empty and the comparison below would fail.
  prefs.onWrite = [&](const QString&) { shownDuringWrite = service.current(); };
  QSignalSpy changed(&service, &DisciplineService::currentChanged);
  service.switchTo(GameDiscipline::doubleMixed);
  EXPECT_EQ(shownDuringWrite, GameDiscipline::classic);
  EXPECT_EQ(service.current(), GameDiscipline::doubleMixed);
  EXPECT_EQ(std::get<QString>(prefs.values.at("active_discipline")), QStringLiteral("doubleMixed"));
  EXPECT_EQ(changed.count(), 1);
}

TEST(DisciplineService, FailedStoreLeavesCurrentAndReachesCaller) {
  test::MemoryPreferences prefs;
  DisciplineService service(prefs);
  QSignalSpy changed(&service, &DisciplineService::currentChanged);
  prefs.failWrites = true;
  EXPECT_THROW(service.switchTo(GameDiscipline::doubleMixed), PreferenceError);
  EXPECT_EQ(service.current(), GameDiscipline::classic);
  EXPECT_EQ(changed.count(), 0);
}

TEST(DisciplineService, SwitchToCurrentStoresAgainAndNotifiesNobody) {
  test::MemoryPreferences prefs;
  DisciplineService service(prefs);
  QSignalSpy changed(&service, &DisciplineService::currentChanged);
  // The service stands on classic even without init(), so this switch changes nothing, yet it must
  // still write once.
  service.switchTo(GameDiscipline::classic);
  ASSERT_EQ(prefs.stringWrites.size(), 1u);
  EXPECT_EQ(prefs.stringWrites[0].second, QStringLiteral("classic"));
  EXPECT_EQ(changed.count(), 0);
}

TEST(DisciplineService, FailedInitReachesCallerAndKeepsClassic) {
  test::MemoryPreferences prefs;
  prefs.failReads = true;
  DisciplineService service(prefs);
  EXPECT_THROW(service.init(), PreferenceError);
  EXPECT_EQ(service.current(), GameDiscipline::classic);
}

}  // namespace
}  // namespace brumora
