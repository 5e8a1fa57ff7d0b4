// The figure renderer: one figure of a vector graphic (a path, or an ellipse, arc or pie)
// with its fill, outline, line ends, handles, masks and effect rasters onto a surface, and
// the caches it keeps (ellipse outlines here, flattened shapes in shape_cache.h).
#pragma once
#include <cstdint>
#include <functional>

#include "library/qe_types.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/vector/path_point.h"

struct vector_element;

namespace qe {

// Figure kinds.
inline constexpr int32_t kKindEllipse = 14, kKindPath = 512;

// flags of figure_style.
inline constexpr uint32_t kStyleRotate = 0x2, kStyleGrowOffsets = 0x4, kStyleFill = 0x10, kStyleOutline = 0x100,
                          kStyleHandles = 0x10000, kStyleNoHandleLine = 0x40000, kStyleShadow = 0x80000,
                          kStyleCurves = 0x100000, kStyleTextInside = 0x200000, kStylePicture = 0x400000,
                          kStyleCentre = 0x800000, kStyleStretch = 0x1000000, kStyleGroup = 0x8000000,
                          kStyleEnds = 0x10000000, kStyleMask = 0x20000000, kStyleFace = 0x40000000;
// Transform flags (the renderer's mode word).
inline constexpr uint32_t kTfViewPaths = 0x1, kTfClipRect = 0x8, kTfVisible = 0x10, kTfExact = 0x20,
                          kTfStretchX = 0x40, kTfStretchY = 0x80, kTfWholePixels = 0x100, kTfHandlesDrawn = 0x200,
                          kTfHandleMode = 0x400, kTfGroup = 0x1000, kTfMaskWhole = 0x4000;
// draw_flags.
inline constexpr uint32_t kDrawIntoSlot1 = 0x1, kDrawIntoSlot2 = 0x2, kDrawSkipInvisible = 0x4,
                          kDrawKeepIds = 0x10, kDrawElementBox = 0x40, kDrawDueOnly = 0x80, kDrawListedOnly = 0x100,
                          kDrawKeepCollector = 0x200, kDrawRasterOnly = 0x2000, kDrawFillFlag = 0x4000;

struct colour_block {
  int32_t index, word0, word1, spare0, spare1;
};
// An effect slot: kind, its words, and the raster the renderer places for it.
struct effect_slot {
  int32_t kind, word0, distance, angle, transparency, colour, colour_word, blur;
  int32_t margin_x, margin_y, raster_x, raster_y, raster_w, raster_h;
  display_rec* raster;
  int32_t raster_word[2];
};
// Where a figure's path goes in whole pixels times the zoom, and its length.
struct motion_path {
  path_point* points;  // mem_alloc'd, owned
  int32_t count;
  int32_t length;
};
struct gbox_name_entry;
struct handle_hit;
struct gbox_element_box;

// The style record of one figure, made by its caller (cleared, then filled). The renderer
// restores the pen width and the group mirror factors and fills the output fields.
struct figure_style {
  uint32_t flags;
  int32_t element_index;  // into element_boxes
  int32_t spare0;
  int32_t rotate_centre[2];  // with kStyleCentre
  int32_t spare1[2];
  int32_t rotate_angle;  // 1/1000 degree
  int32_t pen_width;     // 1/256 pixel; 257 and more is a wide pen
  // Bits 8..11 join, 12..19 end kind at the last point, 20..27 at the first point.
  int32_t line_style;
  // spare0 and spare1 of fill and pen: the second colour and the gradient parameter
  colour_block fill, pen, text;
  int32_t fill_tr[5], pen_tr[5], text_tr[5];  // transparency, reference word, three words
  effect_slot effects[2];
  int16_t fill_mode, pen_mode, text_mode;
  // The transform block.
  int32_t zoom_x_num, zoom_x_den, zoom_y_num, zoom_y_den;
  int32_t draw_origin[2];  // 1/256 pixel, or pixels with kTfWholePixels
  int32_t handle_origin[2];
  QeRect transform_rect;
  uint32_t mode_flags;  // the transform flags of the drawing call
  int32_t view_zoom_num, view_zoom_den;
  double scale_x, scale_y, scale_x_256;
  int32_t coord_limit;  // coordinates beyond it are clamped
  int32_t view_origin[2];
  int32_t stretch_num, stretch_den;
  double stretch_factor;
  int32_t motion_zoom[2];
  int32_t mirror[4];  // group mirror factors
  // The enclosing group's transform, 1/256 pixel (set_gradient_transform).
  double group_scale[2];
  int32_t group_centre[2], group_angle;
  int32_t group_offset[2];
  uint32_t transform_flags;
  // The text of a text figure (kStyleText in flags), its alignment and measured width.
  const char16_t* text_chars;
  int32_t text_align, text_width;
  // The picture (a BMP) an image figure shows in its four points, over the
  // box's background colour; null for other figures.
  const uint8_t* image;
  int32_t image_background;
  int64_t image_size;  // bytes of the picture's block; 0: the heap block it lies in
  int32_t handle_colour, handle_transparency;
  uint32_t draw_flags;
  motion_path* motion;
  int32_t id_count;
  int32_t* ids;  // elements that receive the drawn bounds
  int32_t id;    // this element's identifier
  // The redraw area (x0, x1, y0, y1) and its rectangles (x0, x1, y0, y1 each).
  int32_t clip_bounds[4];
  int32_t clip_count;
  int32_t* clip_rects;
  // Visible-rectangle cache: the origin its rectangles were made at, and the rectangles.
  int32_t visible_origin[2];
  int32_t visible_count;
  QeRect* visible_cache;
  struct gbox_element_box* element_boxes;
  int32_t window_offset[2];
  struct scale_point_list* frame;  // the scale of an animated figure; null none
  void* stretched_picture;         // owned
  // What a graphic box's drawing pass keeps in the state (owned lists, freed
  // with free_vector_state_lists).
  int32_t current_element;
  struct gbox_name_entry** touched;  // entries the key frames of this pass touched
  int32_t touched_count, touched_room;
  int32_t marked_entry;
  struct gbox_name_entry* path_entry;
  int32_t object_offset[2];
  // The box whose accelerator snapshot is being drawn over.
  const struct obj_rec* accel_object;
  // Point handles of marked figures: size in pixels (1..9), the hit list.
  int32_t handle_size;
  uint32_t handle_flags;
  struct handle_hit* hits;
  int32_t hit_count, hit_room;
  // Where the view starts (pixels, or 1/256 pixel with kModeFineCoords in transform_flags),
  // and which element factors (group_scale) apply: bit 0 x, bit 1 y.
  int32_t view_offset[2];
  uint32_t element_factors;
  // A SCALE element the figure (a line or an ellipse) is drawn as; null none.
  const ::vector_element* scale;
  // Bounded figures (kStyleBounded): x num, den, y num, den their sizes stretch by at most.
  int32_t bound_ratio[4];
};
inline constexpr uint32_t kStyleBounded = 0x8000000;  // flags: points are not zoomed
inline constexpr uint32_t kModeFineCoords = 0x10000;  // transform_flags: 1/256 pixel
inline constexpr uint32_t kHandleHits = 1, kHandleHitsOnly = 2;
inline constexpr uint32_t kStyleElementBoxes = 0x40, kStyleAccelerated = 0x400;
inline constexpr uint32_t kTransformGroup = 0x1000;
inline constexpr uint32_t kModeWholePixels = 0x100;
// draw_flags: scale marks and labels being drawn; the surface keeps a refresh rectangle.
inline constexpr uint32_t kDrawScaleParts = 0x400, kDrawRefreshRect = 0x1000;

// One cached ellipse outline: the box's first corner minus 128 and its corner distances
// plus 256 (1/256 pixel), the angles (start 0 for a whole ellipse), the wide-outline flag.
struct ellipse_cache_entry {
  int32_t x, y, width, height;
  int32_t start, sweep;
  int32_t wide;
  int32_t count;
  path_point* points;  // flags cleared
  int32_t use_count;
};
inline constexpr int32_t kEllipseCacheEntries = 16;

// The caches the figure renderer uses: a graphic box installs its own pair while it
// draws; surface_ellipse and draw_vector_cached swap the server-wide pair in for a call.
struct cache_pair {
  void* ellipse_cache;  // ellipse_cache_entry[ellipse_count]
  void* shape_cache;    // shape_entry[shape_count]
  int32_t ellipse_count, shape_count;
};
extern cache_pair current_cache_pair;
extern cache_pair server_cache_pair;

// Draws one figure: kind 14 an ellipse, arc or pie from three points (the two corners of
// its box, then start angle and sweep in x and y), any other kind a path. The points may
// be changed. 1 when drawn at least once, 0 when nothing was drawn, -1 without a surface
// (a null surface means the current shadow display).
int draw_vector_object(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style);
// The same with the server-wide cache pair.
int draw_vector_cached(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style);
// Keeps a copy of a generated ellipse outline (not below 10 points or 10 units).
void ellipse_cache_store(const int32_t rect[4], int32_t start, int32_t sweep, int32_t wide, const path_point* points,
                         int32_t count);
// The alpha a part of transparency `t` is drawn with on `d`, and the draw mode it makes.
int32_t figure_alpha(const display_rec* d, int32_t t, int16_t part_mode, int16_t* surface_mode);
// The current line width becomes max(width, 1) for the pen, then the width asked for.
void select_pen_min_width(int32_t width);

// The coverage masks of one drawing pass; the surface's clip_region points at the last
// one appended. A graphic box's pass empties the array before it draws.
struct mask_array {
  coverage_mask** masks;
  int32_t count, room;
};
extern mask_array pass_masks;
// Frees every mask; a surface still pointing at one forgets it.
void clear_pass_masks(display_rec* d);

// Every call, noted before it draws while a test records or an observer is set.
struct VectorObjectCall {
  display_rec* d;
  path_point points[4];
  int32_t count, kind;
  figure_style style;
  cache_pair pair;  // the pair current during the call
};
extern VectorObjectCall vector_object_last;
extern int vector_object_calls;
extern std::function<void(const VectorObjectCall&)> vector_object_observer;

}  // namespace qe
