/*
 * Builds a separate settings world for each way of being signed in and saves pictures of it in
 * every combination of two languages, two themes and two window sizes. A world is themed and given
 * its account and sync state, then opened, scrolled to the account card where needed and left to
 * settle before it is grabbed. The deletion flow asserts its own steps, while the closing check
 * asks only that one picture exists.
 */
#include "settings_world.h"
#include "support/scripted_credentials.h"

#include "screens/settings/settings_widgets.h"
#include "support/test_theme.h"
#include "widgets/refresh_scroll_area.h"

#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace brumora {
namespace {

using settings_test::pumpUntil;
using settings_test::settle;
using settings_test::SettingsWorld;

// Renders the Settings tab signed out, signed in with Telegram and with VK ID, while a run goes
// and with the warning strip, in both themes and languages, narrow and wide; each also as the
// whole list (`_full`): build/tests/screens/settings/screens/*.png
TEST(SettingsGallery, RendersTheTab) {
  const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(out);
  struct Size {
    QSize size;
    const char* name;
  };
  // Eight combinations of six states, each saved as two pictures, make 96 files.
  for (const char* lang : {"ru", "en"}) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const Size& size : {Size{{420, 760}, "narrow"}, Size{{1600, 1000}, "wide"}}) {
        TestTheme theme(brightness);
        const QString suffix = QStringLiteral("%1_%2_%3").arg(
            QLatin1String(lang), brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
            QLatin1String(size.name));
        const auto save = [&](SettingsWorld& world, const char* name) {
          settle();
          world.root.grab().save(out + QStringLiteral("/settings_%1_%2.png").arg(QLatin1String(name), suffix));
          // Grabbing the scroll area's content instead of the window also catches the parts that
          // are scrolled out of view.
          QWidget* content = world.screen()->scrollArea()->widget();
          content->grab().save(out + QStringLiteral("/settings_%1_%2_full.png").arg(QLatin1String(name), suffix));
        };
        const auto scrollToAccount = [](SettingsWorld& world) {
          SettingsScreen* screen = world.screen();
          // Leaves 16 px above the card. The scroll bar limits the value to its range, so a list
          // that fits the window stays at the top.
          screen->scrollArea()->verticalScrollBar()->setValue(screen->accountCard()->y() - 16);
        };
        {
          SettingsWorld world(false, QString::fromLatin1(lang));
          theme.on(world.root);
          world.openChecked(size.size);
          save(world, "signed_out");
        }
        {
          SettingsWorld world(true, QString::fromLatin1(lang));
          theme.on(world.root);
          world.adminIds = {world.backend.signInAccount};
          // An empty report has no result, which the fake takes as success, so this time becomes
          // the last good one. The fixed date keeps the pictures repeatable.
          world.sync.finish({}, QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
          world.openChecked(size.size);
          scrollToAccount(world);
          save(world, "telegram");
          world.sync.setRunning(true);
          save(world, "syncing");
        }
        {
          // The credential store refused: the sign-in lasts for this run, and the card says so.
          SettingsWorld world(true, QString::fromLatin1(lang), test::keychainOver(CredentialAnswer::denied));
          theme.on(world.root);
          world.sync.finish({}, QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
          world.openChecked(size.size);
          scrollToAccount(world);
          save(world, "not_remembered");
        }
        {
          SettingsWorld world(false, QString::fromLatin1(lang));
          theme.on(world.root);
          // The backend's account is replaced before the sign-in, so the same sign-in helper ends
          // up with the VK one.
          world.backend.signInAccount = world.backend.vkAccount;
          world.backend.signInUsername = world.backend.vkUsername;
          world.signInWithTelegram();
          // A report with a result counts as failed: it becomes the last report but sets no last
          // good time.
          world.sync.finish({.result = QStringLiteral("network")}, QDateTime(QDate(2026, 3, 8), QTime(10, 0)));
          world.server.on("DELETE", QStringLiteral("/account"), test::FakeReply{.status = 500});
          SettingsScreen* screen = world.openChecked(size.size);
          scrollToAccount(world);
          save(world, "vk");
          // A failed deletion: the warning strip over the profile.
          (void)QMetaObject::invokeMethod(screen->deleteButton(), "click");
          // Deletion asks twice, so the buttons are pressed in this order, each once something
          // other than the shell is on top.
          for (const QString& label : {AppLocale::s().confirm(), AppLocale::s().deleteForever()}) {
            ASSERT_TRUE(pumpUntil([&] { return world.top() != world.shell; }));
            for (auto* b : world.top()->findChildren<QPushButton*>())
              if (b->text() == label) QTest::mouseClick(b, Qt::LeftButton);
            settle();
          }
          // The error appears only after the server's 500 reply has been handled, so the test
          // waits for it before taking the picture.
          ASSERT_TRUE(pumpUntil([&] { return screen->errorText().has_value(); }));
          scrollToAccount(world);
          save(world, "warning");
        }
      }
    }
  }
  // This belongs to the last state of the last combination, so the loops have to run to their end
  // to write it.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/settings_warning_en_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
