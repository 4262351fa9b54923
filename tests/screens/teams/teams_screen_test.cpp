/*
 * Drives the Teams tab through its buttons and checks what reaches the cards, the two stores, the
 * tombstones and the shell's callbacks. The fixture plays the shell: open() stores the lists and
 * builds the screen over them, and its callbacks record a list the screen hands over, then give it
 * back under a raised revision. Tests that count storage calls or make them fail replace functions
 * in the storage member before open(), because the screen receives that table there. Presses are
 * followed by settle() before results are read. Parameterised suites repeat a scenario over stored
 * and derived ids, both disciplines, and free and taken names.
 */
#include "teams_test_support.h"

#include "l10n/app_locale.h"
#include "models/legacy_team_id.h"
#include "screens/teams/dm_team_dialog.h"
#include "screens/teams/player_card.h"
#include "screens/teams/team_builder_screen.h"
#include "screens/teams/teams_screen.h"
#include "screens/teams/teams_widgets.h"
#include "storage/storage_error.h"
#include "tutorial/tutorial_controller.h"
#include "ui/popup_route.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using teams_test::settle;

Player screenPlayer(const char* first, const char* last, int position) {
  return {.firstName = QString::fromUtf8(first), .lastName = QString::fromUtf8(last), .positionNumber = position};
}

// Four players at positions 1 to 4. Without an id the team is stored without one, and tests expect
// the id that legacyTeamId derives from the name. The literal is read as UTF-8, so a name such as
// "Gone «1»" keeps its quotation marks.
Team team(const char* name, std::optional<QString> id = std::nullopt) {
  Team t{.id = std::move(id), .name = QString::fromUtf8(name)};
  t.players = {screenPlayer("Anna", "Rossi", 1), screenPlayer("Mia", "Lee", 2), screenPlayer("Ivo", "Novak", 3),
               screenPlayer("Sun", "Park", 4)};
  return t;
}

// The pair counterpart of team(): the players are fixed, so tests tell pairs apart by name and id.
DmTeam pair(const char* name, std::optional<QString> id = std::nullopt) {
  return {.storedId = std::move(id),
          .name = QString::fromUtf8(name),
          .lead = {QStringLiteral("Anna"), QStringLiteral("Rossi")},
          .second = {QStringLiteral("Marco"), QStringLiteral("Bianchi")}};
}

// Keeps order and duplicates, so one comparison covers content, place and count.
QStringList teamNames(const std::vector<Team>& teams) {
  QStringList out;
  for (const Team& t : teams) out.append(t.name);
  return out;
}

QStringList dmNames(const std::vector<DmTeam>& teams) {
  QStringList out;
  for (const DmTeam& t : teams) out.append(t.name);
  return out;
}

class TeamsScreenTest : public ::testing::Test {
 protected:
  // A copy of the environment's functions: a test may replace single entries here while
  // env.storage() is still there to supply the working ones.
  TeamsScreenTest() : storage(env.storage()) {}
  // A listener set by a test may capture that test's locals, which are gone by now, while env
  // still lives; it is cleared before env is destroyed.
  ~TeamsScreenTest() override { env.tutorial.setLessonListener({}); }

  // The tab as the shell shows it, over lists already stored in the data folder.
  TeamsScreen* open(std::vector<Team> teams, std::vector<DmTeam> dmTeams = {},
                    GameDiscipline discipline = GameDiscipline::classic, bool loaded = true) {
    // Stored first, since the vectors are moved into lists right after.
    env.store->teams().save(teams);
    env.dmStore->teams().save(dmTeams);
    lists = {.teams = std::move(teams), .dmTeams = std::move(dmTeams), .listsLoaded = loaded,
             .teamsRevision = 1, .dmTeamsRevision = 1};
    // The callbacks use the screen member, which is assigned only once the constructor returns, so
    // they rely on not being called during construction.
    screen = new TeamsScreen(
        lists, discipline,
        [this](std::vector<Team> received) {
          // Two empty vectors may both report a null data pointer, which would look like a shared
          // buffer, so only non-empty lists are compared.
          if (!received.empty()) {
            EXPECT_NE(static_cast<const void*>(received.data()), static_cast<const void*>(screen->teams().data()))
                << "the shell gets its own list";
          }
          // Recorded as a copy before the list is moved into the shell's state.
          handed.push_back(received);
          // As the shell does: take the list and hand it back under a new revision.
          lists.teams = std::move(received);
          // The screen ignores a list that comes under a revision it already has, so the number
          // must rise with each change.
          ++lists.teamsRevision;
          screen->setLists(lists);
        },
        [this](std::vector<DmTeam> received) {
          if (!received.empty()) {
            EXPECT_NE(static_cast<const void*>(received.data()),
                      static_cast<const void*>(screen->dmTeams().data()));
          }
          // Mirrors the classic callback with its own history and revision; the classic revision
          // stays as it was.
          handedDm.push_back(received);
          lists.dmTeams = std::move(received);
          ++lists.dmTeamsRevision;
          screen->setLists(lists);
        },
        {.navigator = &env.navigator(),
         .snackBars = &env.root.snackBars(),
         .storage = storage,
         .usesDemoTeamBuilder = [this] { return demoLesson; }});
    (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("teams")));
    settle();
    return screen;
  }

  // Follows the screen's current discipline, so a pointer taken before setDiscipline() may belong
  // to the other body.
  TeamsBody* body() { return screen->isDM() ? screen->dmBody() : screen->classicBody(); }
  PopupRoute* popup() { return qobject_cast<PopupRoute*>(env.navigator().currentRoute()); }
  // Finds a button by its visible text in the current language. A popup must be open, as popup()
  // is dereferenced unchecked; the result is null when no text matches.
  QPushButton* popupButton(const QString& text) {
    for (auto* b : popup()->view()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  void answerDelete(bool yes) {
    // In a helper this assertion ends only the helper; the calling test goes on with a recorded
    // failure.
    ASSERT_NE(popup(), nullptr);
    QTest::mouseClick(popupButton(yes ? AppLocale::s().delete_() : AppLocale::s().cancel()), Qt::LeftButton);
    settle();
  }
  // The pair dialog's Create or Save button.
  void submitPair() {
    // Unlike answerDelete(), this does not settle, so callers do so before they read the result.
    ASSERT_NE(popup(), nullptr);
    QTest::mouseClick(popup()->view()->findChild<QPushButton*>(QStringLiteral("positiveAction")), Qt::LeftButton);
  }
  QString snack() { return env.root.snackBars().currentMessage(); }

  // Declared before storage because the constructor fills storage from it, and members are built
  // in declaration order.
  teams_test::TeamsEnv env;
  TeamsStorage storage;
  // The shell's side of the state: the callbacks update it, and tests change it before calling
  // setLists().
  TeamsScreenLists lists;
  TeamsScreen* screen = nullptr;
  // One entry per hand-over, so the size tells how many changes the screen reported and the last
  // entry is the latest list.
  std::vector<std::vector<Team>> handed;
  std::vector<std::vector<DmTeam>> handedDm;
  // Read through a lambda when the screen asks, not copied into it at construction.
  bool demoLesson = false;
};

TEST_F(TeamsScreenTest, CardsListPlayersInStoredOrderWithTheAlternate) {
  Team t = team("Rink");
  // Positions 4, 1, 5 are out of order on purpose: a card that sorted its players would fail.
  // Position 5 is the one whose line gets the alternate's role in brackets.
  t.players = {screenPlayer("Sun", "Park", 4), screenPlayer("Anna", "Rossi", 1), screenPlayer("Extra", "Alt", 5)};
  open({t, team("Second")});
  EXPECT_EQ(screen->title(), AppLocale::s().tooltipTeams());
  ASSERT_EQ(body()->cardCount(), 2);
  const QString alternate = AppLocale::s().roleAlternate();
  EXPECT_EQ(body()->cardLines(0), (QStringList{QStringLiteral("4. Sun Park"), QStringLiteral("1. Anna Rossi"),
                                               QStringLiteral("5. Extra Alt (") + alternate + u')'}));
  EXPECT_FALSE(body()->emptyNotice()->isVisible());
  EXPECT_EQ(body()->card(0)->findChild<QLabel*>(QStringLiteral("teamName"))->text(), QStringLiteral("Rink"));
}

TEST_F(TeamsScreenTest, EmptyStatesOfBothDisciplines) {
  open({}, {});
  const AppStrings& s = AppLocale::s();
  ASSERT_TRUE(body()->emptyNotice()->isVisible());
  EXPECT_FALSE(body()->list()->isVisible());
  EXPECT_EQ(body()->emptyNotice()->findChild<QLabel*>(QStringLiteral("emptyTitle"))->text(), s.noTeamsYet());
  EXPECT_TRUE(screen->createButton()->isVisible());

  // Switches the same screen over; from here on body() returns the mixed doubles body.
  screen->setDiscipline(GameDiscipline::doubleMixed);
  settle();
  EXPECT_EQ(screen->title(), s.dmTeamsTitle());
  ASSERT_TRUE(body()->emptyNotice()->isVisible());
  EXPECT_EQ(body()->emptyNotice()->findChild<QLabel*>(QStringLiteral("emptyTitle"))->text(), s.noDmTeamsYet());
  EXPECT_EQ(body()->emptyNotice()->findChild<QLabel*>(QStringLiteral("emptySubtitle"))->text(),
            s.twoPlayersPerTeam());
  EXPECT_EQ(screen->createButton()->text(), s.newDmTeam());
}

struct DeleteCase {
  const char* name;
  // Without a value the test expects the id derived from the discipline and the name.
  std::optional<QString> storedId;
};

// TeamsScreenTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TeamsDeleteTest : public TeamsScreenTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(TeamsDeleteTest, ClassicDeleteAsksThenRecordsTheTombstoneAndStores) {
  // The doomed team sits at index 1, so a delete that took the first card would remove "Keep" and
  // fail. Its name holds quotation marks of its own, which must survive inside those of the title.
  open({team("Keep"), team("Gone «1»", GetParam().storedId)});
  QTest::mouseClick(body()->deleteButton(1), Qt::LeftButton);
  settle();
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(popup()->view()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
            AppLocale::s().delete_() + QStringLiteral(" «Gone «1»»?"));
  EXPECT_EQ(popup()->view()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
            AppLocale::s().deleteTeamContent(QStringLiteral("Gone «1»")));
  // Cancel is tried first: neither the screen's list nor the shell may see a change.
  answerDelete(false);
  EXPECT_EQ(screen->teams().size(), 2u) << "cancel changes nothing";
  EXPECT_TRUE(handed.empty());

  // The cancelled question is gone, so it has to be asked again.
  QTest::mouseClick(body()->deleteButton(1), Qt::LeftButton);
  settle();
  answerDelete(true);
  // "team-42" in the first case; in the second, the id derived from "classic" and the team's name.
  const QString id = GetParam().storedId.value_or(legacyTeamId(u"classic", QStringLiteral("Gone «1»")));
  // The deletion is recorded under both the id and the name.
  EXPECT_TRUE(env.store->deletions().getTombstoneDeletedTeamIds().contains(id));
  EXPECT_TRUE(env.store->deletions().getTombstoneDeletedTeamNames().contains(QStringLiteral("Gone «1»")));
  // Read back from the store, which shows that the removal was written and not merely taken off
  // the screen.
  EXPECT_EQ(teamNames(env.store->teams().loadClassic()), QStringList{QStringLiteral("Keep")});
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(teamNames(handed[0]), QStringList{QStringLiteral("Keep")});
  EXPECT_EQ(body()->cardCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(TeamsScreen, TeamsDeleteTest,
                         ::testing::Values(DeleteCase{"storedId", QStringLiteral("team-42")},
                                           DeleteCase{"legacyId", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TeamsScreenTest, MixedDoublesDeleteUsesTheClassicTombstonesAndTheDmList) {
  std::vector<std::pair<QString, std::optional<QString>>> marked;
  // These count calls of the remove functions, one counter per discipline.
  int classicSaves = 0;
  int dmSaves = 0;
  // The wrappers hold this table by value and call on through it; calling through storage instead
  // would run the wrapper itself again. The counters are captured by reference and live only as
  // long as this test body.
  TeamsStorage real = env.storage();
  storage.markTeamDeleted = [&, real](const QString& name, const std::optional<QString>& id) {
    marked.emplace_back(name, id);
    real.markTeamDeleted(name, id);
  };
  storage.classic.remove = [&, real](const QString& id) {
    ++classicSaves;
    real.classic.remove(id);
  };
  storage.doubleMixed.remove = [&, real](const QString& id) {
    ++dmSaves;
    real.doubleMixed.remove(id);
  };
  // Opened only now, so the screen receives the wrapped functions.
  open({}, {pair("Pair A"), pair("Pair B", QStringLiteral("dm-7"))}, GameDiscipline::doubleMixed);
  EXPECT_EQ(body()->cardLines(0), (QStringList{AppLocale::s().leadLabel() + QStringLiteral(": Anna Rossi"),
                                               AppLocale::s().secondLabel() + QStringLiteral(": Marco Bianchi")}));
  QTest::mouseClick(body()->deleteButton(0), Qt::LeftButton);
  settle();
  answerDelete(true);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].first, QStringLiteral("Pair A"));
  // Pair A has no stored id, so the mark carries the one derived from "dm" and its name.
  EXPECT_EQ(marked[0].second, legacyTeamId(u"dm", QStringLiteral("Pair A")));
  EXPECT_EQ(dmSaves, 1);
  // The deletion goes through the mixed doubles list alone, although its tombstone is kept with
  // the classic ones.
  EXPECT_EQ(classicSaves, 0);
  EXPECT_EQ(dmNames(env.dmStore->teams().loadDm()), QStringList{QStringLiteral("Pair B")});
  ASSERT_EQ(handedDm.size(), 1u);
  EXPECT_TRUE(handed.empty());

  // With Pair A gone, Pair B has moved up to card 0; its stored id is used as it stands.
  QTest::mouseClick(body()->deleteButton(0), Qt::LeftButton);
  settle();
  answerDelete(true);
  EXPECT_EQ(marked.back().second, QStringLiteral("dm-7"));
  // Looked up in env.store, the classic store, not in env.dmStore.
  EXPECT_TRUE(env.store->deletions().getTombstoneDeletedTeamIds().contains(QStringLiteral("dm-7")));
}

TEST_F(TeamsScreenTest, NothingCanChangeUntilTheListsAreLoaded) {
  // The card is already there while the lists count as not loaded; only the actions are held back.
  open({team("Stored")}, {}, GameDiscipline::classic, false);
  EXPECT_FALSE(screen->createButton()->isEnabled());
  EXPECT_FALSE(body()->editButton(0)->isEnabled());
  EXPECT_FALSE(body()->deleteButton(0)->isEnabled());
  Route* before = env.navigator().currentRoute();
  // Presses that reach the switched-off buttons still open nothing.
  Q_EMIT screen->createButton()->clicked();
  // Emitting the signal goes round the disabled state, which would swallow a mouse click, so the
  // handlers themselves must refuse.
  Q_EMIT body()->deleteButton(0)->clicked();
  settle();
  EXPECT_EQ(env.navigator().currentRoute(), before);
  // The revision stays at 1: being loaded takes effect without a new list.
  lists.listsLoaded = true;
  screen->setLists(lists);
  EXPECT_TRUE(screen->createButton()->isEnabled());
  EXPECT_TRUE(body()->editButton(0)->isEnabled());
  EXPECT_TRUE(body()->deleteButton(0)->isEnabled());
}

TEST_F(TeamsScreenTest, OnlyANewRevisionIsCopiedAgain) {
  open({team("Mine")});
  TeamsScreenLists same = lists;
  // Other content under the revision the screen already holds, which is 1 after open().
  same.teams = {team("Stale")};
  screen->setLists(same);
  EXPECT_EQ(teamNames(screen->teams()), QStringList{QStringLiteral("Mine")}) << "same revision: kept";
  // Revision 2 makes the very same content count as new, and it replaces "Mine".
  same.teamsRevision = lists.teamsRevision + 1;
  screen->setLists(same);
  EXPECT_EQ(teamNames(screen->teams()), QStringList{QStringLiteral("Stale")});
  EXPECT_EQ(body()->cardCount(), 1);
}

TEST_F(TeamsScreenTest, DemoLessonOnlyReportsTheCreatePress) {
  std::vector<TutorialEvent> events;
  // Captures the local events vector; the fixture's destructor removes the listener.
  env.tutorial.setLessonListener([&](TutorialEvent e) { events.push_back(e); });
  demoLesson = true;
  open({});
  Route* before = env.navigator().currentRoute();
  QTest::mouseClick(screen->createButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(events, std::vector<TutorialEvent>{TutorialEvent::teamsCreatePressed});
  // The press is reported to the tutorial and the screen pushes no builder of its own.
  EXPECT_EQ(env.navigator().currentRoute(), before) << "the lesson opens its own builder";
}

TEST_F(TeamsScreenTest, CreateAndEditThroughTheBuilder) {
  open({team("First", QStringLiteral("id-1"))});
  QTest::mouseClick(screen->createButton(), Qt::LeftButton);
  settle();
  auto* builder = qobject_cast<TeamBuilderScreen*>(env.top());
  ASSERT_NE(builder, nullptr);
  builder->nameField()->setText(QStringLiteral("New"));
  // A new team starts without player names, so each field is filled before saving.
  for (PlayerCard* card : builder->players()) card->field()->setText(QStringLiteral("Last First"));
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  // Having the tab on top again shows that a successful save closes the builder.
  EXPECT_EQ(env.top(), screen);
  EXPECT_EQ(teamNames(screen->teams()), (QStringList{QStringLiteral("First"), QStringLiteral("New")}));
  ASSERT_EQ(handed.size(), 1u);
  // Screen and store must agree in content and order, with the new team at the end.
  EXPECT_EQ(teamNames(env.store->teams().loadClassic()), teamNames(screen->teams()));

  QTest::mouseClick(body()->editButton(0), Qt::LeftButton);
  settle();
  builder = qobject_cast<TeamBuilderScreen*>(env.top());
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(builder->nameField()->text(), QStringLiteral("First"));
  builder->nameField()->setText(QStringLiteral("Renamed"));
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(teamNames(screen->teams()), (QStringList{QStringLiteral("Renamed"), QStringLiteral("New")}))
      << "an edit keeps the team's place";
  // A rename keeps the id, so the edited team is still the same team to the store and to
  // tombstones.
  EXPECT_EQ(screen->teams()[0].id, QStringLiteral("id-1"));
  // One hand-over for the create and one for the edit.
  EXPECT_EQ(handed.size(), 2u);

  QTest::mouseClick(body()->editButton(1), Qt::LeftButton);
  settle();
  // Escape leaves the builder without saving, so the count of hand-overs stays at two.
  QTest::keyClick(env.top(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(env.top(), screen) << "leaving the builder changes nothing";
  EXPECT_EQ(handed.size(), 2u);
}

// A team stored behind the tab's back (an import, a sync run) survives the tab's next change,
// is never recorded as deleted, and shows up with it.
TEST_F(TeamsScreenTest, ATeamStoredMeanwhileSurvivesAnEditInTheTab) {
  open({team("Mine", QStringLiteral("id-1"))});
  // Written straight to the store without setLists(), so the screen still knows only "Mine".
  env.store->teams().save({team("Mine", QStringLiteral("id-1")), team("Imported", QStringLiteral("id-2"))});
  // Starts from empty tombstones, so what is found at the end was recorded by the edit.
  env.store->deletions().clearAllTombstones();
  QTest::mouseClick(body()->editButton(0), Qt::LeftButton);
  settle();
  auto* builder = qobject_cast<TeamBuilderScreen*>(env.top());
  ASSERT_NE(builder, nullptr);
  builder->nameField()->setText(QStringLiteral("Renamed"));
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  // Saving the tab's own one-team list would have lost "Imported"; the edit must reach only the
  // team with id-1.
  EXPECT_EQ(teamNames(env.store->teams().loadClassic()), (QStringList{QStringLiteral("Renamed"), QStringLiteral("Imported")}));
  EXPECT_EQ(teamNames(screen->teams()), teamNames(env.store->teams().loadClassic()));
  // The tab began with one card, so the second shows that it took over the stored list after
  // saving.
  EXPECT_EQ(body()->cardCount(), 2);
  ASSERT_FALSE(handed.empty());
  EXPECT_EQ(teamNames(handed.back()), teamNames(env.store->teams().loadClassic())) << "the shell gets the stored list";
  EXPECT_FALSE(env.store->deletions().getTombstoneDeletedTeamIds().contains(QStringLiteral("id-2")));
  EXPECT_FALSE(env.store->deletions().getPendingDeletedTeamNames().contains(QStringLiteral("Imported")));
}

TEST_F(TeamsScreenTest, APairStoredMeanwhileSurvivesACreateAndADeleteInTheTab) {
  open({}, {pair("Mine", QStringLiteral("dm-1"))}, GameDiscipline::doubleMixed);
  // The same situation for pairs, here followed by a create and then a delete.
  env.dmStore->teams().save({pair("Mine", QStringLiteral("dm-1")), pair("Imported", QStringLiteral("dm-2"))});
  env.store->deletions().clearAllTombstones();
  QTest::mouseClick(screen->createButton(), Qt::LeftButton);
  settle();
  auto* dialog = popup()->view()->findChild<DmTeamDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->nameField()->setText(QStringLiteral("New"));
  submitPair();
  settle();
  // "New" comes after "Imported": the pair is added to the list as stored, not to the one the tab
  // had shown.
  EXPECT_EQ(dmNames(env.dmStore->teams().loadDm()),
            (QStringList{QStringLiteral("Mine"), QStringLiteral("Imported"), QStringLiteral("New")}));
  EXPECT_EQ(dmNames(screen->dmTeams()), dmNames(env.dmStore->teams().loadDm()));

  QTest::mouseClick(body()->deleteButton(0), Qt::LeftButton);
  settle();
  answerDelete(true);
  EXPECT_EQ(dmNames(env.dmStore->teams().loadDm()), (QStringList{QStringLiteral("Imported"), QStringLiteral("New")}));
  // Compared whole rather than searched, so a tombstone for "Imported" or "New" would fail as
  // well.
  EXPECT_EQ(env.store->deletions().getTombstoneDeletedTeamIds(), QStringList{QStringLiteral("dm-1")});
  EXPECT_EQ(env.store->deletions().getPendingDeletedTeamNames(), QStringList{QStringLiteral("Mine")});
}

TEST_F(TeamsScreenTest, AFailedSaveKeepsTheBuilderAndReadsTheListAgain) {
  // The replaced save reads this flag on each call, so the test can later let saving work for the
  // same open screen.
  bool fail = true;
  TeamsStorage real = env.storage();
  storage.classic.save = [&, real](const Team& t) {
    // Thrown before the real save is reached, so nothing of the new team gets stored.
    if (fail) throw StorageError("teams.json: no space left");
    real.classic.save(t);
  };
  open({team("Stored")});
  QTest::mouseClick(screen->createButton(), Qt::LeftButton);
  settle();
  auto* builder = qobject_cast<TeamBuilderScreen*>(env.top());
  ASSERT_NE(builder, nullptr);
  builder->nameField()->setText(QStringLiteral("Unsaved"));
  for (PlayerCard* card : builder->players()) card->field()->setText(QStringLiteral("P"));
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  // After the failure the builder must stay on top with the typed name and a usable Save button,
  // or the user's input would be lost.
  EXPECT_EQ(env.top(), builder) << "the builder stays open";
  EXPECT_TRUE(builder->saveButton()->isEnabled());
  EXPECT_EQ(builder->nameField()->text(), QStringLiteral("Unsaved"));
  // The localised prefix is followed by a colon and the text of the exception.
  EXPECT_EQ(snack(), AppLocale::s().saveFailed() + QStringLiteral(": teams.json: no space left"));
  EXPECT_EQ(teamNames(screen->teams()), QStringList{QStringLiteral("Stored")}) << "read again from the store";
  EXPECT_TRUE(handed.empty()) << "the shell is told nothing";

  // The second press uses the same builder without typing anything again, which works only if its
  // fields were kept.
  fail = false;
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(env.top(), screen);
  EXPECT_EQ(teamNames(screen->teams()), (QStringList{QStringLiteral("Stored"), QStringLiteral("Unsaved")}));
  // Only the save that succeeded is reported to the shell.
  EXPECT_EQ(handed.size(), 1u);
}

TEST_F(TeamsScreenTest, AFailedDeleteTakesItsTombstoneBack) {
  TeamsStorage real = env.storage();
  // The tombstone is written before the list changes, so a failing remove leaves a mark that has
  // to be taken back.
  storage.classic.remove = [](const QString&) { throw StorageError("teams.json: read-only"); };
  open({team("Kept", QStringLiteral("id-9"))});
  QTest::mouseClick(body()->deleteButton(0), Qt::LeftButton);
  settle();
  answerDelete(true);
  // A mark left behind would call a team deleted that is still stored; both the id and the name
  // must be gone.
  EXPECT_FALSE(env.store->deletions().getTombstoneDeletedTeamIds().contains(QStringLiteral("id-9")));
  EXPECT_FALSE(env.store->deletions().getTombstoneDeletedTeamNames().contains(QStringLiteral("Kept")));
  EXPECT_EQ(snack(), AppLocale::s().deleteFailed() + QStringLiteral(": teams.json: read-only"));
  EXPECT_EQ(teamNames(screen->teams()), QStringList{QStringLiteral("Kept")}) << "the team is shown again";
  EXPECT_EQ(body()->cardCount(), 1);
  EXPECT_TRUE(handed.empty());
}

TEST_F(TeamsScreenTest, AFailedTombstoneWriteKeepsTheTeam) {
  open({team("Kept", QStringLiteral("id-9"))});
  // Each preference write fails from here on. It is set after open(), so only the delete meets the
  // failure.
  env.preferences.setWriteFailure([](const QString&) { return true; });
  QTest::mouseClick(body()->deleteButton(0), Qt::LeftButton);
  settle();
  answerDelete(true);
  // Only the prefix is compared, as the rest is the text of the error from the preferences.
  EXPECT_TRUE(snack().startsWith(AppLocale::s().deleteFailed()));
  // Without a recorded tombstone the delete must not go ahead, so the team stays and the shell
  // hears nothing.
  EXPECT_EQ(teamNames(screen->teams()), QStringList{QStringLiteral("Kept")});
  EXPECT_TRUE(handed.empty());
}

TEST_F(TeamsScreenTest, MixedDoublesCreateEditAndAFailedSave) {
  // Saving works for the create and the edit below and is switched to failing for the last part.
  bool fail = false;
  TeamsStorage real = env.storage();
  storage.doubleMixed.save = [&, real](const DmTeam& t) {
    if (fail) throw StorageError("dm_teams.json: broken disk");
    real.doubleMixed.save(t);
  };
  open({}, {pair("Old pair")}, GameDiscipline::doubleMixed);

  QTest::mouseClick(screen->createButton(), Qt::LeftButton);
  settle();
  auto* dialog = popup()->view()->findChild<DmTeamDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The blanks around the name are trimmed on the way: the list below holds "New pair".
  dialog->nameField()->setText(QStringLiteral(" New pair "));
  submitPair();
  settle();
  EXPECT_EQ(dmNames(screen->dmTeams()), (QStringList{QStringLiteral("Old pair"), QStringLiteral("New pair")}));
  EXPECT_EQ(dmNames(env.dmStore->teams().loadDm()), dmNames(screen->dmTeams()));
  ASSERT_EQ(handedDm.size(), 1u);

  QTest::mouseClick(body()->editButton(0), Qt::LeftButton);
  settle();
  dialog = popup()->view()->findChild<DmTeamDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Old pair"));
  dialog->nameField()->setText(QStringLiteral("Renamed pair"));
  submitPair();
  settle();
  EXPECT_EQ(dmNames(screen->dmTeams()), (QStringList{QStringLiteral("Renamed pair"), QStringLiteral("New pair")}));
  // This pair was stored without an id. Its id must still be the one derived from "Old pair";
  // deriving it again from the new name would make it a different pair.
  EXPECT_EQ(screen->dmTeams()[0].id(), legacyTeamId(u"dm", QStringLiteral("Old pair")));

  fail = true;
  QTest::mouseClick(screen->createButton(), Qt::LeftButton);
  settle();
  popup()->view()->findChild<DmTeamDialog*>()->nameField()->setText(QStringLiteral("Lost"));
  submitPair();
  settle();
  EXPECT_EQ(snack(), AppLocale::s().saveFailed() + QStringLiteral(": dm_teams.json: broken disk"));
  // The failed create leaves the list as the edit left it, and the hand-overs stay at two: one
  // create, one edit.
  EXPECT_EQ(dmNames(screen->dmTeams()), (QStringList{QStringLiteral("Renamed pair"), QStringLiteral("New pair")}));
  EXPECT_EQ(handedDm.size(), 2u);
}

// An editor left open while a run changes or deletes its team: the save puts only what the
// user changed onto the team as stored then, and a team deleted meanwhile is not stored again.
enum class Meanwhile { renamed, removed };

struct EditUnderRunCase {
  const char* name;
  GameDiscipline discipline;
  // What happens to the team in storage between opening the editor and saving it.
  Meanwhile meanwhile;
};

class TeamEditUnderRunTest : public TeamsScreenTest, public ::testing::WithParamInterface<EditUnderRunCase> {};

TEST_P(TeamEditUnderRunTest, TheSaveWritesOnlyTheUsersChangeOntoTheStoredTeam) {
  const EditUnderRunCase& c = GetParam();
  const bool classic = c.discipline == GameDiscipline::classic;
  // Both disciplines start alike, with "Falcons" as id-1 and "Comets" as id-2, so the expected
  // names below serve for both.
  if (classic) {
    open({team("Falcons", QStringLiteral("id-1")), team("Comets", QStringLiteral("id-2"))});
  } else {
    open({}, {pair("Falcons", QStringLiteral("id-1")), pair("Comets", QStringLiteral("id-2"))}, c.discipline);
  }
  QTest::mouseClick(body()->editButton(0), Qt::LeftButton);
  settle();
  // Used by the builder branch only; the pair dialog is found again through popup().
  QWidget* editor = env.top();

  // A run applies another device's change while the editor is open.
  if (c.meanwhile == Meanwhile::renamed) {
    // Same id under a new name: the stored team is replaced in place and keeps its position ahead
    // of "Comets".
    if (classic) {
      Team renamed = team("Renamed elsewhere", QStringLiteral("id-1"));
      env.store->teams().put(renamed);
    } else {
      env.dmStore->teams().put(pair("Renamed elsewhere", QStringLiteral("id-1")));
    }
  } else if (classic) {
    // Written without id-1, which amounts to the team being deleted elsewhere.
    env.store->teams().write(std::vector<Team>{team("Comets", QStringLiteral("id-2"))});
  } else {
    env.dmStore->teams().write(std::vector<DmTeam>{pair("Comets", QStringLiteral("id-2"))});
  }

  // The user changes one player and saves.
  if (classic) {
    auto* builder = qobject_cast<TeamBuilderScreen*>(editor);
    ASSERT_NE(builder, nullptr);
    // The field takes the last name first, so "Kim Mia" turns Mia Lee into Mia Kim. The name
    // field, still "Falcons", is left alone.
    builder->players()[1]->field()->setText(QStringLiteral("Kim Mia"));
    QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  } else {
    auto* dialog = popup()->view()->findChild<DmTeamDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Changes the second player from Bianchi to Kim; the pair's name is not touched.
    dialog->secondLast()->setText(QStringLiteral("Kim"));
    submitPair();
  }
  settle();

  EXPECT_EQ(env.top(), screen) << "the editor closed";
  QStringList stored;
  // Stays empty when id-1 is no longer stored, and is compared only in the renamed case.
  QString changedPlayer;
  if (classic) {
    for (const Team& t : env.store->teams().loadClassic()) {
      stored.append(t.name);
      // Index 1 is the player changed in the builder.
      if (t.id == QStringLiteral("id-1")) changedPlayer = t.players.value(1).lastName;
    }
  } else {
    for (const DmTeam& t : env.dmStore->teams().loadDm()) {
      stored.append(t.name);
      if (t.id() == QStringLiteral("id-1")) changedPlayer = t.second.lastName;
    }
  }
  if (c.meanwhile == Meanwhile::renamed) {
    // The rename from the other device stays; the user's player change is made on it.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("Renamed elsewhere"), QStringLiteral("Comets")}));
    // Both changes must hold at once. Saving all the editor's fields would bring back "Falcons";
    // keeping only the stored team would lose "Kim".
    EXPECT_EQ(changedPlayer, QStringLiteral("Kim"));
    // The notice about a removed team must not appear when the team was merely renamed.
    EXPECT_NE(snack(), AppLocale::s().teamRemovedElsewhere());
  } else {
    // The deleted team is not stored again, and the user is told.
    EXPECT_EQ(stored, QStringList{QStringLiteral("Comets")});
    EXPECT_EQ(snack(), AppLocale::s().teamRemovedElsewhere());
  }
  // Taken from the screen's own list, which must have followed the store in either case.
  const QStringList shown = classic ? teamNames(screen->teams()) : dmNames(screen->dmTeams());
  EXPECT_EQ(shown, stored) << "the tab shows what is stored";
}

INSTANTIATE_TEST_SUITE_P(
    Editors, TeamEditUnderRunTest,
    ::testing::Values(EditUnderRunCase{"BuilderRenamedElsewhere", GameDiscipline::classic, Meanwhile::renamed},
                      EditUnderRunCase{"BuilderRemovedElsewhere", GameDiscipline::classic, Meanwhile::removed},
                      EditUnderRunCase{"PairDialogRenamedElsewhere", GameDiscipline::doubleMixed, Meanwhile::renamed},
                      EditUnderRunCase{"PairDialogRemovedElsewhere", GameDiscipline::doubleMixed, Meanwhile::removed}),
    [](const auto& info) { return std::string(info.param.name); });

// A team's name must not be one another team of the discipline holds, compared as roster
// look-ups compare names (trimmed, case ignored): a game takes the first roster of its name. A
// team keeps its own name on edit, even one stored twice before.
struct TeamNameCase {
  const char* what;
  // A card index: 0 is the first "Alpha", 2 is "Beta".
  std::optional<int> edit;  // the card edited; none: a new team
  // Typed as it stands, including blanks and case, so the comparison rule itself is put to the
  // test.
  const char* name;
  // True when the editor should stay open with an error at the name; otherwise it closes and the
  // team is stored.
  bool refused;
};

// The bool selects mixed doubles; with five name cases this makes ten tests.
class TeamNameTest : public TeamsScreenTest,
                     public ::testing::WithParamInterface<std::tuple<bool, TeamNameCase>> {};

TEST_P(TeamNameTest, ANameAnotherTeamHoldsIsRefusedAtTheField) {
  const auto& [mixed, c] = GetParam();
  const QString name = QString::fromUtf8(c.name);
  const AppStrings& s = AppLocale::s();
  QString error;
  bool stillOpen = false;
  if (!mixed) {
    // Two teams share the name "Alpha" from the start, so editing card 0 under its own name meets
    // another holder of it and must still be accepted.
    open({team("Alpha", QStringLiteral("a1")), team("Alpha", QStringLiteral("a2")), team("Beta", QStringLiteral("b"))});
    // The edit and create buttons have different types; the cast gives both branches of the
    // conditional one common type.
    QTest::mouseClick(c.edit ? static_cast<QAbstractButton*>(body()->editButton(*c.edit)) : screen->createButton(),
                      Qt::LeftButton);
    settle();
    // An accepted save closes the builder, which may delete it; the QPointer then turns null
    // instead of dangling.
    QPointer<TeamBuilderScreen> builder = qobject_cast<TeamBuilderScreen*>(env.top());
    ASSERT_NE(builder, nullptr);
    builder->nameField()->setText(name);
    if (!c.edit) {
      // A new team needs its players filled in so that the name alone decides the outcome; an
      // edited one already has them.
      for (PlayerCard* card : builder->players()) card->field()->setText(QStringLiteral("Last First"));
    }
    QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
    settle();
    // The null test comes first, so a deleted builder counts as closed.
    stillOpen = builder && env.top() == builder;
    error = stillOpen ? builder->nameField()->error() : QString();
    // A refused name must not reach the shell, and an accepted one does so exactly once.
    EXPECT_EQ(handed.size(), c.refused ? 0u : 1u);
    const QStringList stored = teamNames(env.store->teams().loadClassic());
    if (c.refused) {
      EXPECT_EQ(stored, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("Beta")})) << "nothing stored";
    }
  } else {
    open({}, {pair("Alpha", QStringLiteral("a1")), pair("Alpha", QStringLiteral("a2")), pair("Beta", QStringLiteral("b"))},
         GameDiscipline::doubleMixed);
    QTest::mouseClick(c.edit ? static_cast<QAbstractButton*>(body()->editButton(*c.edit)) : screen->createButton(),
                      Qt::LeftButton);
    settle();
    // Null when no popup opened, so the assertion below reports it instead of a crash here.
    QPointer<DmTeamDialog> dialog = popup() ? popup()->view()->findChild<DmTeamDialog*>() : nullptr;
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(name);
    submitPair();
    settle();
    // It must be the same dialog as before, not merely some open popup.
    stillOpen = dialog && popup() != nullptr && popup()->view()->findChild<DmTeamDialog*>() == dialog;
    error = stillOpen ? dialog->nameError() : QString();
    EXPECT_EQ(handedDm.size(), c.refused ? 0u : 1u);
    const QStringList stored = dmNames(env.dmStore->teams().loadDm());
    if (c.refused) {
      EXPECT_EQ(stored, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("Beta")})) << "nothing stored";
    }
  }
  // A refusal shows in two ways at once, an open editor and the message at its name. For " alpha
  // ", trimming and ignoring case gives "Alpha", so both apply; for "Gamma" the editor is closed
  // and the error empty.
  EXPECT_EQ(stillOpen, c.refused);
  EXPECT_EQ(error, c.refused ? s.teamNameTaken() : QString());
}

// "ALPHA" is refused for Beta because other teams hold it, while " beta " passes because that name
// is Beta's own.
INSTANTIATE_TEST_SUITE_P(
    TeamsScreen, TeamNameTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(TeamNameCase{"newTeamOfATakenName", std::nullopt, " alpha ", true},
                                         TeamNameCase{"renameToATakenName", 2, "ALPHA", true},
                                         TeamNameCase{"keepsItsOwnNameStoredTwice", 0, "Alpha", false},
                                         TeamNameCase{"ownNameInOtherCase", 2, " beta ", false},
                                         TeamNameCase{"newFreeName", std::nullopt, "Gamma", false})),
    [](const auto& info) {
      // Gives names such as "mixedDoubles_newFreeName"; the prefix keeps the two runs of a case
      // apart.
      return std::string(std::get<0>(info.param) ? "mixedDoubles_" : "classic_") + std::get<1>(info.param).what;
    });

}  // namespace
}  // namespace brumora
