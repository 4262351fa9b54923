/*
 * Decodes three binary layouts from memory: the entries of a .res file, an icon group and a
 * version block. Reading goes through a cursor that remembers its first failure and yields zeros
 * or empty values from then on, so the parsers read several fields and test ok() once before
 * trusting them. The version block is first turned into a tree of nodes by recursion, and its
 * numbers and texts are then picked from that tree. Malformed input gives nullopt, not a partial
 * result.
 */
#include "resource_file.h"

#include <QtEndian>

namespace brumora::test {

namespace {

// Reads little-endian words and UTF-16 texts from a byte range, refusing to pass its end.
class Reader {
 public:
  Reader(const QByteArray& bytes, qsizetype at, qsizetype end) : _bytes(bytes), _at(at), _end(end) {}

  [[nodiscard]] bool ok() const { return _ok; }
  [[nodiscard]] qsizetype at() const { return _at; }

  std::uint16_t word() {
    if (!has(2)) return 0;
    const auto value = qFromLittleEndian<std::uint16_t>(_bytes.constData() + _at);
    _at += 2;
    return value;
  }
  std::uint32_t dword() {
    if (!has(4)) return 0;
    const auto value = qFromLittleEndian<std::uint32_t>(_bytes.constData() + _at);
    _at += 4;
    return value;
  }
  // Consumes the terminating zero as well. Input that ends before one leaves a partial text and
  // ok() false.
  QString text() {
    QString out;
    for (std::uint16_t unit = word(); _ok && unit != 0; unit = word()) out += QChar(unit);
    return out;
  }
  ResourceId id() {
    if (!has(2)) return std::uint16_t{0};
    // Only peeks: 0xFFFF announces a number, so FF FF 03 00 gives 3, while any other unit is
    // already the first character of a text and must stay unread.
    if (qFromLittleEndian<std::uint16_t>(_bytes.constData() + _at) == 0xFFFF) {
      word();
      return word();
    }
    return text();
  }
  // Moves on to the next multiple of 4 counted from `base`.
  void align(qsizetype base) { _at = base + ((_at - base + 3) & ~qsizetype{3}); }
  QByteArray take(qsizetype length) {
    if (!has(length)) return {};
    const QByteArray out = _bytes.mid(_at, length);
    _at += length;
    return out;
  }

 private:
  // Failure sticks: after one refused read even a shorter one that would fit is refused. A read
  // ending exactly at _end passes.
  bool has(qsizetype length) {
    if (length < 0 || _at + length > _end) _ok = false;
    return _ok;
  }

  // Held by reference, so the array must outlive the reader.
  const QByteArray& _bytes;
  qsizetype _at;
  qsizetype _end;
  bool _ok = true;
};

// One node of the version block: key, value and children, each node led by its length.
struct VersionNode {
  QString key;
  QByteArray value;
  bool isText = false;
  std::vector<VersionNode> children;
};

std::optional<VersionNode> readNode(const QByteArray& data, qsizetype start, qsizetype limit) {
  Reader header(data, start, limit);
  const std::uint16_t length = header.word();
  const std::uint16_t valueLength = header.word();
  const std::uint16_t type = header.word();
  // The three words just read take 6 bytes. A smaller length is refused, which also guarantees
  // that the parent's loop moves forward, and a child may not reach past its parent's end.
  if (!header.ok() || length < 6 || start + length > limit) return std::nullopt;
  const qsizetype end = start + length;
  // Bounded by the node's own end, so that a key or value cannot run on into the next sibling.
  Reader reader(data, header.at(), end);
  VersionNode node;
  node.key = reader.text();
  // Padding counts from the start of the block. The root's 15-letter key and its terminator run
  // from 6 to 38, so the value starts at 40; with 52 bytes it ends at 92, where the children
  // begin.
  reader.align(0);
  node.isText = type == 1;
  // A text value counts its UTF-16 units, terminator included; a binary one its bytes.
  node.value = reader.take(node.isText ? qsizetype{valueLength} * 2 : qsizetype{valueLength});
  if (!reader.ok()) return std::nullopt;
  reader.align(0);
  for (qsizetype at = reader.at(); at < end;) {
    std::optional<VersionNode> child = readNode(data, at, end);
    if (!child) return std::nullopt;
    // readNode returns no length, so the child's first word is read again; it has already been
    // checked there.
    Reader lengthOf(data, at, end);
    at += lengthOf.word();
    at = (at + 3) & ~qsizetype{3};
    node.children.push_back(std::move(*child));
  }
  return node;
}

// Compilers may count the terminator in the value, so trailing zeros are cut; zeros inside the
// text stay.
QString textValue(const QByteArray& value) {
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(value.constData()), value.size() / 2);
  while (text.endsWith(QChar(0))) text.chop(1);
  return text;
}

// Each half holds two numbers: 0x00010002 and 0x00030004 give 1, 2, 3, 4.
std::vector<int> fixedVersion(std::uint32_t high, std::uint32_t low) {
  return {static_cast<int>(high >> 16), static_cast<int>(high & 0xFFFF), static_cast<int>(low >> 16),
          static_cast<int>(low & 0xFFFF)};
}

}  // namespace

std::optional<std::vector<ResourceEntry>> readResourceFile(const QByteArray& file) {
  std::vector<ResourceEntry> entries;
  qsizetype at = 0;
  while (at < file.size()) {
    Reader reader(file, at, file.size());
    const std::uint32_t dataSize = reader.dword();
    const std::uint32_t headerSize = reader.dword();
    ResourceEntry entry;
    entry.type = reader.id();
    entry.name = reader.id();
    reader.align(at);
    reader.dword();  // data version
    reader.word();   // memory flags
    entry.language = reader.word();
    if (!reader.ok() || headerSize < 16) return std::nullopt;
    // The data is found by the stated header size, not by where the fields above ended.
    Reader body(file, at + headerSize, file.size());
    entry.data = body.take(dataSize);
    if (!body.ok()) return std::nullopt;
    // The file opens with an empty entry (type and name 0) that marks it as a 32-bit one.
    if (!(dataSize == 0 && entry.type == ResourceId{std::uint16_t{0}})) entries.push_back(std::move(entry));
    // Entries start on multiples of 4: one at 32 with a 32-byte header and 5 bytes of data ends at
    // 69, so the next is at 72.
    at = (at + headerSize + dataSize + 3) & ~qsizetype{3};
  }
  return entries;
}

std::optional<std::vector<IconGroupImage>> readIconGroup(const QByteArray& data) {
  Reader reader(data, 0, data.size());
  reader.word();  // reserved
  if (reader.word() != 1) return std::nullopt;  // icons, not cursors
  const std::uint16_t count = reader.word();
  std::vector<IconGroupImage> images;
  for (std::uint16_t i = 0; i < count; ++i) {
    const QByteArray widthByte = reader.take(1);
    // The cast keeps widths from 128 up positive where char is signed. On short input the byte is
    // missing, and the check after the loop rejects the group.
    const auto width = widthByte.isEmpty() ? std::uint8_t{0} : static_cast<std::uint8_t>(widthByte[0]);
    reader.take(3);  // height, colour count, reserved
    reader.word();   // planes
    IconGroupImage image;
    image.size = width == 0 ? 256 : width;
    image.bitCount = reader.word();
    reader.dword();  // bytes of the image
    image.iconId = reader.word();
    images.push_back(image);
  }
  if (!reader.ok()) return std::nullopt;
  return images;
}

std::optional<VersionBlock> readVersionBlock(const QByteArray& data) {
  const std::optional<VersionNode> root = readNode(data, 0, data.size());
  if (!root || root->key != QStringLiteral("VS_VERSION_INFO") || root->value.size() != 52) return std::nullopt;
  Reader fixed(root->value, 0, root->value.size());
  if (fixed.dword() != 0xFEEF04BD) return std::nullopt;
  fixed.dword();  // structure version
  VersionBlock block;
  // Read in a statement of its own because the order in which call arguments are evaluated is
  // unspecified; two reads in one call could swap the halves.
  const std::uint32_t fileHigh = fixed.dword();
  block.fileVersion = fixedVersion(fileHigh, fixed.dword());
  const std::uint32_t productHigh = fixed.dword();
  block.productVersion = fixedVersion(productHigh, fixed.dword());
  for (const VersionNode& child : root->children) {
    if (child.key != QStringLiteral("StringFileInfo")) continue;
    for (const VersionNode& table : child.children) {
      for (const VersionNode& string : table.children) {
        // The path is table, then string name; if a name occurs twice in a table, the later text
        // wins.
        block.strings[table.key][string.key] = textValue(string.value);
      }
    }
  }
  return block;
}

}  // namespace brumora::test
