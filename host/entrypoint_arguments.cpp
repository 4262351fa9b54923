/*
 * Turns a platform's argument array into UTF-8 strings, leaving out the word at index 0. Wide
 * words are decoded from UTF-16 to code points and encoded one by one, while byte words are only
 * checked and then copied whole. On both paths a malformed word becomes an empty string and is not
 * dropped, so the words after it keep their positions.
 */
#include "entrypoint_arguments.h"

#include <cstdint>
#include <string_view>

namespace brumora {

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Expects a code point up to 0x10FFFF that is no surrogate, which WideToUtf8 ensures. For example,
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is malformed
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text) {
  // Needs a non-empty text, which the loop in isValidUtf8 guarantees. The cast matters because
  // char may be signed.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return 1;
  struct Form {
    std::uint8_t mask;
    std::uint8_t marker;
    std::size_t length;
    char32_t smallest;
  };
  // The patterns exclude each other: lead 0xE2 fits only the second row. A stray 0x80 fits none
  // and is refused.
  static constexpr Form kForms[] = {
      {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if ((lead & f.mask) == f.marker) form = &f;
  }
  if (form == nullptr) return 0;
  const std::size_t length = form->length;
  const char32_t smallest = form->smallest;
  char32_t point = lead & static_cast<std::uint8_t>(~form->mask);
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  // Catches what the bit patterns let through: C0 AF decodes to 0x2F, below the 0x80 a two-byte
  // form must reach.
  if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::string WideToUtf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* unit = text; *unit != 0; ++unit) {
    char32_t point = *unit;
    if (isHighSurrogate(point)) {
      // Reading one unit ahead stays inside the text: at worst it is the terminator, which is no
      // low surrogate.
      if (!isLowSurrogate(unit[1])) return {};
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      point = 0x10000 + ((point - 0xD800) << 10) + (unit[1] - 0xDC00);
      ++unit;
    } else if (isLowSurrogate(point)) {
      return {};
    }
    appendUtf8(out, point);
  }
  return out;
}

std::vector<std::string> entrypointArgumentsFromWide(const char16_t* const* words, int count) {
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(words[i]));
  return arguments;
}

std::vector<std::string> entrypointArgumentsFromUtf8(const char* const* words, int count) {
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    // A null word is replaced first, since a string_view must not be built from a null pointer.
    const std::string_view word = words[i] == nullptr ? std::string_view() : words[i];
    arguments.emplace_back(isValidUtf8(word) ? word : std::string_view());
  }
  return arguments;
}

}  // namespace brumora
