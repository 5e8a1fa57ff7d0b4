#include "server/win32/primitives.h"

#include <algorithm>
#include <vector>

#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/draw_state.h"
#include "server/render/visible_pieces.h"
#include "server/render/server_palette.h"
#include "server/vector/polygon.h"
#include "server/vector/polyline.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"
#include "server/vector/surface_ellipse.h"
#include "server/vector/surface_moves.h"
#include "server/vector/wide_lines.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

using platform::Point;
using platform::Rect;

display_rec* software_target() { return vector_target ? vector_target : cur_shadow_display; }

platform::WindowId window_now() {
  const WindowRecords& r = window_records();
  return r.current >= 0 && r.current < r.count ? r.records[size_t(r.current)].window : 0;
}

platform::Color colour_of(int32_t colour) { return windows_color(window_now(), colour); }

Point to_dc(int32_t x, int32_t y) {
  const DrawTargets& t = draw_targets();
  return {x - t.origin_x, t.origin_y - y};
}

// {x, y, w, h} with y the bottom row, as a DC rectangle.
Rect dc_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  const Point p = to_dc(x, y + h - 1);
  return Rect::from_xywh(p.x, p.y, w, h);
}

// Draws with a pen and brush set for the call, the previous ones back afterwards.
template <class F>
void with_pen_and_brush(platform::Canvas& c, const platform::Pen& pen, const platform::Brush& brush, F&& f) {
  const platform::Pen old_pen = c.pen();
  const platform::Brush old_brush = c.brush();
  c.set_pen(pen);
  c.set_brush(brush);
  f();
  c.set_pen(old_pen);
  c.set_brush(old_brush);
}

std::vector<Point> dc_points(const path_point* points, int32_t count, bool close) {
  std::vector<Point> out;
  out.reserve(size_t(count) + 1);
  for (int32_t i = 0; i < count; ++i) out.push_back(to_dc(points[i].x, points[i].y));
  if (close && count > 0) out.push_back(out.front());
  return out;
}

}  // namespace

void dc_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (display_rec* d = software_target()) {
    surface_wide_line(d, x0, y0, x1, y1);
    return;
  }
  platform::Canvas* c = current_canvas();
  if (!c) return;
  c->move_to(to_dc(x0, y0));
  c->line_to(to_dc(x1, y1));
}

int32_t fill_rect(const int32_t* rect) {
  if (!rect) return 0;
  const int32_t colour = fill_brush().color;
  if (display_rec* d = software_target()) return surface_fill_rect(d, rect[0], rect[1], rect[2], rect[3], uint32_t(colour));
  if (server_draw_mode == kModePixelList) {
    // Recorded instead of drawn, as the frame's pixels are.
    for (int64_t y = rect[1]; y < int64_t(rect[1]) + rect[3]; ++y)
      for (int64_t x = rect[0]; x < int64_t(rect[0]) + rect[2]; ++x)
        record_pixel(nullptr, int32_t(x), int32_t(y), uint32_t(colour));
    return 1;
  }
  platform::Canvas* c = current_canvas();
  if (!c) return 0;
  const Rect r = dc_rect(rect[0], rect[1], rect[2], rect[3]);
  const platform::Color colour_rgb = colour_of(colour);
  if (c->rop2() == platform::Rop2::Copy) {
    c->fill_rect(r, colour_rgb);
    return 1;
  }
  platform::Pen pen;
  pen.color = colour_rgb;
  with_pen_and_brush(*c, pen, platform::Brush{platform::BrushStyle::Solid, colour_rgb}, [&] { c->rectangle(r); });
  return 1;
}

void mark_drawn_rect(const int32_t* rect) {
  if (!rect || software_target() || server_draw_mode == kModePixelList) return;
  platform::Canvas* c = current_canvas();
  if (!c) return;
  const Rect device = c->to_device(dc_rect(rect[0], rect[1], rect[2], rect[3])).intersected(c->clip().bounds());
  if (!device.empty()) c->surface().mark_damage(device);
}

void screen_rect_frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (server_draw_mode == kModePixelList) {
    // The frame's pixels go to the pixel list through a surface without pixels.
    display_rec d{};
    const DrawingState& s = drawing_state();
    const DisplaySize size = display_size();
    d.width = size.max_x + 1, d.height = size.max_y + 1;
    d.clip_on = 1;
    if (s.clip_on) {
      d.clip_x0 = s.clip.x, d.clip_y0 = s.clip.y;
      d.clip_x1 = s.clip.x + s.clip.w - 1, d.clip_y1 = s.clip.y + s.clip.h - 1;
    } else {
      d.clip_x1 = size.max_x, d.clip_y1 = size.max_y;
    }
    d.draw_mode = kModePixelList;
    d.line_style = line_state().style;
    d.line_width = line_state().width;
    const int32_t first = pixel_list.count;
    surface_rect(&d, x0, y0, x1 - x0, y1 - y0);
    // The engine records list pixels beyond its clip; the frame keeps only those inside.
    if (!pixel_list.entries || pixel_list.count < first) return;  // the list started anew
    int32_t kept = first;
    for (int32_t i = first; i < pixel_list.count; ++i) {
      const pixel_entry& e = pixel_list.entries[i];
      if (e.x >= d.clip_x0 && e.x <= d.clip_x1 && e.y >= d.clip_y0 && e.y <= d.clip_y1)
        pixel_list.entries[kept++] = e;
    }
    pixel_list.count = kept;
    return;
  }
  platform::Canvas* c = current_canvas();
  if (!c) return;
  const Point p[5] = {to_dc(x0, y0), to_dc(x0, y1), to_dc(x1, y1), to_dc(x1, y0), to_dc(x0, y0)};
  c->move_to(p[0]);
  for (int i = 1; i < 5; ++i) c->line_to(p[i]);
}

void draw_polygon(const path_point* points, int32_t count, int32_t fill, int32_t frame, uint32_t flags) {
  if (!points || count <= 0) return;
  if (display_rec* d = software_target()) {
    std::vector<path_point> copy(points, points + count);
    fill_polygon(d, copy.data(), count, uint32_t(fill), flags, nullptr, 0);
    if (frame != -1) {
      const int32_t saved = d->color;
      d->color = frame;
      surface_polyline(d, copy.data(), count, flags);
      d->color = saved;
    }
    return;
  }
  platform::Canvas* c = current_canvas();
  if (!c) return;
  const std::vector<Point> pts = dc_points(points, count, false);
  platform::Pen null_pen;
  null_pen.style = platform::PenStyle::Null;
  if (fill != -1) {
    with_pen_and_brush(*c, null_pen, platform::Brush{platform::BrushStyle::Solid, colour_of(fill)},
                       [&] { c->polygon(pts); });
  }
  const int32_t outline = frame != -1 ? frame : fill;
  if (outline == -1) return;
  platform::Pen pen = c->pen();
  pen.color = colour_of(outline);
  const std::vector<Point> closed = dc_points(points, count, true);
  with_pen_and_brush(*c, pen, c->brush(), [&] { c->polyline(closed); });
}

void dc_polyline(int32_t count, const path_point* points, uint32_t flags) {
  if (!points || count <= 0) return;
  if (display_rec* d = software_target()) {
    std::vector<path_point> copy(points, points + count);
    surface_polyline(d, copy.data(), count, flags);
    return;
  }
  if (platform::Canvas* c = current_canvas()) c->polyline(dc_points(points, count, false));
}

void draw_ellipse(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill, int32_t frame) {
  if (display_rec* d = software_target()) {
    surface_ellipse(d, x, y, w, h, 0, 0, fill, frame);
    return;
  }
  platform::Canvas* c = current_canvas();
  if (!c) return;
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  const Point bottom_left = to_dc(x, y);
  const Rect box = Rect::from_xywh(bottom_left.x, bottom_left.y + 1 - h, w, h);
  if (w <= 1 && h <= 1) {
    c->set_pixel({box.left, box.top}, colour_of(fill == -1 ? line_state().color : fill));
    return;
  }
  if (fill == -1) {
    c->arc(box, {box.left - 1, 0}, {box.left - 1, 0});
    return;
  }
  platform::Pen pen = c->pen();
  if (frame == -1 && fill == -1) pen.style = platform::PenStyle::Null;
  pen.color = colour_of(frame != -1 ? frame : fill);
  with_pen_and_brush(*c, pen, platform::Brush{platform::BrushStyle::Solid, colour_of(fill)},
                     [&] { c->ellipse(box); });
}

void set_pixel(int32_t x, int32_t y, int32_t colour) {
  display_rec* d = software_target();
  if (!d) {
    // A window drawn through its own buffer takes the pixel there.
    const int32_t index = draw_targets().stack_index;
    const auto& stack = window_stack();
    if (index >= 0 && size_t(index) < stack.size() && stack[size_t(index)].buffer_surface) {
      const window_rec& w = stack[size_t(index)];
      d = static_cast<display_rec*>(w.buffer_surface);
      x -= w.x, y -= w.y;
    }
  }
  if (d) {
    if (x < d->clip_x0 || x > d->clip_x1 || y < d->clip_y0 || y > d->clip_y1) return;
    const pixel_op write = d->op_pixel ? d->op_pixel : select_pixel_writer(d);
    write(d, x, y, uint32_t(colour));
    return;
  }
  platform::Canvas* c = current_canvas();
  if (!c) return;
  const Point p = to_dc(x, y);
  const uint8_t t = draw_transparency;
  if (t == 0 || t == 255 || screen_state().palette_display) {
    c->set_pixel(p, colour_of(colour));
    return;
  }
  // Blended with what is there: new = t * source + (255 - t) * old.
  const auto old = c->get_pixel(p);
  if (!old) return;
  platform::Color src = colour_of(colour);
  const platform::Rgb s = src.rgb;
  if (blend_table()[255][255] == 0) make_blend_table();
  const auto& table = blend_table();
  const platform::Rgb mixed{uint8_t(table[t][s.r] + table[255 - t][old->r]),
                            uint8_t(table[t][s.g] + table[255 - t][old->g]),
                            uint8_t(table[t][s.b] + table[255 - t][old->b])};
  c->set_pixel(p, mixed);
}

void scroll_dc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t new_x, int32_t new_y) {
  platform::Canvas* c = current_canvas();
  if (!c) return;
  const DisplaySize s = display_size();
  const int32_t sw = s.max_x + 1, sh = s.max_y + 1;
  // Cut what lies outside the screen from the source and the destination alike.
  auto cut = [&](int32_t& a, int32_t& b, int32_t& len, int32_t limit) {
    const int32_t low = std::min(a, b);
    if (low < 0) a -= low, b -= low, len += low;
    const int32_t high = std::max(a, b) + len - limit;
    if (high > 0) len -= high;
  };
  cut(x, new_x, w, sw);
  cut(y, new_y, h, sh);
  if (w < 1 || h < 1) return;
  if (rect_list.items && rect_list.count < rect_list.capacity) rect_list.items[rect_list.count++] = {new_x, new_y, w, h};
  const Rect src = dc_rect(x, y, w, h);
  const Rect dst = dc_rect(new_x, new_y, w, h);
  const Rect area{std::min(src.left, dst.left), std::min(src.top, dst.top), std::max(src.right, dst.right),
                  std::max(src.bottom, dst.bottom)};
  // The area outside the source that the move leaves behind stays as it was.
  const platform::Region saved = c->clip();
  c->set_clip(area);
  (void)c->scroll(area, new_x - x, y - new_y);
  c->set_clip(saved);
}

namespace {

// The device clip inclusive corners make; the whole screen opens the clip.
Rect clip_of_corners(const platform::Canvas& c, int32_t y0, int32_t x0, int32_t x1, int32_t y1) {
  const DisplaySize s = display_size();
  const Rect whole = c.surface().bounds();
  if (x0 <= 0 && y0 <= 0 && x1 >= s.max_x && y1 >= s.max_y) return whole;
  const DrawTargets& t = draw_targets();
  const int32_t left = std::min(x0, x1) - t.origin_x, right = std::max(x0, x1) - t.origin_x + 1;
  const int32_t top = t.origin_y - std::max(y0, y1), bottom = t.origin_y - std::min(y0, y1) + 1;
  return Rect{left, top, right, bottom}.intersected(whole);
}

}  // namespace

void select_clip_rect(int32_t y0, int32_t x0, int32_t x1, int32_t y1) {
  if (display_rec* d = software_target()) {
    d->clip_x0 = std::max(x0, 0), d->clip_y0 = std::max(y0, 0);
    d->clip_x1 = std::min(x1, d->width - 1), d->clip_y1 = std::min(y1, d->height - 1);
    return;
  }
  platform::Canvas* c = current_canvas();
  if (!c || draw_targets().paint_dc) return;
  // Drawing state saved and put back selects the same clip again and again.
  const Rect clip = clip_of_corners(*c, y0, x0, x1, y1);
  if (c->clip().rect_count() == 1 && c->clip().bounds() == clip) return;
  c->set_clip(clip);
}

bool clip_selected_around(int32_t y0, int32_t x0, int32_t x1, int32_t y1, const QeRect& box) {
  if (software_target() || server_draw_mode == kModePixelList) return false;
  const platform::Canvas* c = current_canvas();
  if (!c || draw_targets().paint_dc || c->clip().rect_count() != 1) return false;
  const Rect clip = clip_of_corners(*c, y0, x0, x1, y1);
  const Rect fill = c->to_device(dc_rect(box.x, box.y, box.w, box.h));
  return c->clip().bounds() == clip && !fill.empty() && fill.intersected(clip) == fill;
}

void restore_clip(int32_t flag) {
  if (flag) return reselect_clip();
  const DisplaySize d = display_size();
  select_clip_rect(0, 0, d.max_x, d.max_y);
}

}  // namespace qe
