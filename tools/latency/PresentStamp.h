#pragma once

#include <cstdint>

// The file the stamp library and the latency probe share: a count, then the CLOCK_MONOTONIC time in
// nanoseconds of every present so far (the last kStampCapacity of them, in a ring).
const int64_t kStampCapacity = 65536;
const long kStampFileSize = static_cast<long>((kStampCapacity + 1) * sizeof(int64_t));
const char* const kStampFileVariable = "VELTORIX_PRESENT_STAMPS";
