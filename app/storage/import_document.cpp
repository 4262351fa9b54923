#include "storage/import_document.h"

#include "models/export_snapshot.h"
#include "storage/storage_error.h"

namespace brumora {

namespace {

qint64 utf8Length(const QString& text) {
  qint64 bytes = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // A surrogate pair takes four bytes, two for each half.
    bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : (u >= 0xD800 && u <= 0xDFFF) ? 2 : 3;
  }
  return bytes;
}

}  // namespace

std::optional<json::Object> decodeImportText(const QString& text) {
  if (text.size() > kMaxImportBytes || utf8Length(text) > kMaxImportBytes) {
    throw StorageError(QStringLiteral("The document is larger than %1 MB, the most an import reads")
                           .arg(kMaxImportBytes / (1024 * 1024))
                           .toStdString());
  }
  return decodeExportJson(text);
}

}  // namespace brumora
