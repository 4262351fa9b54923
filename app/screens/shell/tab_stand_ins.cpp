#include "screens/shell/tab_stand_ins.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/game/launcher/stored_games_stand_in.h"
#include "services/theme_service.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr int kPagePadding = 24;
constexpr int kSpacing = 12;
constexpr int kReadableWidth = 720;
}  // namespace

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

HomeScreen::HomeScreen(std::vector<Team> teams, GameDiscipline discipline,
                       std::function<void(std::vector<Team>)> onTeamsLoaded, GameLauncherEnv launcher,
                       QWidget* parent)
    : StandInTab(parent),
      _teams(std::move(teams)),
      _discipline(discipline),
      _onTeamsLoaded(std::move(onTeamsLoaded)) {
  if (launcher.navigator != nullptr) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    _games = new StoredGamesStandIn(std::move(launcher), discipline == GameDiscipline::doubleMixed, this);
    // In place of the closing stretch: the list takes the height.
    delete column->takeAt(column->count() - 1);
    column->addWidget(_games, 1);
  }
  retranslate();
}

void HomeScreen::setTeams(std::vector<Team> teams) { _teams = std::move(teams); }

void HomeScreen::setDiscipline(GameDiscipline discipline) {
  _discipline = discipline;
  if (_games != nullptr) _games->setDm(discipline == GameDiscipline::doubleMixed);
  retranslate();
}

void HomeScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  setTexts(s.home(), _discipline == GameDiscipline::classic ? s.classic() : s.doubleMixedShort());
  if (_games != nullptr) _games->retranslate();
}

SettingsScreen::SettingsScreen(AppLocaleProvider* locale, ThemeService* theme, QWidget* parent)
    : StandInTab(parent),
      _locale(locale),
      _theme(theme),
      _languageLabel(new QLabel(this)),
      _themeLabel(new QLabel(this)) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  auto* languages = new QHBoxLayout;
  for (const auto& [code, name] : {std::pair{QStringLiteral("ru"), QStringLiteral("Русский")},
                                   std::pair{QStringLiteral("en"), QStringLiteral("English")}}) {
    auto* button = new QPushButton(name, this);
    setButtonVariant(button, ButtonVariant::outlined);
    connect(button, &QPushButton::clicked, this, [this, code = code] {
      if (_locale) _locale->changeLocale(code);
    });
    languages->addWidget(button);
  }
  languages->addStretch(1);
  auto* themes = new QHBoxLayout;
  for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
    auto* button = new QPushButton(this);
    setButtonVariant(button, ButtonVariant::outlined);
    connect(button, &QPushButton::clicked, this, [this, mode] {
      if (_theme) _theme->set(mode);
    });
    themes->addWidget(button);
    _themeButtons.append(button);
  }
  themes->addStretch(1);
  _languageLabel->setFont(appFont(TextStyle::titleSmall));
  _themeLabel->setFont(appFont(TextStyle::titleSmall));
  column->insertWidget(2, _languageLabel);
  column->insertLayout(3, languages);
  column->insertWidget(4, _themeLabel);
  column->insertLayout(5, themes);
  retranslate();
}

void SettingsScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  setTexts(s.settings(), {});
  _line->hide();
  _languageLabel->setText(s.language());
  _themeLabel->setText(s.appearance());
  const QString names[] = {s.themeSystem(), s.themeLight(), s.themeDark()};
  for (int i = 0; i < _themeButtons.size(); ++i) _themeButtons[i]->setText(names[i]);
}

}  // namespace brumora
