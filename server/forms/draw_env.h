// The current drawing state and the records that save it around drawing into
// another window: alloc_env takes a record, free_env puts the state back,
// drop_env only gives the record up. Records nest like a stack.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The server's current drawing state (y grows upwards); the display opening
// resets it and draw_env records save and restore it around drawing into
// another window.
struct DrawingState {
  int32_t origin_x = 0, origin_y = 0;  // left and top edge of the area being drawn
  QeRect clip{};
  int32_t clip_on = 0;
  int32_t clip_limit_on = 0;  // while 1, every clip is cut to clip_limit
  QeRect clip_limit{};
  int32_t covered_window = 0;  // 1 while the window drawn is not the top of the stack
  int32_t target_window_index = 0;  // current_window: stack index of the window drawn
  int32_t base_colour = 35, light_shade = 15, dark_shade = 7;  // object_base_color and its 3D shades
  int32_t background_colour = 8;
  int32_t font_height = 12, font_type = 0;
  int32_t text_colour = 0, text_background = -1;
  int32_t line_colour = 0, colour_index = 0;
  int32_t line_height = 0;
  int32_t fill_color = 0;
  int32_t second_fill_color = 15;
  int32_t cell_width = 6;  // the character cell
  int32_t cell_height = 12;
  // The rectangle of the object being drawn; while object_area_on is 1 every
  // clip and piece is cut to it.
  QeRect object_area{};
  int32_t object_area_on = 0;
  // The colour the object last resolved stands on (object_color).
  int32_t current_color = 35;
};
DrawingState& drawing_state();


// Set while colours are resolved inside a window drawn through its own buffer.
inline constexpr int kFlagOwnBuffer = 150;

// One saved drawing state. The display fields are written only while an
// off-screen display is current.
struct draw_env {
  int32_t origin_x, origin_y;
  QeRect clip;
  int32_t display_clip_on;
  int32_t display_clip_left, display_clip_right, display_clip_bottom, display_clip_top;
  int32_t display_draw_mode;
  QeRect clip_limit;
  int32_t clip_limit_on;
  int32_t font_height, font_type;
  int32_t text_colour, text_background;
  int32_t line_colour, colour_index;
  int32_t line_height;
  int32_t covered_window;
  int32_t target_window_index;
  int32_t background_colour;
  uint32_t colours_3d;  // base, light, dark in bits 0-7, 8-15, 16-23
  int32_t window;       // the window drawn into, -1 none
  int32_t own_buffer;
  int32_t task;
  int32_t resource;  // -1 none
  int32_t spare;     // records are 132 bytes, as the failure messages count them
};
static_assert(sizeof(draw_env) == 132);

inline constexpr int32_t kEnvPoolSlots = 30;
inline constexpr int32_t kEnvPoolHanded = 29;  // the last slot is never handed out

// Takes a record (pool slot, heap block, or when both fail a reserve record:
// callers never test the result) and saves the current state into it.
draw_env* alloc_env();
// Puts the saved state back, then releases the record. Null is ignored.
void free_env(draw_env* env);
// Releases the record without restoring anything. Null is ignored.
void drop_env(draw_env* env);
// The pool slot of a record, -1 for a record outside the pool.
int32_t env_pool_slot(const draw_env* env);
// Pool slots counted as in use.
int32_t env_pool_count();
// Records taken and not yet released, pool and others.
int32_t env_records_held();

// Makes the client area of the object's window the drawing area: clip (cut
// to the clip limit while it is on) and origin at its top-left corner. With
// `recompute` the window's areas are computed afresh first. 0, or -1 for a bad
// object, a tree in no window, or no area record.
int32_t select_window_area(obj_rec* obj, int32_t recompute);

}  // namespace qe
