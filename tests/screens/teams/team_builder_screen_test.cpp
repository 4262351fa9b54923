/*
 * Runs the team builder as a page on a navigator, fills it with keys and mouse, and checks the
 * teams it hands to its save callback. The fixture stands in for storage: it records each team and
 * then finishes at once, or waits at a gate where the save can be held and made to fail. A
 * completed save or the back action closes the page, which the tests see by their guarded pointer
 * turning null. Row order, names, ids, suggestions and the behaviour during a save are checked
 * through that same path.
 */
#include "teams_test_support.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "models/legacy_team_id.h"
#include "screens/teams/player_card.h"
#include "screens/teams/team_builder_screen.h"
#include "screens/teams/teams_widgets.h"
#include "tutorial/tutorial_popup_guard.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using teams_test::settle;

Player player(const char* first, const char* last, int position) {
  return {.firstName = QString::fromUtf8(first), .lastName = QString::fromUtf8(last), .positionNumber = position};
}

// A save that has already finished by the time the builder awaits it.
QCoro::Task<void> done() { co_return; }

// Keeps the warnings logged while it lives.
struct WarningLog {
  // Qt takes a plain function as message handler, so the lambda cannot capture and finds the log
  // through the static pointer. That pointer is set before the handler is installed, because a
  // message may arrive at once.
  WarningLog() {
    current = this;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      // Messages of other kinds are dropped while the log lives, not passed on to the earlier
      // handler.
      if (type == QtWarningMsg) current->lines.append(text);
    });
  }
  ~WarningLog() {
    // The earlier handler returns before the pointer is cleared; the other way round, a warning in
    // between would go through a null pointer.
    qInstallMessageHandler(previous);
    current = nullptr;
  }
  // A copy would put the earlier handler back a second time when destroyed.
  WarningLog(const WarningLog&) = delete;
  WarningLog& operator=(const WarningLog&) = delete;

  [[nodiscard]] bool has(const QString& line) const { return lines.contains(line); }

  QStringList lines;
  QtMessageHandler previous = nullptr;
  // There is one such pointer for all logs, so only one log may live at a time.
  static inline WarningLog* current = nullptr;
};

// Shows one builder at a time and keeps what it saves. The save callback refers to the fixture's
// members, so a test may set or clear the gate and the failure between two presses of Save.
class TeamBuilderTest : public ::testing::Test {
 protected:
  // Opens the builder as a page; its saves are recorded, or wait at `gate` when one is set.
  TeamBuilderScreen* open(std::optional<Team> team = std::nullopt,
                          QList<PredefinedTeam> predefined = teams_test::madeUpPredefinedTeams()) {
    builder = new TeamBuilderScreen(
        std::move(team),
        [this](Team t) -> QCoro::Task<void> {
          // Recorded before any waiting, so a save that is still held or that later fails counts
          // as well.
          saved.push_back(t);
          // Both values are read at the moment of the save, not when the page is opened.
          if (gate) return teams_test::waitAtGate(gate.get(), failSave);
          return done();
        },
        std::move(predefined));
    (void)env.navigator().push(makeTeamBuilderRoute(builder));
    settle();
    return builder;
  }

  // Selecting everything first makes the new text replace the old. An empty text sends no keys and
  // so would change nothing.
  void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // Fills the rows from the top and leaves those beyond the list as they are; there must be at
  // least as many rows on the page as texts given.
  void fill(const QString& name, const QStringList& rows) {
    type(builder->nameField()->lineEdit(), name);
    for (int i = 0; i < rows.size(); ++i) type(builder->players()[i]->editor(), rows[i]);
  }

  bool builderShown() { return env.top() == builder; }

  teams_test::TeamsEnv env;
  // Turns null when the page is deleted, which the tests take as the sign that it has closed.
  QPointer<TeamBuilderScreen> builder;
  std::vector<Team> saved;
  // A save waiting at the gate holds a plain pointer to it, so the gate must stay until that save
  // has ended.
  std::unique_ptr<teams_test::Gate> gate;
  bool failSave = false;
};

// One row is filled, one holds only blanks and two are untouched: the last three must get the same
// message, in one press and together with the name's.
TEST_F(TeamBuilderTest, ValidationNamesEachBlankFieldAndBuildsNothing) {
  open();
  type(builder->nameField()->lineEdit(), QStringLiteral("   "));
  type(builder->players()[0]->editor(), QStringLiteral("Smith John"));
  type(builder->players()[2]->editor(), QStringLiteral("  "));
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  const AppStrings& s = AppLocale::s();
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(builderShown());
  EXPECT_EQ(builder->nameField()->error(), s.enterTeamName());
  EXPECT_TRUE(builder->players()[0]->field()->error().isEmpty());
  for (int i : {1, 2, 3}) EXPECT_EQ(builder->players()[i]->field()->error(), s.enterPlayerName()) << i;
  type(builder->nameField()->lineEdit(), QStringLiteral("R"));
  EXPECT_TRUE(builder->nameField()->error().isEmpty()) << "typing clears the message";
}

// Goes from four rows to five and back, the two ends of the allowed range. Only at four does the
// add button name the alternate, because the row it would add is the fifth.
TEST_F(TeamBuilderTest, AddAndRemoveFollowTheRowCount) {
  open();
  const AppStrings& s = AppLocale::s();
  ASSERT_EQ(builder->players().size(), 4);
  EXPECT_EQ(builder->addButton()->toolTip(), s.addPlayer() + QStringLiteral(" (") + s.roleAlternate() + u')');
  for (PlayerCard* card : builder->players()) EXPECT_FALSE(card->removeButton()->isVisible()) << "no bins at 4 rows";
  EXPECT_FALSE(builder->players()[3]->field()->label().contains(s.roleAlternate()));

  QTest::mouseClick(builder->addButton(), Qt::LeftButton);
  ASSERT_EQ(builder->players().size(), 5);
  EXPECT_FALSE(builder->addButton()->isEnabled()) << "add is off at 5 rows";
  EXPECT_EQ(builder->addButton()->toolTip(), s.addPlayer());
  EXPECT_EQ(builder->players()[4]->field()->label(),
            s.playerFullName() + QStringLiteral(" (") + s.roleAlternate() + u')');
  for (PlayerCard* card : builder->players()) EXPECT_TRUE(card->removeButton()->isVisible());
  // A click that reaches the switched-off button still adds no sixth row.
  Q_EMIT builder->addButton()->clicked();
  EXPECT_EQ(builder->players().size(), 5);

  // The text marks the second row, so that after the first is removed it can be recognised in
  // first place, with its badge renumbered from 2 to 1.
  type(builder->players()[1]->editor(), QStringLiteral("Second"));
  QTest::mouseClick(builder->players()[0]->removeButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(builder->players().size(), 4);
  EXPECT_EQ(builder->rowTexts()[0], QStringLiteral("Second"));
  EXPECT_EQ(builder->players()[0]->badge()->number(), 1);
  // A click that reaches a hidden bin still removes nothing.
  Q_EMIT builder->players()[0]->removeButton()->clicked();
  settle();
  EXPECT_EQ(builder->players().size(), 4) << "never fewer than four rows";
}

TEST_F(TeamBuilderTest, DraggedRowKeepsTextAndFocusAndSavesItsNewPlace) {
  open();
  fill(QStringLiteral("Rink"), {QStringLiteral("Alpha A"), QStringLiteral("Bravo B"), QStringLiteral("Charlie C"),
                                QStringLiteral("Delta D")});
  // The card is followed by pointer, as its index changes with each move.
  PlayerCard* moved = builder->players()[0];
  moved->editor()->setFocus();
  settle();
  ASSERT_TRUE(moved->editor()->hasFocus());

  PlayerCard* third = builder->players()[2];
  RowDragHandle* handle = moved->dragHandle();
  const QPoint start = handle->rect().center();
  // The handle gets the mouse events for the whole drag, so the target is expressed in its
  // coordinates. It lies 2 pixels above the third row's lower edge, far enough down to mean the
  // gap after that row.
  const QPoint below = handle->mapFromGlobal(third->mapToGlobal(QPoint(10, third->height() - 2)));
  QTest::mousePress(handle, Qt::LeftButton, {}, start);
  QTest::mouseMove(handle, below);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, below);
  settle();

  // The gap below the third row is slot 3 while the dragged card still counts; once it is taken
  // out, its index is 2.
  ASSERT_EQ(builder->players().indexOf(moved), 2) << "row 1 dropped below row 3";
  EXPECT_EQ(moved->text(), QStringLiteral("Alpha A"));
  EXPECT_TRUE(moved->editor()->hasFocus()) << "the row keeps its editor and focus";
  EXPECT_EQ(moved->badge()->number(), 3);
  EXPECT_EQ(builder->rowTexts(), (QStringList{QStringLiteral("Bravo B"), QStringLiteral("Charlie C"),
                                              QStringLiteral("Alpha A"), QStringLiteral("Delta D")}));

  // The key goes to the row's text field, so the shortcut has to work while a name is being
  // edited. Down and up again brings the card from index 2 to 3 and back.
  QTest::keyClick(moved->editor(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(builder->players().indexOf(moved), 3) << "Alt+Down moves the focused row";
  QTest::keyClick(moved->editor(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(builder->players().indexOf(moved), 2);
  EXPECT_TRUE(moved->editor()->hasFocus());

  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(saved.size(), 1u);
  const QList<Player>& players = saved[0].players;
  ASSERT_EQ(players.size(), 4);
  EXPECT_EQ(players[2].lastName, QStringLiteral("Alpha"));
  // Position numbers are the rows' places counted from 1, so the third row is saved as 3 whatever
  // it was before.
  EXPECT_EQ(players[2].positionNumber, 3);
  EXPECT_EQ(players[0].lastName, QStringLiteral("Bravo"));
  EXPECT_EQ(players[0].positionNumber, 1);
  EXPECT_FALSE(builder) << "a completed save closes the page";
}

TEST_F(TeamBuilderTest, EditedTeamKeepsUnchangedNamesAndItsLegacyIdAfterARename) {
  // Stored with positions 2, 1, 3, 4, 5 and without an id, to show both the sorting into rows and
  // the id derived from the name.
  Team team{.name = QStringLiteral("Old name")};
  team.players = {player("Anna", "De Luca", 2), player("John Paul", "Smith", 1), player("Ivo", "Novak", 3),
                  player("Mia", "Lee", 4), player("Extra", "Alt", 5)};
  open(team);
  EXPECT_EQ(builder->rowTexts(), (QStringList{QStringLiteral("Smith John Paul"), QStringLiteral("De Luca Anna"),
                                              QStringLiteral("Novak Ivo"), QStringLiteral("Lee Mia"),
                                              QStringLiteral("Alt Extra")}));
  type(builder->nameField()->lineEdit(), QStringLiteral("  New name "));
  // The second blank makes this row differ from its first text, so the stored names no longer
  // apply. The cut at the first blank leaves " Ivo" as the first name.
  type(builder->players()[2]->editor(), QStringLiteral("Novak  Ivo"));
  // Moves the De Luca row to the top without touching its text; that must not count as an edit.
  QTest::keyClick(builder->players()[1]->editor(), Qt::Key_Up, Qt::AltModifier);
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(saved.size(), 1u);
  const Team& t = saved[0];
  // The name being saved is already "New name", yet the id still follows the one the team was
  // opened with.
  EXPECT_EQ(t.id, legacyTeamId(u"classic", QStringLiteral("Old name")));
  EXPECT_EQ(t.name, QStringLiteral("New name"));
  ASSERT_EQ(t.players.size(), 5);
  // A split would have given "De" and "Luca Anna"; only the position changes here, from 2 to 1.
  EXPECT_EQ(t.players[0], player("Anna", "De Luca", 1)) << "unchanged row keeps its names";
  EXPECT_EQ(t.players[1], player("John Paul", "Smith", 2));
  EXPECT_EQ(t.players[2], player(" Ivo", "Novak", 3)) << "an edited row is split";
  EXPECT_EQ(t.players[4], player("Extra", "Alt", 5));
}

// The builder reads a row surname first; the Russian label and the example say so, and a name
// typed the way the example shows is stored with the surname as the last name.
TEST_F(TeamBuilderTest, RussianLabelAndExampleGiveTheOrderTheRowIsRead) {
  // The language comes from a function returning "ru" and saving it does nothing, so no stored
  // setting is read or changed. It has to be loaded before the page is opened, since the labels
  // are read right after.
  AppLocaleProvider locale({.loadLocale = [] { return QStringLiteral("ru"); }, .saveLocale = [](const QString&) {}});
  locale.loadLocale();
  open();
  const QString label = builder->players()[0]->field()->label();
  ASSERT_TRUE(label.contains(QStringLiteral("фамилия"))) << label.toStdString();
  // The word for the surname has to stand before the word for the first name, in the order in
  // which a row is split.
  EXPECT_LT(label.indexOf(QStringLiteral("фамилия")), label.indexOf(QStringLiteral("имя")))
      << label.toStdString();
  const QString example = builder->players()[0]->editor()->placeholderText();
  EXPECT_EQ(example, QStringLiteral("например, Петров Иван"));
  for (PlayerCard* card : builder->players()) EXPECT_EQ(card->editor()->placeholderText(), example);

  // Cyrillic goes in as key presses carrying their text.
  const auto typeText = [](QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  };
  typeText(builder->nameField()->lineEdit(), QStringLiteral("Команда"));
  const QStringList rows = {QStringLiteral("Петров Иван"), QStringLiteral("Б б"), QStringLiteral("В в"),
                            QStringLiteral("Г г")};
  for (int i = 0; i < 4; ++i) typeText(builder->players()[i]->editor(), rows[i]);
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(saved.size(), 1u);
  // The first word typed became the last name, just as the example suggests.
  EXPECT_EQ(saved[0].players[0], player("Иван", "Петров", 1));
}

// The first save is made to fail so that the same page can save twice; a successful one would have
// closed it.
TEST_F(TeamBuilderTest, NewTeamGetsAFreshIdAtEverySave) {
  gate = std::make_unique<teams_test::Gate>();
  failSave = true;
  open();
  // One word is enough for a player's row to pass the check for blank names.
  fill(QStringLiteral("Rink"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  gate->open();
  settle();
  failSave = false;
  // Removed only after the failed save has settled and no longer waits there. The next save then
  // finishes at once.
  gate.reset();
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(saved.size(), 2u);
  ASSERT_TRUE(saved[0].id && saved[1].id);
  // The id is made when saving and not when the page opens, so the two attempts on one page
  // differ.
  EXPECT_NE(*saved[0].id, *saved[1].id);
  EXPECT_EQ(saved[0].id->size(), 36);
}

TEST_F(TeamBuilderTest, SaveShowsProgressIgnoresASecondPressAndAFailureKeepsThePage) {
  // The gate holds the save open, so the state in between can be looked at; without it the page
  // would close at once.
  gate = std::make_unique<teams_test::Gate>();
  failSave = true;
  open();
  fill(QStringLiteral("Rink"), {QStringLiteral("A a"), QStringLiteral("B b"), QStringLiteral("C c"),
                                QStringLiteral("D d")});
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(builder->isSaving());
  EXPECT_FALSE(builder->saveButton()->isEnabled());
  EXPECT_TRUE(builder->saveProgress()->isVisible());
  EXPECT_TRUE(builder->saveButton()->text().isEmpty()) << "the circle replaces the label";
  // A click that reaches the switched-off button while saving.
  Q_EMIT builder->saveButton()->clicked();
  settle();
  EXPECT_EQ(saved.size(), 1u) << "a second press while saving is ignored";

  // Opening the gate lets the held save go on to its failure, after which the button, its label
  // and the progress circle must be as before.
  gate->open();
  settle();
  ASSERT_TRUE(builder);
  EXPECT_TRUE(builderShown()) << "a failing save keeps the page";
  EXPECT_FALSE(builder->isSaving());
  EXPECT_TRUE(builder->saveButton()->isEnabled());
  EXPECT_FALSE(builder->saveProgress()->isVisible());
  EXPECT_EQ(builder->saveButton()->text(), AppLocale::s().saveTeam());
  EXPECT_EQ(builder->nameField()->text(), QStringLiteral("Rink")) << "what was typed stays";

  // The error reaches whoever awaits the save: the Save button, which logs it.
  const WarningLog warnings;
  // The log starts only after the first failure, so the warning found below must come from this
  // second save. It also shows that the page accepts another attempt.
  QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
  gate->open();
  settle();
  EXPECT_TRUE(warnings.has(QStringLiteral("[TeamBuilderScreen] save failed: disk full")))
      << warnings.lines.join(u'\n').toStdString();
}

TEST_F(TeamBuilderTest, SuggestionsFollowTheNameAndFillTheRows) {
  open();
  QLineEdit* name = builder->nameField()->lineEdit();
  // The count covers the whole window and may not be zero, so the tests compare it with its value
  // before the popup.
  const int guardedBefore = TutorialPopupGuard::open(&env.root);
  type(name, QStringLiteral("ALP"));
  settle();
  ASSERT_TRUE(builder->suggestionsPopup()->isVisible());
  EXPECT_EQ(builder->suggestionsPopup()->height(), TeamBuilderScreen::kSuggestionsHeight);
  EXPECT_EQ(TutorialPopupGuard::open(&env.root), guardedBefore + 1) << "the popup is guarded while shown";
  ASSERT_EQ(builder->suggestionList()->count(), 2) << "Alpha North and Kalpa contain \"alp\"";

  // Picks the first suggestion directly; the second round below does it with a mouse click
  // instead.
  builder->chooseSuggestion(0);
  settle();
  EXPECT_FALSE(builder->suggestionsPopup()->isVisible());
  EXPECT_EQ(TutorialPopupGuard::open(&env.root), guardedBefore);
  EXPECT_EQ(name->text(), QStringLiteral("Alpha North"));
  // The names of the built-in team arrive as rows with the last name first, and the page grows
  // from four rows to five to hold them.
  EXPECT_EQ(builder->rowTexts(), (QStringList{QStringLiteral("Ivanov Petr"), QStringLiteral("Sidorov Ilya"),
                                              QStringLiteral("Orlov Gleb"), QStringLiteral("Popov Egor"),
                                              QStringLiteral("Belov Oleg")}))
      << "six players fill five rows";

  // Replaces the chosen name, so the list has to be built again from the new text.
  type(name, QStringLiteral("kal"));
  settle();
  ASSERT_EQ(builder->suggestionList()->count(), 1);
  // The list's viewport receives the click, and visualItemRect gives the item's place in the
  // viewport's coordinates.
  QTest::mouseClick(builder->suggestionList()->viewport(), Qt::LeftButton, {},
                    builder->suggestionList()->visualItemRect(builder->suggestionList()->item(0)).center());
  settle();
  // The five rows of the team chosen before shrink to four: three names and an empty row, with
  // nothing left over from the earlier choice.
  EXPECT_EQ(builder->rowTexts(), (QStringList{QStringLiteral("Smith Anna"), QStringLiteral("Lee Mia"),
                                              QStringLiteral("Park Sun"), QString()}))
      << "three players fill three rows and one empty";

  type(name, QStringLiteral("   "));
  settle();
  EXPECT_FALSE(builder->suggestionsPopup()->isVisible()) << "a blank query offers nothing";
  type(name, QStringLiteral("be"));
  settle();
  ASSERT_TRUE(builder->suggestionsPopup()->isVisible());
  // The key goes to the page on top, not to the popup, so it is the page that has to decide what
  // to close first.
  QTest::keyClick(env.top(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(builder->suggestionsPopup()->isVisible());
  EXPECT_TRUE(builderShown()) << "Esc closes the suggestions before the page";
  // With the suggestions gone the same key now means back: the page closes and nothing reaches the
  // save callback.
  QTest::keyClick(env.top(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(builder) << "then the back action leaves without saving";
  EXPECT_TRUE(saved.empty());
}

}  // namespace
}  // namespace brumora
