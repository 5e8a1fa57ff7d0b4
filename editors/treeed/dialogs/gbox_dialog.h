// The property dialog of graphic boxes (tree 21): the vector object the box
// shows and its view, the background bitmap, the caption, the behaviour as a
// button, the properties of the named elements and their variables.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kGboxDialogTree = 21;

// 1 when ended with OK, else 0.
int gbox_properties_dialog(int tree, int object);

// The flag word of the view controls of the open dialog.
uint32_t view_flags();
// qe_set_g_view with that word and every other value unchanged.
void apply_view_flags(int tree, int object);
void content_controls_update(int kind, bool two_state);
void background_controls_enable(bool on);
void caption_controls_enable(bool fitted);
// The handle bits of the behaviour radio and the group of selector 949.
uint32_t button_behaviour(int* group);
void show_button_behaviour(uint32_t handle, int group);

}  // namespace qe::treeed
