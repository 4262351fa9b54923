#pragma once

#include <QList>
#include <QString>

namespace brumora {

// Fills the placeholders of a text template one after another. Inserted values are never
// scanned again, so a value holding "%s" or "{n}" stays as it is whatever is replaced later.
class PlaceholderText {
public:
    explicit PlaceholderText(const QString &text);

    // Replaces only the first occurrence ("%" and one letter).
    PlaceholderText &replaceFirst(QStringView placeholder, const QString &value);
    // Replaces every occurrence ("{" name "}").
    PlaceholderText &replaceAll(QStringView placeholder, const QString &value);

    [[nodiscard]] QString toString() const;

private:
    struct Part {
        QString text;
        bool inserted = false;
    };
    QList<Part> _parts;
};

} // namespace brumora
