// Stand-ins for what later parts of the server (and of the library) provide.
// Each keeps the name and contract of the function it stands for.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

// User directory: USER_PATH, else $XDG_CONFIG_HOME/sarvint9 (~/.config/sarvint9).
std::string user_directory();

// A running server's text-output window, shown on a second start with "-debug".
void show_server_window(char* area);

struct obj_rec;
// The switch-drawing state that set_switch_state sets while it redraws; until
// switches are typed into, nothing sets it.
extern int32_t switch_drawing_state;

// Design values the colour resolvers read that the design loader does not
// keep yet: the look and menu flag words (none set), the switch, group-box
// and menu-bar colours (-1: the design window colour) and the check-box size.
struct DesignLooks {
  int32_t look_flags = 0;
  int32_t menu_flags = 0;
  int32_t switch_color = -1;
  int32_t group_box_color = -1;
  int32_t menu_bar_color = -1;
  int32_t check_box_size = 13;
};
DesignLooks& design_looks();
// Whether the state colours of radio groups apply to the object: not yet (false).
bool state_colors_apply(const obj_rec* o);
// Whether the theme style of a frame number fills with a gradient: not yet (false).
bool theme_style_has_gradient(int32_t frame_number);

}  // namespace qe
