#pragma once

#include "l10n/app_locale_provider.h"
#include "ui/theme.h"

#include <QString>

#include <memory>

namespace brumora::testing {

// Makes `code` the interface language while it lives.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(const QString& code)
      : _provider(std::make_unique<AppLocaleProvider>(LocaleStorageFns{
            .loadLocale = [code] { return code; }, .saveLocale = [](const QString&) {}})) {
    _provider->loadLocale();
  }
  void change(const QString& code) { _provider->changeLocale(code); }

 private:
  std::unique_ptr<AppLocaleProvider> _provider;
};

// Applies a theme while it lives; the light theme afterwards.
class ScopedTheme {
 public:
  explicit ScopedTheme(Brightness brightness) { AppTheme::instance().apply(brightness); }
  ~ScopedTheme() { AppTheme::instance().apply(Brightness::light); }
};

}  // namespace brumora::testing
