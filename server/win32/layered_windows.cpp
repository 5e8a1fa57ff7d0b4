#include "server/win32/layered_windows.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "server/core/server_proto.h"
#include "server/core/window_stack.h"
#include "server/core/window_surface.h"
#include "server/forms/areas.h"
#include "server/objects/area_rec.h"
#include "server/render/display_rec.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"

namespace qe {
namespace {

constexpr int kFlagDrawProtocol = 214;

void protocol(const char* line) {
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line(line);
}

const window_rec* flushing = nullptr;

// Where each window was put at its last update, to tell the window
// manager's moves from ours.
std::unordered_map<int32_t, platform::Point>& presented() {
  static std::unordered_map<int32_t, platform::Point> places;
  return places;
}

// The premultiplied copy handed to the display, kept while windows keep their size.
platform::Surface* premultiplied(platform::Size size) {
  static std::unique_ptr<platform::Surface> dib;
  if (!dib || !(dib->size() == size)) dib = platform::Surface::create(platform::PixelFormat::Argb8888Premul, size);
  return dib.get();
}

// Rows of a window surface are top-down in memory (server y grows upwards).
void premultiply_rect(const display_rec& d, platform::Surface& dib, const platform::Rect& r) {
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const int64_t at = int64_t(y) * d.bytes_per_line + int64_t(r.left) * 4;
    if (at < 0 || at + int64_t(r.width()) * 4 > d.pixels_size) continue;
    premultiply_row(d.pixels + at, dib.row(y) + size_t(r.left) * 4, size_t(r.width()));
  }
}

// The window manager moved the window at the same size: the tree follows.
void follow_outside_move(window_rec* w, const platform::Rect& client, int32_t screen_h) {
  const int32_t y = screen_h - client.bottom;
  const int32_t dx = client.left - w->x, dy = y - w->y;
  if (dx == 0 && dy == 0) return;
  w->x += dx, w->y += dy;
  w->frame.x += dx, w->frame.y += dy;
  if (w->tree) {
    w->tree->x += dx, w->tree->y += dy;
    if (auto* a = static_cast<area_rec*>(w->area_record)) calc_window_areas(w->tree, a);
  }
}

// A flush guard that also ends the guard on every way out.
struct Guard {
  explicit Guard(const window_rec* w) { flushing = w; }
  ~Guard() { flushing = nullptr; }
};

}  // namespace

LayeredFlushes& layered_flushes() {
  static LayeredFlushes f;
  return f;
}

namespace {

// Opaque pixels lead; their run is copied whole.
size_t opaque_run(const uint8_t* source, size_t count) {
  size_t n = 0;
  // Eight at a time: they are all opaque when the alpha of their AND is.
  for (; n + 8 <= count; n += 8) {
    uint32_t p[8];
    std::memcpy(p, source + 4 * n, sizeof p);
    if (((p[0] & p[1] & p[2] & p[3] & p[4] & p[5] & p[6] & p[7]) >> 24) != 255) break;
  }
  while (n < count && source[4 * n + 3] == 255) ++n;
  return n;
}

}  // namespace

void premultiply_row(const uint8_t* source, uint8_t* dest, size_t count) {
  const auto& table = blend_table();
  for (size_t i = 0; i < count; ++i, source += 4, dest += 4) {
    if (const size_t run = opaque_run(source, count - i); run > 1) {
      std::memcpy(dest, source, run * 4);
      i += run - 1, source += 4 * (run - 1), dest += 4 * (run - 1);
      continue;
    }
    const uint8_t a = source[3];
    if (a == 0) {
      dest[0] = dest[1] = dest[2] = dest[3] = 0;
    } else if (a == 255) {
      std::copy_n(source, 4, dest);
    } else {
      for (int c = 0; c < 3; ++c) dest[c] = table[a][source[c]];
      dest[3] = a;
    }
  }
}

int32_t dwm_blur_window(platform::WindowId, int32_t) { return 0; }

int32_t flush_shadow_display(window_rec* w, const QeRect* area, int32_t mode) {
  display_rec* d = window_surface(w);
  platform::Display* display = screen_state().display.get();
  if (!d || !display || flushing == w || !w->window) return 0;
  const Guard guard(w);
  const int32_t window = w->window;
  const int32_t index = int32_t(w - window_stack().data());
  // A running buffer drawing of this record ends for the update and, unless
  // mode 1, starts again after it.
  const bool was_saved = buffer_drawing_window() == w;
  if (was_saved) restore_window_rec();
  w = find_window_by_handle(window);
  if (!w) return 0;
  (void)select_window_dc(platform::WindowId(window));
  char line[128];
  std::optional<platform::Rect> dirty;
  if (area) {
    // Relative to the window, cut to it; top-down for the display.
    const int32_t x0 = std::max(area->x - w->x, 0), x1 = std::min(area->x + area->w - w->x, d->width);
    const int32_t y0 = std::max(area->y - w->y, 0), y1 = std::min(area->y + area->h - w->y, d->height);
    std::snprintf(line, sizeof line, "flush_shadow_display(%d,x=%d,y=%d,w=%d,h=%d,mode=%d)", int(index), int(x0),
                  int(y0), int(x1 - x0), int(y1 - y0), int(mode));
    dirty = platform::Rect{x0, d->height - y1, x1, d->height - y0};
  } else {
    std::snprintf(line, sizeof line, "flush_shadow_display(%d,0,%d)", int(index), int(mode));
  }
  protocol(line);
  if (blend_table()[255][255] == 0) make_blend_table();
  const platform::WindowId id = platform::WindowId(window);
  if (!display->layered(id)) {
    if (!display->set_layered(id)) gdi_failed("SetWindowLongPtr()");
    dirty.reset();
  }
  int32_t result = 1;
  platform::Surface* dib = premultiplied({d->width, d->height});
  const int32_t screen_h = screen_state().height_1 + 1;
  // Moved by the window manager since the last update (same size): the tree
  // follows. Moved by us: the window goes to the record's place. A window
  // the window manager is resizing keeps its place and size: the resize
  // gives it a new surface when it ends.
  std::optional<platform::Point> to;
  if (const auto client = display->client_rect(id); client && client->width() == w->w && client->height() == w->h) {
    const platform::Point now{client->left, client->top};
    const auto last = presented().find(window);
    if (last != presented().end() && !(last->second == now)) follow_outside_move(w, *client, screen_h);
    const platform::Point place{w->x, screen_h - w->y - w->h};
    if (!(place == now)) to = place;
    presented()[window] = place;
  }
  if (dirty && dirty->empty()) {
    result = 0;
  } else if (!dib) {
    gdi_failed("UpdateLayeredWindow()");
    result = -1;
  } else {
    const platform::Rect r = dirty ? *dirty : dib->bounds();
    premultiply_rect(*d, *dib, r);
    if (dirty) {
      std::snprintf(line, sizeof line, "UpdateLayeredWindow(%d,%d,%d,%d)", int(r.left), int(r.top), int(r.width()),
                    int(r.height()));
      protocol(line);
    } else {
      protocol("UpdateLayeredWindow()");
    }
    if (display->update_layered(id, *dib, &r, to ? &*to : nullptr)) {
      ++layered_flushes().updates;
      layered_flushes().last_dirty = r;
    } else {
      gdi_failed("UpdateLayeredWindow()");
      result = -1;
    }
  }
  if (was_saved && mode != 1) (void)save_window_rec(w);
  protocol("flush_shadow_display() done");
  return result;
}

void forget_layered_window(platform::WindowId window) { presented().erase(int32_t(window)); }

int32_t flush_shadow_display_area(window_rec* w, const QeRect* area) { return flush_shadow_display(w, area, 0); }

void layered_update(platform::WindowId window, const platform::Surface& content) {
  if (platform::Display* d = screen_state().display.get()) (void)d->update_layered(window, content);
}

}  // namespace qe
