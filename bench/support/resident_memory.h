#pragma once

#include <cstdint>

namespace brumora::bench {

// Resident memory of this process, in bytes.
[[nodiscard]] std::int64_t residentBytes();

// The peak of the resident memory is counted from here on (a kernel since 4.0).
void resetPeakResident();

// The most resident memory since the last reset, in bytes.
[[nodiscard]] std::int64_t peakResidentBytes();

}  // namespace brumora::bench
