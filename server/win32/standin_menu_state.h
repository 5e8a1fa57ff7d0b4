// Stand-in until menus in forms come: the state a menu object keeps between
// presses (an item held down or a sub-menu open).
#pragma once
#include <cstdint>
#include <vector>

namespace qe {

struct obj_rec;

// Forgets the menu object's pressed or open state. Noted by object number
// while a test records.
void reset_menu_state(obj_rec* menu);
std::vector<int32_t>& menu_state_resets();

}  // namespace qe
