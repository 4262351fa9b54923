#include "screens/shell/tab_stand_ins.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "services/theme_service.h"
#include "ui/radio_row.h"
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
      _themeLabel(new QLabel(this)) {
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
    row->setProperty("localeCode", code);
    connect(row, &QPushButton::clicked, this, [this, code = code] {
      if (_locale) _locale->changeLocale(code);
      showChoices();
    });
    languages->layout()->addWidget(row);
    _languageRows.append(row);
  }
  QWidget* themes = group();
  for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
    auto* row = new RadioRow(QString(), themes);
    connect(row, &QPushButton::clicked, this, [this, mode] {
      if (_theme) _theme->set(mode);
      showChoices();
    });
    themes->layout()->addWidget(row);
    _themeButtons.append(row);
  }
  if (_theme) connect(_theme, &ThemeService::themeModeChanged, this, [this] { showChoices(); });
  _languageLabel->setFont(appFont(TextStyle::titleSmall));
  _themeLabel->setFont(appFont(TextStyle::titleSmall));
  column->insertWidget(2, _languageLabel);
  column->insertWidget(3, languages);
  column->insertWidget(4, _themeLabel);
  column->insertWidget(5, themes);
  retranslate();
}

void SettingsScreen::showChoices() {
  // Russian for every stored code but "en", as the interface itself.
  const bool english = _locale != nullptr && _locale->localeCode() == QLatin1String("en");
  for (QPushButton* row : std::as_const(_languageRows))
    row->setChecked((row->property("localeCode").toString() == QLatin1String("en")) == english);
  const ThemeMode current = _theme ? _theme->themeMode() : ThemeMode::system;
  const ThemeMode modes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};
  for (int i = 0; i < _themeButtons.size(); ++i) _themeButtons[i]->setChecked(modes[i] == current);
}

void SettingsScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  setTexts(s.settings(), {});
  _line->hide();
  _languageLabel->setText(s.language());
  _themeLabel->setText(s.appearance());
  const QString names[] = {s.themeSystem(), s.themeLight(), s.themeDark()};
  for (int i = 0; i < _themeButtons.size(); ++i) _themeButtons[i]->setText(names[i]);
  showChoices();
}

}  // namespace brumora
