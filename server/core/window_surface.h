// Windows drawn through a 32-bit surface of their own: the surface of a
// window record, the switch of all drawing into it and back, and the redraw
// of such a window, which the layered update then shows.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct window_rec;
struct display_rec;

// A zeroed 32-bit surface of width x height for the record (rows bottom-up,
// as server y grows upwards). 0, or -1 when the memory is not there (the
// window is then drawn directly).
int32_t create_window_buffer(window_rec* w, int32_t width, int32_t height);
// Frees the record's gradient and surface and takes the window's shape away.
void free_window_buffer(window_rec* w);
display_rec* window_surface(const window_rec* w);

// A redraw that frees the surface only to make a new one of the same size
// right after: the surface goes as with free_window_buffer, but its pixel
// block is held for the next create_window_buffer of that size (zeroed
// again there, so the new surface is as a fresh one). Whatever is not taken
// goes at end_renewed_window_buffer.
void renew_window_buffer(window_rec* w);
void end_renewed_window_buffer();

// Starts drawing into the record's surface: its tree stands at the surface's
// origin and every primitive writes into the surface. One at a time; null
// when it does not apply (no surface, an unbuffered tree, drawing already
// switched) or the save record cannot be had: drawing then goes to the screen.
void* save_window_rec(window_rec* w);
// Ends it: the record and its tree are as before. Nothing when none runs.
void restore_window_rec();
// The record whose drawing goes into its surface now; null none.
window_rec* buffer_drawing_window();

// Redraws the part of a buffered window inside `area` (server coordinates;
// null: the frame as its areas give it now) into its surface and shows it.
// When the frame moved or changed its size the whole surface is shown and
// the record takes the new frame.
void update_transparent_window(const QeRect* area, window_rec* w, int32_t flush);

}  // namespace qe
