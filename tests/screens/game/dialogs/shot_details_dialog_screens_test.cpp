// Renders the shot details dialog for a look at it:
// build/tests/screens/game/dialogs/screens/shot_dialog_*.png
#include "shot_details_dialog_fixture.h"

#include "ui/focus_ring.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QScrollArea>

namespace brumora::test {
namespace {

// size is just a label for file and test names, with window as the real size, but the label "low"
// also switches on the extra scrolled pictures.
struct Look {
  const char* language;
  Brightness brightness;
  const char* size;
  QSize window;
};

class ShotDialogScreens : public ShotDialogTest, public ::testing::WithParamInterface<Look> {
 protected:
  // Names the file after the state and the look: "new" with the first look gives
  // shot_dialog_new_ru_light_wide.png. The folder lies beside the test program and not in the
  // current directory. A failed write marks the test as failed, but the assertion leaves only this
  // function.
  void save(const QString& state) {
    settle();
    const Look& look = GetParam();
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screens"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(
        QStringLiteral("shot_dialog_%1_%2_%3_%4.png")
            .arg(state, QLatin1String(look.language),
                 look.brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                 QLatin1String(look.size)));
    ASSERT_TRUE(root.grab().save(file)) << file.toStdString();
  }
};

// Shows two dialogs one after the other in the same window, a new shot and then an edit, and
// cancels both.
TEST_P(ShotDialogScreens, HalfFilledNewShotAndAnEdit) {
  const Look& look = GetParam();
  // The language, theme and size come first, so that the dialog is built and laid out with them.
  useLanguage(look.language);
  theme.apply(look.brightness);
  root.resize(look.window);
  settle();

  auto fresh = open({.gameId = QStringLiteral("g1"),
                     .endNumber = 4,
                     .shotNumber = 7,
                     .team = QStringLiteral("red"),
                     .playerLine = QStringLiteral("Skip · Анастасия Москвина")});
  // Only two rows get a choice; percent and turn stay as they opened, which makes the form half
  // filled.
  tap(Row::shotType, 1);
  tap(Row::difficulty, 2);
  save(QStringLiteral("new"));
  // The taps left the focus on the dialog; Tab takes it to the first row, with the ring round
  // its chosen segment.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog()->row(Row::shotType));
  EXPECT_TRUE(root.focusRing().ringRect());
  save(QStringLiteral("newByKeyboard"));
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  // The first dialog must be closed before the second opens, as dialog() looks only at the current
  // route.
  ASSERT_EQ(QCoro::waitFor(fresh), std::nullopt);

  const ShotRecord stored = storedShot(
      R"({"gameId":"g1","endNumber":2,"shotNumber":5,"team":"yellow","shotCategory":"hit",)"
      R"("difficulty":3,"turn":"out","playerName":"Third · Ivan Arsenkov",)"
      R"("note":"Took the guard off cleanly, shooter rolled too far"})");
  // The identifying fields are copied from the stored record, so they agree with existingShot.
  auto edit = open({.gameId = stored.gameId,
                    .endNumber = stored.endNumber,
                    .shotNumber = stored.shotNumber,
                    .team = stored.team,
                    .playerLine = stored.playerName,
                    .existingShot = stored});
  save(QStringLiteral("edit"));
  // Compares the texts through QLatin1String, as == on two char pointers would compare addresses.
  // Only the two 900 by 440 looks come in here.
  if (QLatin1String(look.size) == QLatin1String("low")) {
    // Scrolled down to the buttons, typing in the note.
    QTest::mouseClick(dialog()->noteField()->editor()->viewport(), Qt::LeftButton);
    dialog()->findChild<QScrollArea*>()->ensureWidgetVisible(dialog()->doneButton());
    save(QStringLiteral("editScrolled"));
    // Reached with Tab: the focused border and label show the focus, no ring runs through the label.
    dialog()->row(Row::turn)->setFocus(Qt::TabFocusReason);
    // Stops after four Tabs at most, so a changed focus order fails the assertion below and does
    // not loop for ever.
    for (int i = 0; i < 4 && QApplication::focusWidget() != dialog()->noteField()->editor(); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog()->noteField()->editor());
    EXPECT_FALSE(root.focusRing().ringRect());
    save(QStringLiteral("noteByKeyboard"));
  }
  // Serves every look: the dialog is still open here, whether or not the scrolled pictures were
  // taken.
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  ASSERT_EQ(QCoro::waitFor(edit), std::nullopt);
}

// The wide window covers both languages in both themes. Narrow and low take two mixed pairs each,
// so every language and every theme still appears once at each of these sizes.
INSTANTIATE_TEST_SUITE_P(
    Looks, ShotDialogScreens,
    ::testing::Values(Look{"ru", Brightness::light, "wide", {1000, 760}},
                      Look{"ru", Brightness::dark, "wide", {1000, 760}},
                      Look{"en", Brightness::light, "wide", {1000, 760}},
                      Look{"en", Brightness::dark, "wide", {1000, 760}},
                      Look{"ru", Brightness::light, "narrow", {360, 720}},
                      Look{"en", Brightness::dark, "narrow", {360, 720}},
                      Look{"en", Brightness::light, "low", {900, 440}},
                      Look{"ru", Brightness::dark, "low", {900, 440}}),
    [](const auto& info) {
      // The first look is named "ruLightwide"; the three parts together keep the names unique.
      return std::string(info.param.language) +
             (info.param.brightness == Brightness::dark ? "Dark" : "Light") + info.param.size;
    });

}  // namespace
}  // namespace brumora::test
