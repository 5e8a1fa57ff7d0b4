// Stand-ins of the display layer that later issues bring.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace qe {

// Where the input-method caret goes: the position of the last text drawn.
// Typing into a form sets and reads it; until then only drawing records it.
struct ImeCaret {
  int32_t x = 0, y = 0;
};
ImeCaret& ime_caret();

}  // namespace qe
