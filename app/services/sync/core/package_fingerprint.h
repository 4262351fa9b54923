#pragma once

#include "json/json.h"
#include "models/end_score.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brumora {

// A 128-bit hash of the records one game package is made of, far cheaper than the package's
// digest: equal fingerprints let a snapshot reuse the digest it computed before. Every field a
// record writes goes in, with a mark for absent values, so only a hash collision could hide a
// change. The records' game id is left out: records are grouped by it. Values are gathered as
// bytes and hashed once by `finish`.
class PackageFingerprint {
 public:
  // Gathers into `scratch`, which is cleared first and may be reused for the next fingerprint.
  explicit PackageFingerprint(std::string& scratch) : _bytes(&scratch) { scratch.clear(); }
  PackageFingerprint() = default;

  void finish();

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

  friend bool operator==(const PackageFingerprint& x, const PackageFingerprint& y) {
    return x._a == y._a && x._b == y._b;
  }

 private:
  std::string* _bytes = nullptr;
  std::uint64_t _a = 0;
  std::uint64_t _b = 0;
};

}  // namespace brumora
