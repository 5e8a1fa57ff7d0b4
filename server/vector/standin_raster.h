// Stand-ins for what later parts of the server provide: the figure
// renderer with its style record and cache pair,
// and the window
// the screen drawing goes to.
#pragma once
#include <cstdint>
#include <functional>

#include "server/render/changed_box.h"
#include "server/render/display_rec.h"
#include "server/vector/path_point.h"
#include "server/win32/primitives.h"
#include "server/win32/put_pixels.h"

struct vector_element;

namespace qe {
namespace platform {
class Canvas;
}

// The style record of one figure: the fields that box drawing fills.
inline constexpr uint32_t kStyleFill = 0x10;
inline constexpr uint32_t kStyleOutline = 0x100;
struct colour_block {
  int32_t index, word0, word1, spare0, spare1;
};
// An effect slot: slot 1 the shadow, slot 2 the face effect (kind = face mode).
struct effect_slot {
  int32_t kind, word0, distance, angle, transparency, colour, colour_word, blur;
};
inline constexpr uint32_t kStyleShadow = 0x80000, kStyleFace = 0x40000000, kStyleStretch = 0x1000000;
struct figure_style {
  uint32_t flags;
  int32_t pen_width;  // 1/256 pixel
  // spare0 and spare1 of fill and pen: the second colour and the gradient parameter
  colour_block fill, pen, text;
  int32_t fill_tr[5], pen_tr[5], text_tr[5];  // transparency, reference word, three words
  effect_slot effects[2];
  int16_t fill_mode, pen_mode, text_mode;
  int32_t zoom_x_num, zoom_x_den, zoom_y_num, zoom_y_den;
  int32_t view_zoom_num, view_zoom_den;
  int32_t stretch_num, stretch_den;
  // What a graphic box's drawing pass keeps in the state (owned lists, freed
  // with free_vector_state_lists).
  int32_t current_element;
  int32_t clip_count;
  int32_t* clip_rects;  // x0, x1, y0, y1 each
  int32_t clip_bounds[4];
  struct gbox_name_entry** touched;  // entries the key frames of this pass touched
  int32_t touched_count, touched_room;
  int32_t marked_entry;
  struct gbox_name_entry* path_entry;
  // Scale of a box's drawing call, from the zoom pairs (set_zoom_factors).
  double scale_x, scale_y, scale_x_256;
  int32_t coord_limit;  // coordinates beyond it are clamped
  // Origins of a box's drawing call (set_gbox_draw_origin): picture units, pixels,
  // and 1/256 pixel unless the mode works in whole pixels.
  uint32_t mode_flags;
  int32_t view_origin[2], object_offset[2], draw_origin[2];
  uint32_t transform_flags;
  // The enclosing group's transform, 1/256 pixel (set_gradient_transform).
  int32_t group_offset[2], group_centre[2], group_angle;
  double group_scale[2];
  // The box whose accelerator snapshot is being drawn over, and the element boxes of the pass.
  const struct obj_rec* accel_object;
  struct gbox_element_box* element_boxes;
  // Point handles of marked figures: size in pixels (1..9), line colour, the hit list.
  int32_t handle_size, handle_colour;
  uint32_t handle_flags;
  struct handle_hit* hits;
  int32_t hit_count, hit_room;
  // Where the view starts (pixels, or 1/256 pixel with kModeFineCoords in transform_flags),
  // and which element factors (group_scale) apply: bit 0 x, bit 1 y.
  int32_t view_offset[2];
  uint32_t element_factors;
  // The text of a text figure (kStyleText in flags), its alignment and measured width.
  const char16_t* text_chars;
  int32_t text_align, text_width;
  // Rotation of the figure (flags 0x2), 1/1000 degree, about its centre (flags 0x800000).
  int32_t rotate_angle, rotate_centre[2];
  // A SCALE element the figure (a line or an ellipse) is drawn as; null none.
  const ::vector_element* scale;
  // The picture (a BMP) an image figure shows in its four points, over the
  // box's background colour; null for other figures.
  const uint8_t* image;
  int32_t image_background;
  // Bounded figures (kStyleBounded): x num, den, y num, den their sizes stretch by at most.
  int32_t bound_ratio[4];
  uint32_t draw_flags;
};
inline constexpr uint32_t kStyleBounded = 0x8000000;  // flags: points are not zoomed
inline constexpr uint32_t kModeFineCoords = 0x10000;  // transform_flags: 1/256 pixel
inline constexpr uint32_t kHandleHits = 1, kHandleHitsOnly = 2;
inline constexpr uint32_t kStyleElementBoxes = 0x40, kStyleAccelerated = 0x400;
inline constexpr uint32_t kTransformGroup = 0x1000;
inline constexpr uint32_t kModeWholePixels = 0x100;
// draw_flags: scale marks and labels being drawn; the surface keeps a refresh rectangle.
inline constexpr uint32_t kDrawScaleParts = 0x400, kDrawRefreshRect = 0x1000;

// The caches the figure renderer uses; box drawing swaps a server-wide pair in for a call.
struct cache_pair {
  void* ellipse_cache;
  void* shape_cache;
  int32_t ellipse_count, shape_count;
};
extern cache_pair current_cache_pair;
extern cache_pair server_cache_pair;

// Draws one figure; records its calls and draws nothing (returns 1).
int draw_vector_object(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style);
struct VectorObjectCall {
  display_rec* d;
  path_point points[4];
  int32_t count, kind;
  figure_style style;
  cache_pair pair;  // the pair current during the call
};
extern VectorObjectCall vector_object_last;
extern int vector_object_calls;
// Called with every call while set (tests read the figure sequence).
extern std::function<void(const VectorObjectCall&)> vector_object_observer;

// What screen drawing goes to: the window DC, the window's x origin and its height
// (screen y = height - server y), the valid row range and the per-pixel gradient flag.
struct ScreenTarget {
  platform::Canvas* window_dc = nullptr;
  int32_t window_x = 0;
  int32_t window_height = 0;
  int32_t first_row = 0;
  int32_t last_row = 0x7FFFFFFF;
  bool per_pixel = false;
};
extern ScreenTarget screen_target;

}  // namespace qe
