// What the list handlers share: the list record of an object, selection bits,
// refusals and the 16-bit texts of a request.
#pragma once
#include <cstdint>
#include <string>

#include "library/trace/debug_channel.h"
#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/objects/client_args.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/text_queries.h"

namespace qe {

inline constexpr int32_t kErrWrongType = 0x0f0ae202;
inline constexpr int32_t kErrNoMemory = 0x02004a09;

inline int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

inline void note_no_memory(long size) {
  qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", size);
  error_word = kErrNoMemory;
}

inline list_rec* list_of(obj_rec* o) {
  RscGlobals& g = rsc();
  if (!o || o->typ != QE_L_BOX || !g.lists || o->structur < 0 || o->structur >= g.list_count) return nullptr;
  return &g.lists[o->structur];
}

inline bool mark_of(const uint8_t* marks, int32_t i) { return marks && (marks[i / 8] >> (i % 8)) & 1; }
inline void put_mark(uint8_t* marks, int32_t i, bool on) {
  if (on) marks[i / 8] = uint8_t(marks[i / 8] | 1 << (i % 8));
  else marks[i / 8] = uint8_t(marks[i / 8] & ~(1 << (i % 8)));
}


}  // namespace qe
