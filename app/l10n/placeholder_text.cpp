/*
 * Keeps a text as an ordered list of parts, each either template text or an inserted value. Both
 * replace methods search the template parts alone and split a matching one around the new value,
 * and toString joins the parts. Each call works on the parts earlier calls left.
 */
#include "l10n/placeholder_text.h"

namespace brumora {

PlaceholderText::PlaceholderText(const QString &text) { _parts.append({text, false}); }

PlaceholderText &PlaceholderText::replaceFirst(QStringView placeholder, const QString &value)
{
    if (placeholder.isEmpty())
        return *this;
    for (qsizetype i = 0; i < _parts.size(); ++i) {
        if (_parts[i].inserted)
            continue;
        const qsizetype at = _parts[i].text.indexOf(placeholder);
        if (at < 0)
            continue;
        // The copy is needed because the next line shortens the part. Filling "%s" with "7" in "a
        // %s b" leaves "a ", "7" and " b".
        const QString text = _parts[i].text;
        _parts[i].text = text.left(at);
        _parts.insert(i + 1, {value, true});
        _parts.insert(i + 2, {text.mid(at + placeholder.size()), false});
        return *this;
    }
    return *this;
}

PlaceholderText &PlaceholderText::replaceAll(QStringView placeholder, const QString &value)
{
    if (placeholder.isEmpty())
        return *this;
    QList<Part> parts;
    parts.reserve(_parts.size());
    for (const Part &part : std::as_const(_parts)) {
        if (part.inserted) {
            parts.append(part);
            continue;
        }
        qsizetype from = 0;
        for (qsizetype at = part.text.indexOf(placeholder); at >= 0;
             at = part.text.indexOf(placeholder, from)) {
            parts.append({part.text.mid(from, at - from), false});
            parts.append({value, true});
            from = at + placeholder.size();
        }
        // The rest is added even when empty: "{n}" becomes an empty part, the value and another
        // empty part.
        parts.append({part.text.mid(from), false});
    }
    _parts = std::move(parts);
    return *this;
}

QString PlaceholderText::toString() const
{
    QString out;
    for (const Part &part : _parts)
        out += part.text;
    return out;
}

} // namespace brumora
