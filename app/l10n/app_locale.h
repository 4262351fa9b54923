#pragma once

#include "l10n/app_strings.h"

#include <QLocale>
#include <QString>

namespace brumora {

// The active interface language: its code exactly as stored and the table chosen by it.
struct AppLocale {
    AppStrings strings = AppStrings::russian();
    QString localeCode = QStringLiteral("ru");

    // The English table exactly for "en"; any other code keeps its text and shows Russian.
    [[nodiscard]] static AppLocale forCode(const QString &localeCode);
    // The locale that formats dates and sizes in the interface language (Qt's own dialogs).
    [[nodiscard]] QLocale qtLocale() const;

    // The locale of the application's language provider; before one exists, or while it has not
    // read the stored language yet, the default Russian locale.
    [[nodiscard]] static const AppLocale &of();
    // `of().strings`: how screens read their texts.
    [[nodiscard]] static const AppStrings &s();
};

} // namespace brumora
