// Whether stand-ins note their calls: off in the server, so that it keeps no
// record of them; a test turns it on to see what was called.
#pragma once

namespace qe {

inline bool& standin_recording() {
  static bool on = false;
  return on;
}

}  // namespace qe
