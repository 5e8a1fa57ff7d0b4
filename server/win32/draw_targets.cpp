#include "server/win32/draw_targets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/trace/debug_channel.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_forms.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/render/shadow_displays.h"
#include "server/render/visible_pieces.h"
#include "server/vector/standin_raster.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/layered_windows.h"
#include "server/win32/standin_win32.h"
#include "server/win32/windows.h"

namespace qe {

const int32_t kRowTableMarker[4] = {int32_t(0xff439eb2), 0, 0, 0};

namespace {

constexpr int kFlagDibShadows = 181;
constexpr int kFlagKeepClip = 311;  // the clip is not reset to the screen

platform::Display* display() { return screen_state().display.get(); }

bool iconic(platform::WindowId w) {
  platform::Display* d = display();
  const auto s = d ? d->state(w) : std::nullopt;
  return s && s->minimized;
}

void set_window_origin(const window_dc_rec& r) {
  DrawTargets& t = draw_targets();
  t.origin_x = r.client_x;
  t.origin_y = display_size().screen_height - 1 - r.client_top;
}

platform::WindowId window_now_id() {
  const WindowRecords& r = window_records();
  return r.current > 0 && r.current < r.count ? r.records[size_t(r.current)].window : 0;
}

platform::Canvas* window_canvas() {
  const WindowRecords& r = window_records();
  platform::Display* d = display();
  if (!d || r.current <= 0 || r.current >= r.count) return nullptr;
  return d->client_canvas(r.records[size_t(r.current)].window);
}

// The whole client area of the current window in server coordinates.
bool current_window_area(int32_t* out) {
  const WindowRecords& r = window_records();
  if (r.current <= 0 || r.current >= r.count) return false;
  const window_dc_rec& w = r.records[size_t(r.current)];
  out[0] = w.client_x;
  out[1] = display_size().screen_height - w.client_top - w.client_height;
  out[2] = w.client_width, out[3] = w.client_height;
  return true;
}

// Server rectangle -> shadow-local top-left corner.
platform::Point shadow_local(const ShadowBitmap& s, int32_t x, int32_t y, int32_t h) {
  return {x - s.rect[0], (s.rect[1] + s.rect[3] - 1) - (y + h - 1)};
}

void leave_shadow(ShadowBitmap* s) {
  DrawTargets& t = draw_targets();
  t.shadow = nullptr;
  t.origin_x = s->saved_origin_x, t.origin_y = s->saved_origin_y;
  set_shadow_canvas(nullptr);
  sync_screen_target();
}

}  // namespace

// The raster engine draws to the screen through the same DC and origin.
void sync_screen_target() {
  const DrawTargets& t = draw_targets();
  screen_target.window_dc = current_canvas();
  screen_target.window_x = t.origin_x;
  screen_target.window_height = t.origin_y;
}


DrawTargets& draw_targets() {
  static DrawTargets t;
  return t;
}

int32_t select_window_dc(platform::WindowId window) {
  DrawTargets& t = draw_targets();
  if (t.suspended) return 0;
  if (t.paint_dc || t.shadow) {
    t.stack_index = -1;
    return 0;
  }
  WindowRecords& r = window_records();
  int32_t index = window ? window_record_index(window) : 0;
  if (index < 0 || index >= std::max(r.count, 1)) return -1;
  if (index > 0 && iconic(window)) index = 0;
  if (index == r.current && index != 0) return 0;
  r.current = index;
  apply_selections();
  set_window_origin(r.records[size_t(index)]);
  sync_screen_target();
  if (index == 0) return -1;
  // An auxiliary window does not count as the task's own.
  if (r.records[size_t(index)].aux_mode == 0) note_task_last_window(current_task(), int32_t(window));
  return 1;
}

void follow_current_window() {
  const DrawTargets& t = draw_targets();
  const WindowRecords& r = window_records();
  // Off-screen drawing keeps its own origin until it ends.
  if (!t.shadow && !t.paint_dc && r.current >= 0 && r.current < std::max(r.count, 1))
    set_window_origin(r.records[size_t(r.current)]);
  sync_screen_target();
}

platform::WindowId open_window_and_select(int32_t x, int32_t y, int32_t w, int32_t h, int32_t,
                                          platform::WindowId parent, int32_t mode, const char16_t* title,
                                          int32_t parent_id) {
  const DrawingState saved = drawing_state();
  const platform::WindowId window = OpenWindow(x, y, w, h, parent, mode, title, parent_id);
  if (!window || mode == kModeTaskButton) return window;
  select_window_dc(window);
  if (display_rec* d = vector_target ? vector_target : cur_shadow_display) d->draw_mode = 0;
  set_draw_mode(0);
  if (!test_state_flag(kFlagKeepClip)) {
    const DisplaySize s = display_size();
    set_clip_xywh(0, 0, s.max_x + 1, s.max_y + 1);
  }
  DrawingState& now = drawing_state();
  now.clip_on = saved.clip_on;
  now.clip_limit_on = saved.clip_limit_on;
  now.clip_limit = saved.clip_limit;
  set_clip_xywh(saved.clip.x, saved.clip.y, saved.clip.w, saved.clip.h);
  return window;
}

namespace {

int32_t select_stack_window(window_rec* w) {
  if (!w) return -1;
  DrawTargets& t = draw_targets();
  if (t.suspended == 1 || t.paint_dc || t.shadow) return 0;
  if (select_window_dc(platform::WindowId(w->window)) < 0) return -1;
  t.stack_index = int32_t(w - window_stack().data());
  drawing_state().target_window_index = t.stack_index;
  set_clip_xywh(w->x, w->y, w->w, w->h);
  return w->window;
}

}  // namespace

int32_t select_object_window(const obj_rec* tree) { return select_stack_window(find_window_of_obj(tree)); }

int32_t select_object_window_id(int32_t window) { return select_stack_window(find_window_by_handle(window)); }

void alpha_blend_displays(const display_rec* d, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w,
                          int32_t h) {
  platform::Canvas* c = current_canvas();
  if (!c || !d || !d->pixels || !d->rows || d->bytes_per_pixel != 4 || sx < 0 || sy < 0) return;
  w = std::min(w, d->width - sx);
  h = std::min(h, d->height - sy);
  if (w <= 0 || h <= 0) return;
  auto tmp = platform::Surface::create(platform::PixelFormat::Argb8888Premul, {w, h});
  if (!tmp) {
    qe_dll_printf("AlphaBlend() failed, %s", std::strerror(ENOMEM));
    return;
  }
  for (int32_t k = 0; k < h; ++k) {
    const int64_t at = d->rows[sy + h - 1 - k] + int64_t(sx) * 4;
    if (at < 0 || at + int64_t(w) * 4 > d->pixels_size) continue;
    const uint8_t* in = d->pixels + at;
    uint8_t* out = tmp->row(k);
    for (int32_t i = 0; i < w; ++i, in += 4, out += 4) {
      const uint32_t a = in[3];
      for (int ch = 0; ch < 3; ++ch) out[ch] = uint8_t(in[ch] * a / 255);
      out[3] = uint8_t(a);
    }
  }
  const DrawTargets& t = draw_targets();
  c->alpha_blend({x - t.origin_x, t.origin_y - y - h + 1}, *tmp, platform::Rect::from_xywh(0, 0, w, h));
}

int32_t drawing_to_shadow() { return draw_targets().shadow ? 1 : 0; }

shadow_handle* begin_shadow_drawing(const int32_t* area, const int32_t* second, int32_t flags) {
  if (flags & kShadowAsDisplay) {
    int32_t r[4];
    if (area) std::copy_n(area, 4, r);
    shadow_display_entry* e = CreateShadowDisplay(area ? r : nullptr, nullptr, 0);
    if (!e) return nullptr;
    auto* h = new shadow_handle;
    h->display = e;
    return h;
  }
  DrawTargets& t = draw_targets();
  if (t.shadow || !window_canvas()) return nullptr;
  const bool row_table = !(flags & kShadowRowTable) && (second == kRowTableMarker || (area && second));
  if (row_table) second = nullptr;
  int32_t r[4];
  const bool layered = !area && !second;
  if (layered) {
    if (!current_window_area(r)) return nullptr;
  } else {
    std::copy_n(second ? second : area, 4, r);
  }
  if (r[2] <= 0 || r[3] <= 0) return nullptr;
  auto s = std::make_unique<ShadowBitmap>();
  s->layered = layered;
  s->dib = layered || row_table || (flags & kShadowRowTable) || test_state_flag(kFlagDibShadows);
  const platform::PixelFormat f = s->dib ? platform::PixelFormat::Argb8888 : platform::PixelFormat::Xrgb8888;
  s->surface = platform::Surface::create(f, {r[2], r[3]});
  if (!s->surface) return nullptr;
  s->canvas = std::make_unique<platform::Canvas>(*s->surface);
  std::copy_n(r, 4, s->rect);
  s->saved_origin_x = t.origin_x, s->saved_origin_y = t.origin_y;
  if (row_table || (flags & kShadowRowTable)) {
    // The area starts with what the window shows.
    platform::Canvas* w = window_canvas();
    const platform::Point at{r[0] - t.origin_x, t.origin_y - (r[1] + r[3] - 1)};
    s->canvas->blit({0, 0}, w->surface(), platform::Rect::from_xywh(at.x, at.y, r[2], r[3]));
    (void)s->surface->take_damage();  // a copy of the window is not new drawing
  }
  if (!(flags & kShadowRowTable)) t.origin_x = r[0], t.origin_y = r[1] + r[3] - 1;
  t.shadow = s.release();
  set_shadow_canvas(t.shadow->canvas.get());
  sync_screen_target();
  auto* h = new shadow_handle;
  h->bitmap = t.shadow;
  return h;
}

int32_t end_shadow_drawing(int32_t value, shadow_handle* handle) {
  if (!handle) return value;
  int32_t result = 1;
  if (ShadowBitmap* s = handle->bitmap) {
    // The window's layered content is taken over by the update, not kept recorded.
    if (s->layered && draw_targets().shadow == s) layered_update(window_now_id(), *s->surface);
    if (draw_targets().shadow == s) leave_shadow(s);
    delete s;
  }
  if (handle->display) DestroyShadowDisplay(handle->display);
  delete handle;
  return result;
}

int32_t copy_shadow_to_window(int32_t partial, const int32_t* rect) {
  const DrawTargets& t = draw_targets();
  ShadowBitmap* s = t.shadow;
  platform::Canvas* w = window_canvas();
  if (!s || !w) return 0;
  const int32_t* src = rect ? rect : s->rect;
  if (!partial && !rect) src = s->rect;
  int32_t r[4];
  std::copy_n(src, 4, r);
  if (!rect_intersection(r[0], r[1], r[2], r[3], s->rect[0], s->rect[1], s->rect[2], s->rect[3], &r[0], &r[1],
                         &r[2], &r[3]))
    return 1;
  const platform::Region saved = w->clip();
  w->reset_clip();
  auto copy = [&](const QeRect& c) {
    const platform::Point from = shadow_local(*s, c.x, c.y, c.h);
    const platform::Point to{c.x - s->saved_origin_x, s->saved_origin_y - (c.y + c.h - 1)};
    w->blit(to, *s->surface, platform::Rect::from_xywh(from.x, from.y, c.w, c.h));
  };
  const QeRect area{r[0], r[1], r[2], r[3]};
  if (pieces_preset && visible_pieces && visible_count > 0) {
    // One copy per visible piece: windows above keep their pixels.
    for (int32_t i = 0; i < visible_count; ++i) {
      QeRect c;
      if (intersect_rects(visible_pieces[i], area, &c) && c.w > 0 && c.h > 0) copy(c);
    }
  } else {
    copy(area);
  }
  w->set_clip(saved);
  return 1;
}

parked_target* swap_shadow_target(parked_target* parked) {
  DrawTargets& t = draw_targets();
  if (t.shadow && !parked) {
    auto* p = new parked_target{t.shadow, t.origin_x, t.origin_y};
    leave_shadow(t.shadow);
    return p;
  }
  if (parked && !t.shadow) {
    t.shadow = parked->bitmap;
    t.origin_x = parked->origin_x, t.origin_y = parked->origin_y;
    set_shadow_canvas(t.shadow->canvas.get());
    sync_screen_target();
    delete parked;
  }
  return nullptr;
}

int32_t alpha_blend_window(const int32_t* rect, int32_t transparency) {
  DrawTargets& t = draw_targets();
  ShadowBitmap* s = t.shadow;
  platform::Canvas* w = window_canvas();
  if (!s || !s->dib || !w || !rect) return 0;
  int32_t r[4];
  if (!rect_intersection(rect[0], rect[1], rect[2], rect[3], s->rect[0], s->rect[1], s->rect[2], s->rect[3], &r[0],
                         &r[1], &r[2], &r[3]))
    return 0;
  const uint32_t a = uint32_t(255 - std::clamp(transparency, 0, 255));
  const platform::Point from = shadow_local(*s, r[0], r[1], r[3]);
  for (int32_t y = from.y; y < from.y + r[3]; ++y) {
    uint8_t* p = s->surface->row(y) + size_t(from.x) * 4;
    for (int32_t x = 0; x < r[2]; ++x, p += 4) {
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * a / 255);
      p[3] = uint8_t(a);
    }
  }
  // The colours are premultiplied now: the blend takes them as they are.
  platform::Surface& own = *s->surface;
  auto premul = platform::Surface::wrap(platform::PixelFormat::Argb8888Premul, own.size(), own.row(0), own.stride(),
                                        own.stride() * size_t(own.height()));
  const platform::Point to{r[0] - s->saved_origin_x, s->saved_origin_y - (r[1] + r[3] - 1)};
  if (!premul) {
    qe_dll_printf("AlphaBlend() failed, %s", std::strerror(ENOMEM));
    return 0;
  }
  w->alpha_blend(to, *premul, platform::Rect::from_xywh(from.x, from.y, r[2], r[3]));
  return 1;
}

}  // namespace qe
