/*
 * Picks the noun form for a count and puts it in place of the matching segments of a text.
 * choosePluralForms asks pluralFormIndex once, then walks the text from left to right.
 */
#include "l10n/plural.h"

#include <QStringList>

namespace brumora {

int pluralFormIndex(PluralRule rule, qint64 count)
{
    // Subtracting as unsigned avoids the overflow that negating the smallest qint64 would cause.
    const quint64 n = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    if (rule == PluralRule::english)
        return n == 1 ? 0 : 1;
    const quint64 lastTwo = n % 100;
    const quint64 last = n % 10;
    if (last == 1 && lastTwo != 11)
        return 0;
    // 22 gives 1, but 12 goes on to 2.
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return 1;
    return 2;
}

QString choosePluralForms(const QString &text, QStringView name, qint64 count, PluralRule rule)
{
    const QString opening = QLatin1Char('{') + name.toString() + QLatin1Char(':');
    qsizetype at = text.indexOf(opening);
    if (at < 0)
        return text;
    const int index = pluralFormIndex(rule, count);
    QString out;
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(opening, from)) {
        const qsizetype formsStart = at + opening.size();
        const qsizetype close = text.indexOf(QLatin1Char('}'), formsStart);
        // An unclosed segment ends the walk and is copied unchanged with the tail.
        if (close < 0)
            break;
        const QStringList forms = text.mid(formsStart, close - formsStart).split(QLatin1Char('|'));
        out += QStringView(text).mid(from, at - from);
        out += forms.at(qMin<qsizetype>(index, forms.size() - 1));
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace brumora
