// Stand-ins of the display layer that later issues bring.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace qe {

// Makes the window's record current, so drawing goes into its canvas with
// the current pen, brush and font: 1, 0 when it already is, -1 for no live
// window or the hidden server window (null).
int32_t select_window_dc(platform::WindowId window);

// Opens a window for a server window and makes it the drawing target; the
// window or 0. Until drawing reaches the windows: OpenWindow, then selection.
platform::WindowId open_window_and_select(int32_t x, int32_t y, int32_t w, int32_t h, int32_t x_again,
                                          platform::WindowId parent, int32_t mode, const char16_t* title,
                                          int32_t parent_id);
// Draws a window's contents anew from its tree: nothing to draw yet.
void regenerate_window(int32_t stack_index);
// Asks for a redraw of the window a little later: nothing to draw yet.
void queue_delayed_redraw(int32_t stack_index);

// The windows of a task in stack order (its stack records), at most `max`
// into `out`; the count.
int32_t get_task_windows(int32_t task, platform::WindowId* out, int32_t max);

// The platform style of a window tree; until window styles come every window
// is a plain popup (0).
uint32_t compute_window_style(const void* tree);
// The window's title, at most 250 characters: the platform's title meanwhile.
int32_t set_window_text(platform::WindowId window, const char16_t* text);
// Builds the window's menu bar from the tree being opened; none until menus
// in forms come (false).
bool attach_menu_bar(platform::WindowId window);
// Gives the window the class icon of `from`; (0, 0) destroys the icons no
// window uses. No class icons until icons come: 0.
int32_t set_class_icon(platform::WindowId window, platform::WindowId from);

// The notification-area icons by slot (0: free); none until icons come.
std::vector<intptr_t>& tray_icon_slots();
// Adds, changes or (with neither icon nor tip) removes the icon of a slot; 1.
int32_t tray_icon(int32_t slot, const void* icon, const char16_t* tip);
// How often the server's bitmap font file was added; never until text comes.
int32_t& bitmap_font_count();
void remove_bitmap_font_file();
// Frees the platform font cache; there is none until text comes.
void free_font_cache();

}  // namespace qe
