#pragma once

#include <QString>
#include <QStringView>

namespace brumora {

inline constexpr QStringView kClassicDisciplineWord = u"classic";
inline constexpr QStringView kDmDisciplineWord = u"dm";

// The id of a team stored without one: "legacy_" and the first 20 lowercase hex digits of the
// SHA-1 of "<discipline>|<name>" in UTF-8. The name is taken exactly as stored, so renaming such
// a team changes its id.
[[nodiscard]] QString legacyTeamId(QStringView discipline, const QString& name);

}  // namespace brumora
