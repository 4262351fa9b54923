/*
 * Builds the settings tab as four cards (language, theme, account, and a last one of links and
 * privacy) and runs the account's actions. build() makes the widgets, retranslate() fills in their
 * texts, and showState() and showSyncBox() derive what is visible from a few fields: the profile,
 * the checking and deleting flags, the error text and the sync link. Coroutines change those
 * fields and then redraw. Since the screen may be destroyed or rebuilt while one waits, they hold
 * a QPointer and the generation number they began with, and give up when either no longer matches.
 */
#include "screens/settings/settings_screen.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "l10n/app_strings.h"
#include "platform/url_launcher.h"
#include "openers/screen_openers.h"
#include "sign_in/sign_in_elements.h"
#include "sign_in/vk_link_tile.h"
#include "sign_in/vk_login_section.h"
#include "screens/settings/settings_widgets.h"
#include "screens/settings/settings_sync.h"
#include "services/auth/auth_service.h"
#include "services/theme_service.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_settings_tile.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/one_line.h"
#include "ui/busy_indicator.h"
#include "ui/card.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/typography.h"
#include "widgets/refresh_scroll_area.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <exception>

namespace brumora {

namespace {

struct PageStyle {
  int pagePadding = 16;
  int readableWidth = 720;
  int cardSpacing = 16;
  int cardPadding = 8;
  int innerPadding = 16;
  int rowGap = 12;
  int ringDiameter = 20;
  qreal ringStroke = 2.5;
  int statusIconSize = 28;
  int stripRadius = 12;
  int buttonHeight = 44;
  int signInButtonsWidth = 420;
};
constexpr PageStyle kPage;

// The label stays empty here; retranslate() gives it its text, so that a change of language needs
// no new widgets.
QLabel* heading(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(appFont(TextStyle::titleSmall));
  label->setProperty("textRole", QStringLiteral("primary"));
  label->setContentsMargins(kPage.innerPadding, kPage.rowGap, kPage.innerPadding, 4);
  return label;
}

// Callers cast the surface's layout to QVBoxLayout with a static_cast, so the layout made here
// must stay of that type.
Surface* card(QWidget* parent) {
  auto* surface = new Surface({.color = &ColorRoles::surfaceContainerLow, .radius = 16}, parent);
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(kPage.cardPadding, kPage.cardPadding, kPage.cardPadding, kPage.cardPadding);
  column->setSpacing(0);
  return surface;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                          .arg(themeColor(parent, &ColorRoles::outlineVariant).name(QColor::HexArgb)));
  return line;
}

QPushButton* fullWidthButton(ButtonVariant variant, QWidget* parent) {
  auto* button = new QPushButton(parent);
  setButtonVariant(button, variant);
  button->setMinimumHeight(kPage.buttonHeight);
  button->setCursor(Qt::PointingHandCursor);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

// Telegram leaves the switch and shares the final return, which also gives a value outside the
// enumeration a text. With no default label, a compiler can warn when a provider is added and not
// handled.
QString providerLine(const AppStrings& s, AccountProvider provider) {
  switch (provider) {
    case AccountProvider::vk: return s.signedInWithVk();
    case AccountProvider::apple: return s.signedInWithApple();
    case AccountProvider::telegram: break;
  }
  return s.signedInWithTelegram();
}

// These arrays are matched by index with the rows built from them and with the titles in
// retranslate(): index 1 is the light icon, the light mode and the themeLight() title. Reorder
// them together.
const QString kThemeIcons[] = {QStringLiteral("brightness_auto"), QStringLiteral("light_mode"),
                               QStringLiteral("dark_mode")};
constexpr ThemeMode kThemeModes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};
const QString kLanguageCodes[] = {QStringLiteral("ru"), QStringLiteral("en")};

// Opens a yes/no dialog; its answer, none when dismissed. A plain function, so no temporary of the
// dialog's options lives across the caller's suspension.
RouteFuture<bool> ask(AppNavigator& navigator, const AlertDialogOptions& options) {
  return navigator.push<bool>(makeAlertDialog(options));
}

}  // namespace

SettingsScreen::SettingsScreen(SettingsEnv env, QWidget* parent) : QWidget(parent), _env(std::move(env)) {
  setObjectName(QStringLiteral("settingsScreen"));
  if (_env.sync == nullptr) {
    _ownSync = std::make_unique<NoSettingsSync>();
    _sync = _ownSync.get();
  } else {
    _sync = _env.sync;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _scroll = new RefreshScrollArea(this);
  _scroll->setObjectName(QStringLiteral("settingsList"));
  _scroll->onRefresh = [this]() -> QCoro::Task<> { return manualRefresh(); };
  // The keyboard goes straight to the rows; F5 refreshes from anywhere on the tab.
  _scroll->setFocusPolicy(Qt::NoFocus);
  // Dropping the returned task does not cancel it: a QCoro task starts at once and runs on after
  // its handle is gone.
  addRefreshShortcut(this, [this] { (void)manualRefresh(); });
  layout->addWidget(_scroll);

  // Both sync signals redraw just the sync box. A reset request goes further and rebuilds the
  // whole page, abandoning whatever was waiting.
  connect(_sync, &SettingsSyncLink::syncingChanged, this, [this] { showSyncBox(); });
  connect(_sync, &SettingsSyncLink::lastSyncAtChanged, this, [this] { showSyncBox(); });
  connect(_sync, &SettingsSyncLink::resetRequested, this, [this] { rebuild(); });
  if (_env.theme != nullptr) connect(_env.theme, &ThemeService::themeModeChanged, this, [this] { showThemeChoice(); });
  // Icons and style sheets here carry fixed colours taken from the theme, so showState() has to
  // make them again when the theme changes.
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { showState(); });

  // The widgets must exist first: _loadState() runs at once up to its first real wait and may
  // already call showState().
  build();
  (void)_loadState(false);
}

SettingsScreen::~SettingsScreen() {
  // The theme service outlives the screen: nothing of it reaches a screen that is only a widget.
  if (_env.theme != nullptr) disconnect(_env.theme, nullptr, this, nullptr);
}

// Runs at most once for each check object: _started is never cleared, while _running falls when
// the answer arrives. Both are set before run(), which begins executing inside the call, so a
// caller can test running() straight afterwards.
void SettingsSessionCheck::start(std::shared_ptr<SettingsSessionCheck> check, AuthService& auth) {
  if (check->_started) return;
  check->_started = check->_running = true;
  (void)run(std::move(check), &auth);
}

// The shared pointer is a parameter taken by value, so the coroutine's frame keeps the check alive
// until the signal is out, even if its other owners let go. The auth service is held by plain
// pointer and has to outlive the wait.
QCoro::Task<> SettingsSessionCheck::run(std::shared_ptr<SettingsSessionCheck> check, AuthService* auth) {
  // Not tied to a screen: the shell may make the tab afresh while the answer is out.
  (void)co_await auth->getMeDetailed();
  // Cleared before the signal, so a listener that asks running() sees the check as over. The
  // answer itself is dropped here; screens read the outcome back from the auth service.
  check->_running = false;
  Q_EMIT check->finished();
}

void SettingsScreen::rebuild() {
  // Coroutines still waiting compare this number when they resume. One begun in generation 4 finds
  // 5, and leaves without touching the new page.
  ++_generation;
  _profile.reset();
  // The abandoned coroutines will not clear their flags any more, so that has to happen here;
  // otherwise the ring would keep turning and the account buttons would stay disabled.
  _checking = false;
  _deleting = false;
  _errorText.reset();
  _checksStarted = 0;
  build();
  (void)_loadState(true);
}

// Makes a complete new page on the first show and on each rebuild. The cards only create widgets
// and store pointers to them; retranslate() at the end gives them texts and state, so it must come
// after all four.
void SettingsScreen::build() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPage.pagePadding, kPage.pagePadding, kPage.pagePadding, kPage.pagePadding);
  column->setSpacing(kPage.cardSpacing);
  keepReadableWidth(content, column, kPage.readableWidth, kPage.pagePadding);
  column->addWidget(buildLanguageCard(content));
  column->addWidget(buildThemeCard(content));
  column->addWidget(buildAccountCard(content));
  column->addWidget(buildLastCard(content));
  // Takes up the spare height, so the cards keep to the top of a tall window instead of spreading
  // out.
  column->addStretch(1);
  // The old content goes with its widgets; their pointers are all replaced above.
  _scroll->setWidget(content);
  // Must be set before retranslate(): showState() and showSyncBox() return early while _content is
  // null, and the first page would then stay without its account state.
  _content = content;
  retranslate();
}

QWidget* SettingsScreen::buildLanguageCard(QWidget* parent) {
  Surface* surface = card(parent);
  auto* column = static_cast<QVBoxLayout*>(surface->layout());
  _languageHeading = heading(surface);
  column->addWidget(_languageHeading);
  // Drops only the pointers of an earlier page. The rows must be appended in the order of
  // kLanguageCodes, because later lookups go by index.
  _languageRows.clear();
  for (const QString& code : kLanguageCodes) {
    auto* row = new SettingsRow({.radio = true}, surface);
    row->setObjectName(QStringLiteral("language_") + code);
    connect(row, &QAbstractButton::clicked, this, [this, code] {
      if (_env.locale != nullptr) _env.locale->changeLocale(code);
      // The mark is derived again from the locale in force, not from the click, so a click that
      // changed nothing returns to the true choice.
      showLanguageChoice();
    });
    column->addWidget(row);
    _languageRows.append(row);
  }
  return surface;
}

QWidget* SettingsScreen::buildThemeCard(QWidget* parent) {
  Surface* surface = card(parent);
  auto* column = static_cast<QVBoxLayout*>(surface->layout());
  _themeHeading = heading(surface);
  column->addWidget(_themeHeading);
  _themeRows.clear();
  // The count must match both kThemeIcons and kThemeModes, and retranslate() reaches for rows 0 to
  // 2.
  for (int i = 0; i < 3; ++i) {
    auto* row = new SettingsRow({.trailingIcon = kThemeIcons[i], .radio = true}, surface);
    row->setObjectName(QStringLiteral("theme_") + themeModeWord(kThemeModes[i]));
    // The mode is copied into the handler, since the loop index is gone by the time of a click.
    connect(row, &QAbstractButton::clicked, this, [this, mode = kThemeModes[i]] {
      if (_env.theme != nullptr) _env.theme->set(mode);
      showThemeChoice();
    });
    column->addWidget(row);
    _themeRows.append(row);
  }
  return surface;
}

// Builds the warning strip, the signed-in block and the signed-out block all at once, one above
// the other. showState() later shows those that fit the account, so signing in or out needs no new
// widgets.
QWidget* SettingsScreen::buildAccountCard(QWidget* parent) {
  Surface* surface = card(parent);
  surface->setObjectName(QStringLiteral("accountCard"));
  _accountCard = surface;
  TutorialTarget::mark(surface, TutorialAnchor::settingsAccount);
  auto* column = static_cast<QVBoxLayout*>(surface->layout());

  // Header: the title, then a ring while checking or the refresh button.
  auto* header = new QWidget(surface);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(kPage.innerPadding, 4, 4, 0);
  _accountHeading = new QLabel(header);
  _accountHeading->setFont(appFont(TextStyle::titleSmall));
  _accountHeading->setProperty("textRole", QStringLiteral("primary"));
  headerRow->addWidget(_accountHeading, 1);
  _checkingRing = new BusyIndicator(kPage.ringDiameter, kPage.ringStroke, header);
  headerRow->addWidget(_checkingRing, 0, Qt::AlignVCenter);
  _refreshButton = new QToolButton(header);
  _refreshButton->setObjectName(QStringLiteral("accountRefresh"));
  _refreshButton->setIconSize({22, 22});
  _refreshButton->setCursor(Qt::PointingHandCursor);
  connect(_refreshButton, &QToolButton::clicked, this, [this] { (void)manualRefresh(); });
  headerRow->addWidget(_refreshButton, 0, Qt::AlignVCenter);
  column->addWidget(header);

  // The warning strip.
  auto* stripHolder = new QWidget(surface);
  auto* holderRow = new QVBoxLayout(stripHolder);
  // With the present sizes each side comes to 16 - 8 + 8 = 16, the same inset as the headings
  // have.
  holderRow->setContentsMargins(kPage.innerPadding - kPage.cardPadding + 8, 8, kPage.innerPadding - kPage.cardPadding + 8, 8);
  auto* strip = new Surface({.color = &ColorRoles::errorContainer, .radius = static_cast<qreal>(kPage.stripRadius)},
                            stripHolder);
  strip->setObjectName(QStringLiteral("accountWarning"));
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(12, 10, 12, 10);
  stripRow->setSpacing(kPage.rowGap);
  _warningIcon = new QLabel(strip);
  _warningIcon->setFixedSize(22, 22);
  stripRow->addWidget(_warningIcon, 0, Qt::AlignTop);
  _warningLabel = new QLabel(strip);
  _warningLabel->setFont(appFont(TextStyle::bodyMedium));
  _warningLabel->setWordWrap(true);
  stripRow->addWidget(_warningLabel, 1);
  holderRow->addWidget(strip);
  // The holder is what gets hidden, not the coloured strip inside it, so the margins around the
  // strip disappear with it.
  _warning = stripHolder;
  column->addWidget(stripHolder);

  // The signed-in block.
  auto* signedIn = new QWidget(surface);
  auto* signedInColumn = new QVBoxLayout(signedIn);
  signedInColumn->setContentsMargins(0, 0, 0, 0);
  signedInColumn->setSpacing(kPage.rowGap);
  _profileBlock = signedIn;

  auto* who = new QWidget(signedIn);
  auto* whoRow = new QHBoxLayout(who);
  whoRow->setContentsMargins(kPage.innerPadding, 8, kPage.innerPadding, 0);
  whoRow->setSpacing(kPage.rowGap + 4);
  // The provider given here is a placeholder; showState() sets the real one before the block is
  // shown with a profile.
  _providerIcon = new AccountProviderIcon(AccountProvider::telegram, who);
  whoRow->addWidget(_providerIcon, 0, Qt::AlignVCenter);
  auto* whoTexts = new QVBoxLayout;
  whoTexts->setSpacing(2);
  // The back end's user name, as it stands, cut again at every width the window gives it.
  _nameLabel = new OneLineLabel(QString(), who);
  _nameLabel->setObjectName(QStringLiteral("accountName"));
  _nameLabel->setFont(appFont(TextStyle::titleMedium));
  // With the width ignored, a long user name cannot force the page wider: the label takes what the
  // row leaves it and cuts the text to fit.
  _nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  whoTexts->addWidget(_nameLabel);
  _providerLine = new QLabel(who);
  _providerLine->setFont(appFont(TextStyle::bodyMedium));
  _providerLine->setProperty("textRole", QStringLiteral("variant"));
  _providerLine->setWordWrap(true);
  whoTexts->addWidget(_providerLine);
  whoRow->addLayout(whoTexts, 1);
  signedInColumn->addWidget(who);

  // Said once, under the name, while the credential store does not keep the session.
  auto* noteHolder = new QWidget(signedIn);
  auto* noteHolderRow = new QVBoxLayout(noteHolder);
  noteHolderRow->setContentsMargins(kPage.innerPadding - kPage.cardPadding + 8, 0,
                                    kPage.innerPadding - kPage.cardPadding + 8, 0);
  auto* note = new Surface({.color = &ColorRoles::secondaryContainer, .radius = static_cast<qreal>(kPage.stripRadius)},
                           noteHolder);
  note->setObjectName(QStringLiteral("sessionNotRemembered"));
  auto* noteRow = new QHBoxLayout(note);
  noteRow->setContentsMargins(12, 10, 12, 10);
  noteRow->setSpacing(kPage.rowGap);
  _notRememberedIcon = new QLabel(note);
  _notRememberedIcon->setFixedSize(22, 22);
  noteRow->addWidget(_notRememberedIcon, 0, Qt::AlignTop);
  _notRememberedLabel = new QLabel(note);
  _notRememberedLabel->setFont(appFont(TextStyle::bodyMedium));
  _notRememberedLabel->setWordWrap(true);
  noteRow->addWidget(_notRememberedLabel, 1);
  noteHolderRow->addWidget(note);
  _notRemembered = noteHolder;
  signedInColumn->addWidget(noteHolder);

  // Without complete sign-in services there is no tile, so its users test the pointer first. After
  // its work the tile calls back into manualRefresh() to bring the profile up to date.
  if (_env.signIn.isComplete()) {
    _vkLinkTile = new VkLinkTile(_env.signIn, std::nullopt, [this] { (void)manualRefresh(); }, signedIn);
    signedInColumn->addWidget(_vkLinkTile);
  }

  auto* lower = new QWidget(signedIn);
  auto* lowerColumn = new QVBoxLayout(lower);
  lowerColumn->setContentsMargins(kPage.innerPadding - kPage.cardPadding + 8, 0,
                                  kPage.innerPadding - kPage.cardPadding + 8, 8);
  lowerColumn->setSpacing(kPage.rowGap);
  lowerColumn->addWidget(divider(lower));

  auto* syncRow = new QHBoxLayout;
  syncRow->setSpacing(kPage.rowGap + 4);
  auto* statusHolder = new QWidget(lower);
  // The ring (24) and the icon (28) take turns in a box of fixed size 28, so the texts beside them
  // do not shift when a sync starts or ends.
  statusHolder->setFixedSize(kPage.statusIconSize, kPage.statusIconSize);
  auto* statusStack = new QHBoxLayout(statusHolder);
  statusStack->setContentsMargins(0, 0, 0, 0);
  _syncRing = new BusyIndicator(24, 2.5, statusHolder);
  statusStack->addWidget(_syncRing, 0, Qt::AlignCenter);
  _syncIcon = new QLabel(statusHolder);
  _syncIcon->setFixedSize(kPage.statusIconSize, kPage.statusIconSize);
  statusStack->addWidget(_syncIcon, 0, Qt::AlignCenter);
  syncRow->addWidget(statusHolder, 0, Qt::AlignVCenter);
  auto* syncTexts = new QVBoxLayout;
  syncTexts->setSpacing(2);
  _syncTitle = new QLabel(lower);
  _syncTitle->setFont(appFont(TextStyle::titleSmall));
  _syncTitle->setWordWrap(true);
  syncTexts->addWidget(_syncTitle);
  _syncStatus = new QLabel(lower);
  _syncStatus->setObjectName(QStringLiteral("syncStatus"));
  _syncStatus->setFont(appFont(TextStyle::bodySmall));
  _syncStatus->setWordWrap(true);
  syncTexts->addWidget(_syncStatus);
  syncRow->addLayout(syncTexts, 1);
  lowerColumn->addLayout(syncRow);

  _syncNowButton = fullWidthButton(ButtonVariant::tonal, lower);
  _syncNowButton->setObjectName(QStringLiteral("syncNow"));
  connect(_syncNowButton, &QPushButton::clicked, this, [this] { (void)_syncNow(); });
  lowerColumn->addWidget(_syncNowButton);
  _signOut = fullWidthButton(ButtonVariant::outlined, lower);
  _signOut->setObjectName(QStringLiteral("signOut"));
  connect(_signOut, &QPushButton::clicked, this, [this] { (void)_logout(); });
  lowerColumn->addWidget(_signOut);
  _delete = fullWidthButton(ButtonVariant::outlined, lower);
  _delete->setObjectName(QStringLiteral("deleteAccount"));
  // A layout set on the button itself lays the ring over its left end, while the button goes on
  // painting its own text. showState() removes the icon while the ring is visible.
  auto* deleteRow = new QHBoxLayout(_delete);
  deleteRow->setContentsMargins(16, 0, 0, 0);
  _deleteRing = new BusyIndicator(18, 2, _delete);
  deleteRow->addWidget(_deleteRing, 0, Qt::AlignVCenter);
  deleteRow->addStretch(1);
  connect(_delete, &QPushButton::clicked, this, [this] { (void)_deleteAccount(); });
  lowerColumn->addWidget(_delete);
  _deleteNote = new QLabel(lower);
  _deleteNote->setFont(appFont(TextStyle::bodySmall));
  _deleteNote->setProperty("textRole", QStringLiteral("variant"));
  _deleteNote->setWordWrap(true);
  lowerColumn->addWidget(_deleteNote);
  signedInColumn->addWidget(lower);
  column->addWidget(signedIn);

  // The signed-out block.
  auto* signedOut = new QWidget(surface);
  auto* signedOutColumn = new QVBoxLayout(signedOut);
  signedOutColumn->setContentsMargins(kPage.innerPadding, 4, kPage.innerPadding, kPage.innerPadding);
  signedOutColumn->setSpacing(kPage.rowGap);
  _signInPrompt = new QLabel(signedOut);
  _signInPrompt->setFont(appFont(TextStyle::bodyMedium));
  _signInPrompt->setProperty("textRole", QStringLiteral("variant"));
  _signInPrompt->setWordWrap(true);
  signedOutColumn->addWidget(_signInPrompt);
  // The navigator is required here because _signInWith() pushes a page on it without a test of its
  // own.
  if (_env.signIn.isComplete() && _env.signIn.navigator != nullptr) {
    _signInButtons = new SignInButtons(
        [this] {
          // Both the set of openers and the single opener may be missing, in which case the click
          // does nothing.
          if (_env.openers != nullptr && _env.openers->signIn) (void)_signInWith(_env.openers->signIn(_env.signIn));
        },
        [this] {
          if (_env.openers != nullptr && _env.openers->vkSignIn) (void)_signInWith(_env.openers->vkSignIn(_env.signIn));
        },
        signedOut);
    _signInButtons->setMaximumWidth(kPage.signInButtonsWidth);
    signedOutColumn->addWidget(_signInButtons);
  }
  _signInBlock = signedOut;
  column->addWidget(signedOut);
  return surface;
}

QWidget* SettingsScreen::buildLastCard(QWidget* parent) {
  Surface* surface = card(parent);
  auto* column = static_cast<QVBoxLayout*>(surface->layout());
  _aboutHeading = heading(surface);
  column->addWidget(_aboutHeading);
  _adminRow = new SettingsRow(
      {.leadingIcon = QStringLiteral("admin_panel_settings"), .trailingIcon = QStringLiteral("chevron_right")}, surface);
  _adminRow->setObjectName(QStringLiteral("adminInspector"));
  connect(_adminRow, &QAbstractButton::clicked, this, [this] {
    // The title serves only the substitute page that _openPage() shows when no factory was given;
    // the last argument names the route.
    _openPage(_env.adminInspector, AppLocale::s().adminInspector(), QStringLiteral("adminInspector"));
  });
  column->addWidget(_adminRow);
  _tutorialRow = new TutorialSettingsTile(surface);
  _tutorialRow->setObjectName(QStringLiteral("tutorialSettingsTile"));
  _tutorialRow->setSidePadding(settingsRowSidePadding());
  connect(_tutorialRow, &QAbstractButton::clicked, this, [this] {
    // The tile opens the lesson hub itself once the tutorial's launcher is installed; before
    // that, a page of its own.
    if (_tutorialRow->opensHub()) return;
    _openPage(_env.tutorialHub, AppLocale::s().tutorialTitle(), QStringLiteral("tutorialHub"));
  });
  column->addWidget(_tutorialRow);
  _methodology = new MethodologyTile(_env.methodologyAddress, [this](const QUrl& url) { _openLink(url); }, surface);
  column->addWidget(_methodology);
  auto* rule = new QWidget(surface);
  auto* ruleRow = new QVBoxLayout(rule);
  ruleRow->setContentsMargins(kPage.innerPadding, 4, kPage.innerPadding, 4);
  ruleRow->addWidget(divider(rule));
  column->addWidget(rule);
  _privacy = new PrivacySection(_env.dataSharing, _env.webSiteBase, [this](const QUrl& url) { _openLink(url); },
                                surface);
  column->addWidget(_privacy);
  return surface;
}

// Sets the texts that do not depend on state, then calls the three show functions for those that
// do. It reaches into the widgets of all four cards, so it can run only once they are built.
void SettingsScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  _languageHeading->setText(s.language());
  // Rows are addressed by index: 0 is "ru" and 1 is "en", as in kLanguageCodes.
  _languageRows[0]->setTitle(s.languageRu());
  _languageRows[1]->setTitle(s.languageEn());
  _themeHeading->setText(s.appearance());
  _themeRows[0]->setTitle(s.themeSystem());
  _themeRows[1]->setTitle(s.themeLight());
  _themeRows[2]->setTitle(s.themeDark());
  _accountHeading->setText(s.account());
  _refreshButton->setToolTip(s.refresh());
  _refreshButton->setAccessibleName(s.refresh());
  _syncTitle->setText(s.cloudSync());
  _syncNowButton->setText(s.syncNow());
  _signOut->setText(s.signOut());
  _deleteNote->setText(s.deleteAccountPrompt());
  _signInPrompt->setText(s.signInPrompt());
  if (_signInButtons != nullptr) _signInButtons->retranslate();
  if (_vkLinkTile != nullptr) _vkLinkTile->retranslate();
  _aboutHeading->setText(s.aboutApp());
  _adminRow->setTitle(s.adminInspector());
  // The lessons exist only in the Russian interface: the tile shows itself only there.
  _tutorialRow->retranslate();
  _methodology->retranslate();
  _privacy->retranslate();
  showLanguageChoice();
  showThemeChoice();
  showState();
}

void SettingsScreen::showLanguageChoice() {
  // Russian for every stored code but "en", as the interface itself.
  const QString stored = _env.locale != nullptr ? _env.locale->localeCode() : AppLocale::of().localeCode;
  // A stored "de" therefore marks the Russian row; comparing the rows with the stored code itself
  // would leave both unmarked.
  const QString active = stored == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
  for (int i = 0; i < _languageRows.size(); ++i) _languageRows[i]->setChecked(kLanguageCodes[i] == active);
}

void SettingsScreen::showThemeChoice() {
  // Without a theme service the system mode is shown as chosen, whatever was clicked.
  const ThemeMode mode = _env.theme != nullptr ? _env.theme->themeMode() : ThemeMode::system;
  for (int i = 0; i < _themeRows.size(); ++i) _themeRows[i]->setChecked(kThemeModes[i] == mode);
}

// Derives the account card from _profile, _checking, _deleting and _errorText. It changes none of
// them and can be called at any time, so callers first set the fields and then call it once.
void SettingsScreen::showState() {
  if (_content == nullptr) return;
  const AppStrings& s = AppLocale::s();
  _checkingRing->setVisible(_checking);
  _refreshButton->setVisible(!_checking);
  _refreshButton->setIcon(materialIcon(QStringLiteral("refresh"), &ColorRoles::onSurfaceVariant));

  _warning->setVisible(_errorText.has_value());
  _warningLabel->setText(_errorText.value_or(QString()));
  const QString onContainer = themeColor(this, &ColorRoles::onErrorContainer).name(QColor::HexArgb);
  _warningLabel->setStyleSheet(QStringLiteral("color: %1;").arg(onContainer));
  _warningIcon->setPixmap(materialIcon(QStringLiteral("warning_amber"), &ColorRoles::onErrorContainer)
                              .pixmap(QSize(22, 22), devicePixelRatioF()));

  _profileBlock->setVisible(_profile.has_value());
  // Three cases: with a profile the signed-in block shows, even during a check; with none and a
  // check running neither block shows, just the ring; with none and no check the sign-in prompt
  // appears. Testing _checking keeps the prompt from flashing up before the answer is known.
  _signInBlock->setVisible(!_profile && !_checking);
  if (_profile) {
    _providerIcon->setProvider(_profile->provider());
    // A profile without a user name still gets a line to show, the default name in the current
    // language.
    const QString name = _profile->username.isEmpty() ? s.defaultUser() : _profile->username;
    _nameLabel->setToolTip(plainToolTip(name));  // the whole name, cut or not
    _nameLabel->setFullText(name);
    _providerLine->setText(providerLine(s, _profile->provider()));
  }
  // The note is about a session, so it needs a profile as well as an auth service that reports the
  // session as not kept.
  const bool forThisRunOnly =
      _profile && _env.signIn.auth != nullptr && _env.signIn.auth->sessionKeptForThisRunOnly();
  _notRemembered->setVisible(forThisRunOnly);
  _notRememberedLabel->setText(s.sessionNotRemembered());
  _notRememberedLabel->setStyleSheet(
      QStringLiteral("color: %1;").arg(themeColor(this, &ColorRoles::onSecondaryContainer).name(QColor::HexArgb)));
  _notRememberedIcon->setPixmap(materialIcon(QStringLiteral("info_outline"), &ColorRoles::onSecondaryContainer)
                                    .pixmap(QSize(22, 22), devicePixelRatioF()));
  // Passed on even when empty, so that the tile also learns of a sign-out.
  if (_vkLinkTile != nullptr) _vkLinkTile->setProfile(_profile);

  // Signing out is blocked during a deletion too, so the two cannot run over each other from these
  // buttons.
  _signOut->setEnabled(!_deleting);
  _signOut->setIcon(materialIcon(QStringLiteral("logout"), _deleting ? &ColorRoles::outline : &ColorRoles::primary));
  _delete->setEnabled(!_deleting);
  _delete->setText(_deleting ? s.deletingAccount() : s.deleteAccount());
  _delete->setIcon(_deleting ? QIcon() : materialIcon(QStringLiteral("delete_forever"), &ColorRoles::error));
  _deleteRing->setVisible(_deleting);
  _deleteRing->setColor(themeColor(this, &ColorRoles::error));
  const QString error = themeColor(this, &ColorRoles::error).name(QColor::HexArgb);
  const QString faded = themeColor(this, &ColorRoles::error, 0.6).name(QColor::HexArgb);
  // Each colour is used twice, and the two-argument arg() fills every %1 and %2 in one pass. The
  // disabled rule uses the same red at 0.6 opacity.
  _delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }"
                                        "QPushButton:disabled { color: %2; border: 1px solid %2; }")
                             .arg(error, faded));

  // The heading is hidden along with the admin row, so for other users the card begins with the
  // rows below them.
  const bool admin = _profile && _profile->isAdmin(_env.adminIds);
  _aboutHeading->setVisible(admin);
  _adminRow->setVisible(admin);
  showSyncBox();
}

// Used after a sign-in, a sign-out or a deletion that ends the session, when one block replaces
// the other. Session checks call showState() alone and leave the scroll position as it is.
void SettingsScreen::showAccountChanged() {
  showState();
  // Whatever lay under the pointer has moved; a focused control that was hidden has also passed
  // the focus on down the page, which scrolled to it.
  _scroll->verticalScrollBar()->setValue(0);
}

// Picks the first case that holds: a sync running, the last run failed, a known time of the last
// sync, never synced. Kept apart from showState(), so sync signals need not redraw the whole card.
void SettingsScreen::showSyncBox() {
  if (_content == nullptr) return;
  const AppStrings& s = AppLocale::s();
  const bool syncing = _sync->syncing();
  _syncRing->setVisible(syncing);
  _syncIcon->setVisible(!syncing);
  const std::optional<SyncReport> last = _sync->lastReport();
  // A report with its result set stands for a failure; no report, or one with an empty result,
  // does not.
  const bool lastFailed = last && last->result;
  // A failed last run is not shown as synced: a cloud crossed out instead of the green tick.
  const QIcon statusIcon = lastFailed ? materialIcon(QStringLiteral("cloud_off"), &ColorRoles::onSurfaceVariant)
                                      : materialIcon(QStringLiteral("cloud_done"), accentColors().winText);
  _syncIcon->setPixmap(statusIcon.pixmap(QSize(kPage.statusIconSize, kPage.statusIconSize), devicePixelRatioF()));
  QString status;
  QString role = QStringLiteral("variant");
  if (syncing) {
    status = s.syncingInProgress();
    role = QStringLiteral("primary");
  } else if (lastFailed) {
    // The last run failed: say how, rather than claim the data is synced, and keep the time of the
    // last good run, which a failed one leaves as it was.
    status = syncReportText(s, *last);
    // The line then reads: how the run failed, a dot, the label for the last sync and its time. If
    // no run has succeeded yet, the failure stands alone.
    if (const std::optional<QDateTime> at = _sync->lastSyncAt()) {
      status += QStringLiteral(" • ") + s.lastSyncedAt() + QLatin1Char(' ') + syncTimeText(*at);
    }
  } else if (const std::optional<QDateTime> at = _sync->lastSyncAt()) {
    status = s.allDataSynced() + QStringLiteral(" • ") + syncTimeText(*at);
  } else {
    status = s.notSyncedYet();
  }
  _syncStatus->setText(status);
  // A style sheet does not look again at a changed property by itself, so the label is unpolished
  // and polished to pick up the new colour. That work is skipped while the role stays the same.
  if (_syncStatus->property("textRole").toString() != role) {
    _syncStatus->setProperty("textRole", role);
    _syncStatus->style()->unpolish(_syncStatus);
    _syncStatus->style()->polish(_syncStatus);
  }
  _syncNowButton->setEnabled(!syncing);
  _syncNowButton->setIcon(materialIcon(QStringLiteral("sync"), syncing ? &ColorRoles::outline : &ColorRoles::onSecondaryContainer));
}

// Whenever an error is set its text is returned, even if the screen is hidden and isVisible() is
// therefore false.
QString SettingsScreen::warningText() const { return _warning->isVisible() || _errorText ? _errorText.value_or(QString()) : QString(); }

QString SettingsScreen::profileName() const { return _nameLabel->fullText(); }

QString SettingsScreen::profileProviderLine() const { return _providerLine->text(); }

QString SettingsScreen::syncStatusText() const { return _syncStatus->text(); }

// Gives null for a code that is not in kLanguageCodes.
SettingsRow* SettingsScreen::languageRow(const QString& code) const {
  for (int i = 0; i < _languageRows.size(); ++i)
    if (kLanguageCodes[i] == code) return _languageRows[i];
  return nullptr;
}

SettingsRow* SettingsScreen::themeRow(ThemeMode mode) const {
  for (int i = 0; i < _themeRows.size(); ++i)
    if (kThemeModes[i] == mode) return _themeRows[i];
  return nullptr;
}

// Without a snack bar host the message is dropped silently.
void SettingsScreen::showSnack(const QString& message, int seconds) {
  if (_env.snackBars != nullptr)
    _env.snackBars->showSnackBar({.message = message, .duration = std::chrono::seconds(seconds)});
}

// Loads the stored session, takes the cached profile and then has the session checked. There are
// two ways to check: one of the screen's own, or the opening check, which is shared and outlives
// any one screen.
QCoro::Task<> SettingsScreen::_loadState(bool rebuilt) {
  if (_env.signIn.auth == nullptr) co_return;
  const QPointer<SettingsScreen> self(this);
  const int generation = _generation;
  // The stored session has to be loaded before isLoggedIn() and the cached profile are asked for
  // below.
  co_await _env.signIn.auth->load();
  // The pointer is tested first for a reason: _generation is a member, and reading it from a
  // destroyed screen would be invalid. The same order holds after the other waits.
  if (!self || generation != _generation) co_return;
  _profile = _env.signIn.auth->isLoggedIn() ? _env.signIn.auth->loadCachedProfile() : std::nullopt;
  const std::shared_ptr<SettingsSessionCheck> opening = _env.openingCheck;
  // After a rebuild the shared check is of no use, because it runs only once and its answer
  // belongs to the earlier state, so the screen asks again itself.
  if (rebuilt || opening == nullptr) {
    _checking = true;
    ++_checksStarted;
    showState();
    co_await _check();
    co_return;
  }
  // The tab's first screen checks the session; one the shell makes afresh later shows the
  // account as that check leaves it.
  if (!opening->started()) {
    ++_checksStarted;
    SettingsSessionCheck::start(opening, *_env.signIn.auth);
  }
  // Covers a check that ended earlier as well as one that ended inside start(). Waiting for its
  // signal then would never resume, since finished() is not emitted twice.
  if (!opening->running()) {
    showState();
    co_return;
  }
  _checking = true;
  showState();
  // The local shared pointer keeps the check, and so the signal's sender, alive during this wait.
  co_await qCoro(opening.get(), &SettingsSessionCheck::finished);
  if (!self || generation != _generation) co_return;
  _checking = false;
  showStoredAccount();
}

void SettingsScreen::showStoredAccount() {
  // A good check refreshed the cached profile and a revoked session signed the device out; a
  // check that could not reach the back end left both as they were.
  _profile = _env.signIn.auth->isLoggedIn() ? _env.signIn.auth->loadCachedProfile() : std::nullopt;
  showState();
}

QCoro::Task<> SettingsScreen::manualRefresh() {
  // One check at a time: the button, F5, the pull to refresh and the link tile all come through
  // here, and a call during a check returns at once.
  if (_checking || _env.signIn.auth == nullptr) co_return;
  _checking = true;
  // An old warning goes as soon as the new check starts, not when its answer arrives.
  _errorText.reset();
  ++_checksStarted;
  showState();
  co_await _check();
}

// Callers set _checking and redraw before the call; this clears the flag again. After a rebuild it
// leaves the flag alone, since that may by then belong to a newer check.
QCoro::Task<> SettingsScreen::_check() {
  const QPointer<SettingsScreen> self(this);
  const int generation = _generation;
  const SessionCheck check = co_await _env.signIn.auth->getMeDetailed();
  if (!self || generation != _generation) co_return;
  _checking = false;
  _errorText.reset();
  // A check made elsewhere meanwhile may have ended the session: a signed-out device shows no
  // account, whatever this check's answer was about.
  if (check.sessionRevoked || !_env.signIn.auth->isLoggedIn()) {
    _profile.reset();
  } else if (check.profile) {
    _profile = check.profile;
  }
  showState();
}

QCoro::Task<> SettingsScreen::_signInWith(QWidget* screen) {
  const QPointer<SettingsScreen> self(this);
  const int generation = _generation;
  auto route = std::make_unique<PageRoute>(screen, QStringLiteral("signIn"));
  RouteFuture<UserProfile> closed = _env.signIn.navigator->push<UserProfile>(std::move(route));
  // Waits until the pushed page closes. The result is empty when it closed without a sign-in, and
  // then the screen stays as it was.
  std::optional<UserProfile> profile = co_await std::move(closed);
  if (!self || generation != _generation || !profile) co_return;
  _profile = profile;
  _errorText.reset();
  showAccountChanged();
  showSnack(AppLocale::s().welcomeUser(profile->username), 3);
}

QCoro::Task<> SettingsScreen::_logout() {
  // A deletion under way blocks this, and without a navigator the question could not be asked.
  if (_deleting || _env.signIn.navigator == nullptr) co_return;
  const QPointer<SettingsScreen> self(this);
  const int generation = _generation;
  const AppStrings& s = AppLocale::s();
  const AlertDialogOptions options{.title = s.signOut(),
                                   .message = s.signOutPrompt(),
                                   .negativeLabel = s.cancel(),
                                   .positiveLabel = s.exit(),
                                   .name = QStringLiteral("signOutDialog")};
  const std::optional<bool> answer = co_await ask(*_env.signIn.navigator, options);
  // The answer is optional, and an empty one is unequal to true, so dismissing the dialog counts
  // as a no.
  if (!self || generation != _generation || answer != true) co_return;
  std::exception_ptr failure;
  try {
    co_await _env.signIn.auth->logout();
  } catch (...) {
    // The session is dropped before any step runs: the device is signed out all the same.
    failure = std::current_exception();
  }
  if (failure && _env.reportError) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      _env.reportError(QString::fromUtf8(error.what()));
    } catch (...) {
      _env.reportError(QStringLiteral("sign-out failed"));
    }
  }
  if (!self || generation != _generation) co_return;
  _profile.reset();
  _errorText.reset();
  showAccountChanged();
}

// Asks twice and deletes only after two clear yes answers. The outcome decides whether the profile
// goes or stays and which message is shown.
QCoro::Task<> SettingsScreen::_deleteAccount() {
  if (_deleting || _env.signIn.navigator == nullptr) co_return;
  const QPointer<SettingsScreen> self(this);
  const int generation = _generation;
  const AppStrings& s = AppLocale::s();
  const AlertDialogOptions firstQuestion{.title = s.deleteAccount(),
                                         .message = s.deleteAccountPrompt(),
                                         .negativeLabel = s.cancel(),
                                         .positiveLabel = s.confirm(),
                                         .positiveIsDestructive = true,
                                         .name = QStringLiteral("deleteAccountDialog")};
  const std::optional<bool> first = co_await ask(*_env.signIn.navigator, firstQuestion);
  if (!self || generation != _generation || first != true) co_return;
  // The strings are fetched again after each wait, so a language changed in the meantime is used
  // for the texts that follow.
  const AppStrings& again = AppLocale::s();
  const AlertDialogOptions secondQuestion{.title = again.deleteAccountConfirmTitle(),
                                          .message = again.deleteAccountConfirmContent(),
                                          .negativeLabel = again.cancel(),
                                          .positiveLabel = again.deleteForever(),
                                          .positiveIsDestructive = true,
                                          .name = QStringLiteral("deleteAccountConfirmDialog")};
  const std::optional<bool> second = co_await ask(*_env.signIn.navigator, secondQuestion);
  // _deleting is tested a second time because it is set only after both questions: another run
  // started meanwhile would have passed the test at the top too.
  if (!self || generation != _generation || second != true || _deleting) co_return;
  _deleting = true;
  _errorText.reset();
  showState();
  const std::optional<AccountDeletionError> error = co_await _env.signIn.auth->deleteAccount();
  if (!self || generation != _generation) co_return;
  _deleting = false;
  const AppStrings& now = AppLocale::s();
  QString message;
  if (!error) {
    message = now.accountDeleted();
    _profile.reset();
  } else {
    switch (*error) {
      case AccountDeletionError::unauthorized:
        message = now.sessionExpiredRetry();
        // The session is no longer valid, so the account leaves the page as after a deletion, but
        // with an error to explain it.
        _profile.reset();
        break;
      case AccountDeletionError::networkError:
        // The account is still signed in: its profile stays.
        message = now.cannotConnectServer();
        break;
      case AccountDeletionError::backendError:
        message = now.deleteAccountFailed();
        break;
    }
    // A failure is written into the warning strip as well, where it stays after the snack bar has
    // gone, until the next check or account action clears it.
    _errorText = message;
  }
  // With the profile kept the same block stays in place and the scroll position too; without it
  // the blocks swap and the page returns to the top.
  if (_profile) {
    showState();
  } else {
    showAccountChanged();
  }
  showSnack(message);
}

QCoro::Task<> SettingsScreen::_syncNow() {
  // The button is disabled during a sync, but a run may also have been started elsewhere, so the
  // link itself is asked.
  if (_sync->syncing()) co_return;
  const QPointer<SettingsScreen> self(this);
  const int generation = _generation;
  // Stays empty if the sync throws, and then no snack bar follows; a report, good or bad, is put
  // into words and shown.
  std::optional<SyncReport> report;
  try {
    report = co_await _sync->syncNow();
  } catch (const std::exception& error) {
    if (_env.reportError) _env.reportError(QString::fromUtf8(error.what()));
  }
  if (!self || generation != _generation) co_return;
  showSyncBox();
  if (report) showSnack(syncReportText(AppLocale::s(), *report));
}

void SettingsScreen::_openLink(const QUrl& url) {
  if (_env.signIn.launcher == nullptr) {
    showSnack(AppLocale::s().cannotOpenLink());
    return;
  }
  const QPointer<SettingsScreen> self(this);
  // The lambda captures nothing and takes all it needs as parameters. Captures live in the lambda
  // object, a temporary that is gone after this statement, while parameters are copied into the
  // coroutine's frame and last through the wait.
  [](QPointer<SettingsScreen> self, UrlLauncher* launcher, QUrl url) -> QCoro::Task<> {
    const QString logPrefix = QStringLiteral("Settings");
    const bool opened = co_await openHttpsLink(*launcher, url, logPrefix);
    // The link may open after the screen has gone, so the message depends on the guarded pointer.
    if (!opened && self) self->showSnack(AppLocale::s().cannotOpenLink());
  }(self, _env.signIn.launcher, url);
}

void SettingsScreen::_openPage(const SettingsPageFactory& factory, const QString& title, const QString& name) {
  AppNavigator* navigator = _env.signIn.navigator;
  if (navigator == nullptr) return;
  // Captures the navigator and not the screen, so a page can still close itself after the tab has
  // been made afresh. It pops whatever route is on top at that moment.
  std::function<void()> close = [navigator] { navigator->pop(); };
  // An empty factory leads to a simple substitute page with the title and the same close action,
  // so the row still responds.
  QWidget* page = factory ? factory(close) : new ComingLaterPage(title, close);
  (void)navigator->push(std::make_unique<PageRoute>(page, name));
}

}  // namespace brumora
