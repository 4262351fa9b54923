#pragma once

#include <QString>

namespace brumora {

// Renames a file whose content could not be read to "<path>.damaged-<yyyyMMddHHmmss>" (with a
// counter when that name is taken) and prints a diagnostic line. Returns the new path; throws
// StorageError when the file cannot be moved, so that nothing replaces it.
QString setDamagedFileAside(const QString& path);

}  // namespace brumora
