// Character-set tests shared by the programs that reduce or convert fonts.
#pragma once

namespace qe {

// A code table lookup's answer names a mapped code unless it is -1 (no table
// entry) or 0xFFFF (the library's answer for an unmapped code above 255).
[[nodiscard]] constexpr bool qef_code_mapped(int local) { return local != -1 && local != 0xFFFF; }

}  // namespace qe
