#include "storage/import_document.h"

#include "json/damage_offset.h"
#include "json/json.h"

#include <string>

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

std::string describe(const std::optional<ImportFormatError::Position>& at) {
  std::string text = "The file is not a readable data export";
  if (at) {
    text += " (damaged at line " + std::to_string(at->line) + ", column " + std::to_string(at->column) + ")";
  }
  return text;
}

// Line and column of the character that starts at byte `offset` of `utf8`, the UTF-8 form of
// `text` from character `begin` on. A byte-order mark takes no column: editors do not show it.
ImportFormatError::Position positionOf(const QString& text, qsizetype begin, const QByteArray& utf8,
                                       std::size_t offset) {
  const qsizetype upTo =
      begin + QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(offset)).size();
  ImportFormatError::Position at{.line = 1, .column = 1};
  for (qsizetype i = 0; i < upTo && i < text.size(); ++i) {
    if (text[i] == u'\n') {
      ++at.line;
      at.column = 1;
    } else if (!text[i].isLowSurrogate() && text[i] != QChar(0xFEFF)) {
      ++at.column;
    }
  }
  return at;
}

}  // namespace

ImportFormatError::ImportFormatError(std::optional<Position> position)
    : StorageError(describe(position)), _position(position) {}

std::optional<json::Object> decodeImportText(const QString& text) {
  if (text.size() > kMaxImportBytes || utf8Length(text) > kMaxImportBytes) {
    throw StorageError(QStringLiteral("The document is larger than %1 MB, the most an import reads")
                           .arg(kMaxImportBytes / (1024 * 1024))
                           .toStdString());
  }
  // Byte-order marks count as white space here, wherever editors left them among the blanks.
  const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  if (begin == end) return std::nullopt;
  const QByteArray utf8 = QStringView(text).sliced(begin, end - begin).toUtf8();
  const std::string_view body(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  json::Value value;
  try {
    value = json::parse(body, "import");
  } catch (const json::FormatError&) {
    const std::optional<std::size_t> offset = json::damageOffset(body, json::kDefaultMaxDepth);
    throw ImportFormatError(offset ? std::optional(positionOf(text, begin, utf8, *offset)) : std::nullopt);
  }
  if (!value.is_object()) throw ImportFormatError(std::nullopt);
  return std::move(value.get_object());
}

}  // namespace brumora
