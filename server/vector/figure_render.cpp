#include "server/vector/figure_render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/vectors/vector.h"
#include "server/core/memory.h"
#include "server/core/standin_recording.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/vector/arc_path.h"
#include "server/vector/figure_effects.h"
#include "server/vector/figure_picture.h"
#include "server/vector/figure_text.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/gbox/scales.h"
#include "server/vector/geometry.h"
#include "server/vector/geometry/curves.h"
#include "server/vector/geometry/figure_points.h"
#include "server/vector/geometry/path_walk.h"
#include "server/vector/polygon.h"
#include "server/vector/polyline.h"
#include "server/vector/shape_cache.h"
#include "server/vector/stroke/end_stamps.h"
#include "server/vector/stroke/stroke_outline.h"
#include "server/vector/surface.h"
#include "server/win32/gdi_objects.h"

namespace qe {

// A box keeps the renderer's tables under the records that free them.
static_assert(sizeof(ellipse_cache_entry) == sizeof(block_cache_entry));
static_assert(sizeof(shape_entry) == sizeof(shape_cache_entry));

cache_pair current_cache_pair{};
cache_pair server_cache_pair{};
mask_array pass_masks{};
VectorObjectCall vector_object_last{};
int vector_object_calls = 0;
std::function<void(const VectorObjectCall&)> vector_object_observer;

namespace {

inline constexpr uint32_t kMaskSurfaceFlag = 0x1000000;
inline constexpr int32_t kNoColour = 254;
inline constexpr int32_t kFar = 1000000000;
// Coordinates are held this far inside 32 bits so that offsets and strokes cannot wrap.
inline constexpr int64_t kCoordLimit = 0x3fffffff;
// Largest raster (bytes) made for a mask or an effect.
inline constexpr int64_t kRasterLimit = int64_t(1) << 28;

int32_t clamp_coord(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }

ellipse_cache_entry*& ellipse_entries() {
  return reinterpret_cast<ellipse_cache_entry*&>(current_cache_pair.ellipse_cache);
}

bool part_present(uint32_t flags, uint32_t flag, const colour_block& c, const int32_t* tr) {
  return (flags & flag) && c.index != kNoColour && !(tr[1] == 0 && tr[0] == 255);
}

// The colour value the pixel writers take for a colour block.
uint32_t colour_of(const colour_block& c) { return uint32_t(c.index); }

// The server's colour word of a colour value: packed red, green, blue.
int32_t colour_word(int32_t colour) {
  if (!is_palette_index(colour)) return colour;
  const uint32_t e = palette_entry(colour);
  return int32_t((e >> 16 & 0xff) << 24 | (e >> 8 & 0xff) << 16 | (e & 0xff) << 8);
}

void fill_colour_words(figure_style* s) {
  for (colour_block* c : {&s->fill, &s->pen, &s->text}) {
    if (c->index == kNoColour || c->index == -1) continue;
    c->word0 = colour_word(c->index);
    c->word1 = c->index;
  }
}

int end_kind(int32_t line_style, int shift) {
  const int k = line_style >> shift & 0xff;
  return k == 2 ? 0 : k;  // 0x2000 and 0x200000 count as none
}

bool forces_stroke(int k) { return k >= 6 && k <= 8; }

void grow(QeRect* r, int32_t by) {
  r->x -= by, r->y -= by;
  r->w = int32_t(std::min<int64_t>(int64_t(r->w) + 2 * by, INT32_MAX));
  r->h = int32_t(std::min<int64_t>(int64_t(r->h) + 2 * by, INT32_MAX));
}

bool intersect(const QeRect& a, const QeRect& b, QeRect* out) {
  const int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
  const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
  const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
  if (x1 <= x0 || y1 <= y0) return false;
  *out = QeRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
  return true;
}

void collect(display_rec* d, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  bounding_box* b = d->changed_box;
  if (!b) return;
  b->x0 = int32_t(std::min<int64_t>(b->x0, x0)), b->y0 = int32_t(std::min<int64_t>(b->y0, y0));
  b->x1 = int32_t(std::max<int64_t>(b->x1, x1)), b->y1 = int32_t(std::max<int64_t>(b->y1, y1));
}

// Bounds in pixels of points in 1/256 pixel.
void collect_points(display_rec* d, const path_point* p, int32_t n, int32_t margin) {
  if (!d->changed_box || n < 1) return;
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (int32_t i = 0; i < n; ++i) {
    x0 = std::min<int64_t>(x0, p[i].x >> 8), x1 = std::max<int64_t>(x1, p[i].x >> 8);
    y0 = std::min<int64_t>(y0, p[i].y >> 8), y1 = std::max<int64_t>(y1, p[i].y >> 8);
  }
  collect(d, x0 - margin, y0 - margin, x1 + margin, y1 + margin);
}

// The path buffers of one call; freed on every way out.
struct Buffers {
  std::vector<path_point> work;  // the figure's points
  path_point* outline = nullptr;  // stroked or quad outline (mem_alloc)
  path_point* handles = nullptr;
  ~Buffers() {
    mem_free(outline);
    mem_free(handles);
  }
};

// The surface state a call changes and puts back.
struct SurfaceState {
  display_rec* d;
  int32_t clip_on, clip[4];
  int32_t color, line_style, line_width;
  int16_t draw_mode, alpha;
  bounding_box* changed_box;
  display_rec* target;
  explicit SurfaceState(display_rec* s)
      : d(s),
        clip_on(s->clip_on),
        clip{s->clip_x0, s->clip_y0, s->clip_x1, s->clip_y1},
        color(s->color),
        line_style(s->line_style),
        line_width(s->line_width),
        draw_mode(s->draw_mode),
        alpha(s->alpha),
        changed_box(s->changed_box),
        target(vector_target) {}
  ~SurfaceState() {
    d->clip_on = clip_on;
    d->clip_x0 = clip[0], d->clip_y0 = clip[1], d->clip_x1 = clip[2], d->clip_y1 = clip[3];
    d->color = color, d->line_style = line_style, d->line_width = line_width;
    const bool mode_changed = d->draw_mode != draw_mode;
    d->draw_mode = draw_mode, d->alpha = alpha;
    if (mode_changed) set_display_callbacks(d);
    d->changed_box = changed_box;
    vector_target = target;
  }
};

void take_part(display_rec* d, int32_t transparency, int16_t part_mode, const colour_block& c) {
  int16_t mode = d->draw_mode;
  const int32_t alpha = figure_alpha(d, transparency, part_mode, &mode);
  d->alpha = int16_t(alpha);
  d->color = int32_t(colour_of(c));
  if (mode != d->draw_mode) {
    d->draw_mode = mode;
    set_display_callbacks(d);
  }
}

// The group the figure belongs to: the top of the group stack.
intptr_t current_group() {
  return reinterpret_cast<intptr_t>(qe_vector_group_info_action(QE_GT_TOP, nullptr));
}

void free_mask(coverage_mask* m) {
  if (!m) return;
  mem_free(m->data);
  mem_free(m->rows);
  mem_free(m);
}

// The figure filled with 255 into an 8-bit raster of its extent (or of the whole surface,
// cleared to 0x40, with kTfMaskWhole); null when nothing could be made.
coverage_mask* make_mask(display_rec* d, path_point* p, int32_t n, bool whole) {
  QeRect r{0, 0, d->width, d->height};
  if (!whole) points_bounds(p, n, &r, 256, 0, 0);
  if (r.w < 1 || r.h < 1) return nullptr;
  const int64_t stride = (int64_t(r.w) + 3) & ~int64_t(3), size = stride * r.h;
  if (size > kRasterLimit) {
    (void)mem_alloc_raw(long(kRasterLimit) + 1);  // reported as the heap would
    return nullptr;
  }
  auto* m = static_cast<coverage_mask*>(mem_alloc(long(sizeof(coverage_mask))));
  if (!m) return nullptr;
  m->data = static_cast<uint8_t*>(mem_alloc(long(size)));
  m->rows = static_cast<uint8_t**>(mem_alloc(long(r.h) * long(sizeof(uint8_t*))));
  if (!m->data || !m->rows) {
    free_mask(m);
    return nullptr;
  }
  if (whole) std::memset(m->data, 0x40, size_t(size));
  m->x0 = r.x, m->y0 = r.y, m->x1 = r.x + r.w - 1, m->y1 = r.y + r.h - 1;
  m->data_size = size, m->stride = int32_t(stride);
  // Bottom-up rows as the raster keeps them; the table maps each line from y0.
  for (int32_t y = 0; y < r.h; ++y) m->rows[y] = m->data + (int64_t(r.h) - 1 - y) * stride;
  display_rec md{};
  md.bits_per_pixel = 8, md.bytes_per_line = int32_t(stride), md.width = r.w, md.height = r.h, md.row_mode = 1;
  surface_set_depth(m->data, kRowsBottomUp, &md);
  md.pixel_flags |= kMaskSurfaceFlag;
  std::vector<path_point> moved(p, p + n);
  offset_points(moved.data(), n, -r.x * 256, -r.y * 256);
  fill_polygon(&md, moved.data(), n, 255, kFillSubPixel, nullptr, 0);
  surface_free_bits(&md);
  return m;
}

void append_mask(display_rec* d, coverage_mask* m) {
  m->group = current_group();
  mask_array& a = pass_masks;
  if (a.count > 0 && a.masks[a.count - 1]->group == m->group) {
    coverage_mask* old = a.masks[a.count - 1];
    if (d->clip_region == old) d->clip_region = nullptr;
    free_mask(old);
    a.masks[a.count - 1] = m;
  } else {
    if (a.count == a.room) {
      const int32_t room = a.room ? a.room * 2 : 8;
      auto* grown = static_cast<coverage_mask**>(
          mem_realloc(a.masks, long(a.room) * long(sizeof(void*)), long(room) * long(sizeof(void*))));
      if (!grown) {
        free_mask(m);
        return;
      }
      a.masks = grown, a.room = room;
    }
    a.masks[a.count++] = m;
  }
  d->clip_region = m;
}

// A raster of an effect slot: 8-bit, cleared, with the mask flag.
display_rec* make_effect_raster(int32_t w, int32_t h) {
  const int64_t stride = (int64_t(w) + 3) & ~int64_t(3);
  if (w < 1 || h < 1 || stride * h > kRasterLimit) {
    (void)mem_alloc_raw(long(kRasterLimit) + 1);
    return nullptr;
  }
  display_rec* r = create_display(w, h, 8);
  if (!r) return nullptr;
  auto* pixels = static_cast<uint8_t*>(mem_alloc(long(stride * h)));
  if (!pixels) {
    mem_free(r);
    return nullptr;
  }
  r->bytes_per_line = int32_t(stride);
  surface_set_depth(pixels, kRowsTopDown, r);
  r->pixel_flags |= kMaskSurfaceFlag;
  return r;
}

// A copy of an ellipse outline out of the cache, or generated and stored; false when
// there is none.
bool ellipse_outline(const int32_t rect[4], int32_t start, int32_t sweep, int32_t wide, const figure_style* s,
                     std::vector<path_point>* out) {
  ellipse_cache_entry* e = ellipse_entries();
  for (int32_t i = 0; e && i < current_cache_pair.ellipse_count; ++i) {
    ellipse_cache_entry& c = e[i];
    if (c.width != rect[2] || c.height != rect[3] || c.start != start || c.sweep != sweep || c.wide != wide) continue;
    ++c.use_count;
    // Two spare points behind the outline (a pie's centre and its closing point).
    out->assign(size_t(c.count) + 2, path_point{0, 0});
    const int64_t dx = int64_t(rect[0]) - c.x, dy = int64_t(rect[1]) - c.y;
    for (int32_t k = 0; k < c.count; ++k) {
      path_point q = c.points[k];
      q.x = clamp_coord(q.x + dx), q.y = clamp_coord(q.y + dy);
      q.flags = 0;
      (*out)[size_t(k)] = q;
    }
    out->resize(size_t(c.count));
    return c.count > 0;
  }
  int32_t entries = 0;
  release_ellipse_table(ellipse_table(std::max(rect[2], 256), std::max(rect[3], 256), &entries));
  out->assign(size_t(std::max(entries, 1)) * 2 + 4, path_point{0, 0});
  (void)s;
  const int32_t n = arc_path(rect, start, sweep, out->data(), wide ? 1 : 0, nullptr);
  if (n < 1) {
    out->clear();
    return false;
  }
  out->resize(size_t(n));
  for (path_point& q : *out) q.flags = 0;
  ellipse_cache_store(rect, start, sweep, wide, out->data(), n);
  return true;
}

// The view transform: with a view zoom, the view offset taken off and that zoom applied;
// without one (a graphic box's pass), picture units minus the view's origin times the
// zoom pairs, into 1/256 pixel (whole pixels with kTfWholePixels). Whether the group
// transform applies.
bool view_transform(const figure_style* s, uint32_t tf, path_point* p, int32_t n) {
  if (s->view_zoom_num && s->view_zoom_den) return zoom_points(s, p, n) != 0;
  const int64_t unit = (tf & kTfWholePixels) ? 1 : 256;
  const int64_t xn = s->zoom_x_num > 0 ? s->zoom_x_num : 1, xd = s->zoom_x_den > 0 ? s->zoom_x_den : 1;
  const int64_t yn = s->zoom_y_num > 0 ? s->zoom_y_num : 1, yd = s->zoom_y_den > 0 ? s->zoom_y_den : 1;
  const bool bounded = s->flags & kStyleBounded;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t x = int64_t(p[i].x) - (bounded ? 0 : s->view_origin[0]);
    const int64_t y = int64_t(p[i].y) - (bounded ? 0 : s->view_origin[1]);
    // Products of up to 2^32 by the zoom and the unit stay inside 64 bits.
    const auto scaled = [&](int64_t v, int64_t num, int64_t den) {
      const __int128 w = __int128(v) * num * unit / den;
      return clamp_coord(int64_t(std::clamp<__int128>(w, -kCoordLimit, kCoordLimit)));
    };
    p[i].x = scaled(x, xn, xd), p[i].y = scaled(y, yn, yd);
  }
  return bounded;
}

bool exact_mode(uint32_t tf) { return test_state_flag(kFlagAntiAliasing) || (tf & kTfExact); }

void rotate_points(std::vector<path_point>& p, int32_t cx, int32_t cy, int32_t angle, bool ellipse) {
  for (path_point& q : p) {
    int x = q.x, y = q.y;
    qe_vector_rotate(cx, cy, angle, &x, &y);
    q.x = clamp_coord(x), q.y = clamp_coord(y);
    if (ellipse) q.aux += angle;
  }
}

void stretch(const figure_style* s, uint32_t tf, path_point* first, path_point* end) {
  if (s->stretch_num <= 0 || s->stretch_den <= 0 || s->stretch_num == s->stretch_den) return;
  if (tf & kTfStretchX) stretch_points_x(s->stretch_num, s->stretch_den, first, end);
  if (tf & kTfStretchY) stretch_points_y(s->stretch_num, s->stretch_den, first, end);
}

// Whether the element's box touches the redraw area and one of its rectangles.
bool element_due(const figure_style* s) {
  if (!s->element_boxes || s->element_index < 0) return true;
  const gbox_element_box& e = s->element_boxes[s->element_index];
  if (e.x1 == 0 && e.y1 == 0) return true;
  auto touches = [&](const int32_t* r) { return e.x0 <= r[1] && e.x1 >= r[0] && e.y0 <= r[3] && e.y1 >= r[2]; };
  if (!touches(s->clip_bounds)) return false;
  if (!s->clip_rects || s->clip_count < 1) return true;
  for (int32_t i = 0; i < s->clip_count; ++i)
    if (touches(s->clip_rects + 4 * i)) return true;
  return false;
}

}  // namespace

int32_t figure_alpha(const display_rec* d, int32_t t, int16_t part_mode, int16_t* surface_mode) {
  if (d->bits_per_pixel < 15) t = 0;
  t = std::clamp(t, 0, 255);
  int32_t alpha = (d->flags & 0x20000000u) ? t : 255 - t;
  if (alpha > 0 && alpha < 255) alpha = alpha_marker_mode ? (alpha | 1) : (alpha & ~1);
  if (surface_mode) {
    if (part_mode == kModeXor) *surface_mode = kModeXor;
    else if (*surface_mode != kModePixelList) *surface_mode = alpha < 255 ? kModeAlpha : kModeCopy;
  }
  return alpha;
}

void select_pen_min_width(int32_t width) {
  line_state().width = std::max(width, 1);
  select_pen();
  line_state().width = width;
}

void clear_pass_masks(display_rec* d) {
  mask_array& a = pass_masks;
  for (int32_t i = 0; i < a.count; ++i) {
    if (d && d->clip_region == a.masks[i]) d->clip_region = nullptr;
    free_mask(a.masks[i]);
  }
  a.count = 0;
}

void ellipse_cache_store(const int32_t rect[4], int32_t start, int32_t sweep, int32_t wide, const path_point* points,
                         int32_t count) {
  if (!rect || !points || count < 10 || rect[2] < 10 || rect[3] < 10) return;
  auto* copy = static_cast<path_point*>(mem_alloc_raw(long(count) * long(sizeof(path_point))));
  if (!copy) return;
  for (int32_t i = 0; i < count; ++i) copy[i] = points[i], copy[i].flags = 0;
  ellipse_cache_entry* e = nullptr;
  int32_t& n = current_cache_pair.ellipse_count;
  if (n < kEllipseCacheEntries) {
    // The table gets its full room at once, so that its address stays while a box keeps it.
    if (!ellipse_entries()) {
      ellipse_entries() = static_cast<ellipse_cache_entry*>(mem_alloc(kEllipseCacheEntries * long(sizeof(ellipse_cache_entry))));
      n = 0;
    }
    if (!ellipse_entries()) {
      mem_free(copy);
      return;
    }
    e = &ellipse_entries()[n++];
    std::memset(e, 0, sizeof *e);
  } else {
    ellipse_cache_entry* all = ellipse_entries();
    int32_t chosen = 0;
    for (int32_t i = 1; i < n && all[chosen].use_count >= 1; ++i)
      if (all[i].use_count < all[chosen].use_count) chosen = i;
    for (int32_t i = 0; i < n; ++i)
      if (i != chosen) --all[i].use_count;
    e = &all[chosen];
    mem_free(e->points);
  }
  e->x = rect[0], e->y = rect[1], e->width = rect[2], e->height = rect[3];
  e->start = start, e->sweep = sweep, e->wide = wide;
  e->count = count, e->points = copy;
  e->use_count = 1;
}

namespace {

// Notes the call as it came; an observer hears of it once the figure is drawn.
struct CallNote {
  bool on;
  CallNote(display_rec* d, const path_point* points, int32_t count, int32_t kind, const figure_style* style)
      : on(standin_recording() || vector_object_observer) {
    if (!on) return;
    VectorObjectCall& c = vector_object_last;
    c = VectorObjectCall{};
    c.d = d;
    for (int32_t i = 0; points && i < count && i < 4; ++i) c.points[i] = points[i];
    c.count = count, c.kind = kind;
    if (style) c.style = *style;
    c.pair = current_cache_pair;
    ++vector_object_calls;
  }
  ~CallNote() {
    if (on && vector_object_observer) vector_object_observer(vector_object_last);
  }
};

// Puts back what a call changes in the style.
struct StyleState {
  figure_style* s;
  int32_t pen_width;
  int32_t mirror[4];
  explicit StyleState(figure_style* st) : s(st), pen_width(st->pen_width) { std::copy_n(st->mirror, 4, mirror); }
  ~StyleState() {
    s->pen_width = pen_width;
    std::copy_n(mirror, 4, s->mirror);
  }
};

}  // namespace

int draw_vector_object(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* s) {
  const CallNote note(d, points, count, kind, s);
  // 1. The surface, else the current shadow display.
  const bool to_screen = !d;
  if (!d) d = cur_shadow_display;
  if (!d) return -1;
  const bool ellipse = kind == kKindEllipse;
  if (!s || !points || count < 1 || (ellipse && count < 3)) return 0;
  const bool measure = test_state_flag(kFlagMeasureOnly);
  const uint32_t tf = s->mode_flags | s->transform_flags;
  fill_colour_words(s);
  const bool fill = part_present(s->flags, kStyleFill, s->fill, s->fill_tr);
  const bool pen = part_present(s->flags, kStyleOutline, s->pen, s->pen_tr);
  const bool text = part_present(s->flags, kStyleTextInside, s->text, s->text_tr);
  // 2. Nothing to draw.
  if ((s->draw_flags & kDrawSkipInvisible) && !s->motion && !fill && !pen && !text && !(s->flags & kStylePicture) &&
      !s->scale)
    return 0;
  // 3. Handle mode.
  const bool handle_mode = tf & kTfHandleMode;
  if (handle_mode && !(s->flags & kStyleHandles)) return 0;
  // 4. Element gating.
  const bool mask = (s->flags & kStyleMask) && !measure;
  if ((s->draw_flags & kDrawDueOnly) && !element_due(s)) {
    if (d->changed_box) *d->changed_box = bounding_box{kFar, -kFar, kFar, -kFar};
    if (!(s->draw_flags & kDrawKeepIds)) s->id_count = 0;
    return 0;
  }
  if (s->draw_flags & kDrawListedOnly) {
    bool listed = false;
    for (int32_t i = 0; s->ids && i < s->id_count && !listed; ++i) listed = s->ids[i] == s->id;
    if (!listed) return 0;
  }
  const StyleState style_state(s);
  const SurfaceState surface_state(d);
  Buffers b;
  b.work.assign(points, points + count);
  std::vector<path_point>& p = b.work;
  if (handle_mode) {
    s->mode_flags |= kTfHandlesDrawn;
    int32_t hn = 0;
    b.handles = figure_points(points, count, s->flags & kFigureBoxOutline, kind, &hn);
    if (!b.handles || hn < 1) return 0;
    p.assign(b.handles, b.handles + hn);
  }
  const bool draw_fill = fill && !handle_mode, draw_pen = pen && !handle_mode;
  const bool draw_text = text && !handle_mode;
  const bool draw_picture = (s->flags & kStylePicture) && !handle_mode;
  const bool as_ellipse = ellipse && !handle_mode;
  // 5. Bounds collector.
  bounding_box local{kFar, -kFar, kFar, -kFar};
  if (!d->changed_box && !(s->draw_flags & 3) && ((s->ids && s->id_count > 0) || (s->draw_flags & 0x240)))
    d->changed_box = &local;
  else if (!(s->draw_flags & 0x1200))
    d->changed_box = nullptr;
  // 6. Effect slot 1 before anything else.
  if (s->flags & kStyleShadow) draw_figure_effect(d, p.data(), int32_t(p.size()), kind, s, 1);
  // 7. The points as they came, for effect slot 2.
  std::vector<path_point> face_points;
  if ((s->flags & kStyleFace) && !handle_mode && (!measure || s->effects[1].kind == kEffectGlow)) face_points = p;
  // 8. Pixel-centre offsets and snapping.
  const bool exact = exact_mode(tf);
  const int32_t pen_px = s->pen_width >> 8;
  const bool wide = draw_pen && s->pen_width >= 257;
  int32_t off_x = 128, off_y = 128;
  if (!exact && draw_pen && pen_px > 0 && (s->pen_width & 255) == 0 && pen_px % 2 == 0) off_x = 256, off_y = 0;
  if ((s->flags & kStyleGrowOffsets) && draw_pen) {
    if (s->zoom_x_den > 0 && s->zoom_x_num > s->zoom_x_den) off_x += int32_t(int64_t(128) * s->zoom_x_num / s->zoom_x_den);
    if (s->zoom_y_den > 0 && s->zoom_y_num > s->zoom_y_den) off_y += int32_t(int64_t(128) * s->zoom_y_num / s->zoom_y_den);
  }
  const auto unzoomed = [](int32_t v) { return v == 0 || v == 1 || v == 256; };
  const bool snapping = !(tf & kTfWholePixels) && !exact && (!unzoomed(s->view_zoom_num) || !unzoomed(s->view_zoom_den));
  const int32_t unit = (tf & kTfWholePixels) ? 1 : 256;
  bool group = false;
  int32_t extra = 0;  // pie points behind the outline, left out of the stretch
  int32_t rect[4] = {0, 0, 0, 0};
  scale_point_list frame{};
  bool has_frame = false;
  if (as_ellipse) {
    // 9. Ellipse: corners through the view transform, the outline from the cache.
    const int32_t start_word = p[2].x, sweep = p[2].y;
    path_point c[2] = {p[0], p[1]};
    group = view_transform(s, tf, c, 2);
    if (snapping) snap_points(reinterpret_cast<int32_t*>(c), 2);
    const int64_t x0 = std::min(c[0].x, c[1].x), x1 = std::max(c[0].x, c[1].x);
    const int64_t y0 = std::min(c[0].y, c[1].y), y1 = std::max(c[0].y, c[1].y);
    if (snapping && x1 - x0 < 128 && y1 - y0 < 128) return 0;
    if (x1 - x0 > kCoordLimit || y1 - y0 > kCoordLimit) return 0;
    rect[0] = clamp_coord(x0 - 128), rect[1] = clamp_coord(y0 - 128);
    rect[2] = int32_t(x1 - x0 + 256), rect[3] = int32_t(y1 - y0 + 256);
    if (s->scale) {
      const int32_t r[4] = {rect[0], rect[1], rect[2], rect[3]};
      has_frame = scale_points(s, r, start_word, sweep, nullptr, &frame) != nullptr;
    }
    const int32_t start = sweep ? start_word : 0;
    std::vector<path_point> outline;
    if (!ellipse_outline(rect, start, sweep, wide ? 1 : 0, s, &outline)) return 0;
    p.swap(outline);
    if (sweep == 0 && p.size() > 2) p[0].flags |= kPathClosed;
    if (draw_fill && sweep != 0 && !(s->flags & kStyleCurves)) {
      path_point centre{clamp_coord(int64_t(rect[0]) + rect[2] / 2), clamp_coord(int64_t(rect[1]) + rect[3] / 2)};
      const path_point first = p[0];
      p.push_back(centre);
      p.push_back(first);
      extra = 2;
    }
  } else {
    // 10. Path.
    if (s->scale && p.size() == 2) {
      const int32_t line[4] = {p[0].x >> 8, p[0].y >> 8, p[1].x >> 8, p[1].y >> 8};
      has_frame = scale_points(s, nullptr, 0, 0, line, &frame) != nullptr;
    }
    if (tf & kTfViewPaths) group = view_transform(s, tf, p.data(), int32_t(p.size()));
  }
  // 11. Points of a group transform are marked.
  if (group)
    for (path_point& q : p) q.flags |= 0x01;
  // 12. Rotation.
  if ((s->flags & kStyleRotate) && s->rotate_angle != 0) {
    int64_t cx, cy;
    if (s->flags & kStyleCentre) {
      path_point c{s->rotate_centre[0], s->rotate_centre[1]};
      (void)view_transform(s, tf, &c, 1);
      cx = c.x, cy = c.y;
    } else if (as_ellipse) {
      cx = int64_t(rect[0]) + rect[2] / 2, cy = int64_t(rect[1]) + rect[3] / 2;
    } else {
      int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
      for (const path_point& q : p)
        x0 = std::min<int64_t>(x0, q.x), x1 = std::max<int64_t>(x1, q.x), y0 = std::min<int64_t>(y0, q.y),
        y1 = std::max<int64_t>(y1, q.y);
      cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    }
    rotate_points(p, int32_t(cx), int32_t(cy), s->rotate_angle, as_ellipse);
  }
  path_point* body_end = p.data() + p.size() - extra;
  // 13. Pen preparation.
  const bool stretch_now = s->flags & kStyleStretch;
  if (draw_pen && s->pen.index != -1) {
    if (stretch_now) stretch(s, tf, p.data(), body_end);
    if (snapping) snap_points(reinterpret_cast<int32_t*>(p.data()), int32_t(p.size()));
  }
  // 14. Wide pens.
  const int first_end = end_kind(s->line_style, 20), last_end = end_kind(s->line_style, 12);
  const bool ends = (s->flags & kStyleEnds) && (first_end || last_end);
  const bool solid = (s->line_style & 0xff) == 0;
  int32_t grow_by = 0;
  int32_t outline_count = 0;
  int32_t thin_width = 1;
  if (draw_pen && !wide && ends) grow_by = 3;
  if (wide && p.size() >= 2) {
    const bool two = p.size() == 2 && !as_ellipse;
    const bool slanted = two && p[0].x != p[1].x && p[0].y != p[1].y && pen_px < 3;
    const bool force = forces_stroke(first_end) || forces_stroke(last_end);
    if (two && !slanted && !first_end && !last_end && solid) {
      // A quad across the line.
      const int32_t a = vector_angle(p[1].x - p[0].x, p[1].y - p[0].y);
      GeoPoint P{}, L{};
      polar_offset(a + 90000, &P, s->pen_width - 256, s->pen_width - 256);
      polar_offset(a, &L, 256, 256);
      b.outline = static_cast<path_point*>(mem_alloc(4 * long(sizeof(path_point))));
      if (!b.outline) return 0;
      const int64_t ax = int64_t(p[0].x) - P.x / 2, ay = int64_t(p[0].y) - P.y / 2;
      const int64_t bx = int64_t(p[1].x) - P.x / 2 - L.x, by = int64_t(p[1].y) - P.y / 2 - L.y;
      b.outline[0] = {clamp_coord(ax), clamp_coord(ay)};
      b.outline[1] = {clamp_coord(bx), clamp_coord(by)};
      b.outline[2] = {clamp_coord(bx + P.x), clamp_coord(by + P.y)};
      b.outline[3] = {clamp_coord(ax + P.x), clamp_coord(ay + P.y)};
      b.outline[3].subpath_flags |= kSubpathEnd;
      outline_count = 4;
    } else if (pen_px < 3 && !exact && solid && !as_ellipse && !force) {
      thin_width = pen_px == 2 ? 2 : 1;  // the thin polyline draws it
    } else {
      if ((s->line_style & 0xf00) == 0) s->line_style |= 0x200;
      d->line_style = s->line_style;
      d->line_width = pen_px;
      int32_t part1 = 0, part2 = 0;
      const int curves = (!as_ellipse && (s->flags & kStyleCurves)) ? kStrokeCurves : 0;
      b.outline = stroke_outline(d, p.data(), int32_t(p.size()) - extra, as_ellipse ? rect : nullptr, &part1, &part2,
                                 curves, nullptr, nullptr, s->pen_width, stretch_now ? nullptr : s);
      d->line_style = surface_state.line_style, d->line_width = surface_state.line_width;
      if (!b.outline) return 0;
      outline_count = part1 + part2;
    }
  }
  // 15. Curves flattened for the fill and the thin outline.
  if (!b.outline && !as_ellipse && p.size() >= 3 && (s->flags & kStyleCurves)) {
    const bool closed = (p[0].flags & kPathClosed) || (p.back().x == p[0].x && p.back().y == p[0].y);
    const uint8_t first_mark = p[0].flags & 0x20, last_mark = p.back().flags & 0x20;
    int32_t n = 0;
    path_point* flat = flatten_path(p.data(), int32_t(p.size()), closed, kPathCurves, &n);
    if (!flat) return 0;
    p.assign(flat, flat + n);
    mem_free(flat);
    if (!p.empty()) p.front().flags |= first_mark, p.back().flags |= last_mark;
    body_end = p.data() + p.size();
  }
  // 16. Stretch and group transform.
  path_point* target = b.outline ? b.outline : p.data();
  const int32_t target_count = b.outline ? outline_count : int32_t(p.size());
  if (!stretch_now) stretch(s, tf, target, b.outline ? target + target_count : body_end);
  if ((s->flags & kStyleGroup) || (tf & kTfGroup)) element_transform_points(s, target, target_count);
  // 17. Bounds in pixels.
  QeRect bounds{};
  if (b.outline) {
    points_bounds(b.outline, outline_count, &bounds, unit, off_x, off_y);
  } else if (p.size() < 2) {
    bounds = QeRect{d->clip_x0, d->clip_y0, d->clip_x1 - d->clip_x0 + 1, d->clip_y1 - d->clip_y0 + 1};
  } else {
    points_bounds(p.data(), int32_t(p.size()), &bounds, unit, off_x, off_y);
  }
  if (ends) grow_by = std::max(grow_by, 4);
  if (draw_pen && pen_px == 2 && (s->pen_width & 255) == 0) grow_by = std::max(grow_by, 1);
  if (handle_mode) grow_by = std::max(grow_by, 6);
  grow(&bounds, grow_by);
  const int64_t origin_x = (tf & kTfWholePixels) ? s->draw_origin[0] : s->draw_origin[0] >> 8;
  const int64_t origin_y = (tf & kTfWholePixels) ? s->draw_origin[1] : s->draw_origin[1] >> 8;
  if (p.size() >= 2) bounds.x = clamp_coord(bounds.x + origin_x), bounds.y = clamp_coord(bounds.y + origin_y);
  if (handle_mode && s->transform_rect.w > 0 && s->transform_rect.h > 0) bounds = s->transform_rect;
  if ((s->draw_flags & kDrawElementBox) && s->element_boxes && s->element_index >= 0) {
    gbox_element_box& e = s->element_boxes[s->element_index];
    e.x0 = bounds.x, e.x1 = bounds.x + bounds.w - 1, e.y0 = bounds.y, e.y1 = bounds.y + bounds.h - 1;
  }
  // 18. Visible rectangles.
  std::vector<QeRect> rects;
  bool by_rects = false;
  if (tf & kTfVisible) {
    if (tf & kTfClipRect) {
      QeRect r{};
      by_rects = true;
      if (intersect(bounds, s->transform_rect, &r)) rects.push_back(r);
    } else if (to_screen) {
      by_rects = true;
      const int32_t n = visible_rects_rec(bounds);
      for (int32_t i = 0; i < n && visible_pieces; ++i) rects.push_back(visible_pieces[i]);
    }
    if (by_rects && rects.empty()) return 0;
  }
  // 19. Effect raster.
  int64_t shift_x = 0, shift_y = 0;
  if (s->draw_flags & (kDrawIntoSlot1 | kDrawIntoSlot2)) {
    effect_slot& e = s->effects[(s->draw_flags & kDrawIntoSlot1) ? 0 : 1];
    e.raster_x = clamp_coord(int64_t(bounds.x) - e.margin_x);
    e.raster_y = clamp_coord(int64_t(bounds.y) - e.margin_y);
    e.raster_w = clamp_coord(int64_t(bounds.w) + 2 * int64_t(e.margin_x) + 2);
    e.raster_h = clamp_coord(int64_t(bounds.h) + 2 * int64_t(e.margin_y) + 2);
    if (d->clip_on) {
      const QeRect r{clamp_coord(int64_t(e.raster_x) + (effect_offset[0] >> 8)),
                     clamp_coord(int64_t(e.raster_y) + (effect_offset[1] >> 8)), e.raster_w, e.raster_h};
      const QeRect c{d->clip_x0, d->clip_y0, d->clip_x1 - d->clip_x0 + 1, d->clip_y1 - d->clip_y0 + 1};
      QeRect hit{};
      if (!intersect(r, c, &hit)) return 0;
    }
    if (s->draw_flags & kDrawRasterOnly) return 0;
    display_rec* raster = make_effect_raster(e.raster_w, e.raster_h);
    if (!raster) return 0;
    e.raster = raster;
    vector_target = raster;
    shift_x = -int64_t(e.raster_x) * 256, shift_y = -int64_t(e.raster_y) * 256;
    rects.clear();
    by_rects = false;
    // The figure goes into the raster from here on; the surface's state stays as it was.
    d = raster;
  }
  // 20. Motion path.
  if (motion_path* m = s->motion) {
    mem_free(m->points);
    *m = motion_path{};
    const int32_t n = int32_t(p.size()) - extra;
    m->points = static_cast<path_point*>(mem_alloc(long(std::max(n, 1)) * long(sizeof(path_point))));
    if (m->points) {
      const int32_t zx = s->motion_zoom[0] ? s->motion_zoom[0] : 1, zy = s->motion_zoom[1] ? s->motion_zoom[1] : 1;
      int64_t length = 0;
      for (int32_t i = 0; i < n; ++i) {
        const int64_t x = unit == 1 ? p[size_t(i)].x : p[size_t(i)].x / 256;
        const int64_t y = unit == 1 ? p[size_t(i)].y : p[size_t(i)].y / 256;
        m->points[i] = path_point{clamp_coord(x * zx), clamp_coord(y * zy)};
        if (i > 0) {
          const GeoPoint a{m->points[i - 1].x, m->points[i - 1].y}, c{m->points[i].x, m->points[i].y};
          length += point_distance(&a, &c);
        }
      }
      m->count = n;
      m->length = int32_t(std::min<int64_t>(length, INT32_MAX));
    }
  }
  // 21. Drawing: 1/256 pixel, the origin and the pixel-centre offsets added.
  const int64_t to_256 = unit == 1 ? 256 : 1;
  const int64_t ox = int64_t(s->draw_origin[0]) * to_256 + shift_x, oy = int64_t(s->draw_origin[1]) * to_256 + shift_y;
  auto place = [&](path_point* q, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      q[i].x = clamp_coord(int64_t(q[i].x) * to_256 + ox + off_x);
      q[i].y = clamp_coord(int64_t(q[i].y) * to_256 + oy + off_y);
    }
  };
  place(p.data(), int32_t(p.size()));
  if (b.outline) place(b.outline, outline_count);
  const QeRect* clip_list = by_rects ? rects.data() : nullptr;
  const int32_t clip_n = by_rects ? int32_t(rects.size()) : 0;
  const bool face_fill = (s->flags & kStyleFace) && s->effects[1].kind == 4;
  const int32_t n = int32_t(p.size());
  int drawn = 0;
  // a. Fill.
  if (draw_fill && !face_fill && n >= 2) {
    take_part(d, s->fill_tr[0], s->fill_mode, s->fill);
    fill_polygon(d, p.data(), n, colour_of(s->fill), (s->draw_flags & kDrawFillFlag) | kFillSubPixel, clip_list, clip_n);
    drawn = 1;
  }
  // b. A glow of effect slot 2 lies over the fill, under the outline and the text.
  if (!face_points.empty() && s->effects[1].kind == kEffectGlow) {
    const uint32_t flags = s->flags;
    s->flags &= ~(kStyleOutline | kStyleTextInside | kStylePicture | kStyleMask);
    draw_figure_effect(to_screen ? nullptr : d, face_points.data(), int32_t(face_points.size()), kind, s, 2);
    s->flags = flags;
    face_points.clear();
  }
  // c. Stroked outline.
  if (b.outline && draw_pen) {
    take_part(d, s->pen_tr[0], s->pen_mode, s->pen);
    fill_polygon(d, b.outline, outline_count, colour_of(s->pen), kFillSubPixel | kFillNonZero, clip_list, clip_n);
    drawn = 1;
  }
  // d. Mask.
  coverage_mask* made_mask = nullptr;
  if (mask) {
    const path_point* src = b.outline ? b.outline : p.data();
    const int32_t src_n = b.outline ? outline_count : n;
    std::vector<path_point> copy(src, src + src_n);
    made_mask = make_mask(d, copy.data(), src_n, tf & kTfMaskWhole);
  }
  // e.-g. Once per visible rectangle.
  const int32_t passes = by_rects ? int32_t(rects.size()) : 1;
  for (int32_t k = 0; k < passes; ++k) {
    if (by_rects) {
      QeRect c{0, 0, d->width, d->height};
      if (surface_state.clip_on)
        c = QeRect{surface_state.clip[0], surface_state.clip[1], surface_state.clip[2] - surface_state.clip[0] + 1,
                   surface_state.clip[3] - surface_state.clip[1] + 1};
      QeRect r{};
      if (!intersect(rects[size_t(k)], c, &r)) continue;
      d->clip_on = 1;
      d->clip_x0 = r.x, d->clip_y0 = r.y, d->clip_x1 = r.x + r.w - 1, d->clip_y1 = r.y + r.h - 1;
    }
    if (!b.outline && draw_pen && !face_fill && n >= 1) {
      take_part(d, s->pen_tr[0], s->pen_mode, s->pen);
      d->line_style = s->line_style;
      d->line_width = thin_width;
      if (!(d->alpha == 0 && d->draw_mode == kModeAlpha)) {
        if (measure) collect_points(d, p.data(), n, thin_width);
        else surface_polyline(d, p.data(), n, uint32_t(kind) | 0x100);
        drawn = 1;
      }
      d->line_width = 1;
      if ((s->flags & kStyleEnds) && n >= 2 && !measure) {
        const uint32_t colour = colour_of(s->pen);
        if (s->line_style >> 20 & 0xff)
          (void)draw_end_stamp(geo(p[0]), geo(p[1]), colour, d, (s->line_style >> 20 & 0xff) << 12);
        if (s->line_style >> 12 & 0xff)
          (void)draw_end_stamp(geo(p[size_t(n - 1)]), geo(p[size_t(n - 2)]), colour, d, s->line_style & 0xff000);
      }
    }
    if (draw_text) {
      draw_figure_text(d, p.data(), n, s);
      drawn = 1;
    } else if (draw_picture && (b.outline ? outline_count : n) >= 3) {
      draw_figure_picture(d, b.outline ? b.outline : p.data(), s);
      drawn = 1;
    }
    if (handle_mode) {
      for (const path_point& q : p) collect(d, (q.x >> 8) - 3, (q.y >> 8) - 3, (q.x >> 8) + 3, (q.y >> 8) + 3);
      if (!measure) {
        const colour_block hc{s->handle_colour, 0, 0, 0, 0};
        take_part(d, s->handle_transparency, 0, hc);
        if (!(s->flags & kStyleNoHandleLine) && n >= 2) {
          d->line_style = pen_px < 1 || s->pen_width < 257 ? s->line_style : 0;
          surface_polyline(d, p.data(), n, uint32_t(kKindPath) | 0x100);
        }
        for (const path_point& q : p)
          if (q.marker_kind) draw_point_handle(d, s, q.x, q.y, 0, q.marker_kind == 255 ? 0 : 1);
        if (s->flags & kStyleCentre) {
          path_point c{s->rotate_centre[0], s->rotate_centre[1]};
          (void)view_transform(s, tf, &c, 1);
          place(&c, 1);
          draw_point_handle(d, s, c.x, c.y, 0, 0);
        }
      }
      drawn = 1;
    }
  }
  // 22. Closing: the frame, the mask, the face effect, the collected bounds.
  if (has_frame) {
    draw_scale(d, s, &frame, kind);
    mem_free(frame.points);
  }
  if (made_mask) append_mask(d, made_mask);
  if (!face_points.empty() && drawn) {
    d->clip_on = surface_state.clip_on;
    d->clip_x0 = surface_state.clip[0], d->clip_y0 = surface_state.clip[1];
    d->clip_x1 = surface_state.clip[2], d->clip_y1 = surface_state.clip[3];
    draw_figure_effect(to_screen ? nullptr : d, face_points.data(), int32_t(face_points.size()), kind, s, 2);
  }
  if (d->changed_box == &local && local.x1 >= local.x0 && (s->draw_flags & kDrawElementBox) && s->element_boxes &&
      s->element_index >= 0) {
    gbox_element_box& e = s->element_boxes[s->element_index];
    e.x0 = int32_t(local.x0 - origin_x), e.x1 = int32_t(local.x1 - origin_x);
    e.y0 = int32_t(local.y0 - origin_y), e.y1 = int32_t(local.y1 - origin_y);
  }
  if (!(s->draw_flags & kDrawKeepIds)) s->id_count = 0;
  return drawn;
}

int draw_vector_cached(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style) {
  const cache_pair previous = current_cache_pair;
  current_cache_pair = server_cache_pair;
  const int r = draw_vector_object(d, points, count, kind, style);
  server_cache_pair = current_cache_pair;
  current_cache_pair = previous;
  return r;
}

}  // namespace qe
