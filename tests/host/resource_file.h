#pragma once

// Reads back what a resource compiler wrote: the entries of a .res file, and the parts of the
// version block that the program's file properties show.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace brumora::test {

// A resource type or name: a number, or a text (what the compiler stores in upper case).
using ResourceId = std::variant<std::uint16_t, QString>;

struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  QByteArray data;
};

// The entries of a 32-bit .res file; none when it is malformed.
[[nodiscard]] std::optional<std::vector<ResourceEntry>> readResourceFile(const QByteArray& file);

inline constexpr std::uint16_t kIconType = 3;        // RT_ICON
inline constexpr std::uint16_t kIconGroupType = 14;  // RT_GROUP_ICON
inline constexpr std::uint16_t kVersionType = 16;    // RT_VERSION
inline constexpr std::uint16_t kManifestType = 24;   // RT_MANIFEST

// One image of an icon group: its size (256 for the byte 0), colour depth and the number of the
// icon resource that holds it.
struct IconGroupImage {
  int size = 0;
  int bitCount = 0;
  std::uint16_t iconId = 0;
};
[[nodiscard]] std::optional<std::vector<IconGroupImage>> readIconGroup(const QByteArray& data);

struct VersionBlock {
  // The fixed file and product versions, as four numbers each.
  std::vector<int> fileVersion;
  std::vector<int> productVersion;
  // The texts of each string table, by its language and code page ("040904e4").
  QMap<QString, QMap<QString, QString>> strings;
};
[[nodiscard]] std::optional<VersionBlock> readVersionBlock(const QByteArray& data);

}  // namespace brumora::test
