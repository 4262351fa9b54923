#pragma once

#include "sign_in/sign_in_env.h"
#include "services/auth/user_profile.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brumora {

class OneLineLabel;

struct ScreenOpeners;

class AccountProviderIcon;
class AppLocaleProvider;
class AuthService;
class BusyIndicator;
class DataSharingService;
class MethodologyTile;
class PrivacySection;
class RefreshScrollArea;
class SettingsRow;
class SettingsSyncLink;
class SignInButtons;
class SnackBars;
class ThemeService;
class TutorialSettingsTile;
class VkLinkTile;
enum class ThemeMode;

// Makes the page a Settings row opens; `close` pops it.
using SettingsPageFactory = std::function<QWidget*(std::function<void()> close)>;

// The session check the Settings tab makes as it first opens. The shell makes the tab afresh on
// tab switches; the screens it makes share this, so only the first starts it and the others show
// the account as it left it, waiting for it while it runs.
class SettingsSessionCheck : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Checks the session once; later calls do nothing.
  static void start(std::shared_ptr<SettingsSessionCheck> check, AuthService& auth);
  [[nodiscard]] bool started() const { return _started; }
  [[nodiscard]] bool running() const { return _running; }

 Q_SIGNALS:
  void finished();

 private:
  static QCoro::Task<> run(std::shared_ptr<SettingsSessionCheck> check, AuthService* auth);
  bool _started = false;
  bool _running = false;
};

// What the Settings tab works with. The services outlive the screen.
struct SettingsEnv {
  // Sign-in, the session check, sign-out and deletion; without it the account card stays empty.
  SignInEnv signIn{};
  AppLocaleProvider* locale = nullptr;
  ThemeService* theme = nullptr;
  DataSharingService* dataSharing = nullptr;
  // Synchronisation as the tab sees it; a stand-in that never synchronises when not given.
  SettingsSyncLink* sync = nullptr;
  SnackBars* snackBars = nullptr;
  // The web site's legal pages are under this address; the scoring guide is at the other.
  QString webSiteBase{};
  QUrl methodologyAddress{};
  // The administrators' account ids: their profiles get the inspector's row.
  QStringList adminIds{};
  // The administrator's inspector and the lesson hub; a page saying they come later when not given.
  SettingsPageFactory adminInspector{};
  SettingsPageFactory tutorialHub{};
  // Errors the tab cannot show (a run whose state could not be saved, a failed sign-out step).
  std::function<void(const QString& error)> reportError{};
  // Shared by the screens the shell makes of the tab; none: each screen checks as it opens.
  std::shared_ptr<SettingsSessionCheck> openingCheck{};
  // The sign-in pages over `signIn`; none: the sign-in buttons open nothing. Must outlive the tab.
  const ScreenOpeners* openers = nullptr;
};

// The fourth tab: interface language, theme, the account with cloud synchronisation, the
// administrator's entry, the tutorial, the scoring guide and privacy. The session is checked with
// the back end when the tab first opens and whenever the list is pulled down.
class SettingsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScreen(SettingsEnv env, QWidget* parent = nullptr);
  ~SettingsScreen() override;

  void retranslate();

  // The refresh of a pull, the header's button and a VK ID link change: nothing while a check runs.
  QCoro::Task<> manualRefresh();

  [[nodiscard]] const std::optional<UserProfile>& profile() const { return _profile; }
  [[nodiscard]] bool checking() const { return _checking; }
  [[nodiscard]] bool deleting() const { return _deleting; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return _errorText; }
  // Session checks started since the screen was made (or last rebuilt).
  [[nodiscard]] int checksStarted() const { return _checksStarted; }

  [[nodiscard]] RefreshScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] SettingsRow* languageRow(const QString& code) const;
  [[nodiscard]] SettingsRow* themeRow(ThemeMode mode) const;
  [[nodiscard]] QWidget* accountCard() const { return _accountCard; }
  [[nodiscard]] QToolButton* refreshButton() const { return _refreshButton; }
  [[nodiscard]] BusyIndicator* checkingRing() const { return _checkingRing; }
  [[nodiscard]] QWidget* warningStrip() const { return _warning; }
  [[nodiscard]] QString warningText() const;
  [[nodiscard]] QWidget* profileBlock() const { return _profileBlock; }
  [[nodiscard]] QString profileName() const;
  [[nodiscard]] QString profileProviderLine() const;
  // Shown while the session lasts for this run only (the credential store does not keep it).
  [[nodiscard]] QWidget* notRememberedNote() const { return _notRemembered; }
  [[nodiscard]] AccountProviderIcon* providerIcon() const { return _providerIcon; }
  [[nodiscard]] VkLinkTile* vkLinkTile() const { return _vkLinkTile; }
  [[nodiscard]] QPushButton* syncNowButton() const { return _syncNowButton; }
  [[nodiscard]] QString syncStatusText() const;
  [[nodiscard]] QPushButton* signOutButton() const { return _signOut; }
  [[nodiscard]] QPushButton* deleteButton() const { return _delete; }
  [[nodiscard]] QWidget* signInBlock() const { return _signInBlock; }
  [[nodiscard]] SignInButtons* signInButtons() const { return _signInButtons; }
  [[nodiscard]] SettingsRow* adminRow() const { return _adminRow; }
  [[nodiscard]] TutorialSettingsTile* tutorialRow() const { return _tutorialRow; }
  [[nodiscard]] MethodologyTile* methodologyTile() const { return _methodology; }
  [[nodiscard]] PrivacySection* privacySection() const { return _privacy; }

 private:
  void build();
  QWidget* buildLanguageCard(QWidget* parent);
  QWidget* buildThemeCard(QWidget* parent);
  QWidget* buildAccountCard(QWidget* parent);
  QWidget* buildLastCard(QWidget* parent);
  // Starts over: a new content, the state as on opening, loading again.
  void rebuild();

  // Shows the cached account and checks the session: its own check when `rebuilt` or when the
  // tab has no opening check, else the tab's opening check.
  QCoro::Task<> _loadState(bool rebuilt);
  // Steps after the check has been marked as running: ask the back end, take its answer.
  QCoro::Task<> _check();
  // The account as the device now has it.
  void showStoredAccount();
  QCoro::Task<> _signInWith(QWidget* screen);
  QCoro::Task<> _logout();
  QCoro::Task<> _deleteAccount();
  QCoro::Task<> _syncNow();
  void _openLink(const QUrl& url);
  void _openPage(const SettingsPageFactory& factory, const QString& title, const QString& name);

  void showState();
  // The account card changed after a sign-in or a sign-out: the page starts at its top.
  void showAccountChanged();
  void showSyncBox();
  void showThemeChoice();
  void showLanguageChoice();
  void showSnack(const QString& message, int seconds = 4);

  SettingsEnv _env;
  std::unique_ptr<SettingsSyncLink> _ownSync;
  SettingsSyncLink* _sync = nullptr;

  std::optional<UserProfile> _profile;
  bool _checking = false;
  bool _deleting = false;
  std::optional<QString> _errorText;
  int _checksStarted = 0;
  // Raised on every rebuild: a step of an earlier build leaves the new one alone.
  int _generation = 0;

  RefreshScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  QLabel* _languageHeading = nullptr;
  QList<SettingsRow*> _languageRows;
  QLabel* _themeHeading = nullptr;
  QList<SettingsRow*> _themeRows;
  QWidget* _accountCard = nullptr;
  QLabel* _accountHeading = nullptr;
  QToolButton* _refreshButton = nullptr;
  BusyIndicator* _checkingRing = nullptr;
  QWidget* _warning = nullptr;
  QLabel* _warningIcon = nullptr;
  QLabel* _warningLabel = nullptr;
  QWidget* _profileBlock = nullptr;
  AccountProviderIcon* _providerIcon = nullptr;
  OneLineLabel* _nameLabel = nullptr;
  QLabel* _providerLine = nullptr;
  QWidget* _notRemembered = nullptr;
  QLabel* _notRememberedIcon = nullptr;
  QLabel* _notRememberedLabel = nullptr;
  VkLinkTile* _vkLinkTile = nullptr;
  BusyIndicator* _syncRing = nullptr;
  QLabel* _syncIcon = nullptr;
  QLabel* _syncTitle = nullptr;
  QLabel* _syncStatus = nullptr;
  QPushButton* _syncNowButton = nullptr;
  QPushButton* _signOut = nullptr;
  QPushButton* _delete = nullptr;
  BusyIndicator* _deleteRing = nullptr;
  QLabel* _deleteNote = nullptr;
  QWidget* _signInBlock = nullptr;
  QLabel* _signInPrompt = nullptr;
  SignInButtons* _signInButtons = nullptr;
  QLabel* _aboutHeading = nullptr;
  SettingsRow* _adminRow = nullptr;
  TutorialSettingsTile* _tutorialRow = nullptr;
  MethodologyTile* _methodology = nullptr;
  PrivacySection* _privacy = nullptr;
};

}  // namespace brumora
