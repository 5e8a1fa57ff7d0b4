// Keys the server treats before any window: the hardcopy key, programs bound
// to function keys, and the key classes the key dispatch asks about.
#pragma once
#include <cstdint>
#include <vector>

namespace qe {

// Queues a key as an input record {key, pointer x, pointer y}; Ctrl alone is
// dropped, Ctrl+'*' (Ctrl+P under state flag 10) writes the screen to
// "hardcopy.bmp" in the user directory, and any key but Ctrl+Tab and
// Ctrl+Backtab ends a window cycle.
void handle_special_key(int32_t key);
// The handles a Ctrl+Tab cycle goes through; empty outside a cycle.
std::vector<int32_t>& window_cycle();
// Starts the program that QE_F<n>, QE_CTRL_F<n>, QE_SHIFT_F<n> or QE_PRINT
// names for the key; -1 when one was started, else the key.
int32_t start_function_key_program(int32_t key);

// Key classes.
bool is_pointer_key(int32_t key);
int32_t key_direction_class(int32_t key);  // 1 arrows, 2 page keys, 0 others
bool is_shift_navigation(int32_t key);
bool is_alt_character(int32_t key);
bool is_tab_key(int32_t key);
bool is_space_char(int32_t c);

}  // namespace qe
