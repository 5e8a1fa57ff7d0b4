// The caller's side of a request: its request block and argument area, and
// the storing of QeLinkC's reply there or in its bulk module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/transport/api_area.h"
#include "link/station/links_request_records.h"

namespace qe::link {

struct ReplyCaller {
  task_module* module = nullptr;
  uint8_t* args = nullptr;  // the argument area, `size` bytes
  size_t size = 0;
  std::string name;
};

ReplyCaller reply_caller(int32_t t);
// The process of the station's local task t; 0 when none.
int32_t links_caller_pid(int32_t t);
// The record's sources; 188 and 242 take the bulk module's data (its flag
// cleared), 243 detaches it first.
RequestSource request_source(int32_t t, const ReplyCaller& who, int32_t sent);
// Reads the reply of `sent` after its number off the link into t's block.
// Nothing lands beyond the argument area or the bulk module, whatever the
// reply claims.
void links_store_reply(int32_t sent, int32_t t, const ReplyCaller& who);

}  // namespace qe::link
