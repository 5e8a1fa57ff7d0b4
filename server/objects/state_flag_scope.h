// A server state flag set, cleared or left alone for a while, and put back as it was.
#pragma once
#include "lookup.h"

namespace qe {

class StateFlagScope {
 public:
  enum class Mode { keep, set, clear };

  StateFlagScope(int flag, Mode mode) : flag_(flag), was_(test_state_flag(flag) != 0) {
    if (mode == Mode::set) set_state_flag(flag);
    if (mode == Mode::clear) clear_state_flag(flag);
  }
  ~StateFlagScope() {
    if (was_) set_state_flag(flag_);
    else clear_state_flag(flag_);
  }
  StateFlagScope(const StateFlagScope&) = delete;
  StateFlagScope& operator=(const StateFlagScope&) = delete;

 private:
  int flag_;
  bool was_;
};

}  // namespace qe
