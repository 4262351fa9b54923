#pragma once

namespace brumora::test {

// How many times this program has flushed a file to storage (fsync) so far. Linking this in
// puts a counting fsync in front of the C library's.
[[nodiscard]] int fsyncCount();

}  // namespace brumora::test
