/*
 * Gives the settings tests a running main shell with its Settings tab open and records what the
 * tab sends out. The constructor sets the language and signs in if asked; open() then builds the
 * shell around pointers to this object's services and pushes it on the navigator. A test drives
 * the screen and afterwards reads plain fields such as storedLocale, reportedErrors and
 * snackBars.shown. The world has to outlive the shell, which its destructor sees to.
 */
#pragma once

#include "fake_settings_sync.h"
#include "support/sign_in_test_support.h"

#include "l10n/app_locale_provider.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/settings_sync.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "services/privacy/data_sharing_service.h"
#include "services/theme_service.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QPointer>

namespace brumora::settings_test {

using sign_in_test::pumpUntil;
using sign_in_test::settle;

class RecordingSnackBars : public SnackBars {
 public:
  QStringList shown;
  // Keeps the message alone, in order of arrival, and hiding removes nothing, so the list is the
  // full history.
  void showSnackBar(SnackBarOptions options) override { shown << options.message; }
  void hideCurrentSnackBar() override {}
};

// The real shell over the fake back end, with the Settings tab open.
struct SettingsWorld : sign_in_test::SignInWorld {
  QString storedLocale = QStringLiteral("en");
  // Loading and saving both go through storedLocale, which is declared first so that it exists
  // before this provider. A test reads the last saved language there.
  AppLocaleProvider locale{LocaleStorageFns{.loadLocale = [this] { return storedLocale; },
                                            .saveLocale = [this](const QString& code) { storedLocale = code; }}};
  ThemeService theme{preferences};
  DataSharingService sharing{DataSharingDeps{.preferences = preferences, .auth = *auth, .http = client}};
  FakeSettingsSync sync;
  RecordingSnackBars snackBars;
  QStringList reportedErrors;
  int adminPagesMade = 0;
  QStringList adminIds;
  QUrl methodology{QStringLiteral("https://brumora.example/guide.pdf")};
  // Turns null when the shell is deleted, so screen() and the destructor can tell a closed shell
  // from an open one.
  QPointer<MainShell> shell;

  explicit SettingsWorld(bool signedIn = false, const QString& language = QStringLiteral("en"),
                         std::unique_ptr<SecretStore> store = nullptr)
      : SignInWorld(std::move(store)) {
    storedLocale = language;
    locale.loadLocale();
    if (signedIn) signInWithTelegram();
  }

  // The shell goes before the services it holds.
  ~SettingsWorld() {
    // The navigator comes from the base class and outlasts the members declared here. Left to the
    // base, the shell would die after the sync, theme and locale it points to.
    if (shell) shell->tabs().setIndex(MainShellTabs::home);
    navigator().popUntilRoot();
    settle();
  }

  SettingsScreen* open(QSize size = {420, 760}) {
    root.resize(size);
    // adminIds and methodology are read here, so a test sets them before open(). The three team
    // loaders answer at once with empty lists.
    MainShellDeps deps{
        .loadClassicTeams = [](auto done) { done(std::vector<Team>{}); },
        .loadPredefinedTeams = [](auto done) { done(QList<PredefinedTeam>{}); },
        .loadDmTeams = [](auto done) { done(std::vector<DmTeam>{}); },
        .clock = &clock,
        .snackBars = &snackBars,
        .locale = &locale,
        .theme = &theme,
        .navigator = &navigator(),
        .signIn = env(),
        .settings = {.sync = &sync,
                     .webSiteBase = QStringLiteral("https://brumora.example/"),
                     .methodologyAddress = methodology,
                     .adminIds = adminIds,
                     .adminInspector = [this](std::function<void()>) -> QWidget* {
                       ++adminPagesMade;
                       return new QLabel(QStringLiteral("inspector"));
                     },
                     .reportError = [this](const QString& error) { reportedErrors << error; }},
        .closeApplication = [] {},
        .dataSharing = {.service = &sharing},
    };
    auto* made = new MainShell(std::move(deps));
    shell = made;
    (void)navigator().push(std::make_unique<PageRoute>(made, QStringLiteral("shell")));
    made->tabs().setIndex(MainShellTabs::settings);
    settle();
    return screen();
  }

  [[nodiscard]] SettingsScreen* screen() const {
    return shell ? qobject_cast<SettingsScreen*>(shell->tabBody()->tab(MainShellTabs::settings)) : nullptr;
  }

  // Opens the tab and waits for its first session check to end.
  SettingsScreen* openChecked(QSize size = {420, 760}) {
    SettingsScreen* s = open(size);
    // Being an expectation and not an assertion, a timeout fails the test but still returns the
    // screen.
    EXPECT_TRUE(pumpUntil([&] { return !s->checking(); }));
    return s;
  }
};

}  // namespace brumora::settings_test
