#include "server/core/window_surface.h"

#include <cstdio>
#include <cstring>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/forms/window_frames.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/render/display_rec.h"
#include "server/render/gradients.h"
#include "server/render/visible_pieces.h"
#include "server/vector/surface.h"
#include "server/win32/display_open.h"
#include "server/win32/layered_windows.h"

namespace qe {
namespace {

constexpr uint32_t kAttrKeepPosition = 0x2;
constexpr int kFlagDrawProtocol = 214;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// What save_window_rec changes, to be put back by restore_window_rec.
struct BufferSave {
  int32_t window;  // the record, found again by its window id
  int32_t x, y;
  QeRect frame;
  int32_t tree_x, tree_y;
  uint32_t tree_attr;
  display_rec* target;
  QeRect clip;
  int32_t clip_on;
  int32_t origin_x, origin_y;
  int32_t cover;
};
BufferSave* active_save = nullptr;

bool saving_applies(const window_rec* w) {
  if (!w->buffer_surface || !valid(w->tree)) return false;
  if (get_window_buffer_mode(w->tree)) return true;
  return w->icon_kind != 0 || ((w->flags & kWindowModal) && w->focus_state == 3);
}

area_rec* areas_of(window_rec* w) {
  if (!w->area_record) {
    w->area_record = mem_alloc(long(sizeof(area_rec)));
    if (w->area_record) calc_window_areas(w->tree, static_cast<area_rec*>(w->area_record));
  }
  return static_cast<area_rec*>(w->area_record);
}

void relayout(window_rec* w) {
  if (area_rec* a = static_cast<area_rec*>(w->area_record)) calc_window_areas(w->tree, a);
  (void)select_window_area(w->tree, 0);
}

void protocol(const char* line) {
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line(line);
}

QeRect outer_of(const area_rec& a) {
  return a.rect[kAreaOuter].w > 0 && a.rect[kAreaOuter].h > 0 ? a.rect[kAreaOuter] : a.rect[kAreaObject];
}

bool same(const QeRect& a, const QeRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// A surface's pixels held between renew_window_buffer and the new surface:
// a window-sized block freed and asked for again costs its page faults on
// every redraw.
struct HeldPixels {
  bool holding = false;  // a renewal runs: free_window_buffer hands its block here
  uint8_t* pixels = nullptr;
  long size = 0;
};
HeldPixels& held() {
  static HeldPixels h;
  return h;
}

uint8_t* take_held_pixels(long size) {
  HeldPixels& h = held();
  if (!h.pixels || h.size != size) return nullptr;
  uint8_t* p = h.pixels;
  h.pixels = nullptr, h.size = 0;
  std::memset(p, 0, size_t(size));
  return p;
}

}  // namespace

int32_t create_window_buffer(window_rec* w, int32_t width, int32_t height) {
  if (!w || width <= 0 || height <= 0) return -1;
  if (w->buffer_surface) free_window_buffer(w);
  display_rec* d = create_display(width, height, 32);
  if (!d) return -1;
  const long size = long(d->bytes_per_line) * height;
  // mem_alloc reports a failure with the calloc message and the error word.
  auto* pixels = take_held_pixels(size);
  if (!pixels) pixels = static_cast<uint8_t*>(mem_alloc(size));
  if (!pixels || size > INT32_MAX) {
    mem_free(pixels);
    mem_free(d);
    return -1;
  }
  surface_set_depth(pixels, kRowsBottomUp, d);
  d->pixels = pixels;
  d->pixels_size = int32_t(size);
  w->buffer_surface = d;
  return 0;
}

display_rec* window_surface(const window_rec* w) { return w ? static_cast<display_rec*>(w->buffer_surface) : nullptr; }

void free_window_buffer(window_rec* w) {
  if (!w) return;
  if (active_save && active_save->window == w->window) restore_window_rec();
  free_gradient(static_cast<gradient_record*>(w->gradient));
  w->gradient = nullptr;
  if (display_rec* d = window_surface(w)) {
    if (cur_shadow_display == d) cur_shadow_display = nullptr;
    surface_free_bits(d);
    HeldPixels& h = held();
    if (h.holding && !h.pixels && d->pixels) {
      h.pixels = d->pixels, h.size = long(d->pixels_size);
    } else {
      mem_free(d->pixels);
    }
    mem_free(d);
    w->buffer_surface = nullptr;
  }
  if (platform::Display* display = screen_state().display.get())
    if (w->window) (void)display->set_shape(platform::WindowId(w->window), nullptr);
}

void renew_window_buffer(window_rec* w) {
  end_renewed_window_buffer();
  held().holding = true;
  free_window_buffer(w);
  held().holding = false;
}

void end_renewed_window_buffer() {
  HeldPixels& h = held();
  mem_free(h.pixels);
  h = HeldPixels{};
}

void* save_window_rec(window_rec* w) {
  if (active_save || !w || !saving_applies(w)) return nullptr;
  if (!areas_of(w)) return nullptr;
  auto* s = static_cast<BufferSave*>(mem_alloc(long(sizeof(BufferSave))));
  if (!s) return nullptr;
  obj_rec* tree = w->tree;
  DrawingState& ds = drawing_state();
  *s = {w->window, w->x, w->y, w->frame, tree->x, tree->y, tree->attr, cur_shadow_display,
        ds.clip, ds.clip_on, ds.origin_x, ds.origin_y, cover_by_windows};
  // The window's rectangle becomes the surface: its bottom left at 0, 0.
  tree->x -= w->x, tree->y -= w->y;
  tree->attr &= ~kAttrKeepPosition;
  w->frame.x -= w->x, w->frame.y -= w->y;
  w->x = w->y = 0;
  cur_shadow_display = window_surface(w);
  // Windows above lie elsewhere on the screen, not over the surface.
  cover_by_windows = 0;
  active_save = s;
  relayout(w);
  return s;
}

void restore_window_rec() {
  BufferSave* s = active_save;
  if (!s) return;
  active_save = nullptr;
  window_rec* w = find_window_by_handle(s->window);
  if (w && valid(w->tree)) {
    w->tree->x = s->tree_x, w->tree->y = s->tree_y;
    w->tree->attr = (w->tree->attr & ~kAttrKeepPosition) | (s->tree_attr & kAttrKeepPosition);
    w->x = s->x, w->y = s->y, w->frame = s->frame;
  }
  cur_shadow_display = s->target;
  cover_by_windows = s->cover;
  DrawingState& ds = drawing_state();
  ds.origin_x = s->origin_x, ds.origin_y = s->origin_y;
  if (w && valid(w->tree)) relayout(w);
  ds.clip = s->clip, ds.clip_on = s->clip_on;
  mem_free(s);
}

window_rec* buffer_drawing_window() { return active_save ? find_window_by_handle(active_save->window) : nullptr; }

void update_transparent_window(const QeRect* area, window_rec* w, int32_t flush) {
  if (!w || !valid(w->tree)) return;
  area_rec* areas = areas_of(w);
  if (!areas) return;
  const QeRect old{w->x, w->y, w->w, w->h};
  QeRect now = old;
  if (!area) {
    calc_window_areas(w->tree, areas);
    now = outer_of(*areas);
  }
  const bool changed = !same(now, old);
  QeRect redraw;
  if (!intersect_rects(area ? *area : now, now, &redraw) || redraw.w <= 0 || redraw.h <= 0) return;
  if (changed) {
    // The new frame gets a surface of its size and is drawn whole.
    w->x = now.x, w->y = now.y, w->w = now.w, w->h = now.h;
    redraw = now;
    if (!window_surface(w) || window_surface(w)->width != now.w || window_surface(w)->height != now.h)
      (void)create_window_buffer(w, now.w, now.h);
  }
  const int32_t window = w->window;
  if (save_window_rec(w)) {
    if (test_state_flag(kFlagDrawProtocol)) {
      char line[160];
      const rsc_rec* r = current_rsc_rec();
      std::snprintf(line, sizeof line, "update_transparent_window(\"%s\",nr=%d)", r && r->name ? r->name : "",
                    int(w - window_stack().data()));
      protocol(line);
    }
    DrawingState& ds = drawing_state();
    const QeRect saved_limit = ds.clip_limit;
    const int32_t saved_limit_on = ds.clip_limit_on;
    ds.clip_limit = {redraw.x - now.x, redraw.y - now.y, redraw.w, redraw.h};
    ds.clip_limit_on = 1;
    set_clip(&ds.clip_limit);
    const QeRect part = ds.clip_limit;
    draw_buffered_window_frame(w->tree, &part);
    (void)form_draw(w->tree->name, w->task, -1, 0, -1);
    ds.clip_limit = saved_limit, ds.clip_limit_on = saved_limit_on;
    restore_window_rec();
  }
  w = find_window_by_handle(window);
  if (w && flush) (void)flush_shadow_display(w, changed ? nullptr : &redraw, 1);
  protocol("update_transparent_window() done");
}

}  // namespace qe
