#include "platform/sysinfo.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace qe::platform {

bool memory_status(MemoryStatus* out) {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return false;
  MemoryStatus m;
  bool have_avail = false, have_total = false;
  uint64_t free_kb = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    char key[64];
    unsigned long long kb;
    if (std::sscanf(line, "%63[^:]: %llu", key, &kb) != 2) continue;
    if (std::strcmp(key, "MemTotal") == 0) {
      m.total_phys_kb = kb;
      have_total = true;
    } else if (std::strcmp(key, "MemAvailable") == 0) {
      m.avail_phys_kb = kb;
      have_avail = true;
    } else if (std::strcmp(key, "MemFree") == 0) {
      free_kb = kb;
    } else if (std::strcmp(key, "SwapTotal") == 0) {
      m.total_swap_kb = kb;
    } else if (std::strcmp(key, "SwapFree") == 0) {
      m.free_swap_kb = kb;
    }
  }
  std::fclose(f);
  if (!have_total) return false;
  if (!have_avail) m.avail_phys_kb = free_kb;  // kernels before 3.14
  *out = m;
  return true;
}

bool cpu_busy_ms(uint64_t* out) {
  FILE* f = std::fopen("/proc/stat", "r");
  if (!f) return false;
  unsigned long long v[8] = {};
  // Aggregate line: user nice system idle iowait irq softirq steal (guest time
  // is already part of user).
  int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                      &v[4], &v[5], &v[6], &v[7]);
  std::fclose(f);
  if (n < 4) return false;
  uint64_t busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
  long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0) hz = 100;
  *out = busy * 1000u / static_cast<uint64_t>(hz);
  return true;
}

}  // namespace qe::platform
