// The display this process works with. Module names are qualified by it.
#pragma once
#include <string>

namespace qe {

// At most this many characters are kept.
inline constexpr size_t kDisplayNameMax = 63;

// The current display name; empty when none is set. A process starts on "home"
// until the connection code finds its display (QEDISPLAY, "-display=").
const std::string& display_name();

// Replaces the display name (cut to kDisplayNameMax); null or "" clears it.
void set_display_name(const char* name);

}  // namespace qe
