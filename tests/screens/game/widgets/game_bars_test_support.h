#pragma once

#include "l10n/app_locale_provider.h"
#include "support/test_theme.h"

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

// Applies a theme while it lives, to the windows it is set on; the light theme afterwards.
using ScopedTheme = TestTheme;

}  // namespace brumora::testing
