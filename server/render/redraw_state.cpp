#include "server/render/redraw_state.h"

#include "server/core/request_loop.h"

namespace qe {

RedrawState& redraw_state() {
  static RedrawState s;
  return s;
}

KeepFlag::KeepFlag(int f, bool on) : flag(f), old(test_state_flag(f)) {
  if (on) set_state_flag(f);
  else clear_state_flag(f);
}

KeepFlag::~KeepFlag() {
  if (old) set_state_flag(flag);
  else clear_state_flag(flag);
}

}  // namespace qe
