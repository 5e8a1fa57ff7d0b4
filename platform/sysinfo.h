// Machine-wide memory and CPU figures.
#pragma once
#include <cstdint>

namespace qe::platform {

struct MemoryStatus {
  uint64_t total_phys_kb = 0;
  uint64_t avail_phys_kb = 0;
  uint64_t total_swap_kb = 0;
  uint64_t free_swap_kb = 0;
};

// From /proc/meminfo; false when it cannot be read.
bool memory_status(MemoryStatus* out);

// CPU time all processors have spent outside idle since boot, summed over the
// processors, in milliseconds (from /proc/stat). False when it cannot be read.
bool cpu_busy_ms(uint64_t* out);

}  // namespace qe::platform
