// Switching the design: another design file is loaded and every window is
// redrawn in its look.
#pragma once
#include <cstdint>

namespace qe {

// Error word of a design file that cannot be accessed: module 6, line 901,
// error 30.
inline constexpr int32_t kDesignAccessError = 0x0603851e;
inline constexpr int32_t kEventDesignChanged = -83;

// Loads the named design (null: the design in force) and redraws every
// window. 0; -1 when the file cannot be accessed (nothing redrawn) or the
// work record cannot be had. A file that is too small or damaged keeps the
// design in force; the windows are redrawn all the same.
int32_t new_design(const char* name);
// A colour-mode value asks for the design in force to be applied again.
void new_design(int32_t colour_mode);

}  // namespace qe
