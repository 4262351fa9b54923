/*
 * Sorts the bytes of a text into classes, block by block, with one mask per class in which bit i
 * stands for byte i of the block. The work is written once as a plain loop and three times with
 * vector instructions, and all four must give the same masks, so a change of class belongs in each
 * of them. classifiers lists them with whether this processor can run them, and fastestClassifier
 * picks one from that list.
 */
#include "storage/byte_classes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The vector code also needs the compiler's target attribute and __builtin_cpu_supports, hence the
// test for GCC or Clang beside the one for x86-64.
#define BRUMORA_BYTECLASS_X86 1
#endif

namespace brumora::byteclass {

namespace {

// Reads whole blocks, so `bytes` must hold blocks * kBlockBytes bytes. A block starting with {"g":
// gets open 0x1, quote 0xa and keyStart 0x4; the colon belongs to no class.
void classifyPlain(const char* bytes, std::size_t blocks, BlockMasks* out) {
  for (std::size_t k = 0; k < blocks; ++k) {
    const char* p = bytes + k * kBlockBytes;
    // Bits are only added below, so this relies on a new BlockMasks starting at zero.
    BlockMasks m;
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      // The one is 64 bits wide because i goes beyond 31, where shifting a plain int would be
      // undefined.
      const std::uint64_t bit = std::uint64_t{1} << i;
      switch (p[i]) {
        case '\\': m.backslash |= bit; m.keyStart |= bit; break;
        case '"': m.quote |= bit; break;
        case '{': case '[': m.open |= bit; break;
        case '}': case ']': m.close |= bit; break;
        case ',': m.comma |= bit; break;
        case ' ': case '\n': case '\r': case '\t': m.blank |= bit; break;
        case 'g': m.keyStart |= bit; break;
        default: break;
      }
    }
    out[k] = m;
  }
}

#ifdef BRUMORA_BYTECLASS_X86

// SSE2 is part of every x86-64 processor, so this needs no target attribute.
void classifySse2(const char* bytes, std::size_t blocks, BlockMasks* out) {
  for (std::size_t k = 0; k < blocks; ++k) {
    const char* p = bytes + k * kBlockBytes;
    __m128i v[4];
    // Unaligned loads, as a block may start at any address.
    for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto eq = [&v](char c) {
      const __m128i want = _mm_set1_epi8(c);
      std::uint64_t m = 0;
      for (int i = 0; i < 4; ++i) {
        // Each 16-byte part gives 16 bits, moved to its place in the block: byte 35 is bit 3 of
        // part 2, and 3 + 32 = 35.
        m |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                 _mm_movemask_epi8(_mm_cmpeq_epi8(v[i], want))))
             << (16 * i);
      }
      return m;
    };
    BlockMasks& m = out[k];
    m.backslash = eq('\\');
    m.quote = eq('"');
    m.open = eq('{') | eq('[');
    m.close = eq('}') | eq(']');
    m.comma = eq(',');
    m.blank = eq(' ') | eq('\n') | eq('\r') | eq('\t');
    // Uses the finished backslash mask, so it must come after it.
    m.keyStart = eq('g') | m.backslash;
  }
}

// The 64 bits of two 32-byte comparisons.
__attribute__((target("avx2"))) inline std::uint64_t bitsOf(__m256i lo, __m256i hi) {
  // Byte 31 of a half sets the sign bit of the int returned; without the step through uint32_t,
  // widening it would fill the upper 32 bits with ones.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32);
}

__attribute__((target("avx2"))) inline __m256i anyOf4(__m256i v, __m256i a, __m256i b, __m256i c,
                                                     __m256i d) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(v, b)),
                         _mm256_or_si256(_mm256_cmpeq_epi8(v, c), _mm256_cmpeq_epi8(v, d)));
}

// The attribute allows AVX2 in this function alone, so the rest of the program still runs on
// processors without it. Call it only where the processor check has passed.
__attribute__((target("avx2"))) void classifyAvx2(const char* bytes, std::size_t blocks,
                                                  BlockMasks* out) {
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i comma = _mm256_set1_epi8(',');
  const __m256i g = _mm256_set1_epi8('g');
  // "{" and "[" differ from "}" and "]" only in bit 5 being clear: setting it folds "[" onto "{"
  // and "]" onto "}" (0x5b | 0x20 = 0x7b, 0x5d | 0x20 = 0x7d) and nothing else onto them.
  const __m256i fold = _mm256_set1_epi8(0x20);
  const __m256i open = _mm256_set1_epi8('{');
  const __m256i close = _mm256_set1_epi8('}');
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  for (std::size_t k = 0; k < blocks; ++k) {
    const char* p = bytes + k * kBlockBytes;
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    // Only the brackets are compared folded. Folding would make a form feed a comma (0x0c | 0x20 =
    // 0x2c) and "G" a "g", so the other classes use the bytes as read.
    const __m256i loFolded = _mm256_or_si256(lo, fold);
    const __m256i hiFolded = _mm256_or_si256(hi, fold);
    BlockMasks& m = out[k];
    m.backslash = bitsOf(_mm256_cmpeq_epi8(lo, backslash), _mm256_cmpeq_epi8(hi, backslash));
    m.quote = bitsOf(_mm256_cmpeq_epi8(lo, quote), _mm256_cmpeq_epi8(hi, quote));
    m.open = bitsOf(_mm256_cmpeq_epi8(loFolded, open), _mm256_cmpeq_epi8(hiFolded, open));
    m.close = bitsOf(_mm256_cmpeq_epi8(loFolded, close), _mm256_cmpeq_epi8(hiFolded, close));
    m.comma = bitsOf(_mm256_cmpeq_epi8(lo, comma), _mm256_cmpeq_epi8(hi, comma));
    m.blank = bitsOf(anyOf4(lo, space, tab, lf, cr), anyOf4(hi, space, tab, lf, cr));
    m.keyStart = bitsOf(_mm256_cmpeq_epi8(lo, g), _mm256_cmpeq_epi8(hi, g)) | m.backslash;
  }
}

// Comparing single bytes in 512-bit registers needs avx512bw on top of avx512f.
__attribute__((target("avx512f,avx512bw"))) void classifyAvx512(const char* bytes,
                                                                 std::size_t blocks,
                                                                 BlockMasks* out) {
  const __m512i backslash = _mm512_set1_epi8('\\');
  const __m512i quote = _mm512_set1_epi8('"');
  const __m512i comma = _mm512_set1_epi8(',');
  const __m512i g = _mm512_set1_epi8('g');
  const __m512i space = _mm512_set1_epi8(' ');
  const __m512i fold = _mm512_set1_epi8(0x20);  // see classifyAvx2
  const __m512i open = _mm512_set1_epi8('{');
  const __m512i close = _mm512_set1_epi8('}');
  const __m512i tab = _mm512_set1_epi8('\t');
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i cr = _mm512_set1_epi8('\r');
  for (std::size_t k = 0; k < blocks; ++k) {
    const __m512i v = _mm512_loadu_si512(bytes + k * kBlockBytes);
    const __m512i folded = _mm512_or_si512(v, fold);
    BlockMasks& m = out[k];
    // The comparison itself yields the 64 bits, so there are no halves to join.
    m.backslash = _mm512_cmpeq_epi8_mask(v, backslash);
    m.quote = _mm512_cmpeq_epi8_mask(v, quote);
    m.open = _mm512_cmpeq_epi8_mask(folded, open);
    m.close = _mm512_cmpeq_epi8_mask(folded, close);
    m.comma = _mm512_cmpeq_epi8_mask(v, comma);
    m.blank = _mm512_cmpeq_epi8_mask(v, space) | _mm512_cmpeq_epi8_mask(v, tab) |
              _mm512_cmpeq_epi8_mask(v, lf) | _mm512_cmpeq_epi8_mask(v, cr);
    m.keyStart = _mm512_cmpeq_epi8_mask(v, g) | m.backslash;
  }
}

#endif

}  // namespace

// Entries that cannot run here are listed too, so a caller must look at runsHere before calling
// one.
std::vector<Classifier> classifiers() {
  std::vector<Classifier> out{{"plain", classifyPlain, true}};
#ifdef BRUMORA_BYTECLASS_X86
  out.push_back({"sse2", classifySse2, true});
  out.push_back({"avx2", classifyAvx2, __builtin_cpu_supports("avx2") != 0});
  // Both features are asked for, matching the function's target attribute.
  out.push_back({"avx512", classifyAvx512,
                 __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0});
#endif
  return out;
}

ClassifyBlocks fastestClassifier() {
  // Chosen on the first call and kept; the language makes this initialization run once even when
  // several threads arrive together.
  static const ClassifyBlocks fastest = [] {
    ClassifyBlocks best = nullptr;
    for (const Classifier& c : classifiers()) {
      // The last runnable entry wins: with AVX2 but no AVX-512 the result is "avx2". The plain
      // loop comes first and runs anywhere, so `best` does not stay null.
      if (c.runsHere) best = c.classify;  // listed slowest first
    }
    return best;
  }();
  return fastest;
}

}  // namespace brumora::byteclass
