// The window area calculation: a window's (or framed object's) rectangle
// divided into frame, caption bar, menu bar, caption boxes, scroll arrows and
// tracks, size box and client area, by a design style and a mask of parts.
#pragma once
#include <cstdint>

#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"

namespace qe {

inline constexpr int kAreaRects = 16;

// Object flags of calculate_window.
inline constexpr int32_t kAreaClientGiven = 1;      // the rectangle is the wanted client area
inline constexpr int32_t kAreaSlidersOnly = 0x800;  // only slider and arrow parts
inline constexpr int32_t kAreaSurfaceFrame = 0x1000;

// What the calculation reads of the platform. The values are the fixed
// profile of the display layer; it changes them when it knows better.
struct WindowMetrics {
  int32_t caption_height = 30;      // the system caption height
  int32_t menu_height = 25;         // the system menu-bar height
  int32_t frame_width = 8;          // until a server window is measured
  int32_t cy_caption = 23;          // SM_CYCAPTION
  int32_t cy_vthumb = 17;           // SM_CYVTHUMB
  int32_t min_caption_height = -1;  // -1 none; calc_obj_work_area sets it for its call
};
WindowMetrics& window_metrics();

// A frame line of a design-style entry: its kind and width.
struct FrameLine {
  int32_t kind = 0;
  int32_t width = 0;
};
// 1 when both lines are drawn.
int both_lines_drawn(const FrameLine& a, const FrameLine& b);
// 1 when both lines give active ranges.
int both_ranges_active(const FrameLine& a, const FrameLine& b);
// Whether design style `number` draws flat caption boxes.
bool style_flat_flags(int32_t number);

// Fills `out`; 0, or -1 for a null record (nothing written) or a style number
// of 10 and above (every word -1). style -1: no style; bit 31: no border.
int32_t calculate_window(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                         area_rec* out, int32_t object_flags, int32_t centre);
// The areas of a list, window record, graphic box, list-text object or bitmap
// whose rectangle is moved by (x, y) (both -1: by its window record's x and
// top edge); what it changes for the call is restored. The calculation's
// result, 0, or -1 for another type.
int32_t calc_obj_work_area(const obj_rec* object, area_rec* out, int32_t x, int32_t y);

// Moves every rectangle of the record so that rect 1 lies centred on the
// monitor the top window or the pointer is on.
void center_on_monitor(area_rec* areas);
// The work area of the monitor that holds (x, y) (bottom-up), else of the first
// whose columns hold x, else the screen; bottom-up.
void fit_to_monitor(int32_t x, int32_t y, QeRect* out);

}  // namespace qe
