/*
 * Drives the program's root in a window with simulated clicks and keys and checks what the user
 * would then see: onboarding or the shell, language, theme, focus, the back action, snack bars and
 * column widths. Each test makes a FrameEnv, a context over it and a window over the context, in
 * that order, so that destruction runs the other way round. Stored values and read or write
 * failures are put into the env before the context and window are built, because the first screen
 * depends on them. Most checks follow a settle(), which lets the effects of an action arrive. The
 * last test writes pictures of the screens below the working directory.
 */
#include "frame_fixture.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/onboarding/onboarding_screen.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "screens/settings/settings_screen.h"
#include "services/theme_service.h"
#include "support/shell_window.h"
#include "widgets/refresh_scroll_area.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/dialog.h"
#include "ui/focus_ring.h"
#include "ui/popup_route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QPushButton>
#include <QLayout>
#include <QTextLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;

// The program at phone size.
struct Window : test::ShellWindow {
  // Only the starting size: tests for other sizes resize w.window and set the geometry of w.app
  // themselves, both to the same values.
  explicit Window(AppContext& context) : ShellWindow(context, {420, 760}) {}
};

// The shell may be the top view itself or lie inside an AppRootPage. A null or different view
// gives null, so callers assert the result before using it.
MainShell* shellOf(QWidget* view) {
  if (auto* shell = qobject_cast<MainShell*>(view)) return shell;
  if (auto* page = qobject_cast<AppRootPage*>(view)) return page->shell();
  return nullptr;
}

TEST(AppFrame, OnboardingOnceThenTheShell) {
  FrameEnv env;
  auto context = env.context();
  {
    Window w(*context);
    auto* page = qobject_cast<AppRootPage*>(w.top());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->onboarding(), nullptr);
    OnboardingScreen* onboarding = page->onboarding();
    // Pages count from 0: three clicks lead to page 3, where the button still says next. The
    // fourth reaches page 4, the last, and changes the label; the fifth finishes onboarding.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(onboarding->nextButton(), Qt::LeftButton);
    EXPECT_EQ(onboarding->nextButton()->text(), AppLocale::s().onbNext());
    QTest::mouseClick(onboarding->nextButton(), Qt::LeftButton);
    EXPECT_EQ(onboarding->currentPage(), 4);
    EXPECT_EQ(onboarding->nextButton()->text(), AppLocale::s().onbStart());
    QTest::mouseClick(onboarding->nextButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(env.store->loadOnboardingDone());
    ASSERT_NE(shellOf(w.top()), nullptr);
    EXPECT_FALSE(w.navigator().canPop()) << "nothing to go back to";
  }
  // The first window is gone by now, so this one can know about the finished onboarding only
  // through the context and the stored flag.
  Window again(*context);
  ASSERT_NE(shellOf(again.top()), nullptr) << "later starts go straight to the shell";
}

TEST(AppFrame, SkipStoresTheFlagAtOnce) {
  FrameEnv env;
  auto context = env.context();
  Window w(*context);
  auto* page = qobject_cast<AppRootPage*>(w.top());
  ASSERT_NE(page->onboarding(), nullptr);
  QTest::mouseClick(page->onboarding()->skipButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(env.store->loadOnboardingDone());
  EXPECT_NE(shellOf(w.top()), nullptr);
}

TEST(AppFrame, FailedFlagStoreKeepsOnboardingAndRetries) {
  FrameEnv env;
  // Only this key fails to write, so the refusal to move on comes from the flag alone and not from
  // other preferences.
  env.preferences.inner.setWriteFailure([](const QString& key) { return key == QStringLiteral("onboarding_done"); });
  auto context = env.context();
  Window w(*context);
  auto* page = qobject_cast<AppRootPage*>(w.top());
  QTest::mouseClick(page->onboarding()->skipButton(), Qt::LeftButton);
  settle();
  // The same page object, not a rebuilt one, has to be on top; it is also the one clicked again
  // below.
  EXPECT_EQ(w.top(), page) << "the screen stays";
  // An empty function lifts the failure, so the second click on the same button can store the flag
  // and go on.
  env.preferences.inner.setWriteFailure({});
  QTest::mouseClick(page->onboarding()->skipButton(), Qt::LeftButton);
  settle();
  EXPECT_NE(shellOf(w.top()), nullptr);
}

TEST(AppFrame, UnreadableFlagShowsOnboardingAndUnreadableLanguageIsRussian) {
  FrameEnv env;
  // Both reads fail from the very first start. An unreadable flag counts as onboarding not done,
  // and an unreadable language falls back to Russian; neither may keep the window from opening.
  env.preferences.failRead = [](const QString& key) {
    return key == QStringLiteral("onboarding_done") || key == QStringLiteral("app_locale");
  };
  auto context = env.context();
  Window w(*context);
  auto* page = qobject_cast<AppRootPage*>(w.top());
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->onboarding(), nullptr);
  EXPECT_EQ(page->onboarding()->skipButton()->text(), AppStrings::russian().onbSkip());
}

TEST(AppFrame, LanguageSwitchRetextsTheShell) {
  FrameEnv env;
  env.store->saveOnboardingDone();
  auto context = env.context();
  Window w(*context);
  MainShell* shell = shellOf(w.top());
  ASSERT_NE(shell, nullptr);
  // The button is fetched once and read again after the switch, so the shell has to change the
  // text of the widgets it has instead of building new ones.
  QAbstractButton* settings = shell->navigationBar()->destinationButton(MainShellTabs::settings);
  EXPECT_EQ(settings->accessibleName(), AppStrings::russian().settings());
  // No settle() follows: the new text and the stored language must both be in place when
  // changeLocale() returns.
  context->locale().changeLocale(QStringLiteral("en"));
  EXPECT_EQ(settings->accessibleName(), QStringLiteral("Settings"));
  EXPECT_EQ(env.store->loadLocale(), QStringLiteral("en"));
}

TEST(AppFrame, ShellLoadsTheTeamsOfBothDisciplines) {
  FrameEnv env;
  env.store->saveOnboardingDone();
  Team classic;
  classic.name = QStringLiteral("Сборная");
  env.store->teams().save({classic});
  DmTeam pair;
  pair.name = QStringLiteral("Пара");
  env.dmStore->teams().save({pair});
  auto context = env.context();
  Window w(*context);
  MainShell* shell = shellOf(w.top());
  ASSERT_NE(shell, nullptr);
  // The lists are read only after this, so the shell may still be loading them when the window has
  // just been built.
  settle();
  ASSERT_EQ(shell->teams().size(), 1u);
  ASSERT_EQ(shell->dmTeams().size(), 1u);
  EXPECT_EQ(shell->dmTeams()[0].name, QStringLiteral("Пара"));
  EXPECT_TRUE(shell->teamListsLoaded());
}

TEST(AppFrame, BackActionReachesTheShellRule) {
  FrameEnv env;
  env.store->saveOnboardingDone();
  auto context = env.context();
  Window w(*context);
  // The two presses follow each other without a wait, which keeps the second inside the two
  // seconds that turn a warning into closing.
  QTest::keyClick(w.app->appRoot(), Qt::Key_Escape);
  EXPECT_TRUE(w.window.isVisible()) << "first back only warns";
  QTest::keyClick(w.app->appRoot(), Qt::Key_Escape);
  EXPECT_FALSE(w.window.isVisible()) << "second back within two seconds closes the window";
}

// The focused theme button dies with the Settings tab when the user goes Home; Esc still reaches
// the shell, and the focus lands on the new tab.
TEST(AppFrame, EscapeAfterTheFocusedButtonWasDestroyedWithItsTab) {
  FrameEnv env;
  env.store->saveOnboardingDone();
  auto context = env.context();
  Window w(*context);
  // Without an active window QApplication::focusWidget() stays null, and the focus checks below
  // would say nothing about the shell.
  w.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  MainShell* shell = shellOf(w.top());
  ASSERT_NE(shell, nullptr);
  QTest::mouseClick(shell->navigationBar()->destinationButton(MainShellTabs::settings), Qt::LeftButton);
  QAbstractButton* dark = nullptr;
  // The button is found by its label in the current language, among the buttons of the Settings
  // tab only.
  for (auto* b : shell->tabBody()->tab(MainShellTabs::settings)->findChildren<QAbstractButton*>())
    if (b->text() == AppLocale::s().themeDark()) dark = b;
  ASSERT_NE(dark, nullptr);
  QTest::mouseClick(dark, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), dark);
  QTest::mouseClick(shell->navigationBar()->destinationButton(MainShellTabs::home), Qt::LeftButton);
  // From here on dark must not be touched: it went away with its tab. Only the widget that holds
  // the focus now is looked at.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr) << "the focus moved to the new tab";
  EXPECT_TRUE(shell->tabBody()->tab(MainShellTabs::home)->isAncestorOf(focused) ||
              focused == shell->tabBody()->tab(MainShellTabs::home));

  // Sent to the native window, not to a widget, so the key takes the usual way through whatever
  // has the focus. Sending it straight to the root would pass even if the focus were lost.
  QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(w.app->appRoot()->snackBars().currentMessage(), AppLocale::s().pressAgainToExit());
  // The click on the dark button changed the theme, which also reaches the application's palette;
  // light is put back for the tests that follow in this process.
  context->theme().set(ThemeMode::light);
}

// Snack bars float above the navigation bar and a page's bottom actions, never over them.
TEST(AppFrame, SnackBarsFloatAboveTheNavigationBarAndBottomActions) {
  FrameEnv env;
  auto context = env.context();
  Window w(*context);
  AppRoot* root = w.app->appRoot();
  SnackBarLayer& snackBars = root->snackBars();
  // Tops are mapped into the root's coordinates, so that widgets at different depths can be
  // compared with the geometry of the snack bar layer.
  auto topOf = [root](QWidget* widget) { return widget->mapTo(root, QPoint(0, 0)).y(); };

  auto* page = qobject_cast<AppRootPage*>(w.top());
  ASSERT_NE(page->onboarding(), nullptr);
  snackBars.showSnackBar({.message = QStringLiteral("Saved")});
  EXPECT_LE(snackBars.geometry().bottom(), topOf(page->onboarding()->nextButton()) - 8);
  snackBars.clearSnackBars();

  QTest::mouseClick(page->onboarding()->skipButton(), Qt::LeftButton);
  settle();
  MainShell* shell = shellOf(w.top());
  ASSERT_NE(shell, nullptr);
  snackBars.showSnackBar({.message = QStringLiteral("Saved")});
  const int barTop = topOf(shell->navigationBar());
  // QRect::bottom() is y + height - 1, the last row covered. With a navigation bar starting at
  // 680, the snack bar has to end between rows 656 and 672: clear of the bar but not far above it.
  EXPECT_LE(snackBars.geometry().bottom(), barTop - 8);
  EXPECT_GE(snackBars.geometry().bottom(), barTop - 24) << "right above it";

  // The same snack bar stays up through both tab changes. barTop is kept from the Home tab, so the
  // bar must sink below that line where there is no navigation bar and rise again on return.
  shell->tabs().setIndex(MainShellTabs::tactics);  // no navigation bar there
  settle();
  EXPECT_GT(snackBars.geometry().bottom(), barTop);
  shell->tabs().setIndex(MainShellTabs::home);
  settle();
  EXPECT_LE(snackBars.geometry().bottom(), barTop - 8);
}

// One window size and language. The name becomes the suffix of the test's name, so it has to be
// unique in the list and made of characters GoogleTest accepts there.
struct WidthCase {
  const char* name;
  const char* language;
  int width;
  int height;
};

class OnboardingLayout : public ::testing::TestWithParam<WidthCase> {};

// A readable centred column in wide windows; the title stays put from slide to slide; no wrapped
// Russian line begins with a dash.
TEST_P(OnboardingLayout, ColumnTitleAndDashes) {
  const WidthCase& c = GetParam();
  FrameEnv env;
  // Stored before the context and window exist, so the texts are laid out in this language from
  // the start.
  env.store->saveLocale(QString::fromLatin1(c.language));
  auto context = env.context();
  Window w(*context);
  w.window.resize(c.width, c.height);
  w.app->setGeometry(0, 0, c.width, c.height);
  settle();
  auto* page = qobject_cast<AppRootPage*>(w.top());
  ASSERT_NE(page->onboarding(), nullptr);
  OnboardingScreen* onboarding = page->onboarding();
  QPushButton* next = onboarding->nextButton();
  EXPECT_LE(next->width(), 560);
  const int left = next->mapTo(&w.window, QPoint()).x();
  // Whole-number halves may be off by one, hence the tolerance. In a 1600 wide window a 560 wide
  // button starts at 520, and 520 + 280 gives the middle, 800.
  EXPECT_NEAR(left + next->width() / 2, c.width / 2, 1) << "centred";

  // Filled by the first slide; each later slide must put its title at that same height.
  std::optional<int> titleY;
  for (int slide = 0; slide < OnboardingScreen::kPageCount; ++slide) {
    onboarding->pager()->jumpTo(slide);
    settle();
    QList<QLabel*> labels;
    // isVisible() is also true for labels scrolled out of sight, so the position decides: only
    // labels starting at the pager's left edge belong to the slide shown. More or fewer than two
    // fails the test before the list is indexed.
    for (QLabel* label : onboarding->pager()->findChildren<QLabel*>())
      if (label->isVisible() && label->mapTo(onboarding->pager(), QPoint()).x() == 0) labels.append(label);
    ASSERT_EQ(labels.size(), 2) << "title and body of slide " << slide;
    // The order of the search result is not relied on: the upper label is the title, the lower one
    // the body.
    QLabel* title = labels[0]->y() < labels[1]->y() ? labels[0] : labels[1];
    QLabel* body = title == labels[0] ? labels[1] : labels[0];
    if (!titleY) titleY = title->mapTo(onboarding, QPoint()).y();
    // The reserved room is that of the longest text at this width, not of an earlier, narrower one.
    EXPECT_LE(title->height(), title->fontMetrics().lineSpacing() * 2 + 4) << "slide " << slide;
    // Windows wider than 1000 allow three lines of body text, narrower ones six, plus 4 pixels of
    // slack. With a line spacing of 20 that is 64 or 124 pixels.
    EXPECT_LE(body->height(), body->fontMetrics().lineSpacing() * (c.width > 1000 ? 3 : 6) + 4) << "slide " << slide;
    EXPECT_EQ(title->mapTo(onboarding, QPoint()).y(), *titleY) << "slide " << slide;
    for (QLabel* label : {title, body}) {
      // QLabel does not tell where it broke its text, so the text is broken again here with the
      // same font and width, and the first character of each line is examined.
      QTextLayout layout(label->text(), label->font());
      layout.beginLayout();
      // createLine() returns an invalid line once the text is used up, which ends the loop. The
      // width has to be set on a line before the next one is created, as it decides where that one
      // starts.
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->width());
        const QString start = label->text().mid(line.textStart(), 1);
        EXPECT_NE(start, QStringLiteral("\u2014")) << "slide " << slide << " line " << line.lineNumber();
      }
      layout.endLayout();
    }
  }
}

// The 420 and 360 wide cases come under the six-line limit for the body, the 1600 wide ones under
// the three-line limit.
INSTANTIATE_TEST_SUITE_P(Sizes, OnboardingLayout,
                         ::testing::Values(WidthCase{"narrowRu", "ru", 420, 760},
                                           WidthCase{"narrowEn", "en", 420, 760},
                                           WidthCase{"slimRu", "ru", 360, 700},
                                           WidthCase{"wideRu", "ru", 1600, 1000},
                                           WidthCase{"wideEn", "en", 1600, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppFrame, SettingsKeepAReadableCentredColumnInAWideWindow) {
  FrameEnv env;
  env.store->saveOnboardingDone();
  auto context = env.context();
  Window w(*context);
  w.window.resize(1600, 1000);
  w.app->setGeometry(0, 0, 1600, 1000);
  MainShell* shell = shellOf(w.top());
  ASSERT_NE(shell, nullptr);
  shell->tabs().setIndex(MainShellTabs::settings);
  settle();
  auto* screen = qobject_cast<SettingsScreen*>(shell->tabBody()->tab(MainShellTabs::settings));
  ASSERT_NE(screen, nullptr);
  QWidget* settings = screen->scrollArea()->widget();
  // The column is made by the layout's margins while the widget itself may fill the window: at a
  // width of 1600, margins of 440 on both sides leave 720.
  const QMargins margins = settings->layout()->contentsMargins();
  EXPECT_EQ(margins.left(), margins.right());
  EXPECT_LE(settings->width() - margins.left() - margins.right(), 720);
  shell->tabs().setIndex(MainShellTabs::home);
  settle();
}

TEST(AppFrame, ThemeModeFollowsTheService) {
  FrameEnv env;
  auto context = env.context();
  Window w(*context);
  // The screens paint in the theme of the window the root lies in.
  EXPECT_EQ(&AppTheme::of(w.top()), &w.app->appTheme());
  int switches = 0;
  QObject::connect(&AppTheme::of(w.top()), &AppTheme::changed, [&switches] { ++switches; });
  context->theme().set(ThemeMode::dark);
  EXPECT_EQ(AppTheme::of(w.top()).brightness(), Brightness::dark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(), kDarkColorRoles.surface);
  context->theme().set(ThemeMode::light);
  EXPECT_EQ(AppTheme::of(w.top()).brightness(), Brightness::light);
  // One signal for the change to dark and one for the change back; a repeated signal would make
  // the screens repaint for nothing.
  EXPECT_EQ(switches, 2);
}

// Lays the screens of one window size side by side, small, for a look at all of them at once.
void saveContactSheet(const QString& folder, const QStringList& names, const QString& file) {
  constexpr int kColumns = 8;
  constexpr int kCell = 300;
  QList<QImage> images;
  for (const QString& name : names) images.append(QImage(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
  if (images.isEmpty() || images.first().isNull()) return;
  // The shape is kept inside a 300 by 300 square: a 420x760 screen becomes 165x300, a 1600x1000
  // one 300x187.
  const QSize cell = images.first().size().scaled(kCell, kCell, Qt::KeepAspectRatio);
  // Rounds up so that a last, partly filled row gets its place: 36 pictures need (36 + 7) / 8 = 5
  // rows.
  const int rows = static_cast<int>((images.size() + kColumns - 1) / kColumns);
  QImage sheet(kColumns * (cell.width() + 8), rows * (cell.height() + 8), QImage::Format_RGB32);
  sheet.fill(Qt::gray);
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < images.size(); ++i) {
    // Each cell has a margin of 4 on every side, which makes the 8 added to its size. With cells
    // of 165x300, picture 9 lies in column 1 of row 1, at x = 177 and y = 312.
    const QRect target((i % kColumns) * (cell.width() + 8) + 4, (i / kColumns) * (cell.height() + 8) + 4,
                       cell.width(), cell.height());
    p.drawImage(target, images[i]);
  }
  // The painter has to be done with the image before it is saved.
  p.end();
  sheet.save(file);
}

// Renders onboarding, every tab of the shell, a dialog, a sheet and a snack bar over the navigation
// bar, in both themes and languages at a narrow and a wide size, and the settings with keyboard
// focus on a button: build/tests/frame/screens/<width>x<height>/*.png, with contact sheets.
TEST(AppFrameGallery, RendersScreens) {
  const QString out = QDir::current().filePath(QStringLiteral("screens"));
  const QSize sizes[] = {{420, 760}, {1600, 1000}};
  // Indexed by tab number in the loop below, so the order and the length must keep in step with
  // MainShellTabs.
  const char* tabNames[] = {"home", "tactics", "teams", "settings"};
  for (const QSize size : sizes) {
    const QString folder = out + QStringLiteral("/%1x%2").arg(size.width()).arg(size.height());
    QDir().mkpath(folder);
    QStringList written;
    for (const char* lang : {"ru", "en"}) {
      for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const QString suffix = QStringLiteral("%1_%2").arg(QLatin1String(lang), themeModeWord(mode));
        // A fresh env for each language and theme, so every round starts at onboarding again with
        // nothing stored by the round before.
        FrameEnv env;
        env.store->saveLocale(QString::fromLatin1(lang));
        env.preferences.setString(QStringLiteral("theme_mode"), themeModeWord(mode));
        auto context = env.context();
        // The stored mode is loaded before the window is built, so that the first picture is
        // already in the right theme.
        context->theme().load();
        Window w(*context);
        w.window.resize(size);
        w.app->setGeometry(QRect(QPoint(), size));
        // The Tab key near the end of the round moves the focus only in an active window.
        w.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        settle();
        // Waits for the screen to come to rest, saves it and notes its name without the extension,
        // the form saveContactSheet() expects.
        auto shot = [&](const QString& name) {
          settle();
          const QString file = name + QLatin1Char('_') + suffix;
          EXPECT_TRUE(w.window.grab().save(folder + QLatin1Char('/') + file + QStringLiteral(".png")));
          written.append(file);
        };
        const AppStrings& s = AppLocale::s();
        shot(QStringLiteral("onboarding"));
        QTest::mouseClick(qobject_cast<AppRootPage*>(w.top())->onboarding()->skipButton(), Qt::LeftButton);
        settle();
        for (int tab = 0; tab < MainShellTabs::kCount; ++tab) {
          shellOf(w.top())->tabs().setIndex(tab);
          shot(QStringLiteral("shell_%1").arg(QLatin1String(tabNames[tab])));
        }
        shellOf(w.top())->tabs().setIndex(MainShellTabs::home);
        AppRoot* root = w.app->appRoot();
        root->snackBars().showSnackBar({.message = s.pressAgainToExit()});
        shot(QStringLiteral("snackbar"));
        // Taken away before the dialog opens, or it would show in the next pictures as well.
        root->snackBars().clearSnackBars();

        (void)root->navigator().push(makeAlertDialog({.title = s.resetBoardTitle(),
                                                      .message = s.resetBoardContent(),
                                                      .negativeLabel = s.cancel(),
                                                      .positiveLabel = s.resetLabel(),
                                                      .positiveIsDestructive = true}));
        shot(QStringLiteral("dialog"));
        // Closes the dialog, so that the sheet is pictured over the shell alone.
        root->navigator().popUntilRoot();

        auto* choices = new QWidget();
        auto* column = new QVBoxLayout(choices);
        column->setContentsMargins(0, 0, 0, 16);
        auto* heading = new QLabel(s.language());
        heading->setFont(appFont(TextStyle::titleMedium));
        heading->setContentsMargins(24, 0, 24, 8);
        column->addWidget(heading);
        for (const QString& name : {s.languageRu(), s.languageEn()}) {
          auto* row = new QPushButton(name);
          row->setProperty("variant", QStringLiteral("listRow"));
          column->addWidget(row);
        }
        (void)root->navigator().push(std::make_unique<BottomSheetRoute>(choices));
        shot(QStringLiteral("sheet"));
        root->navigator().popUntilRoot();

        // The keyboard reaches the first settings button: the focus ring shows on it.
        shellOf(w.top())->tabs().setIndex(MainShellTabs::settings);
        settle();
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Tab);
        EXPECT_TRUE(root->focusRing().ringRect()) << "a ring on the focused button";
        shot(QStringLiteral("settings_keyboard_focus"));
        shellOf(w.top())->tabs().setIndex(MainShellTabs::home);
        // The palette belongs to the application and outlives this round's window, so a dark round
        // must not leave it behind.
        context->theme().set(ThemeMode::light);
      }
    }
    // One sheet per window size, once all languages and themes are written; the pictures stand in
    // the order they were taken.
    saveContactSheet(folder, written, folder + QStringLiteral("/contact_sheet.png"));
  }
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/1600x1000/snackbar_en_dark.png")));
}

}  // namespace
}  // namespace brumora
