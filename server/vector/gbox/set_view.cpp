#include "server/vector/gbox/set_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/forms/gestures.h"
#include "server/forms/standin_forms.h"
#include "server/objects/lookup.h"
#include "server/objects/window_areas.h"
#include "server/render/object_redraw.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_boxes.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/view_reports.h"
#include "server/vector/gbox/view_state.h"
#include "server/core/command_table.h"
#include "server/core/window_stack.h"
#include "server/forms/gestures.h"
#include "server/objects/resources.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

inline constexpr int32_t kNotGbox = 0x0f0ad602;
inline constexpr int kFlagTrace = 214, kFlagResizeApplied = 251, kFlagTempVector = 257, kFlagOwnBars = 262,
                     kFlagWindowDraws = 263, kFlagGesture = 270, kFlagRenderToBitmap = 283, kFlagZooming = 301,
                     kFlagRefit = 282;
inline constexpr uint32_t kAttrNoBarsManaged = 0x80, kAttrNoBars = 0x800, kAttrHidden = 0x2000100;
inline constexpr int32_t kGridFromViewEdge = 0x8;
inline constexpr int32_t kModeStrip = 0x40000002;

// The box whose view is being redrawn further up the call chain.
obj_rec* view_guard = nullptr;
int32_t sync_running = 0;
obj_rec* sync_source = nullptr;

void trace(const char* line) {
  if (test_state_flag(kFlagTrace)) write_protocol_line(line);
}

// The view arithmetic of one call: what was asked and what follows from it.
struct View {
  int32_t kind = 0, type = 0;
  int32_t whole[4] = {};
  int32_t view[4] = {};
  int32_t area_w = 0, area_h = 0;
  int32_t vis_w = 0, vis_h = 0;
  bool need_h = false, need_v = false;
};

bool work_area(obj_rec* o, int32_t* w, int32_t* h) {
  area_rec a;
  if (calc_obj_work_area(o, &a, -1, -1) < 0) return false;
  *w = a.rect[kAreaClient].w, *h = a.rect[kAreaClient].h;
  return true;
}

void set_bars(obj_rec* o, const View& v) {
  if (o->attr & kAttrNoBarsManaged) return;
  o->elements = int16_t(o->elements & ~(kBarVertical | kBarHorizontal));
  if (o->attr & kAttrNoBars) return;
  if (v.need_v) o->elements = int16_t(o->elements | kBarVertical);
  if (v.need_h) o->elements = int16_t(o->elements | kBarHorizontal);
}

int64_t ceil_div(int64_t a, int64_t b) { return b > 0 ? (a + b - 1) / b : a; }

void visible_size(const gbox_rec* box, View& v, bool pixel_zoom) {
  const int32_t zx = v.view[2], zy = v.view[3];
  const int32_t* z = box->zoom_pairs;
  v.vis_w = int32_t(int64_t(v.area_w) * z[1] / std::max(z[0], 1));
  v.vis_h = int32_t(int64_t(v.area_h) * z[3] / std::max(z[2], 1));
  if (pixel_zoom && zx >= 2) v.vis_w = int32_t(ceil_div(v.area_w, zx));
  if (pixel_zoom && zy >= 2) v.vis_h = int32_t(ceil_div(v.area_h, zy));
  v.vis_w = std::min(v.vis_w, v.whole[2]);
  v.vis_h = std::min(v.vis_h, v.whole[3]);
  if (v.type & kViewExtentX) v.vis_w = v.whole[2];
  if (v.type & kViewExtentY) v.vis_h = v.whole[3];
}

void set_pair(gbox_rec* box, int axis, int32_t z) {
  box->zoom_pairs[2 * axis] = z >= 1 ? z : 1;
  box->zoom_pairs[2 * axis + 1] = z >= 1 ? 1 : -z;
}

// Fixed pixel size: the view words are zoom factors.
void fixed_pixel_size(obj_rec* o, gbox_rec* box, GboxViewState& st, View& v) {
  const bool pixel_zoom = v.type & kViewPixelZoom;
  const int32_t zx = v.view[2], zy = v.view[3];
  if (pixel_zoom && !test_state_flag(kFlagZooming)) {
    if (zx >= 1 && int64_t(v.whole[0]) + v.whole[2] - v.view[0] < ceil_div(v.area_w, zx))
      v.whole[2] = int32_t(ceil_div(v.area_w, zx) + v.view[0] - v.whole[0]);
    else if (zx <= -1 && (int64_t(v.whole[0]) + v.whole[2] - v.view[0]) / -zx < v.area_w)
      v.whole[2] = int32_t(int64_t(v.view[0]) - v.whole[0] + int64_t(v.area_w) * -zx);
    if (zy >= 1 && (int64_t(v.view[1]) - v.whole[1]) * zy < v.area_h) {
      const int64_t top = int64_t(v.whole[1]) + v.whole[3];
      const int64_t h = ceil_div(v.area_h, zy) + top - v.view[1];
      v.whole[3] = int32_t(std::min<int64_t>(h, INT32_MAX));
      v.whole[1] = int32_t(top - v.whole[3]);
    }
    const int32_t* client = st.client_whole;
    if (client[3] > 0 && v.whole[3] > client[3]) {
      const int64_t top = int64_t(v.whole[1]) + v.whole[3];
      v.whole[3] = client[3];
      v.whole[1] = int32_t(top - v.whole[3]);
    }
    if (client[3] > 0) v.whole[1] = std::max(v.whole[1], client[1]);
  }
  set_pair(box, 0, zx);
  set_pair(box, 1, zy);
  for (int pass = 0; pass < 3; ++pass) {
    visible_size(box, v, pixel_zoom);
    v.need_v = v.vis_h < v.whole[3];
    v.need_h = v.vis_w < v.whole[2];
    set_bars(o, v);
    if (!work_area(o, &v.area_w, &v.area_h)) break;
  }
  visible_size(box, v, pixel_zoom);
  if (!pixel_zoom) {
    const int64_t bottom = int64_t(v.whole[1]) + v.whole[3];
    if (v.type & kViewAlignBottom) {
      v.view[1] = int32_t(std::min<int64_t>(v.view[1], bottom - 1));
      v.view[1] = int32_t(std::max<int64_t>(v.view[1], int64_t(v.whole[1]) - 1 + v.vis_h));
    } else {
      v.view[1] = int32_t(std::min<int64_t>(v.view[1], bottom - v.vis_h));
      v.view[1] = std::max(v.view[1], v.whole[1]);
    }
    v.view[0] = int32_t(std::min<int64_t>(v.view[0], int64_t(v.whole[0]) + v.whole[2] - v.vis_w));
    v.view[0] = std::max(v.view[0], v.whole[0]);
  }
  int32_t y = v.view[1];
  if (v.type & kViewAlignBottom) y = zy < -1 ? v.view[1] - v.vis_h - zy : v.view[1] + 1 - v.vis_h;
  const int32_t computed[6] = {v.view[0], y, v.vis_w, v.vis_h, zx, zy};
  std::copy_n(computed, 6, st.fixed_view);
}

// Anisotropic and isotropic views: the view rectangle is in picture units.
// False when an API call repeats the stored view.
void scaled_view(obj_rec* o, gbox_rec* box, View& v, uint32_t raw_type) {
  for (int a = 0; a < 2; ++a) {
    v.view[2 + a] = std::clamp(v.view[2 + a], 1, std::max(v.whole[2 + a], 1));
    v.view[a] = std::max(v.view[a], v.whole[a]);
  }
  if (v.view[2] >= 2 && v.view[3] >= 2) {
    v.need_h = v.view[2] < v.whole[2];
    v.need_v = v.view[3] < v.whole[3];
    set_bars(o, v);
    work_area(o, &v.area_w, &v.area_h);
  }
  const int32_t* z = box->zoom_pairs;
  if ((raw_type & kViewKeepZoom) && (raw_type & 0xff) != kViewKeepType) {
    if (v.view[2] != box->stored[kGboxViewRect + 2] || test_state_flag(kFlagRefit)) {
      v.view[2] = int32_t(int64_t(std::max(z[1], 1)) * v.area_w / std::max(z[0], 1));
      v.view[3] = int32_t(int64_t(std::max(z[3], 1)) * v.area_h / std::max(z[2], 1));
    }
    if (v.view[3] >= v.whole[3]) {
      const int64_t top = int64_t(v.whole[1]) + v.whole[3];
      v.whole[3] = v.view[3];
      v.whole[1] = int32_t(top - v.whole[3]);
      v.need_v = false;
    }
    if (v.view[2] >= v.whole[2]) v.whole[2] = v.view[2], v.need_h = false;
  }
  if (v.kind == kViewIsotrop && v.view[2] >= 2 && v.view[3] >= 2 && v.area_h > 0) {
    const double r = double(v.area_w) / v.area_h;
    const int32_t extent = v.type & (kViewExtentX | kViewExtentY);
    if (extent == kViewExtentX) {
      v.view[3] = int32_t(double(v.area_h) * v.view[2] / std::max(v.area_w, 1));
    } else if (extent == kViewExtentY) {
      v.view[2] = int32_t(double(v.area_w) * v.view[3] / v.area_h);
    } else if (r <= double(v.view[2]) / v.view[3]) {
      v.view[3] = int32_t(v.view[2] / (r - r * 0.000001));
      if (v.view[3] > v.whole[3]) v.view[3] = v.whole[3], v.view[2] = int32_t(v.whole[3] * r);
    } else {
      v.view[2] = int32_t((r + r * 0.000001) * v.view[3]);
      if (v.view[2] > v.whole[2]) v.view[2] = v.whole[2], v.view[3] = int32_t(v.whole[2] / r);
    }
    v.need_h = v.view[2] < v.whole[2];
    v.need_v = v.view[3] < v.whole[3];
  }
  v.view[2] = std::max(v.view[2], 1), v.view[3] = std::max(v.view[3], 1);
  set_bars(o, v);
  if (!(raw_type & kViewKeepZoom)) {
    int32_t p[4] = {v.area_w, v.view[2], v.area_h, v.view[3]};
    if (v.kind == kViewIsotrop) p[2] = p[0], p[3] = p[1];
    reduce_ratio(&p[0], &p[1], v.whole[2]);
    reduce_ratio(&p[2], &p[3], v.whole[3]);
    std::copy_n(p, 4, box->zoom_pairs);
  }
  v.vis_w = v.view[2], v.vis_h = v.view[3];
}

// Scroll ranges and positions in pixels, and the view offsets.
void scroll_state(gbox_rec* box, GboxViewState& st, View& v) {
  const bool top = v.type & kViewAlignBottom;
  if (v.vis_w < v.whole[2]) {
    st.scroll_range[1] = gbox_scale_coord(box, v.whole[2] - v.vis_w, 0);
    st.scroll_pos[1] = std::min(gbox_scale_coord(box, v.view[0] - v.whole[0], 0), st.scroll_range[1]);
  }
  if (v.vis_h < v.whole[3]) {
    const int32_t range = gbox_scale_coord(box, v.whole[3] - v.vis_h, 1);
    int32_t pos = top ? gbox_scale_coord(box, v.whole[1] + v.whole[3] - 1 - v.view[1], 1)
                      : range - gbox_scale_coord(box, v.view[1] - v.whole[1], 1);
    if (pos > range) {
      pos = range;
      v.view[1] = v.whole[1] + v.whole[3] - v.vis_h - gbox_scale_coord(box, pos, 3) + (top ? v.vis_h - 1 : 0);
    } else if (pos < 0) {
      pos = 0;
      v.view[1] = v.whole[1] + v.whole[3] - gbox_scale_coord(box, v.area_h, 3);
    }
    st.scroll_range[0] = range, st.scroll_pos[0] = pos;
  }
  if (scrolled_view_object()) return;
  for (int a = 0; a < 2; ++a) {
    const int32_t p = gbox_scale_coord(box, std::abs(v.view[a]), a);
    box->view_offset[a] = v.view[a] < 0 ? p : -p;
  }
}

// Moves the cached pixels by the change of position and draws the strip
// they uncover; false when the cache cannot be scrolled.
bool scroll_graphic(obj_rec* o, gbox_rec* box, int32_t dx, int32_t dy) {
  if (test_state_flag(kFlagTrace)) {
    char line[80];
    std::snprintf(line, sizeof line, "\x0cScrollGraphic(x=%d,y=%d)\n", dx, dy);
    write_protocol_line(line);
  }
  if (!box->raster_cache || !box->element_boxes || gbox_pixel_zoom(box) ||
      (box->accel_snapshot && box->accel_count != 0))
    return false;
  const int32_t w = box->raster_width, h = box->raster_height;
  if (std::abs(dx) >= w || std::abs(dy) >= h) return false;
  if (ScrollBitmap(static_cast<uint8_t*>(box->raster_cache), w, h, dx, dy) != 0) return false;
  // The bitmap moves in memory rows; the boxes and the strip are in the raster's own rows.
  const int32_t ry = gbox_raster_rows_up(box) ? -dy : dy;
  gbox_shift_element_boxes(box, dx, ry);
  for (int32_t i = 0; box->entries && i < box->entry_count; ++i) {
    gbox_name_entry& e = box->entries[i];
    e.bounds[0] += dx, e.bounds[1] += dx, e.bounds[2] += ry, e.bounds[3] += ry;
    for (int32_t k = 0; e.sub_rects && k < e.sub_count; ++k) {
      int32_t* r = e.sub_rects + 4 * k;
      r[0] += dx, r[1] += ry, r[2] += dx, r[3] += ry;
    }
  }
  QeRect strip{0, 0, w, h};
  if (dx) strip.w = std::abs(dx), strip.x = dx > 0 ? 0 : w + dx;
  if (ry) strip.h = std::abs(ry), strip.y = ry > 0 ? 0 : h + ry;
  obj_rec* saved_target = scrolled_view_object();
  set_scrolled_view_object(o);
  gbox_clear_draw_new(box);
  draw_g_obj(o, kModeStrip, 0, kAllElements, &strip, 1, nullptr, 0);
  set_scrolled_view_object(saved_target);
  obj_rec* saved_refresh = refreshed_object();
  refreshed_object() = o;
  _obj_draw(o);
  refreshed_object() = saved_refresh;
  (void)httpd_scroll_area(o, QeRect{0, 0, w, h}, dx, dy);
  trace("\x9dScrollGraphic() done\n");
  return true;
}

struct Before {
  int32_t whole[4], view[4], pos[2];
};

void redraw(obj_rec* o, gbox_rec* box, const GboxViewState& st, const Before& b, const View& v) {
  if (!(box->stored[kGboxFlagsWord] & kGboxDrawNew)) return;
  const bool same_frame = std::equal(b.whole, b.whole + 4, v.whole) && b.view[2] == v.view[2] &&
                          b.view[3] == v.view[3];
  const bool both = b.view[0] != v.view[0] && b.view[1] != v.view[1];
  const int32_t grid = box->stored[9];
  if (same_frame && !both && !(grid & kGridFromViewEdge)) {
    const int32_t dx = b.pos[1] - st.scroll_pos[1], dy = st.scroll_pos[0] - b.pos[0];
    if ((dx || dy) && scroll_graphic(o, box, dx, dy)) return;
  }
  if (test_state_flag(kFlagRenderToBitmap)) return;
  view_guard = o;
  gbox_free_cache(box);
  gbox_set_draw_new(box);
  if (!test_state_flag(kFlagWindowDraws)) _obj_draw(o);
  view_guard = nullptr;
}

bool may_redraw(const obj_rec* o, bool api, bool changed) {
  // A box being drawn shows its new view in that drawing.
  if (ViewWithoutRedraw::depth() > 0 || redrawn_object() == o || test_state_flag(kFlagResizeApplied) || test_state_flag(kFlagTempVector) ||
      !obj_is_visible(o))
    return false;
  return !(api && changed && (o->attr & kAttrHidden));
}

void sync_views(obj_rec* o) {
  if (sync_running || test_state_flag(58) || sync_source == o) return;
  obj_rec* saved = sync_source;
  if (!sync_source) sync_source = o;
  sync_running = 1;
  sync_linked_zoom(o, 0x100);
  sync_linked_zoom(o, 0x800);
  sync_running = 0;
  sync_source = saved;
}

// The defaults of four -1 words, the zoom factors and the whole picture from a linked vector object.
void fill_defaults(const gbox_rec* box, View& v) {
  auto all = [](const int32_t* r) { return r[0] == -1 && r[1] == -1 && r[2] == -1 && r[3] == -1; };
  if (all(v.whole)) std::copy_n(box->stored + kGboxWholeRect, 4, v.whole);
  if (all(v.view)) {
    std::copy_n(box->stored + kGboxViewRect, 4, v.view);
    if (v.kind == kViewFixedPixelSize) v.view[2] = v.view[3] = 1;
  }
  v.whole[2] = v.whole[2] == INT32_MIN ? INT32_MAX : std::abs(v.whole[2]);
  v.whole[3] = v.whole[3] == INT32_MIN ? INT32_MAX : std::abs(v.whole[3]);
  const auto* vo = static_cast<const vector_object*>(box->vector_object);
  if (vo && (v.type & kViewExtentX)) v.whole[0] = vo->box_x, v.whole[2] = std::max(vo->box_width, 1);
  if (vo && (v.type & kViewExtentY)) v.whole[1] = vo->box_y, v.whole[3] = std::max(vo->box_height, 1);
}

int32_t apply(obj_rec* o, int32_t id, uint32_t raw_type, const int32_t whole[4], const int32_t view[4], bool api) {
  if (!o) return -1;
  if (o->typ != QE_G_BOX) {
    error_word = kNotGbox;
    return -1;
  }
  gbox_rec* box = gbox_of_object(o);
  if (!box || view_guard == o) return -1;
  int32_t* s = box->stored;
  GboxViewState& st = gbox_view_state(box);
  View v;
  std::copy_n(whole, 4, v.whole);
  std::copy_n(view, 4, v.view);
  v.kind = int32_t(raw_type & 0xff);
  v.type = v.kind == kViewKeepType ? s[kGboxViewType] : int32_t(raw_type & ~kViewKeepZoom);
  if (v.kind == kViewKeepType) v.kind = s[kGboxViewType] & 0xff;
  const bool from_client = api;
  if (api && v.type == s[kGboxViewType] && std::equal(whole, whole + 4, s + kGboxWholeRect) &&
      view[2] == s[kGboxViewRect + 2] && view[3] == s[kGboxViewRect + 3])
    api = false;
  if (test_state_flag(kFlagTrace)) {
    char line[200];
    std::snprintf(line, sizeof line, "\x0cset_g_view(%d,%d,typ=0x%x,%d,%d,%d,%d,%d,%d,%d,%d) zoom=%d",
                  int(o->name), int(id), unsigned(raw_type), whole[0], whole[1], whole[2], whole[3], view[0],
                  view[1], view[2], view[3], int(o->zoom));
    write_protocol_line(line);
  }
  fill_defaults(box, v);
  int32_t requested[4];
  std::copy_n(v.whole, 4, requested);
  if (v.whole[2] == 0 || v.whole[3] == 0) {
    trace("\x9dreturn = -1, (1)");
    return -1;
  }
  if (v.kind == kViewFixedPixelSize) {
    if (api) std::copy_n(v.whole, 4, st.client_whole);
    for (int a = 0; a < 2; ++a) {
      int32_t& z = v.view[2 + a];
      if (z == 0 || (z > 10 && z >= (a ? o->height : o->width))) z = 1;
    }
  } else {
    for (int a = 0; a < 2; ++a) {
      v.view[2 + a] = std::min(v.view[2 + a], v.whole[2 + a]);
      v.view[a] = std::max(v.view[a], v.whole[a]);
      v.view[a] = int32_t(std::min<int64_t>(v.view[a], int64_t(v.whole[a]) + v.whole[2 + a] - v.view[2 + a]));
    }
  }
  const int16_t saved_bars = o->elements;
  if (!(o->attr & kAttrNoBarsManaged))
    o->elements = (o->attr & kAttrNoBars) ? 0 : int16_t(o->elements & ~(kBarVertical | kBarHorizontal));
  if (!work_area(o, &v.area_w, &v.area_h) || v.area_w < 1 || v.area_h < 1) {
    o->elements = saved_bars;
    trace("\x9dreturn = -1, (2)");
    return -1;
  }
  Before before;
  std::copy_n(s + kGboxWholeRect, 4, before.whole);
  std::copy_n(s + kGboxViewRect, 4, before.view);
  before.pos[0] = st.scroll_pos[0], before.pos[1] = st.scroll_pos[1];
  if ((raw_type & 0xff) != kViewKeepType)
    s[kGboxFlagsWord] = (s[kGboxFlagsWord] & ~kViewFlagBits) | (v.type & kViewFlagBits);
  if (v.kind == kViewFixedPixelSize) {
    s[kGboxViewType] = v.type;
    fixed_pixel_size(o, box, st, v);
  } else {
    View limited = v;
    for (int a = 0; a < 2; ++a) {
      limited.view[2 + a] = std::clamp(limited.view[2 + a], 1, limited.whole[2 + a]);
      limited.view[a] = std::max(limited.view[a], limited.whole[a]);
    }
    if (from_client && v.type == s[kGboxViewType] && std::equal(limited.whole, limited.whole + 4, s + kGboxWholeRect) &&
        std::equal(limited.view, limited.view + 4, s + kGboxViewRect)) {
      o->elements = saved_bars;
      trace("\x9dreturn = 0, (3)");
      return 0;
    }
    scaled_view(o, box, v, raw_type);
    s[kGboxViewType] = v.type;
  }
  if (box->raster_cache && (box->raster_width != v.area_w || box->raster_height != v.area_h)) {
    gbox_free_cache(box);
    gbox_set_draw_new(box);
  }
  const bool top = v.type & kViewAlignBottom;
  // A box drawn without bars (attribute 0x800) still scrolls by command: the need counts.
  if (!v.need_v) v.view[1] = top ? v.whole[1] + v.whole[3] - 1 : v.whole[1];
  if (!v.need_h && !(v.type & kViewPixelZoom)) v.view[0] = v.whole[0];
  scroll_state(box, st, v);
  std::copy_n(v.whole, 4, s + kGboxWholeRect);
  std::copy_n(v.view, 4, s + kGboxViewRect);
  const bool changed = !std::equal(before.whole, before.whole + 4, v.whole) ||
                       !std::equal(before.view, before.view + 4, v.view) || saved_bars != o->elements ||
                       before.pos[0] != st.scroll_pos[0] || before.pos[1] != st.scroll_pos[1];
  if (changed) gbox_set_draw_new(box);
  if (may_redraw(o, api, changed)) redraw(o, box, st, before, v);
  snap_to_picture(box, requested, v.kind);
  show_view_coordinates(o, box);
  sync_views(o);
  if (!test_state_flag(kFlagGesture)) {
    std::copy_n(v.view, 4, st.last_view);
    if (!scrolled_view_object()) o->zoom = 0;
  }
  gbox_view_state_seen(box);
  report_view_change(o, box, before.view);
  trace("\x9dreturn = 0, (4)");
  return 0;
}

}  // namespace

int32_t set_g_view(obj_rec* object, int32_t id, int32_t type, int32_t whole_x, int32_t whole_y, int32_t whole_w,
                   int32_t whole_h, int32_t view_x, int32_t view_y, int32_t view_w, int32_t view_h) {
  if (id != -1 || !object) return -1;
  const int32_t whole[4] = {whole_x, whole_y, whole_w, whole_h}, view[4] = {view_x, view_y, view_w, view_h};
  return apply(object, id, uint32_t(type), whole, view, false);
}

int32_t set_g_view_of(int32_t tree, int32_t id, int32_t type, const int32_t whole[4], const int32_t view[4]) {
  return apply(find_obj(tree, id), id, uint32_t(type), whole, view, true);
}

ViewGuardRelease::ViewGuardRelease(const obj_rec* object) : held_(view_guard == object ? view_guard : nullptr) {
  if (held_) view_guard = nullptr;
}

ViewGuardRelease::~ViewGuardRelease() {
  if (held_) view_guard = held_;
}

void gbox_show(obj_rec* object) {
  obj_rec* saved = view_guard;
  view_guard = object;
  _obj_draw(object);
  view_guard = saved;
}

void gbox_apply_stored_view(obj_rec* object) {
  gbox_rec* box = object ? gbox_of_object(object) : nullptr;
  if (!box) return;
  const bool was = test_state_flag(kFlagResizeApplied);
  if (!was) set_state_flag(kFlagResizeApplied);  // the caller draws
  const int32_t* s = box->stored;
  (void)set_g_view(object, -1, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  if (!was) clear_state_flag(kFlagResizeApplied);
}

namespace handlers {

int32_t set_g_view(Call& call) {
  int32_t whole[4], view[4];
  for (int i = 0; i < 4; ++i) whole[i] = int32_t(call.arg[3 + i]), view[i] = int32_t(call.arg[7 + i]);
  return set_g_view_of(int32_t(call.arg[0]), int32_t(call.arg[1]), int32_t(call.arg[2]), whole, view);
}

}  // namespace handlers
}  // namespace qe
