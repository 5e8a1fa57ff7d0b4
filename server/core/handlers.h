// Command handlers, each named after its command (command_list.h). Declaring a
// handler here, with this signature, enters it into the command table; a
// command without a declaration keeps its slot empty.
#pragma once
#include <cstdint>

#include "command_table.h"

namespace qe::handlers {

// The "no handler" overload every command name has; a declared handler is the
// better match and wins.
struct NoHandler {};
#define QE_COMMAND(number, name, entry, batching) NoHandler name(...);
#include "command_list.h"
#undef QE_COMMAND

int32_t deinit_appl(Call& call);
int32_t get_screen_size(Call& call);
int32_t change_language(Call& call);

}  // namespace qe::handlers
