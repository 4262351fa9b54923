#pragma once

#include <string>
#include <vector>

// Command-line words as the application receives them: UTF-8, program name left out. No toolkit or
// system headers, so the Windows layer can use these as they are.
namespace brumora {

// UTF-16 text (up to its terminator) as UTF-8. An absent or empty text, and a text that is not
// valid UTF-16 (an unpaired surrogate), give an empty result.
[[nodiscard]] std::string WideToUtf8(const char16_t* text);

// The words after the program name, each through WideToUtf8, in order. `words` is null when the
// command line could not be split; the result is then empty.
[[nodiscard]] std::vector<std::string> entrypointArgumentsFromWide(const char16_t* const* words,
                                                                   int count);

// The same rule for a platform that hands the words over as UTF-8 bytes: a word that is not valid
// UTF-8 arrives as an empty text.
[[nodiscard]] std::vector<std::string> entrypointArgumentsFromUtf8(const char* const* words,
                                                                   int count);

}  // namespace brumora
