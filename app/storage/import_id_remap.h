#pragma once

#include "models/export_snapshot.h"

#include <QSet>
#include <QString>

namespace brumora {

class PreferenceStore;

// New ids for imported games this device does not hold, derived from the old id and a salt of
// this installation: the same file gives the same ids on one device and other ids on another.
class ImportIdRemap {
 public:
  // The installation's salt ("import_id_salt"), created as a random UUID at the first import.
  static QString installSalt(PreferenceStore& preferences);
  // UUID version 5 in the URL namespace of "brumora-import:<salt>:<old id>", lower case.
  [[nodiscard]] static QString newGameId(const QString& salt, const QString& oldId);
  // The document with every game whose id is not in `storedIds` under its new id, together with
  // its shots, stone positions, end scores and lineup. The empty id is always given a new one
  // (synchronisation refuses it), also for records whose game the file lacks. Tournament ids
  // stay.
  [[nodiscard]] static ExportSnapshot apply(const ExportSnapshot& document,
                                            const QSet<QString>& storedIds, const QString& salt);
  // The same, changing `document` itself.
  static void applyInPlace(ExportSnapshot& document, const QSet<QString>& storedIds,
                           const QString& salt);
};

}  // namespace brumora
