/*
 * Opens the saved situations list with awkward names and reads back what the cards show, in eight
 * passes: two languages, two themes, two widths. Each pass builds its own window and store, so no
 * boards carry over to the next. Within a pass the name, tip and bin of each card are checked
 * first, then the delete question is opened and cancelled.
 */
#include "l10n/app_locale.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/tactics/tactics_saved_screen.h"
#include "support/shown_text.h"
#include "tactics_env.h"
#include "tactics_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// Saved situations with tag-like names and a name of 71 characters without a blank: each card
// shows its name as it stands (the long one cut, whole in the card's tip), keeps its bin inside,
// and the delete question quotes the name as it stands.
TEST(TacticsOutsideText, SavedSituationsShowNamesAsTypedAndKeepTheirBins) {
  QStringList names = test::tagLikeNames();
  names.append(QString(71, QLatin1Char('W')));
  // Rendered in both languages and themes, narrow and wide:
  // build/tests/screens/tactics/outside_names_saved_*.png
  for (const char* lang : {"ru", "en"})
  for (const Brightness brightness : {Brightness::light, Brightness::dark})
  for (const QSize size : {QSize(420, 760), QSize(1100, 760)}) {
    SCOPED_TRACE(size.width());
    // Language and theme are set before the env, so the window is built under them, and as locals
    // are destroyed in reverse order they outlast it.
    testing::ScopedLanguage language(QString::fromLatin1(lang));
    testing::ScopedTheme theme(brightness);
    tactics_test::TacticsEnv env{size};
    theme.on(env.root);
    // Each board is a day newer than the one before, so the list, newest first, starts with the
    // last name, the 71 W's.
    for (int i = 0; i < names.size(); ++i)
      env.store->tacticBoards().add({.id = QString::number(i), .name = names[i], .createdAt = DateTime::local(2026, 1, 1 + i)});
    auto* screen = new TacticsSavedScreen([](const TacticBoard&) {}, env.services());
    (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("saved")));
    tactics_test::settle();
    ASSERT_EQ(screen->cards().size(), names.size());
    ASSERT_TRUE(env.root.grab().save(QDir(QCoreApplication::applicationDirPath())
                                         .filePath(QStringLiteral("outside_names_saved_%1_%2_%3.png")
                                                       .arg(QLatin1String(lang),
                                                            brightness == Brightness::dark ? QStringLiteral("dark")
                                                                                           : QStringLiteral("light"),
                                                            size.width() < 600 ? QStringLiteral("narrow")
                                                                               : QStringLiteral("wide")))));
    for (BoardCard* card : screen->cards()) {
      const QString name = card->board().name;
      SCOPED_TRACE(name.toStdString());
      auto* label = card->findChild<QLabel*>(QStringLiteral("situationName"));
      ASSERT_NE(label, nullptr);
      const QString shown = test::shownText(label);
      // An ellipsis marks a cut name: what stands before it must be the start of the real name. A
      // name that fits must match exactly, tags and all.
      if (shown.endsWith(QChar(0x2026))) {
        EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
      } else {
        EXPECT_EQ(shown, name);
      }
      EXPECT_EQ(test::shownToolTip(card->toolTip()), name);
      // The button's corner is mapped into the card's coordinates, because its own position is
      // relative to its parent, which need not be the card.
      const QRect bin(card->deleteButton()->mapTo(card, QPoint()), card->deleteButton()->size());
      EXPECT_TRUE(card->rect().contains(bin));
      const QRect nameBox(label->mapTo(card, QPoint()), label->size());
      EXPECT_LE(nameBox.right(), bin.left());
    }
    // This is the long name, so the question must hold it whole although the card has no room for
    // it.
    BoardCard* first = screen->cards().constFirst();
    env.press(first->deleteButton());
    ASSERT_NE(env.popup(), nullptr);
    auto* message = env.popup()->view()->findChild<QLabel*>(QStringLiteral("dialogMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(test::shownText(message).contains(first->board().name)) << test::shownText(message).toStdString();
    env.press(env.popupButton(AppLocale::s().cancel()));
  }
}

}  // namespace
}  // namespace brumora
