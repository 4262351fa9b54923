#include "screens/shell/tab_stand_ins.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "services/theme_service.h"
#include "tutorial/tutorial_settings_tile.h"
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

SettingsScreen::SettingsScreen(AppLocaleProvider* locale, ThemeService* theme, QWidget* parent)
    : StandInTab(parent),
      _locale(locale),
      _theme(theme),
      _languageLabel(new QLabel(this)),
      _themeLabel(new QLabel(this)),
      _tutorial(new TutorialSettingsTile(this)) {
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
  column->insertWidget(6, _tutorial);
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
  _tutorial->retranslate();
}

}  // namespace brumora
