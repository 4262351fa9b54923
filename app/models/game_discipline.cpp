/*
 * Maps a discipline to its stored name and its prefixed text, and a stored name back.
 */
#include "models/game_discipline.h"

namespace brumora {

QString gameDisciplineName(GameDiscipline discipline) {
  return discipline == GameDiscipline::doubleMixed ? QStringLiteral("doubleMixed")
                                                   : QStringLiteral("classic");
}

QString gameDisciplineText(GameDiscipline discipline) {
  return QStringLiteral("GameDiscipline.") + gameDisciplineName(discipline);
}

GameDiscipline gameDisciplineFromName(const std::optional<QString>& name) {
  // The match is exact, so "double_mixed", the word ExportSnapshot uses, and the prefixed text
  // both read as classic.
  if (name && *name == QLatin1String("doubleMixed")) return GameDiscipline::doubleMixed;
  return GameDiscipline::classic;
}

}  // namespace brumora
