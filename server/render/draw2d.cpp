#include "server/render/draw2d.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "server/core/memory.h"
#include "server/core/window_buffers.h"
#include "server/core/standin_server.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/draw_state.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/text/char_script.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/vector/standin_raster.h"
#include "server/win32/standin_win32.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

constexpr int kFlagNoFills = 63;
constexpr int kFlagNoBackgroundBelow = 273;
constexpr uint32_t kOpacityAsTransparency = 1u << 29;
constexpr int32_t kRingLineStyle = 0x2000;
constexpr int kFlagEngraved = 27;
constexpr int32_t kTabWidth = 8;
constexpr int32_t kEngravedPlain = 7;

display_rec* colour_target() { return vector_target ? vector_target : cur_shadow_display; }

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Normalises a negative extent: the rectangle lies on the other side of the corner.
void normalise(int32_t& a, int32_t& len) {
  if (len >= 0) return;
  a = saturate(int64_t(a) + len + 1);
  len = saturate(-int64_t(len));
}

bool cut(const QeRect& a, const QeRect& b, QeRect* out) {
  return intersect_rects(a, b, out) && out->w > 0 && out->h > 0;
}

// Runs `draw` once per visible piece of `box` (screen coordinates) with the
// clip set to the piece; the clip state is put back afterwards.
template <class F>
void per_piece(const QeRect& box, F&& draw) {
  const int32_t n = pieces_preset ? visible_count : visible_rects_rec(box);
  if (n <= 0 || !visible_pieces) return;
  int32_t count = 0;
  QeRect* pieces = save_visible_rects(&count);
  if (!pieces) return;
  DrawingState& s = drawing_state();
  const KeepDisplayClip keep;
  const QeRect saved_clip = s.clip;
  const int32_t saved_on = s.clip_on;
  const int32_t saved_area_on = s.object_area_on;
  s.clip_on = 1;
  s.object_area_on = 0;  // the pieces lie inside it already
  for (int32_t i = 0; i < count; ++i) {
    QeRect p = pieces[i];
    if (pieces_preset && !cut(p, box, &p)) continue;
    set_clip(&p);
    draw();
  }
  s.object_area_on = saved_area_on;
  s.clip = saved_clip;
  s.clip_on = saved_on;
  reselect_clip();
  mem_free(pieces);
}

void fill_piece(const QeRect& p) {
  const int32_t r[4] = {p.x, p.y, p.w, p.h};
  display_rec* d = colour_target();
  if (d && d->changed_box) {
    extend_bounding_box(d, p.x, p.y, p.x + p.w - 1, p.y + p.h - 1);
    bounding_box* tracking = d->changed_box;
    d->changed_box = nullptr;
    fill_rect(r);
    d->changed_box = tracking;
    return;
  }
  fill_rect(r);
}

}  // namespace

int32_t set_draw_alpha(int32_t transparency) {
  const int32_t previous = draw_transparency;
  int32_t t = std::clamp(transparency, 0, 255);
  if (screen_state().bits < 15) t = 0;
  draw_transparency = uint8_t(t);
  display_rec* target = colour_target();
  int32_t opacity = 255 - t;
  if (target && (target->flags & kOpacityAsTransparency)) opacity = t;
  if (opacity != 0 && opacity != 255) opacity = alpha_marker_mode ? (opacity | 1) : (opacity & ~1);
  draw_alpha = uint8_t(opacity);
  if (target) target->alpha = int16_t(opacity);
  for (auto& e : server_palette().entries) e[3] = uint8_t(opacity);
  if (screen_state().bits <= 8) realize_palette();
  return previous;
}

int32_t set_colors(int32_t line_colour, int32_t colour_index) {
  static int32_t last_alpha = -1;
  LineState& l = line_state();
  DrawingState& s = drawing_state();
  if (line_colour == l.color && colour_index == l.color_index && last_alpha == draw_alpha) return 1;
  last_alpha = draw_alpha;
  if (colour_index != -1 && colour_index >= server_palette().palette_size) colour_index = 15;
  if (line_colour != -1) {
    if (display_rec* d = colour_target()) {
      d->color = line_colour;
      l.color = line_colour;
    } else {
      set_line_color(line_colour, -1);
    }
  }
  if (colour_index != -1) l.color_index = colour_index;
  s.line_colour = l.color;
  s.colour_index = l.color_index;
  return 1;
}

int32_t object_transparency(const obj_rec* window, const obj_rec* o) {
  if (!o) return 0;
  int32_t t = 0;
  if (o->typ != QE_FIRSTOBJECT) {
    if (o->ext_data[5] & 1) t = o->ext_data[4];
    else if (window && (window->attr & 0x1000) && (window->ext_data[5] & 2)) t = uint8_t(window->position);
  } else if (get_window_buffer_mode(o)) {
    if (o->ext_data[5] & 1) {
      t = o->ext_data[4];
    } else if (o->attr & 0x1000) {
      const window_rec* w = find_window_of_obj(o);
      t = w && w->display_state == 1 ? 251 : 255;
    }
  }
  return t >= 252 && t <= 254 ? 251 : t;
}

void fill_area(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
  if (colour == -1 || w == 0 || h == 0 || test_state_flag(kFlagNoFills)) return;
  DrawingState& s = drawing_state();
  s.fill_color = s.second_fill_color = colour;
  fill_brush().color = colour;
  x = saturate(int64_t(x) + s.origin_x), y = saturate(int64_t(y) + s.origin_y);
  normalise(x, w);
  normalise(y, h);
  const QeRect box{x, y, w, h};
  const int32_t n = pieces_preset ? visible_count : visible_rects_rec(box);
  if (n <= 0 || !visible_pieces) return;
  // The pieces lie inside the clip: the target's clip is opened for them,
  // unless it already holds the whole box as selected (most frame lines).
  const bool open = colour_target() == nullptr && !clip_in_force_holds(box);
  const int32_t saved_on = open ? set_clip_on(0) : 0;
  for (int32_t i = 0; i < n; ++i) {
    QeRect p = visible_pieces[i];
    if (pieces_preset && !cut(p, box, &p)) continue;
    fill_piece(p);
  }
  if (open) set_clip_on(saved_on);
}

void fill_area_rec(const QeRect& r, int32_t colour) { fill_area(r.x, r.y, r.w, r.h, colour); }

void fill_object_background(obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
  if (!o || (colour & 0xFF) != 254 || colour == -1) return fill_area(x, y, w, h, colour);
  if (test_state_flag(kFlagNoBackgroundBelow)) return;
  DrawingState& s = drawing_state();
  const int32_t ox = s.origin_x, oy = s.origin_y;
  normalise(x, w);
  normalise(y, h);
  const QeRect area{x + ox, y + oy, w, h};
  set_draw_origin(0, 0);
  const uint8_t saved_colour = o->color;
  if (o->typ == QE_GROUP_BOX) o->color = uint8_t(colour & 0xFF);
  redraw_area_below(o, area);
  o->color = saved_colour;
  set_draw_origin(ox, oy);
}

void fill_frame_ring(obj_rec* o, int32_t ox, int32_t oy, int32_t ow, int32_t oh, int32_t ix, int32_t iy,
                     int32_t iw, int32_t ih, int32_t colour) {
  const int32_t saved_preset = pieces_preset;
  if (!pieces_preset) {
    visible_rects_origin({ox, oy, ow, oh});
    pieces_preset = 1;
  }
  const QeRect parts[4] = {
      {ox, oy, ix - ox, oh},                      // left column
      {ix + iw, oy, ox + ow - (ix + iw), oh},     // right column
      {ox, oy, ow, iy - oy},                      // row below
      {ox, iy + ih, ow, oy + oh - (iy + ih)},     // row above
  };
  for (const QeRect& p : parts)
    if (p.w > 0 && p.h > 0) fill_object_background(o, p.x, p.y, p.w, p.h, colour);
  pieces_preset = saved_preset;
}

void fill_frame_ring_rec(const QeRect* rects, obj_rec* o, int32_t colour) {
  if (!rects) return;
  const QeRect& a = rects[0];
  const QeRect& b = rects[1];
  fill_frame_ring(o, a.x, a.y, a.w, a.h, b.x, b.y, b.w, b.h, colour);
}

void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const DrawingState& s = drawing_state();
  x1 = saturate(int64_t(x1) + s.origin_x), x2 = saturate(int64_t(x2) + s.origin_x);
  y1 = saturate(int64_t(y1) + s.origin_y), y2 = saturate(int64_t(y2) + s.origin_y);
  const int64_t grow = line_state().width > 1 ? line_state().width / 2 : 0;
  const int64_t bx = int64_t(std::min(x1, x2)) - grow, by = int64_t(std::min(y1, y2)) - grow;
  const QeRect box{saturate(bx), saturate(by), saturate(std::abs(int64_t(x2) - x1) + 1 + 2 * grow),
                   saturate(std::abs(int64_t(y2) - y1) + 1 + 2 * grow)};
  per_piece(box, [&] { dc_line(x1, y1, x2, y2); });
}

void draw_line_colored(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  if (colour != -1) set_colors(colour, -1);
  draw_line(x1, y1, x2, y2);
}

void draw_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill) {
  normalise(x, w);
  normalise(y, h);
  const DrawingState& s = drawing_state();
  if (server_draw_mode == kModePixelList) {
    screen_rect_frame(x + s.origin_x, y + s.origin_y, x + s.origin_x + w, y + s.origin_y + h);
    return;
  }
  const LineState& l = line_state();
  const int32_t f = l.width;
  if ((l.style & kRingLineStyle) && f > 1 && fill == -1) {
    const int32_t ox = x - f / 2, oy = y - f / 2, ow = w + f, oh = h + f;
    fill_frame_ring(nullptr, ox, oy, ow, oh, ox + f, oy + f, ow - 2 * f, oh - 2 * f, l.color);
    return;
  }
  if (w == 1) return draw_line(x, y, x, y + h);
  if (h == 1) return draw_line(x, y, x + w, y);
  const int32_t x0 = x + s.origin_x, y0 = y + s.origin_y;
  path_point p[5] = {};
  const int32_t xs[5] = {x0, x0 + w - 1, x0 + w - 1, x0, x0};
  const int32_t ys[5] = {y0, y0, y0 + h - 1, y0 + h - 1, y0};
  for (int i = 0; i < 5; ++i) p[i].x = xs[i], p[i].y = ys[i];
  dc_polyline(5, p, 0);
  if (fill != -1) fill_area(x + 1, y + 1, w - 2, h - 2, fill);
}

void draw_polyline(path_point* points, int32_t count, int32_t polygon_mode, int32_t colour, int32_t closing) {
  if (!points || count <= 0) return;
  const DrawingState& s = drawing_state();
  const int32_t ox = s.origin_x, oy = s.origin_y;
  for (int32_t i = 0; i < count; ++i) points[i].x += ox, points[i].y += oy;
  if (polygon_mode != -1) {
    draw_polygon(points, count, polygon_mode, colour, 0);
  } else {
    if (colour != -1) set_colors(colour, -1);
    dc_polyline(count, points, uint32_t(closing));
  }
  for (int32_t i = 0; i < count; ++i) points[i].x -= ox, points[i].y -= oy;
}

void draw_diamond(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill) {
  const int32_t W = w & ~1, H = h & ~1;
  const int32_t cx = x + w / 2, cy = y + h / 2;
  draw_line(cx, y, x + W, cy);
  draw_line(x + W, cy, cx, y + H);
  draw_line(cx, y + H, x, cy);
  draw_line(x, cy, cx, y);
  if (fill == -1) return;
  const int32_t saved_line = line_state().color, saved_index = line_state().color_index;
  set_colors(fill, -1);
  draw_line(x, cy, x + W, cy);
  if (h > 3 && H > 0) {
    for (int32_t k = 1; k <= h / 2 - 1; ++k) {
      const int32_t t = k * W / H;
      draw_line(x + t, cy + k, x + W - t, cy + k);
      draw_line(x + t, cy - k, x + W - t, cy - k);
    }
  }
  set_colors(saved_line, saved_index);
}

namespace {

void use_text_colour(int32_t colour) {
  DrawingState& s = drawing_state();
  if (colour == -1 || colour == s.text_colour) return;
  if (is_palette_index(colour) && colour >= server_palette().palette_size) colour = 0;
  set_text_color(colour, -1);
  s.text_colour = colour;
  font_state().text_colour = colour;  // what the text renderer draws with
}

// The rectangle one line of the text may touch, in screen coordinates.
QeRect text_line_box(int32_t x, int32_t y, const char16_t* text) {
  const DrawingState& s = drawing_state();
  int32_t tabs = 0;
  bool icon = false;
  for (const char16_t* p = text; *p; ++p) tabs += *p == u'\t', icon = icon || *p == 4;
  const int32_t cell = std::max(s.cell_width, 1);
  // A platform font's line (ascent and descent) is taller than its size:
  // without it the descenders were cut off at the base line. An inline icon
  // is a square of at least 16 from the line's top.
  int32_t cell_height = std::max({s.cell_height, s.font_height, int32_t(font_state().line_height)});
  if (icon) cell_height = std::max(cell_height, 16);
  const int32_t height = cell_height + ((s.font_type & 2) ? s.cell_height / 2 : 0);
  const int32_t start = x + fixed_font_offset();
  int32_t right = display_size().max_x + 1;
  if (s.clip_on) right = s.clip.x + s.clip.w;
  const int64_t w = int64_t(right) - start + int64_t(tabs) * (kTabWidth - 1) * cell;
  // y is the line's top; rows count upwards.
  return {start, y - height + 1, int32_t(std::clamp<int64_t>(w, 0, INT32_MAX)), height};
}

void text_in_pieces(int32_t x, int32_t y, const char16_t* text) {
  const QeRect box = text_line_box(x, y, text);
  const int32_t saved_preset = pieces_preset;
  per_piece(box, [&] { render_text(x, y, text); });
  pieces_preset = saved_preset;
}

bool engraved_plain(int32_t colour) {
  if (colour == 254 || colour == 255) return true;
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xFF) + (e >> 8 & 0xFF) + (e >> 16 & 0xFF)) / 3 > 239;
}

}  // namespace

int32_t draw_text(int32_t x, int32_t y, const char16_t* text, int32_t colour) {
  if (!text) return 0;
  DrawingState& s = drawing_state();
  x += s.origin_x, y += s.origin_y;
  ime_caret() = {x, y};
  // The whole text's script class holds for every copy drawn.
  WholeTextClass whole(text);
  use_text_colour(colour);
  if (!test_state_flag(kFlagEngraved)) {
    text_in_pieces(x, y, text);
    return 0;
  }
  const int32_t saved_text = s.text_colour, saved_back = s.text_background;
  const int32_t c = colour == -1 ? s.text_colour : colour;
  if (engraved_plain(c)) {
    use_text_colour(kEngravedPlain);
    text_in_pieces(x, y, text);
  } else {
    int32_t light = c, dark = c;
    shade_colors(c, &light, &dark);
    if (text[0] != u'\u0004') {
      use_text_colour(light);
      text_in_pieces(x + 1, y - 1, text);
    }
    use_text_colour(dark);
    text_in_pieces(x, y, text);
  }
  use_text_colour(saved_text);
  s.text_background = saved_back;
  return 0;
}

int32_t align_text_x(const text_element& e) {
  int32_t v = e.x * 256;
  switch (e.style >> 4) {
    case 0: case 1: case 2: return v + 128;
    case 4: return v + 383 - e.width;
    case 8: return v + e.width - 128;
    default: return v;
  }
}

void snap_points(int32_t* points, int32_t count) {
  if (!points || count <= 0) return;
  auto snap = [](int32_t v) { return (v / 256 + ((v & 0x80) ? 1 : 0)) * 256; };
  const int32_t fx = points[0], fy = points[1];
  const int32_t rx = snap(fx), ry = snap(fy);
  points[0] = rx, points[1] = ry;
  for (int32_t i = 1; i < count; ++i) {
    int32_t* p = points + 4 * i;
    for (int k = 0; k < 2; ++k) {
      const int32_t d = p[k] - (k ? fy : fx);
      p[k] = (d & ~0xFF) + ((d & 0x80) ? 256 : 0) + (k ? ry : rx);
    }
  }
}

}  // namespace qe
