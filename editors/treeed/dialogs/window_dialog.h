// The window's own properties: title bar and boxes, handling, frame, grid,
// colours, place and, with an HMI project, its three program-action lists.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kWindowDialogTree = 18;

// Non-zero when OK changed the window.
int window_properties_dialog(int tree);
// One grid setting of the window record in the work resource; 1 only for
// kind 11 when the second distance changed.
int window_grid_setting(int tree, int32_t value, int kind);
// The grid settings in the open window dialog; lock 1 enables the grid
// controls, 0 greys them, anything else leaves them.
void show_grid_settings(int tree, int lock);
void set_title_controls(uint32_t attr, bool title_on);
void set_element_switches(bool on);

}  // namespace qe::treeed
