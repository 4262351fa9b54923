/*
 * Builds records from a few key values and constants, so calls with the same arguments set the
 * same field values.
 */
#include "records.h"

namespace brumora::test {

Game game(const QString& id, std::optional<QString> tournamentId) {
  Game g;
  g.id = id;
  g.createdAt = DateTime::local(2026, 3, 5, 14, 7, 9, 250);
  g.tournamentId = std::move(tournamentId);
  return g;
}

ShotRecord shot(const QString& gameId, std::int64_t end, std::int64_t number, const QString& note) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  // An empty note leaves the optional unset, so the record carries no note instead of an empty
  // one.
  if (!note.isEmpty()) s.note = note;
  return s;
}

StonePosition stone(const QString& gameId, std::int64_t end, std::int64_t shot, double x) {
  StonePosition p;
  p.gameId = gameId;
  p.endNumber = end;
  p.shotNumber = shot;
  p.x = x;
  p.y = 0.5;
  // Derived from x: 0.2 gives -0.3 and 0.5 gives 0, while y and ym stay constant for each stone.
  p.xm = x - 0.5;
  p.ym = 1.25;
  return p;
}

Tournament tournament(const QString& id, const QString& name) {
  Tournament t;
  t.id = id;
  t.name = name;
  t.createdAt = DateTime::local(2026, 1, 2, 3, 4, 5);
  return t;
}

TacticBoard board(const QString& id) {
  TacticBoard b;
  b.id = id;
  b.name = QStringLiteral("Board ") + id;
  b.createdAt = DateTime::local(2026, 2, 1);
  return b;
}

}  // namespace brumora::test
