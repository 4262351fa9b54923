/*
 * Derives a repeatable id from a discipline word and a team name.
 */
#include "models/legacy_team_id.h"

#include <QCryptographicHash>

namespace brumora {

QString legacyTeamId(QStringView discipline, const QString& name) {
  const QByteArray input = (discipline.toString() + u'|' + name).toUtf8();
  const QByteArray hex = QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex();
  // Keeps 20 of SHA-1's 40 digits, 27 characters with the prefix.
  return QStringLiteral("legacy_") + QString::fromLatin1(hex.left(20));
}

}  // namespace brumora
