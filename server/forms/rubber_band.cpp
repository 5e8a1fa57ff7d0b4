#include "server/forms/rubber_band.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "library/trace/debug_channel.h"
#include "platform/display.h"
#include "platform/gfx.h"
#include "server/core/design_colors.h"
#include "server/forms/frame_events.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"

namespace qe {

int32_t grid_size = 0;
int32_t grid_origin_x = 0, grid_origin_y = 0;
int32_t rubber_band_shown = 0;
int32_t rubber_band_restored = 0;

namespace {

constexpr int kFlagFocusAlways = 61, kFlagFocusInset = 147;
constexpr int32_t kXorModeDraw = 1;
constexpr int32_t kDottedStyle = 2;
constexpr int32_t kBandColour = 15, kListColour = 14;
constexpr int32_t kXorColour8Bit = 35, kXorColourNone = 255;

// What mode -99 draws again.
struct SavedOutline {
  bool present = false;
  std::vector<outline_point> points;
  int32_t offset_x = 0, offset_y = 0;
  int32_t rings = 1;
  QeRect rect{};
};
SavedOutline saved;

int32_t screen_height() { return screen_state().height_1 + 1; }

// The screen as one device context: every shown window of ours gets the
// part of the figure over it, in its own client coordinates. An XOR figure
// drawn twice leaves each window as it was.
template <class Draw>
bool on_screen(Draw&& draw) {
  platform::Display* d = screen_state().display.get();
  if (!d) return false;
  for (platform::WindowId id : d->stacking_order()) {
    if (!d->visible(id)) continue;
    const auto client = d->client_rect(id);
    platform::Canvas* canvas = d->client_canvas(id);
    if (!client || !canvas) continue;
    const platform::Region clip = canvas->clip();
    const platform::Point origin = canvas->origin();
    const platform::Pen pen = canvas->pen();
    const platform::Rop2 rop = canvas->rop2();
    canvas->reset_clip();
    canvas->set_origin({-client->left, -client->top});
    draw(*canvas);
    canvas->set_clip(clip);
    canvas->set_origin(origin);
    canvas->set_pen(pen);
    canvas->set_rop2(rop);
  }
  d->flush();
  return true;
}

// Server rectangle (y up) to the screen's (y down).
platform::Rect to_screen(int32_t x, int32_t y, int32_t w, int32_t h) {
  return platform::Rect::from_xywh(x, screen_height() - (y + h), w, h);
}
platform::Point to_screen(int32_t x, int32_t y) { return {x, screen_height() - 1 - y}; }

platform::Color palette_colour(int32_t index) {
  const auto& e = server_palette().entries[size_t(index) & 0xff];
  return platform::Rgb{e[2], e[1], e[0]};
}

// Kind 1 lines and kind 2 rectangles from point to point, XOR on the screen.
void draw_point_list_xor(const std::vector<outline_point>& points, int32_t ox, int32_t oy) {
  const int32_t colour = server_palette().palette_size < 15 ? kBandColour : kListColour;
  (void)on_screen([&](platform::Canvas& c) {
    c.set_rop2(platform::Rop2::Xor);
    c.set_pen(platform::Pen{platform::PenStyle::Solid, 1, palette_colour(colour), platform::LineCap::Round, platform::LineJoin::Round});
    c.set_brush(platform::Brush{platform::BrushStyle::Null, platform::Rgb{}});
    for (size_t i = 1; i < points.size(); ++i) {
      const outline_point& a = points[i - 1];
      const outline_point& b = points[i];
      const platform::Point p0 = to_screen(a.x - ox, a.y - oy), p1 = to_screen(b.x - ox, b.y - oy);
      if (b.kind == kOutlineLine) {
        c.move_to(p0);
        c.line_to(p1);
      } else if (b.kind == kOutlineRect) {
        c.rectangle({std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x) + 1,
                     std::max(p0.y, p1.y) + 1});
      }
    }
  });
}

void draw_point_list(const std::vector<outline_point>& points, int32_t ox, int32_t oy) {
  for (size_t i = 1; i < points.size(); ++i) {
    const outline_point& a = points[i - 1];
    const outline_point& b = points[i];
    if (b.kind == kOutlineLine) draw_line(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
    else if (b.kind == kOutlineRect)
      draw_rect(std::min(a.x, b.x) - ox, std::min(a.y, b.y) - oy, std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1,
                -1);
  }
}

void draw_rings(const QeRect& r, int32_t rings, bool xor_mode) {
  for (int32_t k = 0; k < std::max(rings, 1); ++k) {
    const int32_t x = r.x + k, y = r.y + k, w = r.w - 2 * k, h = r.h - 2 * k;
    if (w <= 0 || h <= 0) break;
    if (xor_mode) (void)focus_outline(x, y, w, h);
    else draw_rect(x, y, w, h, -1);
  }
}

void draw_saved() {
  const bool xor_mode = server_draw_mode == kXorModeDraw;
  const int32_t eight_bit = screen_state().bits <= 8;
  if (xor_mode) {
    (void)set_line_style(kDottedStyle);
    (void)set_colors(kBandColour, kBandColour);
    if (eight_bit) xor_colour = kXorColour8Bit;
  }
  rubber_band_shown ^= 1;
  if (!saved.points.empty()) {
    if (xor_mode) draw_point_list_xor(saved.points, saved.offset_x, saved.offset_y);
    else draw_point_list(saved.points, saved.offset_x, saved.offset_y);
  } else {
    draw_rings(saved.rect, saved.rings, xor_mode);
  }
  if (xor_mode && eight_bit) xor_colour = kXorColourNone;
}

}  // namespace

int32_t snap_to_grid(int32_t value) {
  if (grid_size < 2) return value;
  const int32_t half = (grid_size - 1) / 2;
  return grid_size * ((value >= 0 ? value + half : value - half) / grid_size);
}

int32_t focus_outline(int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t focus_width = design_state().settings.focus_style;
  if (focus_width <= 0 && !test_state_flag(kFlagFocusAlways) && !test_state_flag(kFlagFocusInset)) return 0;
  if (width < 0) x += width, width = -width;
  if (height < 0) y += height, height = -height;
  const platform::Rect r = to_screen(x, y, width, height);
  // Rings go on while the ring left is wider and higher than 2 pixels.
  const int32_t fitting = (std::min(r.width(), r.height()) - 1) / 2;
  const int32_t rings = std::min(std::max(focus_width, 1), std::max(fitting, 0));
  if (rings == 0) return 0;
  platform::Display* d = screen_state().display.get();
  if (!d || !d->screen_xor_outline(r, rings)) {
    qe_dll_printf("DrawFocusRect() failed\n");
    return 0;
  }
  return 1;
}

void draw_rubber_band(int32_t mode, int32_t offset_x, int32_t offset_y, const outline_point* points, int32_t count,
                      int32_t rings) {
  if (mode == kRubberBandErase) {
    if (rubber_band_restored || !saved.present) return;
    draw_saved();
    rubber_band_restored = 1;
    return;
  }
  if (rubber_band_restored) return;
  saved.present = true;
  saved.points.assign(points, points + (points && count > 0 ? count : 0));
  saved.offset_x = offset_x, saved.offset_y = offset_y;
  saved.rings = rings;
  saved.rect = new_window_rect;
  draw_saved();
}

void size_outline(int32_t part, int32_t rings) {
  constexpr int32_t kWholeWindow = 10;
  if (rings >= 2) {
    draw_rubber_band(0, 0, 0, nullptr, 0, rings);
    return;
  }
  const QeRect r = new_window_rect;
  if (server_draw_mode == kXorModeDraw) (void)focus_outline(r.x, r.y, r.w, r.h);
  else if (part == kWholeWindow || r.w <= 0 || r.h <= 0) draw_line(r.x, r.y, r.x + r.w, r.y + r.h);
  else draw_rect(r.x, r.y, r.w, r.h, -1);
  rubber_band_shown ^= 1;
}

void forget_rubber_band() {
  saved = SavedOutline{};
  rubber_band_restored = 0;
  rubber_band_shown = 0;
}

}  // namespace qe
