// QeLinkC's local handling of its clients' commands: what is answered from
// the local copy of their resources, applied to it, and whether the command
// still goes to the station.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qe::link {

inline constexpr int kLocalSlots = 24;
inline constexpr int kForwardSlots = 14;

struct LocalRequest {
  int32_t command = 0;
  int32_t task = -1;
  int32_t count = 0;
  int32_t arg[kLocalSlots] = {};
  intptr_t words[kForwardSlots] = {};  // what is forwarded
  char* args = nullptr;  // the request's argument area
  size_t room = 0;
  bool forward = true;
  int32_t result = 0;
  int32_t mapped = -1;  // local number of the mapping entry 43/169 prepared
};

// The table's local action; sets `forward`, `result` and maybe the error word.
void linkc_local_handling(LocalRequest& r);
// 186, 187 and 91 for the input method's text (linkc_local_images.cpp).
void linkc_set_icon_row(LocalRequest& r);
void linkc_get_icon_row(LocalRequest& r);
void linkc_kept_text_row(LocalRequest& r);
// Runs the server's handler of the command on the local copy; its result.
int32_t linkc_run_handler(LocalRequest& r);
// The resource bookkeeping of 40, 43, 169 and 58 after the table.
void linkc_resource_bookkeeping(LocalRequest& r);
// After forwarding 43 or 169: the entry takes the station's number, the client
// gets the local one.
int32_t linkc_after_load(const LocalRequest& r, int32_t station_result);

}  // namespace qe::link
