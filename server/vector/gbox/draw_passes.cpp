#include "server/vector/gbox/draw_passes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/objects/window_areas.h"
#include "server/render/object_colors.h"
#include "server/vector/gbox/animation_pass.h"
#include "server/vector/gbox/clip_lists.h"
#include "server/vector/gbox/design_grid.h"
#include "server/vector/gbox/draw_setup.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/gbox_grid.h"
#include "server/vector/gbox/marked_outline.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_areas.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"

namespace qe {
namespace {

inline constexpr int8_t kTransparentColour = -2, kObjectColour = -1;
inline constexpr uint32_t kAttrPlainFrame = 0x800, kAttrSeeThrough = 0x1000;
inline constexpr int kFlagDrawProtocol = 214, kFlagAnimating = 258;
// Set while a graphic box is drawn for the web display (static part only),
// and while the part over its snapshot is drawn.
inline constexpr int kFlagStaticPart = 239, kFlagDynamicPart = 238;
inline constexpr int32_t kGboxDraggedRedraw = 0x8000000;
inline constexpr int32_t kDrawPartialBit = 0x40000000, kDrawIncrementalBit = 0x04000000;

inline constexpr uint32_t kModeBase = 0x11, kModeDeep = 0x20, kModeMarks = 0x4000, kModeHuge = 0x100,
                          kModeXBase = 0x80, kModeYBase = 0x40, kModeIncremental = 0x200, kModeFitted = 0x20000;
inline constexpr int32_t kHugePicture = 1000000;

}  // namespace

uint32_t gbox_base_axis(int32_t xn, int32_t xd, int32_t yn, int32_t yd) {
  if (xn < 1 || xd < 1 || yn < 1 || yd < 1 || int64_t(xn) * yd == int64_t(yn) * xd) return 0;
  // Magnifying both ways the smaller magnification leads; otherwise the stronger reduction.
  if (xn >= xd && yn >= yd) return yn / yd <= xn / xd ? kModeYBase : kModeXBase;
  return xd / xn <= yd / yn ? kModeXBase : kModeYBase;
}

namespace {

// The renderer's mode flags for a box: deep pixels, marks, huge pictures,
// the base axis of an unequal zoom, incremental drawing, fitted views.
uint32_t renderer_mode(const gbox_rec* box, int32_t mode) {
  const int32_t flags = box->stored[kGboxFlagsWord], type = box->stored[kGboxViewType];
  uint32_t m = kModeBase;
  if (flags & 0x400000) m |= kModeDeep;
  if (flags & kGboxMarkedElements) m |= kModeMarks;
  if (box->stored[kGboxWholeRect + 2] > kHugePicture || box->stored[kGboxWholeRect + 3] > kHugePicture) m |= kModeHuge;
  int32_t xn = 1, xd = 1, yn = 1, yd = 1;
  gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
  m |= gbox_base_axis(xn, xd, yn, yd);
  if (mode & kDrawIncrementalBit) m |= kModeIncremental;
  if ((type & 0x808800) && !gbox_pixel_zoom(box)) m |= kModeFitted;
  return m;
}

void trace_pass(const char* format, int32_t count) {
  if (!test_state_flag(kFlagDrawProtocol)) return;
  char line[48];
  std::snprintf(line, sizeof line, format, count);
  write_protocol_line(line);
}

void start_pass(obj_rec* object, const gbox_rec* box, figure_style* vs, const update_job& job) {
  gbox_zoom_pairs(box, &vs->zoom_x_num, &vs->zoom_x_den, &vs->zoom_y_num, &vs->zoom_y_den);
  set_zoom_factors(vs);
  vs->mode_flags = renderer_mode(box, job.mode);
  // A fixed-pixel-size raster starts where its view does; other off-screen
  // rasters keep the picture's own units.
  if (job.direct || job.target || gbox_raster_rows_up(box)) set_gbox_draw_origin(object, vs, job.origin_x, job.origin_y);
}

// Limits the pass to the rectangles and clears them for drawing again.
void clip_to_rects(display_rec* d, const obj_rec* object, figure_style* vs, const QeRect* rects, int32_t n,
                   int32_t colour) {
  set_render_clip_rects(vs, rects, n, 0, 0);
  d->clip_on = 1;
  d->clip_x0 = std::max(vs->clip_bounds[0], 0), d->clip_x1 = std::min(vs->clip_bounds[1], d->width - 1);
  d->clip_y0 = std::max(vs->clip_bounds[2], 0), d->clip_y1 = std::min(vs->clip_bounds[3], d->height - 1);
  clear_refresh_areas(d, object, colour, vs);
}

// The elements a pass walks, cut by the box's snapshot: only what lies under it
// for the web display's static part, only what lies over it otherwise. False
// when the pass draws nothing.
bool snapshot_range(const gbox_rec* box, walk_pass* p) {
  const int32_t at = box->accel_count;
  if (at > 0 && test_state_flag(kFlagStaticPart)) {
    p->start = p->first_drawn = 0, p->end = std::min(p->end, at);
    return true;
  }
  if (at > 0 && test_state_flag(kFlagDynamicPart)) {
    p->start = std::max(p->start, at);
    return true;
  }
  return box->accel_snapshot || at > 0 || (box->stored[kGboxFlagsWord] & kGboxDraggedRedraw) ||
         !test_state_flag(kFlagStaticPart);
}

// The lowest first element of the box's named elements; -1 without names.
int32_t lowest_named_element(const gbox_rec* box) {
  int32_t low = -1;
  for (int32_t i = 0; box->entries && i < box->entry_count; ++i) {
    const int32_t at = box->entries[i].element_index;
    if (at >= 0 && (low < 0 || at < low)) low = at;
  }
  return low;
}

// Drops the snapshot and the caches that go with it; the raster being drawn stays.
void drop_snapshot_keeping(gbox_rec* box, void* raster) {
  box->raster_cache = nullptr;
  gbox_free_cache(box);
  box->raster_cache = raster;
}

// The 1:1 raster magnified by the zoom factors into a raster of the work area,
// the rest in the background colour. It becomes the box's zoomed raster and
// the surface `d`; the state draws at the magnified scale. False when no
// raster could be had (the copy magnifies then).
bool magnify_for_marks(obj_rec* object, gbox_rec* box, display_rec* d, figure_style* vs) {
  area_rec a;
  if (calc_obj_work_area(object, &a, 0, 0) < 0) return false;
  const int32_t aw = std::max(a.rect[kAreaClient].w, 0), ah = std::max(a.rect[kAreaClient].h, 0);
  const int32_t zx = std::max(box->stored[kGboxViewRect + 2], 1), zy = std::max(box->stored[kGboxViewRect + 3], 1);
  const int32_t depth = d->bits_per_pixel, bytes = depth / 8;
  const int64_t line = (int64_t(aw) * bytes + 3) & ~int64_t(3);
  if (aw < 1 || ah < 1 || line * ah > (int64_t(1) << 28)) return false;
  auto* out = static_cast<uint8_t*>(mem_alloc_raw(long(line * (ah + 1))));
  if (!out) return false;
  display_rec z{};
  z.bits_per_pixel = depth, z.width = aw, z.height = ah, z.bytes_per_line = int32_t(line), z.row_mode = 1;
  surface_set_depth(out, kRowsBottomUp, &z);
  const int32_t colour = int8_t(object->color) == kObjectColour ? 15 : box_background(object);
  for (int32_t y = 0; y < ah; ++y) surface_span(&z, y, 0, uint32_t(colour), aw);
  const int32_t cols = int32_t(std::min<int64_t>(int64_t(d->width) * zx, aw));
  const int32_t rows = int32_t(std::min<int64_t>(int64_t(d->height) * zy, ah));
  // Placed as the copy places a picture of that view: a view from its top edge
  // (0x1000) at the top, keeping its top rows; otherwise at the bottom. Rows
  // are counted in memory here, the first on top.
  const bool from_top = box->stored[kGboxViewType] & kViewAlignBottom;
  const int32_t skip = from_top ? 0 : int32_t(int64_t(d->height) * zy - rows);
  const int32_t mem_oy = from_top ? 0 : ah - rows;
  // The picture's bottom row, counted upwards; below the surface when cut off.
  const int32_t oy = from_top ? int32_t(std::max<int64_t>(ah - int64_t(d->height) * zy, INT32_MIN / 512)) : 0;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* from = d->pixels + int64_t(d->bytes_per_line) * ((skip + y) / zy);
    uint8_t* to = z.pixels + int64_t(z.bytes_per_line) * (mem_oy + y);
    for (int32_t x = 0; x < cols; ++x) std::memcpy(to + int64_t(x) * bytes, from + int64_t(x / zx) * bytes, size_t(bytes));
  }
  surface_free_bits(d);
  *d = z;
  mem_free(box->zoomed_raster);
  box->zoomed_raster = out;
  box->zoomed_width = aw, box->zoomed_height = ah, box->zoomed_depth = depth;
  vs->zoom_x_num = zx, vs->zoom_x_den = 1, vs->zoom_y_num = zy, vs->zoom_y_den = 1;
  set_zoom_factors(vs);
  // Figures sit in the middle of their magnified pixels.
  vs->draw_origin[0] += zx * 128;
  vs->draw_origin[1] += oy * 256 + zy * 128;
  display_scale = zx > 1 ? zx : 1;
  if (vs->clip_count > 0) {
    scale_int_array(vs->clip_bounds, 4);
    scale_int_array(vs->clip_rects, 4 * vs->clip_count);
  }
  return true;
}

struct PassLimits {
  const QeRect* rects;
  int32_t count;
  bool by_rects;
};

void marked_pass(obj_rec* object, gbox_rec* box, const vector_element* e, int32_t n, display_rec* d,
                 const update_job& job, walk_pass p, marked_path* outline, const PassLimits& lim) {
  figure_style vs{};
  start_pass(object, box, &vs, job);
  if (lim.by_rects) set_render_clip_rects(&vs, lim.rects, lim.count, job.origin_x, job.origin_y);
  trace_pass("Draw marked vectors", 0);
  const bool zoomed = gbox_pixel_zoom_strict(box) && !test_state_flag(kFlagAnimating) &&
                      magnify_for_marks(object, box, d, &vs);
  p.surface = d;
  // The path under the marked elements: halo and line first.
  if (outline->points) draw_marked_outline(d, outline->points, outline->count, outline->marker_width, &vs);
  outline->points = nullptr;
  const int32_t grid = box->stored[kGboxGrid];
  if ((box->stored[kGboxViewType] & 0xff) == kViewFixedPixelSize && (grid & kGridNotOnRefresh) &&
      !(job.mode & kDrawIncrementalBit)) {
    const int32_t zx = box->stored[kGboxViewRect + 2], zy = box->stored[kGboxViewRect + 3];
    std::vector<int32_t> r;
    for (int32_t k = 0; !zoomed && lim.by_rects && k < lim.count; ++k)
      r.insert(r.end(), {lim.rects[k].x, lim.rects[k].y, lim.rects[k].w, lim.rects[k].h});
    draw_design_grid(d, r.empty() ? nullptr : r.data(), int32_t(r.size() / 4), zx, zy,
                     box->stored[kGboxViewRect], box->stored[kGboxViewRect + 1]);
  }
  p.pass = 2;
  if (snapshot_range(box, &p)) gbox_walk_elements(box, e, n, &vs, p);
  display_scale = 1;
  free_vector_state_lists(&vs);
}

}  // namespace

bool box_transparent(const obj_rec* o) {
  const int8_t c = int8_t(o->color);
  const bool plain_see_through = (o->attr & kAttrPlainFrame) && ((o->attr & kAttrSeeThrough) || c == kObjectColour);
  return c == kTransparentColour || plain_see_through;
}

int32_t box_background(const obj_rec* o) {
  const int8_t c = int8_t(o->color);
  return c == kObjectColour ? object_color(o) & 0xff : uint8_t(c);
}

void run_passes(obj_rec* object, gbox_rec* box, const vector_element* e, int32_t n, display_rec* d,
                const update_job& job) {
  const bool foreign = (box->stored[kGboxFlagsWord] & 0x200000) || e != box->elements;
  const bool partial = job.mode & kDrawPartialBit, incremental = job.mode & kDrawIncrementalBit;
  if (job.name_count > 0 && !job.pure_data) {
    gbox_animation_pass(box, e, n, d, job.names, job.name_count, foreign);
    // An animation draws nothing else unless the box still has parts to refresh.
    if (partial && box->refresh_count == 0) return;
  }
  const bool animating = test_state_flag(kFlagAnimating);
  clear_state_flag(kFlagAnimating);
  figure_style vs{};
  start_pass(object, box, &vs, job);
  // An animation redraws what lies under the places its elements left and took.
  const bool refresh_list = job.name_count > 0 && box->refresh_count > 0;
  const PassLimits lim{refresh_list ? box->refresh_rects : job.rects, refresh_list ? box->refresh_count : job.rect_count,
                       false};
  const bool by_rects = partial && lim.rects && lim.count > 0;
  // Over a snapshot only the elements after it are drawn, onto nothing.
  // A target bitmap is drawn whole: the snapshot belongs to the cache.
  const bool own_raster = !job.direct && !job.target;
  if (box->accel_snapshot && !animating && own_raster && box->accel_size != d->pixels_size)
    drop_snapshot_keeping(box, box->raster_cache);
  const bool over_snapshot = box->accel_snapshot && !animating && own_raster;
  const int32_t clear = over_snapshot || box_transparent(object) ? kClearToZero : box_background(object);
  // Drawn straight onto the screen there is no cache to clear.
  if (by_rects && job.direct) set_render_clip_rects(&vs, lim.rects, lim.count, job.origin_x, job.origin_y);
  else if (by_rects) clip_to_rects(d, object, &vs, lim.rects, lim.count, clear);
  else if (over_snapshot && !incremental) std::memset(d->pixels, 0, size_t(d->pixels_size));
  trace_pass("Draw vectors (%d)", job.count);
  marked_path outline;
  walk_pass p;
  p.start = job.first, p.end = job.first + job.count, p.first_drawn = job.first;
  p.foreign = foreign;
  p.pure_data = job.pure_data;
  p.surface = d;
  p.outline = &outline;
  if (over_snapshot) {
    const bool in_group = box->stored[kGboxFlagsWord] & kGboxSnapshotInGroup;
    p.start = in_group ? 0 : box->accel_count, p.end = n;
    p.first_drawn = std::max(job.first, box->accel_count);
  } else if (box->entry_count > 0 && !incremental && !partial && !gbox_pixel_zoom(box) && !job.pure_data &&
             own_raster) {
    // The picture under the first named element is kept as it stands; only a
    // whole drawing has all of it, as the snapshot clears the rest.
    p.object = object;
    p.snapshot_at = lowest_named_element(box);
    p.snapshot_on_animated = true;
  }
  if (snapshot_range(box, &p)) gbox_walk_elements(box, e, n, &vs, p);
  free_vector_state_lists(&vs);
  p.object = nullptr, p.snapshot_at = -1, p.snapshot_on_animated = false;
  if (box->stored[kGboxFlagsWord] & kGboxMarkedElements)
    marked_pass(object, box, e, n, d, job, p, &outline, PassLimits{lim.rects, lim.count, by_rects});
  mem_free(outline.points);
}

}  // namespace qe
