#pragma once

#include "json/json.h"
#include "models/end_score.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace brumora {

// A 128-bit hash of the records one game package is made of, far cheaper than the package's
// digest: equal fingerprints let a snapshot reuse the digest it computed before. Every field a
// record writes goes in, with a mark for absent values, so only a hash collision could hide a
// change.
class PackageFingerprint {
 public:
  void add(std::uint64_t word);
  void add(std::int64_t value) { add(static_cast<std::uint64_t>(value)); }
  void add(double value);
  void add(const QString& text);
  void add(std::string_view bytes);
  void add(const std::optional<std::int64_t>& value);
  void add(const std::optional<double>& value);
  void add(const std::optional<QString>& value);

  void add(const ShotRecord& shot);
  void add(const StonePosition& stone);
  void add(const EndScore& score);
  // The value's compact text.
  void addJson(const json::Value& value);

  friend bool operator==(const PackageFingerprint&, const PackageFingerprint&) = default;

 private:
  std::uint64_t _a = 0x243f6a8885a308d3ULL;
  std::uint64_t _b = 0x13198a2e03707344ULL;
};

}  // namespace brumora
