/*
 * Reduces a game's records to a stream of 64-bit words and folds them into the lanes the header
 * keeps. Numbers go in as one word, texts as a length and their bytes, records field by field in a
 * fixed order. Once the last value is in, finish() turns the lanes into the two halves that
 * equality compares.
 */
#include "services/sync/engine/package_fingerprint.h"

#include "json/json.h"

#include <bit>
#include <cstring>

namespace brumora {

namespace {

constexpr std::uint64_t kAbsent = 0x9e3779b97f4a7c15ULL;

// Each shift-xor and odd multiplication can be undone, so two different inputs never give the same
// output.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

void PackageFingerprint::add(std::string_view bytes) {
  // The length goes first because the tail is padded with zeros: 11 bytes become the word 11, one
  // full word and one holding 3 bytes.
  add(static_cast<std::uint64_t>(bytes.size()));
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    add(w);
  }
  if (i < bytes.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, bytes.size() - i);
    add(w);
  }
}

void PackageFingerprint::add(const QString& text) {
  add(std::string_view(reinterpret_cast<const char*>(text.utf16()),
                       static_cast<size_t>(text.size()) * sizeof(char16_t)));
}

// Equality reads only _a and _b, which stay zero until this runs, so unfinished fingerprints all
// compare equal.
void PackageFingerprint::finish() {
  _a = mix(mix(_lanes[0] ^ _words) + _lanes[1]);
  _b = mix(mix(_lanes[2] + _words) ^ _lanes[3]);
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
    // An empty text is the single word 0, so it stays distinct from an absent one.
    add(kAbsent);
    add(kAbsent);
  }
}

// Fields carry no names; position alone tells targetX from targetY.
void PackageFingerprint::add(const ShotRecord& s) {
  add(s.endNumber);
  add(s.shotNumber);
  add(s.team);
  add(s.shotCategory);
  add(s.difficulty);
  add(s.scorePercent);
  add(s.turn);
  add(s.playerName);
  add(s.note);
  add(s.tacticNote);
  add(s.teamNote);
  add(s.targetX);
  add(s.targetY);
  add(s.broomX);
  add(s.broomY);
  add(s.firstContactX);
  add(s.firstContactY);
  add(s.contactShiftsJson);
  add(s.stoneEndX);
  add(s.stoneEndY);
  add(s.stoneOutsJson);
  add(s.throwingStoneNumber);
  add(s.targetXm);
  add(s.targetYm);
  add(s.broomXm);
  add(s.broomYm);
  add(s.firstContactXm);
  add(s.firstContactYm);
  add(s.stoneEndXm);
  add(s.stoneEndYm);
}

void PackageFingerprint::add(const StonePosition& s) {
  add(s.endNumber);
  add(s.shotNumber);
  add(s.team);
  add(s.x);
  add(s.y);
  add(s.stoneNumber);
  add(s.xm);
  add(s.ym);
}

void PackageFingerprint::add(const EndScore& e) {
  add(e.endNumber);
  add(e.redScore);
  add(e.yellowScore);
}

void PackageFingerprint::addJson(const json::Value& value) {
  std::string text;
  json::writeTo(text, value);
  add(std::string_view(text));
}

}  // namespace brumora
