#pragma once

#include "json/json_fwd.h"
#include "models/end_score.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brumora {

// A 128-bit hash of the records one game package is made of, far cheaper than the package's
// digest: equal fingerprints let a snapshot reuse the digest it computed before. Every field a
// record writes goes in, with a mark for absent values, so only a hash collision could hide a
// change. The records' game id is left out: records are grouped by it.
class PackageFingerprint {
 public:
  // Words go round four lanes so that the multiplications overlap. Each step is a bijection of
  // its lane for a given word, so changing any one word always changes the result's input.
  void add(std::uint64_t word) {
    std::uint64_t& lane = _lanes[_words & 3];
    lane = std::rotl(lane ^ word, 23) * 0x9e3779b97f4a7c15ULL;
    ++_words;
  }
  void add(std::int64_t value) { add(static_cast<std::uint64_t>(value)); }
  void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }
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

  // Spreads every bit; call once, after the last value.
  void finish();

  friend bool operator==(const PackageFingerprint& x, const PackageFingerprint& y) {
    return x._a == y._a && x._b == y._b;
  }

 private:
  std::uint64_t _lanes[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                             0x082efa98ec4e6c89ULL};
  std::uint64_t _words = 0;
  std::uint64_t _a = 0;
  std::uint64_t _b = 0;
};

}  // namespace brumora
