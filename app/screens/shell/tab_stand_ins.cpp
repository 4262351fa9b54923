/*
 * Builds a settings page on a titled base column: language rows, theme rows and, when sign-in is
 * fully wired, an account section. A click writes to the locale or theme service, then the marks
 * are read back from the services, so the rows show what is stored and not what was clicked. The
 * account section follows the auth service's cached profile and is refreshed after the stored
 * session loads, after a sign-in and when the VK tile calls back. The coroutines check that the
 * page still exists after each wait.
 */
#include "screens/shell/tab_stand_ins.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/auth/auth_screen.h"
#include "screens/auth/sign_in_elements.h"
#include "screens/auth/vk_link_tile.h"
#include "screens/auth/vk_login_section.h"
#include "services/auth/auth_service.h"
#include "services/theme_service.h"
#include "ui/app_navigator.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/radio_row.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr int kPagePadding = 24;
constexpr int kSpacing = 12;
constexpr int kReadableWidth = 720;
constexpr int kSignInButtonsWidth = 420;
}  // namespace

// Title, line and stretch take layout indexes 0, 1 and 2. A subclass inserts its rows from index 2
// on, which pushes the stretch down and keeps the content at the top.
StandInTab::StandInTab(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
  keepReadableWidth(this, layout, kReadableWidth, kPagePadding);
  layout->setSpacing(kSpacing);
  _title = new QLabel(this);
  _title->setFont(appFont(TextStyle::headlineSmall));
  _line = new QLabel(this);
  _line->setFont(appFont(TextStyle::bodyMedium));
  _line->setWordWrap(true);
  _line->setProperty("textRole", QStringLiteral("variant"));
  layout->addWidget(_title);
  layout->addWidget(_line);
  layout->addStretch(1);
}

void StandInTab::setTexts(const QString& title, const QString& line) {
  _title->setText(keepDashesAttached(title));
  _line->setText(keepDashesAttached(line));
}

// The locale, theme and snack bar pointers may be null, and the rows or the message that need them
// then have no effect. They are kept as plain pointers, so the objects must outlive the page.
SettingsScreen::SettingsScreen(AppLocaleProvider* locale, ThemeService* theme, SignInEnv signIn,
                               SnackBars* snackBars, QWidget* parent)
    : StandInTab(parent),
      _locale(locale),
      _theme(theme),
      _signIn(std::move(signIn)),
      _snackBars(snackBars),
      _languageLabel(new QLabel(this)),
      _themeLabel(new QLabel(this)) {
  // The cast holds because the base constructor has already installed a QVBoxLayout.
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Each group's rows share a parent of their own, so choosing one clears only its group.
  auto group = [this] {
    auto* box = new QWidget(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    return box;
  };
  QWidget* languages = group();
  for (const auto& [code, name] : {std::pair{QStringLiteral("ru"), QStringLiteral("Русский")},
                                   std::pair{QStringLiteral("en"), QStringLiteral("English")}}) {
    auto* row = new RadioRow(name, languages);
    // showChoices reads this property to tell the language rows apart.
    row->setProperty("localeCode", code);
    // The capture copies the code, since the loop's pair is gone by the time of a click.
    connect(row, &QPushButton::clicked, this, [this, code = code] {
      if (_locale) _locale->changeLocale(code);
      showChoices();
    });
    languages->layout()->addWidget(row);
    _languageRows.append(row);
  }
  QWidget* themes = group();
  // This order is repeated in showChoices and retranslate, which match the rows by index; change
  // all three together. The rows start without text and retranslate names them.
  for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
    auto* row = new RadioRow(QString(), themes);
    connect(row, &QPushButton::clicked, this, [this, mode] {
      if (_theme) _theme->set(mode);
      showChoices();
    });
    themes->layout()->addWidget(row);
    _themeButtons.append(row);
  }
  // A mode changed elsewhere moves the mark as well.
  if (_theme) connect(_theme, &ThemeService::themeModeChanged, this, [this] { showChoices(); });
  _languageLabel->setFont(appFont(TextStyle::titleSmall));
  _themeLabel->setFont(appFont(TextStyle::titleSmall));
  // These take indexes 2 to 5, between the hidden line and the stretch. The account section goes
  // on from 6 to 9, leaving the stretch last at 10.
  column->insertWidget(2, _languageLabel);
  column->insertWidget(3, languages);
  column->insertWidget(4, _themeLabel);
  column->insertWidget(5, themes);
  // The account widgets are created all together or not at all, so the other methods test only
  // `_signInButtons`.
  if (_signIn.isComplete() && _signIn.navigator != nullptr) {
    _accountLabel = new QLabel(this);
    _accountLabel->setFont(appFont(TextStyle::titleSmall));
    _accountLine = new QLabel(this);
    _accountLine->setFont(appFont(TextStyle::bodyMedium));
    _accountLine->setWordWrap(true);
    _signInButtons = new SignInButtons(
        [this] { (void)signInWith(new AuthScreen(_signIn)); },
        [this] { (void)signInWith(new VkAuthScreen(_signIn)); }, this);
    _signInButtons->setMaximumWidth(kSignInButtonsWidth);
    _vkLinkTile = new VkLinkTile(_signIn, std::nullopt, [this] { showAccount(); }, this);
    column->insertWidget(6, _accountLabel);
    column->insertWidget(7, _accountLine);
    column->insertWidget(8, _signInButtons);
    column->insertWidget(9, _vkLinkTile);
    (void)loadAccount();
  }
  retranslate();
}

// A cached profile counts only while the service reports a login; a login without a cached profile
// is shown as signed out. For the username "mira" the line reads "@mira · " and then the
// provider's text, while an empty username gives the default name without "@". Providers other
// than VK and Apple get the Telegram text.
void SettingsScreen::showAccount() {
  if (_signInButtons == nullptr) return;
  const std::optional<UserProfile> profile =
      _signIn.auth->isLoggedIn() ? _signIn.auth->loadCachedProfile() : std::nullopt;
  const AppStrings& s = AppLocale::s();
  if (profile) {
    const QString name = profile->username.isEmpty() ? s.defaultUser() : QStringLiteral("@") + profile->username;
    const QString how = profile->provider() == AccountProvider::vk      ? s.signedInWithVk()
                        : profile->provider() == AccountProvider::apple ? s.signedInWithApple()
                                                                        : s.signedInWithTelegram();
    _accountLine->setText(name + QStringLiteral(" · ") + how);
  } else {
    _accountLine->setText(s.signInPrompt());
  }
  _signInButtons->setVisible(!profile);
  _vkLinkTile->setProfile(profile);
}

QCoro::Task<> SettingsScreen::loadAccount() {
  const QPointer<SettingsScreen> self(this);
  // The stored session is read once per run; until then the device counts as signed out.
  co_await _signIn.auth->load();
  if (self) showAccount();
}

// Pushes the page as a route and waits for its result. An empty result leaves the account section
// as it was.
QCoro::Task<> SettingsScreen::signInWith(QWidget* screen) {
  const QPointer<SettingsScreen> self(this);
  std::optional<UserProfile> profile =
      co_await _signIn.navigator->push<UserProfile>(std::make_unique<PageRoute>(screen, QStringLiteral("signIn")));
  if (!self || !profile) co_return;
  showAccount();
  if (_snackBars != nullptr) {
    _snackBars->showSnackBar({.message = AppLocale::s().welcomeUser(profile->username),
                              .duration = std::chrono::seconds(3)});
  }
}

void SettingsScreen::showChoices() {
  // Russian for every stored code but "en", as the interface itself.
  const bool english = _locale != nullptr && _locale->localeCode() == QLatin1String("en");
  // Rows are compared by whether they are English, not by their exact code: with "de" stored,
  // `english` is false and the "ru" row is the one marked.
  for (QPushButton* row : std::as_const(_languageRows))
    row->setChecked((row->property("localeCode").toString() == QLatin1String("en")) == english);
  // Without a theme service the system row is marked.
  const ThemeMode current = _theme ? _theme->themeMode() : ThemeMode::system;
  const ThemeMode modes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};
  for (int i = 0; i < _themeButtons.size(); ++i) _themeButtons[i]->setChecked(modes[i] == current);
}

void SettingsScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  setTexts(s.settings(), {});
  // Hiding the empty line also removes its place and spacing from the layout.
  _line->hide();
  _languageLabel->setText(s.language());
  _themeLabel->setText(s.appearance());
  const QString names[] = {s.themeSystem(), s.themeLight(), s.themeDark()};
  for (int i = 0; i < _themeButtons.size(); ++i) _themeButtons[i]->setText(names[i]);
  if (_signInButtons != nullptr) {
    _accountLabel->setText(s.account());
    _signInButtons->retranslate();
    _vkLinkTile->retranslate();
    showAccount();
  }
  showChoices();
}

}  // namespace brumora
