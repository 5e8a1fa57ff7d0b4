// Stand-in until text lists on the screen keep a caret: its rectangle and
// whether it is shown.
#pragma once
#include <cstdint>

namespace qe {

struct CaretState {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool shown = false;
};
CaretState& caret_state();

}  // namespace qe
