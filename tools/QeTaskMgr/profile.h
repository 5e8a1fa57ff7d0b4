// API profiles (".api"): a recording with its task names, saved and loaded
// by the monitor. A profile is outside input: every count and length is
// checked against the file before it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeTaskMgr/trace_decode.h"

namespace qe::taskmgr {

struct Profile {
  SnapshotList snapshots;
  uint32_t start_tick = 0;
  int32_t tick_unit = 1;
  bool swapped = false;  // written in the other byte order; the records say so by their markers
  std::vector<uint8_t> trace;
};

// 0, or -1 with `out` unchanged when the file cannot be read or is not a whole profile.
[[nodiscard]] int read_profile(const std::string& path, Profile* out);
[[nodiscard]] int read_profile_bytes(const uint8_t* data, size_t size, Profile* out);
// Offset of the last record whose tick is below the one before it; 0 when
// the ticks never go back.
size_t find_wrap_point(const uint8_t* data, size_t size);
// The profile as this machine writes it, a file for its owner alone; 0 or -1.
[[nodiscard]] int write_profile(const std::string& path, const Profile& profile);
std::string profile_bytes(const Profile& profile);

}  // namespace qe::taskmgr
