// What lies behind an object is painted by redrawing the window's area below
// it with the object itself hidden for the time: the window's background and
// every other object that meets the area come back in tree order.
#include "server/render/draw_background.h"

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/redraw_state.h"
#include "server/render/visible_pieces.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr int kFlagNoRefresh = 164, kFlagRefreshAnyway = 151, kFlagBackgroundPainting = 108;
constexpr int kFlagBackgroundInRefresh = 109, kFlagRegenerating = 51;
constexpr int kFlagInPlace = 18, kFlagDisabledLook = 27, kFlagDrawProtocol = 214;
constexpr uint32_t kAttrInvisible = 0x100;
constexpr char kEntryMarker = 0x0C, kExitMarker = char(0x9D);

void protocol(char marker, const char* text) {
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line((std::string(1, marker) + text).c_str());
}

bool refused(const obj_rec* o, int32_t mode) {
  if (mode & kBackgroundForced) return false;
  if (test_state_flag(kFlagNoRefresh) && !test_state_flag(kFlagRefreshAnyway) && o->typ != QE_SLIDER_BOX &&
      o->typ != QE_BITMAP)
    return true;
  if (redraw_state().window_refresh_active && !test_state_flag(kFlagBackgroundInRefresh)) return true;
  return test_state_flag(kFlagBackgroundPainting) || o == redrawn_object();
}

// The run-time flag bytes of the tree, put back when the painting is done:
// objects drawn again meanwhile must not change them.
struct KeepRuntimeFlags {
  obj_rec* head;
  std::vector<uint8_t> bytes;
  explicit KeepRuntimeFlags(obj_rec* h) : head(h) {
    for (obj_rec* o = head; o->typ != QE_END_OF_TREE; ++o) bytes.push_back(runtime_color_flags(o));
  }
  ~KeepRuntimeFlags() {
    size_t i = 0;
    for (obj_rec* o = head; o->typ != QE_END_OF_TREE && i < bytes.size(); ++o) runtime_color_flags(o) = bytes[i++];
  }
};

void regenerate(int32_t index, const QeRect& r) {
  if (r.w > 0 && r.h > 0) (void)regenerate_window(index, r.x, r.y, r.w, r.h);
}

void paint_corners(int32_t index, const QeRect& r, int32_t radius) {
  if (radius <= 0) return;
  const int32_t s = std::min({radius, r.w, r.h});
  regenerate(index, {r.x, r.y, s, s});
  regenerate(index, {r.x + r.w - s, r.y, s, s});
  regenerate(index, {r.x, r.y + r.h - s, s, s});
  regenerate(index, {r.x + r.w - s, r.y + r.h - s, s, s});
}

}  // namespace

int32_t object_corner_radius(obj_rec* obj) {
  frame_style f{};
  (void)object_frame_style(obj, &f);
  return f.kind == 4 || f.kind == 14 ? f.width : 0;
}

bool needs_underlay(const obj_rec* obj) {
  if (!obj || obj->typ == QE_FIRSTOBJECT) return false;
  return object_is_transparent(obj) || obj_window_mode(obj);
}

int32_t DrawBackground(obj_rec* obj, int32_t mode) {
  if (!obj || refused(obj, mode)) return 0;
  const int32_t index = visible_window_index(obj);
  if (index < 0) return 0;
  protocol(kEntryMarker, "DrawBackground()");
  DrawingState& ds = drawing_state();
  RedrawState& rs = redraw_state();
  const KeepFlag painting(kFlagBackgroundPainting, true);
  const KeepFlag in_place(kFlagInPlace, test_state_flag(kFlagInPlace));
  const KeepFlag disabled(kFlagDisabledLook, test_state_flag(kFlagDisabledLook));
  const KeepFlag regenerating(kFlagRegenerating, true);
  const KeepValue<int32_t> active(rs.window_refresh_active, rs.window_refresh_active);
  const KeepValue<QeRect> area(rs.refresh_area, rs.refresh_area);
  const KeepValue<uint32_t> attr(obj->attr, obj->attr | kAttrInvisible);  // not painted over itself
  // A list may be drawing with its origin moved by its scroll position.
  struct OriginBack {
    int32_t x, y;
    ~OriginBack() { set_draw_origin(x, y); }
  } const origin_back{ds.origin_x, ds.origin_y};
  if (obj->typ == QE_L_BOX)
    if (const obj_rec* head = tree_head(obj)) set_draw_origin(head->x, head->y + head->height);
  const QeRect own = object_rect(obj);
  QeRect r{own.x + ds.origin_x, own.y + ds.origin_y, own.w, own.h};
  if (rs.window_refresh_active && ds.clip_on && !intersect_rects(r, ds.clip, &r)) r.w = r.h = 0;
  draw_env* env = alloc_env();
  int32_t painted = 0;
  if (r.w > 0 && r.h > 0) {
    const KeepRuntimeFlags flags(window_stack()[size_t(index)].tree);
    const int32_t kind = mode & 0x3fff;
    if (kind == kBackgroundArea) {
      regenerate(index, r);
      painted = 1;
    } else {
      int32_t radius = object_corner_radius(obj);
      if (kind == kBackgroundCorners8) radius = std::max(radius, 8);
      paint_corners(index, r, radius);
      painted = radius > 0;
    }
  }
  free_env(env);
  protocol(kExitMarker, "done");
  return painted;
}

void redraw_area_shadowed(const window_rec* w, const QeRect& r) {
  if (!w || !w->tree || r.w <= 0 || r.h <= 0) return;
  const auto& stack = window_stack();
  const int32_t index = int32_t(w - stack.data());
  if (index < 0 || size_t(index) >= stack.size()) return;
  const int32_t area[4] = {r.x, r.y, r.w, r.h};
  shadow_handle* shadow = drawing_to_shadow() ? nullptr : begin_shadow_drawing(area, nullptr, 0x10000ff);
  regenerate(index, r);
  if (shadow) {
    (void)copy_shadow_to_window(1, area);
    (void)end_shadow_drawing(0, shadow);
  }
}

}  // namespace qe
