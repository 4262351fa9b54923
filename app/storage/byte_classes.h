#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brumora::byteclass {

// What a list file's scan needs to know of 64 bytes: one bit per byte for each kind below.
struct BlockMasks {
  std::uint64_t backslash = 0;
  std::uint64_t quote = 0;
  std::uint64_t open = 0;   // "{" and "["
  std::uint64_t close = 0;  // "}" and "]"
  std::uint64_t comma = 0;
  std::uint64_t blank = 0;  // space, tab, line feed, carriage return
  std::uint64_t keyStart = 0;  // "g" and "\": the first byte of any text that reads "gameId"
};

constexpr std::size_t kBlockBytes = 64;

// Fills out[k] for the k-th 64 bytes from `bytes` (which holds blocks * 64 readable bytes).
using ClassifyBlocks = void (*)(const char* bytes, std::size_t blocks, BlockMasks* out);

struct Classifier {
  const char* name;
  ClassifyBlocks classify;
  bool runsHere;  // whether this processor has the instructions it uses
};

// Every way built into this program, the plain one first; all give the same masks.
[[nodiscard]] std::vector<Classifier> classifiers();
// The fastest way this processor runs.
[[nodiscard]] ClassifyBlocks fastestClassifier();

}  // namespace brumora::byteclass
