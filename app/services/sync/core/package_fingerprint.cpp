/*
 * Turns a package's records into one byte string and hashes it once. The `add` overloads append
 * fixed-width words and length-prefixed texts to the caller's scratch string, records pass through
 * a small stack buffer first, and `finish` makes the two numbers that equality compares. The order
 * of the calls counts, so both sides must add the same things in the same order. Adding and
 * finishing need the scratch string, so neither may follow `finish` or be done on a default-made
 * object.
 */
#include "services/sync/core/package_fingerprint.h"

#include <QHashFunctions>

#include <bit>
#include <cstring>

namespace brumora {

namespace {

constexpr std::uint64_t kAbsent = 0x9e3779b97f4a7c15ULL;

}  // namespace

void PackageFingerprint::add(std::uint64_t word) {
  _bytes->append(reinterpret_cast<const char*>(&word), sizeof word);
}

void PackageFingerprint::add(double value) { add(std::bit_cast<std::uint64_t>(value)); }

void PackageFingerprint::add(std::string_view bytes) {
  // The length in front keeps "ab" then "c" apart from "a" then "bc".
  add(static_cast<std::uint64_t>(bytes.size()));
  _bytes->append(bytes);
}

void PackageFingerprint::add(const QString& text) {
  add(std::string_view(reinterpret_cast<const char*>(text.utf16()),
                       static_cast<size_t>(text.size()) * sizeof(char16_t)));
}

void PackageFingerprint::finish() {
  // One number is Qt's hash, the other the byte count, so inputs of different length never compare
  // equal.
  _a = qHashBits(_bytes->data(), _bytes->size(), 0x243f6a88U);
  _b = _bytes->size();
  _bytes = nullptr;
}

void PackageFingerprint::add(const std::optional<std::int64_t>& value) {
  if (value) {
    add(*value);
  } else {
    add(kAbsent);
  }
}

void PackageFingerprint::add(const std::optional<double>& value) {
  // A present NaN cannot be written anyway; the absent mark is no double's bit pattern we keep.
  if (value) {
    add(*value);
  } else {
    add(kAbsent);
  }
}

void PackageFingerprint::add(const std::optional<QString>& value) {
  if (value) {
    add(*value);
  } else {
    // The mark stands where a text's byte count would, and no text can be that long.
    add(kAbsent);
    add(kAbsent);
  }
}

namespace {

// Gathers one record's values on the stack and hands them over in one piece.
class Packer {
 public:
  explicit Packer(std::string& out) : _out(out) {}
  // Bytes still held reach the string here, so nothing else may append to it while a Packer lives,
  // or the order would change.
  ~Packer() { _out.append(_buf, _n); }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  void word(std::uint64_t w) {
    if (_n + sizeof w > sizeof _buf) flush();
    std::memcpy(_buf + _n, &w, sizeof w);
    _n += sizeof w;
  }
  void value(std::int64_t v) { word(static_cast<std::uint64_t>(v)); }
  void value(double v) { word(std::bit_cast<std::uint64_t>(v)); }
  void value(const QString& text) {
    const auto bytes = static_cast<size_t>(text.size()) * sizeof(char16_t);
    word(bytes);
    const char* data = reinterpret_cast<const char*>(text.utf16());
    // A text that does not fit follows the held bytes straight into the string: with 48 held, 460
    // more make 508, over 480, so the 48 are flushed and the 460 appended directly.
    if (_n + bytes > sizeof _buf) {
      flush();
      _out.append(data, bytes);
      return;
    }
    std::memcpy(_buf + _n, data, bytes);
    _n += bytes;
  }
  template <class T>
  void value(const std::optional<T>& v) {
    if (v) {
      // 1 differs from the absent mark, so this word alone tells present from absent.
      word(1);
      value(*v);
    } else {
      word(kAbsent);
    }
  }

 private:
  void flush() {
    _out.append(_buf, _n);
    _n = 0;
  }

  std::string& _out;
  char _buf[480];
  size_t _n = 0;
};

}  // namespace

// A field without a line here can change and leave the fingerprint equal, so a new synchronised
// field must be added.
void PackageFingerprint::add(const ShotRecord& s) {
  Packer p(*_bytes);
  p.value(s.endNumber);
  p.value(s.shotNumber);
  p.value(s.team);
  p.value(s.shotCategory);
  p.value(s.difficulty);
  p.value(s.scorePercent);
  p.value(s.turn);
  p.value(s.playerName);
  p.value(s.note);
  p.value(s.tacticNote);
  p.value(s.teamNote);
  p.value(s.targetX);
  p.value(s.targetY);
  p.value(s.broomX);
  p.value(s.broomY);
  p.value(s.firstContactX);
  p.value(s.firstContactY);
  p.value(s.contactShiftsJson);
  p.value(s.stoneEndX);
  p.value(s.stoneEndY);
  p.value(s.stoneOutsJson);
  p.value(s.throwingStoneNumber);
  p.value(s.targetXm);
  p.value(s.targetYm);
  p.value(s.broomXm);
  p.value(s.broomYm);
  p.value(s.firstContactXm);
  p.value(s.firstContactYm);
  p.value(s.stoneEndXm);
  p.value(s.stoneEndYm);
}

void PackageFingerprint::add(const StonePosition& s) {
  Packer p(*_bytes);
  p.value(s.endNumber);
  p.value(s.shotNumber);
  p.value(s.team);
  p.value(s.x);
  p.value(s.y);
  p.value(s.stoneNumber);
  p.value(s.xm);
  p.value(s.ym);
}

void PackageFingerprint::add(const EndScore& e) {
  Packer p(*_bytes);
  p.value(e.endNumber);
  p.value(e.redScore);
  p.value(e.yellowScore);
}

void PackageFingerprint::addJson(const json::Value& value) {
  std::string text;
  json::writeTo(text, value);
  add(std::string_view(text));
}

}  // namespace brumora
