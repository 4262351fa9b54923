#include "admin_user_page_fixture.h"
#include "support/shown_text.h"

namespace brumora::admin_page_test {
namespace {

// Other users' names from the back end (teams, players, tournaments) are shown as they stand in
// the user page's teams and tournaments tabs: in labels and in the tips of cut names.
TEST_F(AdminUserPage, OtherUsersNamesShowAsTheyStand) {
  backend.adminTeams[kUser] = json::Array{
      obj(R"({"name":"Sweden <B>","players":["<s>Old</s> Lions","B"]})"),
      obj(R"({"name":"Pool <A>","discipline":"double_mixed","players":["M","W"]})"),
  };
  backend.adminTournaments[kUser] = json::Array{obj(R"({"id":"t1","name":"<s>Old</s> Lions"})")};
  AdminUserGamesSheet* page = openLoaded();
  const QStringList names = test::tagLikeNames();
  for (AdminUserGamesSheet::Tab tab : {AdminUserGamesSheet::teamsTab, AdminUserGamesSheet::tournamentsTab}) {
    page->showTab(tab);
    settle();
    const QStringList mangled = test::labelsMangling(page, names);
    EXPECT_TRUE(mangled.isEmpty()) << mangled.join(QLatin1Char('|')).toStdString();
  }
  // The cards themselves are painted from what they show: the names as they stand.
  AdminUserTeamsTab* teams = page->teamsTabWidget();
  ASSERT_EQ(teams->rows()->rowCount(), 2);
  EXPECT_EQ(teams->rowLook(0).name, QStringLiteral("Sweden <B>"));
  EXPECT_EQ(teams->rowLook(0).players.value(0), QStringLiteral("<s>Old</s> Lions (Скип)"));
  EXPECT_EQ(teams->rowLook(1).name, QStringLiteral("Pool <A>"));
  AdminUserTournamentsTab* tournaments = page->tournamentsTabWidget();
  ASSERT_EQ(tournaments->rows()->rowCount(), 1);
  EXPECT_EQ(tournaments->rowLook(0).name, QStringLiteral("<s>Old</s> Lions"));

  QWidget host;
  QLabel* subtitle = makeMutedLabel(QStringLiteral("Команды: Sweden <B>, Pool <A>"), &host);
  EXPECT_EQ(test::shownText(subtitle), QStringLiteral("Команды: Sweden <B>, Pool <A>"));
}

}  // namespace
}  // namespace brumora::admin_page_test
