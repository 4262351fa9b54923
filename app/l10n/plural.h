#pragma once

#include <QString>
#include <QStringView>

namespace brumora {

// How a language picks the form of a noun after a number.
//   english: "one" for 1, "other" for every other count (two forms: one|other);
//   russian: "one" for 1, 21, 101 (not 11, 111), "few" for 2-4, 22-24 (not 12-14), "many" for
//            the rest (three forms: one|few|many: "1 игрок", "2 игрока", "5 игроков").
enum class PluralRule { english, russian };

// The index of the form `count` takes under `rule`: 0 one, 1 few (Russian) or other (English),
// 2 many (Russian). Negative counts take the form of their absolute value.
[[nodiscard]] int pluralFormIndex(PluralRule rule, qint64 count);

// Replaces every "{name:form|form|form}" segment of `text` by the form `count` takes, where
// `name` is the placeholder the segment belongs to without its braces ("n" for "{n}", "%t" for
// "%t"). A segment with fewer forms than the rule asks for uses its last one. Segments of other
// names and every placeholder stay as they are, for the caller to fill.
[[nodiscard]] QString choosePluralForms(const QString &text, QStringView name, qint64 count,
                                        PluralRule rule);

} // namespace brumora
