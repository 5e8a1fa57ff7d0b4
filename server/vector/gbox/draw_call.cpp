#include "server/vector/gbox/draw_call.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_forms.h"
#include "server/objects/lookup.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/window_areas.h"
#include "server/render/draw_state.h"
#include "server/render/object_colors.h"
#include "server/render/object_redraw.h"
#include "server/render/server_palette.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/animation_pass.h"
#include "server/vector/gbox/auto_view.h"
#include "server/vector/gbox/background_picture.h"
#include "server/vector/gbox/clip_lists.h"
#include "server/vector/gbox/draw_passes.h"
#include "server/vector/gbox/draw_setup.h"
#include "server/vector/gbox/element_boxes.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_sources.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/gbox_grid.h"
#include "server/vector/gbox/marked_outline.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_areas.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/screen_copy.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"

namespace qe {
namespace {

// Beyond this a box is left undrawn rather than taking the machine's memory.
inline constexpr int64_t kMaxCacheBytes = int64_t(1) << 28;
inline constexpr int32_t kGboxGrey = 0x1000000;
// A picture without a size: fixed pixel size, left and top aligned, pixel zoom,
// one unit a pixel, 1,000,000 units high ending at y = 1.
inline constexpr int32_t kDefaultViewType = 0x101102, kDefaultViewKeep = 0x10400000;
inline constexpr int32_t kDefaultWholeY = -999999, kDefaultWholeHeight = 1000000;

// The mode without the bits a call decodes: partial, animate, incremental, keep clip.
inline constexpr int32_t kKeptMode = int32_t(0x93ffffff);

bool has_changed_elements(const gbox_rec* box) {
  for (int32_t i = 0; box->changed_elements && i < box->changed_elements_room; ++i)
    if (box->changed_elements[i]) return true;
  return false;
}

int64_t row_bytes(int32_t width, int32_t depth) { return (int64_t(width) * (depth / 8) + 3) & ~int64_t(3); }

// The box's raster cache for a raster of w x h; true when it was made anew.
bool ensure_cache(gbox_rec* box, int32_t w, int32_t h, int32_t depth) {
  // A spare row and four bytes a row: the renderer may write one pixel past a run.
  const int64_t size = (row_bytes(w, depth) + 4) * (int64_t(h) + 1);
  // The depth is not kept with the cache: a deeper one must not reuse a shallow block.
  if (box->raster_cache && box->raster_width == w && box->raster_height == h &&
      _qe_block_room(box->raster_cache) >= size && !(box->stored[kGboxFlagsWord] & kGboxDrawNew))
    return false;
  mem_free(box->raster_cache);
  box->raster_cache = nullptr;
  box->raster_width = box->raster_height = 0;
  if (size > kMaxCacheBytes) {
    std::fprintf(stderr, "Sarvint9: calloc(size=%ld) failed\n", long(size));
    error_word = kAllocErrorWord;
    return false;
  }
  box->raster_cache = mem_alloc_raw(long(size));
  if (!box->raster_cache) return false;
  box->raster_width = w, box->raster_height = h;
  box->stored[kGboxFlagsWord] |= kGboxDrawNew;
  return true;
}

// Clears a transparent box to nothing, alpha included; fills others.
void fill_background(display_rec* d, const obj_rec* o) {
  if (box_transparent(o)) {
    for (int32_t y = 0; y < d->height; ++y) std::memset(d->pixels + d->rows[y], 0, size_t(d->bytes_per_line));
    return;
  }
  const uint8_t colour = uint8_t(box_background(o));
  for (int32_t y = 0; y < d->height; ++y) surface_span(d, y, 0, colour, d->width);
}

// While a grey box draws, every palette colour is its grey.
class GreyPalette {
 public:
  explicit GreyPalette(bool on) : on_(on) {
    if (!on_) return;
    auto& entries = server_palette().entries;
    saved_ = entries;
    for (auto& e : entries) e[0] = e[1] = e[2] = uint8_t((e[0] + e[1] + e[2]) / 3);
  }
  ~GreyPalette() {
    if (on_) server_palette().entries = saved_;
  }
  GreyPalette(const GreyPalette&) = delete;
  GreyPalette& operator=(const GreyPalette&) = delete;

 private:
  bool on_;
  std::array<std::array<uint8_t, 4>, 256> saved_{};
};

// The entries an animation call names: its list, else the one index its count
// carries; entries the table does not hold are left out.
std::vector<int32_t> animated_names(const gbox_rec* box, int32_t mode, int32_t count, const int32_t* names,
                                    int32_t name_count) {
  std::vector<int32_t> out;
  if (!(mode & kDrawAnimate) || !(mode & kDrawPartial) || count == -1) return out;
  if (names && name_count > 0) out.assign(names, names + name_count);
  else out.push_back(count & 0xffff);
  std::erase_if(out, [box](int32_t i) { return i < 0 || i >= box->entry_count; });
  return out;
}

inline constexpr int kFlagOffscreenRender = 235, kFlagWholePicture = 107;
inline constexpr uint32_t kAttrKeepRange = 0x1008, kAttrKeepsRaster = 0x8;

inline constexpr int kFlagViewChanged = 59, kFlagKeepCache = 185, kFlagKeepStaleCache = 186;

enum class Scrolled { no, itself, with_page };

// Whether the box scrolls: itself, or with the register page that holds it.
Scrolled scrolled(const obj_rec* object, const gbox_rec* box) {
  const obj_rec* target = scrolled_view_object();
  if (!target || (box->stored[kGboxFlagsWord] & kGboxDrawNew)) return Scrolled::no;
  if (target == object) return Scrolled::itself;
  const bool on_page = target->typ == QE_REGISTER && object->refer_to_obj == target->name &&
                       object->refer_to_nr == cur_state_index(target);
  return on_page ? Scrolled::with_page : Scrolled::no;
}

// The box is scrolled, or its window has an object taking input.
bool scrolled_or_typing(const obj_rec* object, const gbox_rec* box) {
  if (scrolled(object, box) == Scrolled::itself) return true;
  const window_rec* w = find_window_of_obj(object);
  return w && w->active_input;
}

// Whether the call only shows the raster cache as it is: while an object is
// rendered off-screen; for the refresh target; under a clip limit (a piece of
// the screen drawn again); while the state keeps caches. A cache to be drawn
// anew is shown only while flag 186 keeps even that; pending changes are
// always drawn.
bool cache_suffices(const obj_rec* object, const gbox_rec* box, int32_t kept) {
  if (!box->raster_cache || has_changed_elements(box)) return false;
  if (test_state_flag(kFlagOffscreenRender)) return true;
  // Its register scrolls, not the box: the cache does not follow the page.
  if (scrolled(object, box) == Scrolled::with_page) return false;
  const bool draw_new = box->stored[kGboxFlagsWord] & kGboxDrawNew;
  if (draw_new && !test_state_flag(kFlagKeepStaleCache)) return false;
  if (object == refreshed_object()) return true;
  if (drawing_state().clip_limit_on && !draw_new && !test_state_flag(kFlagViewChanged)) return true;
  const bool keeping = test_state_flag(kFlagKeepCache) || test_state_flag(kFlagKeepStaleCache);
  return (keeping || (!draw_new && scrolled_or_typing(object, box))) && kept != kDrawCacheOnly &&
         (object->attr & kAttrKeepsRaster);
}

// A box over a linked picture fits its view to the work area first.
void fit_view(obj_rec* object, gbox_rec* box) {
  if (test_state_flag(kFlagOffscreenRender)) return;
  area_rec a;
  if (calc_obj_work_area(object, &a, 0, 0) < 0) return;
  gbox_auto_view(object, box, std::max(a.rect[kAreaClient].w, 0), std::max(a.rect[kAreaClient].h, 0));
}

inline constexpr int kFlagDrawProtocol = 214, kFlagWebDisplay = 278, kFlagKeepAlpha = 260;

// Sets a state flag for the call when `on`, and clears it again afterwards.
class KeptStateFlag {
 public:
  KeptStateFlag(int flag, bool on) : flag_(flag), on_(on && !test_state_flag(flag)) {
    if (on_) set_state_flag(flag_);
  }
  ~KeptStateFlag() {
    if (on_) clear_state_flag(flag_);
  }
  KeptStateFlag(const KeptStateFlag&) = delete;
  KeptStateFlag& operator=(const KeptStateFlag&) = delete;

 private:
  int flag_;
  bool on_;
};

// The call's entry and exit lines in the protocol.
class Trace {
 public:
  Trace(const obj_rec* object, int32_t mode, int32_t first, int32_t count, const gbox_rec* box,
        const std::vector<int32_t>& names)
      : on_(test_state_flag(kFlagDrawProtocol)) {
    if (!on_) return;
    const DrawingState& ds = drawing_state();
    char line[160];
    if (names.size() > 1) {
      std::snprintf(line, sizeof line, "\x0c" "AnimateVectors(%d)", int(names.size()));
    } else if (names.size() == 1) {
      const gbox_name_entry& e = box->entries[names[0]];
      std::snprintf(line, sizeof line, "\x0c" "Animate(\"%.100s\",%d)", e.name ? e.name : "", e.s.value);
    } else {
      std::snprintf(line, sizeof line, "\x0c" "draw_g_obj(x=%d,y=%d,w=%d,h=%d,mode=0x%x,first=%d,n=%d)",
                    object->x + ds.origin_x, object->y + ds.origin_y, object->width, object->height, unsigned(mode),
                    first, count);
    }
    write_protocol_line(line);
  }
  ~Trace() {
    if (on_) write_protocol_line("\x9d" "done");
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

 private:
  bool on_;
};

// A picture without a size gets a default view: a linked vector object the
// one its files expect; the box's own elements one unit a pixel of the work
// area, as a client sees the box before it sets a view (a box loaded empty
// has none).
void default_view(obj_rec* object, gbox_rec* box) {
  if (box->stored[kGboxWholeRect + 2] != 0 && box->stored[kGboxWholeRect + 3] != 0) return;
  const auto* vo = static_cast<const vector_object*>(box->vector_object);
  if (box->elements && box->element_count > 0) {
    area_rec a;
    if (calc_obj_work_area(object, &a, 0, 0) < 0) return;
    const int32_t w = a.rect[kAreaClient].w, h = a.rect[kAreaClient].h;
    if (w < 1 || h < 1) return;
    const int32_t type = box->stored[kGboxViewType];
    const bool zoom = (type & 0xff) == kViewFixedPixelSize;
    const ViewGuardRelease own(object);
    set_g_view(object, -1, type, 0, 0, w, h, 0, 0, zoom ? 1 : w, zoom ? 1 : h);
    return;
  }
  if (!vo) return;
  const int32_t type = (box->stored[kGboxFlagsWord] & kDefaultViewKeep) | kDefaultViewType;
  set_g_view(object, -1, type, 0, kDefaultWholeY, vo->box_width, kDefaultWholeHeight, 0, 0, 1, 1);
}

// A transparent box keeps its alpha, and a box with named elements its
// snapshot's, which only 32-bit pixels hold.
int32_t cache_depth(const obj_rec* object, const gbox_rec* box) {
  return box_transparent(object) || box->entry_count > 0 || gbox_raster_depth(object) > 8 ? 32 : 8;
}

// The raster's size: in pixel zoom the picture pixels the work area shows
// (the copy magnifies them), in a fixed-pixel-size view the part of the work
// area the picture reaches, else the view at its zoom.
void raster_extent(obj_rec* object, const gbox_rec* box, int32_t* w, int32_t* h) {
  if (!gbox_raster_rows_up(box)) return gbox_raster_size(object, w, h);
  area_rec a;
  QeRect shown{};
  *w = *h = 0;
  if (calc_obj_work_area(object, &a, 0, 0) < 0) return;
  (void)gbox_visible_area(object, a, &shown);
  *w = shown.w, *h = shown.h;
}

// Draws the elements into the raster cache; -1 when there is no cache.
int32_t update_cache(obj_rec* object, gbox_rec* box, update_job job, const vector_element* elements, int32_t n) {
  int32_t w = 0, h = 0;
  raster_extent(object, box, &w, &h);
  if (w < 1 || h < 1) return -1;
  gbox_place_fixed_raster(box, h);
  const int32_t depth = cache_depth(object, box);
  // A whole new picture is drawn without the snapshot of the last one.
  const bool whole = !(job.mode & (kDrawPartial | kDrawIncremental)) && job.name_count == 0 && job.first == 0 &&
                     job.count >= n;
  if (box->accel_snapshot && whole) gbox_free_cache(box);
  ensure_cache(box, w, h, depth);
  if (!box->raster_cache) return -1;
  display_rec d{};
  d.bits_per_pixel = depth, d.width = w, d.height = h;
  d.bytes_per_line = int32_t(row_bytes(w, depth));
  d.row_mode = 1;
  // The copy shows the first memory row on top either way.
  surface_set_depth(static_cast<uint8_t*>(box->raster_cache), gbox_raster_rows_up(box) ? kRowsBottomUp : kRowsTopDown,
                    &d);
  const GreyPalette grey(box->stored[kGboxFlagsWord] & kGboxGrey);
  // A new cache, or a changed picture, holds nothing worth drawing over.
  if (box->stored[kGboxFlagsWord] & kGboxDrawNew) {
    job.first = 0, job.count = n, job.mode &= ~kDrawPartial;
    fill_background(&d, object);
    (void)draw_gbox_background(&d, box, box_background(object), 0, 0);
  } else if (!(job.mode & kDrawIncremental) && !(job.mode & kDrawPartial)) {
    fill_background(&d, object);
    (void)draw_gbox_background(&d, box, box_background(object), 0, 0);
  }
  // The grid goes under the figures, or over them with flag 0x100.
  const int32_t grid = box->stored[kGboxGrid];
  const bool with_grid =
      grid && !(job.mode & (kDrawPartial | kDrawIncremental)) && job.first == 0 && !gbox_pixel_zoom(box);
  if (with_grid && !(grid & kGridNotOnRefresh)) draw_gbox_grid(&d, object, 0, 0);
  if ((job.mode & kDrawPartial) && job.name_count > 0) gbox_take_entry_places(box, job.names, job.name_count);
  gbox_prepare_element_boxes(box, n, job.mode & kDrawPartial ? 0 : job.first, job.mode & kDrawPartial ? 0 : job.count);
  // The key frames follow the entries' positions as they are now.
  if (!job.pure_data) gbox_scan_animations(box, object->handle, job.name_count == 1 ? job.names[0] : -1, nullptr);
  run_passes(object, box, elements, n, &d, job);
  if (with_grid && (grid & kGridNotOnRefresh)) draw_gbox_grid(&d, object, 0, 0);
  clamp_entry_boxes(box);
  surface_free_bits(&d);
  mem_free(box->changed_elements);
  box->changed_elements = nullptr, box->changed_elements_room = 0;
  box->stored[kGboxFlagsWord] &= ~kGboxDrawNew;
  return 0;
}

// The whole picture into a client's bitmap: no cache, nothing shown, and the
// element boxes, which are places on the screen's raster, left alone.
void draw_target(obj_rec* object, gbox_rec* box, const update_job& job, const vector_element* elements, int32_t n,
                 display_rec* d) {
  gbox_element_box* const boxes = box->element_boxes;
  const int32_t box_count = box->element_box_count;
  const int32_t flags = box->stored[kGboxFlagsWord];
  box->element_boxes = nullptr, box->element_box_count = 0;
  fill_background(d, object);
  (void)draw_gbox_background(d, box, box_background(object), 0, 0);
  const int32_t grid = box->stored[kGboxGrid];
  if (grid && !(grid & kGridNotOnRefresh)) draw_gbox_grid(d, object, 0, 0);
  if (!job.pure_data) gbox_scan_animations(box, object->handle, -1, nullptr);
  run_passes(object, box, elements, n, d, job);
  if (grid && (grid & kGridNotOnRefresh)) draw_gbox_grid(d, object, 0, 0);
  box->element_boxes = boxes, box->element_box_count = box_count;
  // The screen's cache is as new or as old as it was.
  box->stored[kGboxFlagsWord] = (box->stored[kGboxFlagsWord] & ~kGboxDrawNew) | (flags & kGboxDrawNew);
}

inline constexpr int kFlagDirect = 113, kFlagRefreshList = 261;

// Whether flag 261 keeps the drawing to the global refresh list.
bool kept_to_refresh_list() { return test_state_flag(kFlagRefreshList) && !refresh_state().rects.empty(); }

// The refresh list's rectangles on the picture `p` (screen), relative to it.
std::vector<QeRect> listed_on_screen(const QeRect& p) {
  std::vector<QeRect> out;
  const DrawingState& ds = drawing_state();
  for (const QeRect& q : refresh_state().rects) {
    QeRect c{};
    if (intersect_rects({q.x + ds.origin_x, q.y + ds.origin_y, q.w, q.h}, p, &c) && c.w > 0 && c.h > 0)
      out.push_back({c.x - p.x, c.y - p.y, c.w, c.h});
  }
  return out;
}

// Drawn straight into the shadow display: boxes that need no alpha, no linked
// picture and no magnification, while the state asks for it.
bool draws_direct(const gbox_rec* box, bool transparent) {
  return test_state_flag(kFlagDirect) && cur_shadow_display && !transparent && !box->vector_object &&
         !gbox_pixel_zoom(box);
}

// The elements drawn onto the shadow display over the box's background and
// grid; no cache is made and nothing is copied.
void draw_direct(obj_rec* object, gbox_rec* box, update_job job, const vector_element* elements, int32_t n,
                 int32_t part) {
  gbox_screen s{};
  if (!gbox_screen_of(object, &s)) return;
  const QeRect& p = s.picture;
  const int32_t colour = box_background(object), grid = box->stored[kGboxGrid];
  bool whole = !(job.mode & (kDrawPartial | kDrawIncremental)) && !has_changed_elements(box);
  // Kept to the refresh list, only its rectangles are filled and drawn.
  const std::vector<QeRect> listed = whole && kept_to_refresh_list() ? listed_on_screen(p) : std::vector<QeRect>{};
  if (whole && kept_to_refresh_list()) {
    if (listed.empty()) return;
    for (const QeRect& r : listed)
      (void)surface_fill_rect(cur_shadow_display, p.x + r.x, p.y + r.y, r.w, r.h, uint32_t(colour));
    job.mode |= kDrawPartial, job.rects = listed.data(), job.rect_count = int32_t(listed.size());
    whole = false;
  }
  if (whole) {
    gbox_draw_frame(object, s, colour, part);
    (void)surface_fill_rect(cur_shadow_display, p.x, p.y, p.w, p.h, uint32_t(colour));
    if (grid && !(grid & kGridNotOnRefresh) && job.first == 0) draw_gbox_grid(nullptr, object, p.x, p.y);
  }
  job.direct = true, job.origin_x = p.x, job.origin_y = p.y;
  if (!job.pure_data) gbox_scan_animations(box, object->handle, job.name_count == 1 ? job.names[0] : -1, nullptr);
  run_passes(object, box, elements, n, cur_shadow_display, job);
  if (whole && (grid & kGridNotOnRefresh)) draw_gbox_grid(nullptr, object, p.x, p.y);
  clamp_entry_boxes(box);
  mem_free(box->changed_elements);
  box->changed_elements = nullptr, box->changed_elements_room = 0;
  box->stored[kGboxFlagsWord] &= ~kGboxDrawNew;
}

// While flag 261 holds, a drawing keeps to the global refresh list: its
// rectangles (window coordinates, y up) in the raster's pixels (rows top
// down). Empty otherwise, and for a magnified raster, which is drawn whole.
std::vector<QeRect> refresh_list_rects(obj_rec* object, gbox_rec* box) {
  std::vector<QeRect> out;
  const RefreshState& refresh = refresh_state();
  if (!kept_to_refresh_list() || gbox_pixel_zoom(box)) return out;
  area_rec a;
  if (calc_obj_work_area(object, &a, 0, 0) < 0) return out;
  QeRect p{};
  (void)gbox_visible_area(object, a, &p);
  gbox_align_picture(box->stored[kGboxViewType], a.rect[kAreaClient], &p);
  const int64_t top = int64_t(p.y) + p.h;
  const bool up = gbox_raster_rows_up(box);
  for (const QeRect& q : refresh.rects) {
    const int64_t x = int64_t(q.x) - p.x, y = up ? int64_t(q.y) - p.y : top - q.y - q.h;
    out.push_back({int32_t(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)),
                   int32_t(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)), std::clamp(q.w, 0, INT32_MAX / 2),
                   std::clamp(q.h, 0, INT32_MAX / 2)});
  }
  return out;
}

}  // namespace

int32_t draw_g_obj(obj_rec* object, int32_t mode, int32_t first, int32_t count, const QeRect* rects,
                   int32_t rect_count, const int32_t* names, int32_t name_count) {
  gbox_rec* box = object ? gbox_of_object(object) : nullptr;
  if (!box) return -1;
  const bool incremental = mode & kDrawIncremental;
  const bool partial = (mode & kDrawPartial) || has_changed_elements(box);
  const int32_t kept = mode & kKeptMode;
  const bool given_rects = rects && rect_count > 0;
  // A browser watching the web display is sent the box from its cache.
  if (test_state_flag(kFlagWebDisplay)) object->attr |= kAttrKeepsRaster;
  if (object->width < 1 || object->height < 1) return 0;
  // A pooled picture may index its names afresh: the call's names are read after it.
  const PooledPicture pooled(object, box);
  if (pooled.missing()) return -1;
  const std::vector<int32_t> call_names = animated_names(box, mode, count, names, name_count);
  const Trace trace(object, kept, first, count, box, call_names);
  const SharedElements shared(object, box);
  if (shared.missing()) return -1;
  int32_t n = shared.count();
  const vector_element* elements = shared.used() ? shared.elements() : gbox_element_array(box, &n);
  n = elements ? std::max(n, 0) : 0;
  if (first >= 1 && first > n) {
    error_word = kFirstBeyondCount;
    return -1;
  }
  first = std::max(first, 0);
  if (first >= 1 && first < n) {  // a group is drawn from its start, for its transform
    const int32_t start = g_group_start(elements, first);
    count = int32_t(std::clamp<int64_t>(int64_t(count) + first - start, 0, n));
    first = start;
  }
  if (!call_names.empty() || (test_state_flag(kFlagWholePicture) && !(object->attr & kAttrKeepRange))) {
    first = 0, count = n;
  }
  count = std::clamp(count, 0, n - first);
  bool copy_only;
  {
    // The views set here are drawn by this call.
    const ViewWithoutRedraw quiet;
    default_view(object, box);
    // The show phase of a caller that updated the cache only copies it.
    // Changes still pending in the box are drawn all the same.
    copy_only = !given_rects && cache_suffices(object, box, kept);
    if (!partial && !copy_only && !shared.used()) fit_view(object, box);
  }
  if ((mode & kDrawTargetBitmap) && vector_target) {
    update_job job{0, 0, n, nullptr, 0, nullptr, 0, shared.used()};
    job.target = true;
    draw_target(object, box, job, elements, n, vector_target);
    return 0;
  }
  // A transparent box keeps its alpha, which only 32-bit pixels hold.
  const bool transparent = box_transparent(object);
  object->attr |= kAttrKeepsRaster;
  const int32_t depth = cache_depth(object, box);
  gbox_screen screen{};
  screen.depth = depth, screen.transparent = transparent;
  // Mode 2 and partial calls leave the screen to the show phase.
  const bool shown = kept != kDrawCacheOnly && !partial && !given_rects && gbox_screen_of(object, &screen);
  // A fixed-pixel-size view gives its cache up on every call.
  copy_only = copy_only && box->raster_cache;
  const int32_t colour = box_background(object);
  if (!copy_only && draws_direct(box, transparent)) {
    const update_job job{mode, first, count, rects, rect_count, call_names.data(), int32_t(call_names.size()),
                         shared.used()};
    draw_direct(object, box, job, elements, n, kept == 1 ? 5 : 4);
    return 0;
  }
  if (shown && !incremental && !copy_only) gbox_draw_frame(object, screen, colour, kept == 1 ? 5 : 4);
  const int32_t name_total = int32_t(call_names.size());
  update_job job{mode, first, count, rects, rect_count, call_names.data(), name_total, shared.used()};
  // A drawing kept to the refresh list redraws only its rectangles of the cache.
  const std::vector<QeRect> listed = given_rects || partial ? std::vector<QeRect>{} : refresh_list_rects(object, box);
  if (!listed.empty()) job.mode |= kDrawPartial, job.rects = listed.data(), job.rect_count = int32_t(listed.size());
  // A transparent box in a window drawn through its own buffer keeps the alpha it draws.
  const KeptStateFlag alpha_kept(kFlagKeepAlpha, transparent && window_mode_bit4(object));
  if (!copy_only && update_cache(object, box, job, elements, n) < 0) return 0;
  if (shown) gbox_show_raster(box, screen);
  return 0;
}

}  // namespace qe
