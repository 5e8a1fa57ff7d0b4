// A server window's frame: the platform style computed from its window
// object, and what that style asks of the display's decorations.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

struct obj_rec;
struct window_rec;

// Style bits, with the values clients and traces know them by.
inline constexpr uint32_t kWsPopup = 0x80000000u;
inline constexpr uint32_t kWsVisible = 0x10000000u;
inline constexpr uint32_t kWsCaption = 0x00C00000u;
inline constexpr uint32_t kWsSysMenu = 0x00080000u;
inline constexpr uint32_t kWsThickFrame = 0x00040000u;
inline constexpr uint32_t kWsMinimizeBox = 0x00020000u;
inline constexpr uint32_t kWsMaximizeBox = 0x00010000u;

// The style of a window showing `tree` (its type-13 record): a borderless
// popup without window flags, caption and boxes after the flags. 0 for a
// null or unreadable tree.
uint32_t compute_window_style(const obj_rec* tree);
// The decorations a style asks for: a caption with the boxes it names, a
// plain border for a sizing frame without caption, else none.
platform::Decoration decoration_for_style(uint32_t style);

// Gives the window the decorations its tree asks for now: 1, 0 for a
// record without object tree, -1 for a window without record.
int32_t sync_window_style(platform::WindowId window);
// After a change of the window object: decorations again, the client area
// moved onto the object's rectangle and the real geometry read back into
// the record, its drawing record and the object. The record; null for null.
window_rec* apply_window_style(window_rec* w);
// Moves and sizes a server window's client area to {x, y, w, h} (server
// coordinates, y from the bottom): the window; 0 for a window without
// drawing record, -1 for the hidden server window; a window not on the
// stack is returned untouched.
int64_t set_window_rect(platform::WindowId window, int32_t x, int32_t y, int32_t w, int32_t h);

// The record, its drawing record and (for an unbuffered window) its window
// object take the window's real client area.
void read_back_geometry(window_rec* w);

// Sets the window's title: at most 250 characters, and for a window of a
// task that a display link runs, " @ " and the link's display name after
// it. 0; a failure is reported and answers 0 as well.
int32_t set_window_text(platform::WindowId window, const char16_t* text);

// Hides the window (mode 1) or minimises it; 1.
int32_t show_or_minimize(platform::WindowId window, int32_t mode);
// Shows the window without activating it or changing its place or order.
void show_without_activation(platform::WindowId window);
// Hides the window and lets the display's events run until it is hidden
// (a bounded number of passes); 0.
int32_t hide_window_wait(platform::WindowId window);
// Measures the window's frame border ((outer width - client width) / 2),
// keeps it as the last measured and answers it; -1 for an unknown window.
int32_t frame_border_width(platform::WindowId window);
// The frame border width measured last (0 before the first).
int32_t measured_frame_border();
// The client area in screen coordinates (left, top, right, bottom); false
// for an unknown window.
bool client_rect_of_window(platform::WindowId window, platform::Rect* out);

// Sets a window's caption, cut to 220 characters; a window whose style has
// no caption yet gets its style brought up to date first. 0 for a null
// window or title, else 1.
int32_t set_window_caption(platform::WindowId window, const char16_t* title);

}  // namespace qe
