// Text boxes: line breaking, measuring, placing and drawing the lines of a
// text, and the framed box around them.
#include "server/render/text_boxes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "server/forms/draw_env.h"
#include "server/forms/standin_forms.h"
#include "server/core/design_colors.h"
#include "server/render/background_holes.h"
#include "server/render/box_fills.h"
#include "server/render/server_palette.h"
#include "server/render/draw2d.h"
#include "server/render/frames.h"
#include "server/render/display_rec.h"
#include "server/render/shorten_text.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/vector/figure_render.h"

namespace qe {
namespace {

constexpr int kFlagNoShortening = 70;
constexpr int kFlagSmallerBox = 53;
constexpr int kFlagNarrowRoom = 81;
constexpr int kFlagNarrowRoomToo = 125;
constexpr int kFlagAlwaysEllipsis = 101;
constexpr int kFlagOneLine = 294;
constexpr int kFlagWiderMargin = 166;
constexpr int kFlagPlates = 180;

int32_t units(const qe_wchar* t) {
  int32_t n = 0;
  while (t[n]) ++n;
  return n;
}

int32_t measure(const qe_wchar* t, int32_t count) { return count <= 0 ? 0 : measure_text(t, count, 1); }

bool is_break_char(qe_wchar c) { return c >= 0x3000 && c <= 0xF2FF; }

bool has_escape(const qe_wchar* t) {
  for (int32_t i = 0; t[i]; ++i)
    if (is_newline_escape(t, i)) return true;
  return false;
}

// Past a "\n" escape and the blanks behind it.
const qe_wchar* past_escape(const qe_wchar* p) {
  if (!is_newline_escape(p, 0)) return p;
  p += 2;
  while (is_blank_char(*p)) ++p;
  return p;
}

bool narrow_room() { return test_state_flag(kFlagNarrowRoom) || test_state_flag(kFlagNarrowRoomToo); }

// Outline in colour 0, filled in palette colour `digit`: a colour sample.
bool colour_sample(const qe_wchar* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (text[0] != 0xFFFF || !text[1] || !text[2] || !text[3]) return false;
  for (const qe_wchar* p = text + 4; *p; ++p)
    if (!is_blank_char(*p)) return false;
  const int32_t narrower = narrow_room() ? 24 : 12;
  set_colors(0, 0);
  draw_rect(x + 6, y + 4, w - narrower, h - 8, int32_t(text[2]) - u'0');
  return true;
}

}  // namespace

int32_t design_text_margin = 0;

bool is_blank_char(qe_wchar c) { return c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }
bool is_newline_escape(const qe_wchar* text, int32_t i) { return text[i] == u'\\' && text[i + 1] == u'n'; }

const qe_wchar* next_text_line(const qe_wchar* text, int32_t* count, int32_t width, int32_t* line_width,
                               int32_t skip_blanks) {
  *count = 0;
  if (line_width) *line_width = 0;
  if (!text) return nullptr;
  int32_t q = 0;
  if (skip_blanks)
    while (is_blank_char(text[q])) ++q;
  int32_t end = 0;
  while (text[end] && !is_newline_escape(text, end)) ++end;
  if (end > 0) {
    const int32_t w = measure(text, end);
    if (w <= width) {
      *count = end;
      if (line_width) *line_width = w;
      return text;
    }
  }
  int32_t latest = -1, latest_width = 0;
  auto take = [&](int32_t n, int32_t w) {
    *count = n;
    if (line_width) *line_width = w;
  };
  for (int32_t i = q; text[i]; ++i) {
    if (is_newline_escape(text, i)) {
      const int32_t w = measure(text, i);
      if (latest < 0 || w <= width) take(i, w);
      else take(latest, latest_width);
      break;
    }
    const qe_wchar c = text[i];
    if (!is_blank_char(c) && !is_break_char(c) && text[i + 1]) continue;
    const int32_t w = measure(text, i + 1);
    if (w < width) {
      latest = i + 1, latest_width = w;
      if (!text[i + 1]) take(latest, latest_width);
      continue;
    }
    if (latest >= 0) {
      take(latest, latest_width);
    } else {
      const int32_t n = is_blank_char(c) ? i : i + 1;
      take(n, measure(text, n));
    }
    break;
  }
  if (*count == 0 && !is_newline_escape(text, 0)) return nullptr;
  return text;
}

int32_t count_newline_escapes(const qe_wchar* text) {
  int32_t n = 0;
  for (int32_t i = 0; text && text[i]; ++i) n += is_newline_escape(text, i);
  return n;
}

int32_t is_blank_text(const qe_wchar* text) {
  if (!text || test_state_flag(kFlagAlwaysEllipsis)) return 0;
  for (; *text; ++text)
    if (*text != u' ') return 0;
  return 1;
}

namespace {

// One line of a broken text: its first unit, its units and its width.
struct TextLine {
  const qe_wchar* start;
  int32_t count, width;
};

// measure_text_lines, keeping the lines it broke when `kept` is given (none
// when the box holds fewer than two): drawing places them by these widths
// instead of measuring each line again.
void measure_lines(const qe_wchar* text, int32_t width, int32_t height, int32_t* widest, int32_t* total_height,
                   int32_t* max_lines, int32_t* line_count, std::vector<TextLine>* kept) {
  const int32_t lh = font_state().line_height;
  int32_t most = 0, lines = 0, wide = 0;
  if (lh > 0 && text) {
    // A line height of 1 would divide by zero: one line per pixel then.
    most = test_state_flag(kFlagOneLine) ? 1 : height / std::max(1, lh - 1);
    if (most < 2) {
      wide = measure(text, units(text));
      lines = 1;
    } else {
      const bool escapes = has_escape(text);
      const qe_wchar* p = text;
      bool after_escape = false;
      while (lines < most && *p) {
        int32_t n = 0, w = 0;
        if (!next_text_line(p, &n, width, &w, escapes && after_escape)) break;
        if (kept) kept->push_back({p, n, w});
        wide = std::max(wide, w);
        ++lines;
        const qe_wchar* next = past_escape(p + n);
        after_escape = next != p + n;
        if (n == 0 && !after_escape) break;
        p = next;
      }
    }
    lines = std::max(lines, 1);
  }
  if (widest) *widest = wide;
  if (total_height) *total_height = lh * lines;
  if (max_lines) *max_lines = most;
  if (line_count) *line_count = lh > 0 ? lines : 0;
}

// The left end of a line of `width` between left and right.
int32_t line_left(int32_t left, int32_t right, int32_t width, int32_t alignment) {
  int32_t margin = design_text_margin + 1;
  const bool centred = (alignment & kAlignCentre) == kAlignCentre;
  if (test_state_flag(kFlagWiderMargin) && !centred && width + 2 * (margin + font_state().char_width) <= right - left)
    margin += font_state().char_width;
  if (centred) return left + (right - width - left) / 2;
  if ((alignment & kAlignRight) == kAlignRight) return right - margin - width;
  return left + margin;
}

}  // namespace

void measure_text_lines(const qe_wchar* text, int32_t width, int32_t height, int32_t* widest, int32_t* total_height,
                        int32_t* max_lines, int32_t* line_count) {
  measure_lines(text, width, height, widest, total_height, max_lines, line_count, nullptr);
}

void text_position(int32_t left, int32_t bottom, int32_t right, int32_t top, const qe_wchar* text, int32_t* x,
                   int32_t* y, int32_t alignment) {
  const int32_t lh = font_state().line_height;
  // The line's top row, the line centred (rounded down).
  const int64_t sum = int64_t(bottom) + top + lh - 1;
  *y = int32_t(sum >= 0 ? sum / 2 : (sum - 1) / 2);
  *x = line_left(left, right, text ? measure(text, units(text)) : 0, alignment);
}

void draw_text_lines(int32_t x, int32_t y, int32_t w, int32_t h, int32_t focus_mode, int32_t inset,
                     const qe_wchar* text, int32_t frame, int32_t text_colour, int32_t flags, int32_t alignment) {
  (void)focus_mode;
  if (!text) return;
  if (inset >= 65536) inset &= 0xFFFF;
  inset = std::max(inset, 0) + (frame ? 1 : 0);
  const QeRect inner{x + inset, y + inset, w - 2 * inset, h - 2 * inset};
  if (inner.w <= 0 || inner.h <= 0) return;
  const DrawingState& ds = drawing_state();
  const int32_t sx = inner.x + ds.origin_x, sy = inner.y + ds.origin_y;  // the clip is in screen coordinates
  if (ds.clip_on && (sx >= ds.clip.x + ds.clip.w || sx + inner.w <= ds.clip.x || sy >= ds.clip.y + ds.clip.h ||
                     sy + inner.h <= ds.clip.y))
    return;
  draw_env* env = alloc_env();
  const bool no_shortening_was = test_state_flag(kFlagNoShortening);
  int32_t wrap = inner.w;
  if (narrow_room() && wrap >= 12) wrap -= 12;
  int32_t widest = 0, total = 0, most = 0, count = 0;
  std::vector<TextLine> lines;
  measure_lines(text, wrap, inner.h, &widest, &total, &most, &count, &lines);
  if (most < 2 && *text) {  // one line, not broken while measuring
    int32_t n = 0, lw = 0;
    if (next_text_line(text, &n, wrap, &lw, 0)) lines.push_back({text, n, lw});
  }
  const int32_t lh = font_state().line_height;
  const int32_t top = inner.y + inner.h - 1;
  int32_t line_y;
  if ((alignment & kAlignTop) == kAlignTop)
    line_y = top;
  else if ((alignment & kAlignBottom) == kAlignBottom)
    line_y = inner.y + total - 1;
  else
    line_y = inner.y + (inner.h + total) / 2 - 1;
  if (!clip_limit()) set_clip_xywh(sx, sy, inner.w, inner.h);
  if (!colour_sample(text, inner.x, inner.y, inner.w, inner.h)) {
    QeRect drawn{};
    for (size_t i = 0; i < lines.size(); ++i) {
      const qe_wchar* p = lines[i].start;
      const int32_t n = lines[i].count, lw = lines[i].width;
      std::u16string line(reinterpret_cast<const char16_t*>(p), size_t(n));
      int32_t line_width = lw;
      const bool last = int32_t(i) + 1 >= std::max(most, 1) || int32_t(i) + 1 >= count;
      if (last && !test_state_flag(kFlagNoShortening) && *(p + n) &&
          measure(p, units(p)) > wrap) {
        // The rest of the text in one line, shortened.
        std::u16string rest(reinterpret_cast<const char16_t*>(p));
        shorten_text(reinterpret_cast<qe_wchar*>(rest.data()), wrap);
        line.assign(rest.c_str());
        line_width = measure(reinterpret_cast<const qe_wchar*>(line.c_str()), int32_t(line.size()));
      }
      const int32_t lx = line_left(inner.x, inner.x + inner.w - 1, line_width, alignment);
      if (test_state_flag(kFlagPlates))
        draw_text_plate(lx, line_y, reinterpret_cast<const qe_wchar*>(line.c_str()));
      else
        draw_text(lx, line_y, line.c_str(), text_colour);
      if (drawn.w == 0) drawn = {lx, line_y - lh + 1, lw, lh};
      drawn.w = std::max(drawn.w, lw);
      drawn.h = drawn.y + drawn.h - (line_y - lh + 1);
      drawn.y = line_y - lh + 1;
      line_y -= lh;
      if (last) break;
    }
    if (flags & 0x600) draw_cell_focus(widest >= 2000 ? QeRect{x, y, w, h} : drawn, flags);
  }
  if (no_shortening_was) set_state_flag(kFlagNoShortening);
  else clear_state_flag(kFlagNoShortening);
  free_env(env);
}

namespace {

// A plate: the rectangle (server pixels, origin applied) with rounded corners,
// filled in the fill colour by the renderer over the visible pieces.
void draw_plate_figure(const QeRect& r) {
  // Quarter-circle steps of a unit radius, from the corner's side to its top (1/256).
  static constexpr int32_t kArc[4][2] = {{256, 0}, {222, 128}, {128, 222}, {0, 256}};
  const int32_t radius = std::clamp(std::min(r.w, r.h) / 2, 0, 5);
  const DrawingState& ds = drawing_state();
  // Whole coordinates are pixel centres: the edges lie half a pixel out.
  const int64_t x0 = (int64_t(r.x) + ds.origin_x) * 256 - 128, y0 = (int64_t(r.y) + ds.origin_y) * 256 - 128;
  const int64_t x1 = x0 + int64_t(r.w) * 256, y1 = y0 + int64_t(r.h) * 256;
  // Corner centres, walked clockwise starting at the top right (y grows downwards here).
  const int64_t cx[4] = {x1 - radius * 256, x1 - radius * 256, x0 + radius * 256, x0 + radius * 256};
  const int64_t cy[4] = {y0 + radius * 256, y1 - radius * 256, y1 - radius * 256, y0 + radius * 256};
  static constexpr int kSign[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  path_point points[16];
  int32_t n = 0;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) {
      // The top right and bottom left corners run from the top of their arc to its side.
      const int k = (c % 2) ? i : 3 - i;
      const int64_t dx = int64_t(kArc[k][0]) * radius * kSign[c][0], dy = int64_t(kArc[k][1]) * radius * kSign[c][1];
      points[n++] = path_point{int32_t(std::clamp<int64_t>(cx[c] + dx, INT32_MIN / 2, INT32_MAX / 2)),
                               int32_t(std::clamp<int64_t>(cy[c] + dy, INT32_MIN / 2, INT32_MAX / 2))};
    }
  points[n - 1].flags |= kPathClosed;
  figure_style s{};
  s.flags = kStyleFill;
  s.fill.index = ds.fill_color;
  s.pen.index = s.text.index = 254;
  s.pen_width = 256;
  s.zoom_x_num = s.zoom_x_den = s.zoom_y_num = s.zoom_y_den = 1;
  s.view_zoom_num = s.view_zoom_den = 1;
  s.stretch_num = s.stretch_den = 1;
  s.mode_flags = kTfVisible;
  (void)draw_vector_cached(nullptr, points, n, kKindPath, &s);
}

}  // namespace

void draw_text_plate(int32_t x, int32_t y, const qe_wchar* text) {
  display_rec* d = cur_shadow_display;
  if (!d || !text) return;
  const bool held = test_state_flag(kFlagNoShortening);
  set_state_flag(kFlagNoShortening);
  const int32_t lh = font_state().line_height;
  // y is the line's top row; the plate reaches 6 below its bottom.
  QeRect plate{x - 6, y - lh + 1 - 6, measure(text, units(text)) + 12, lh + 6};
  auto cut = [&plate](const QeRect& c) {
    const int32_t x0 = std::max(plate.x, c.x), y0 = std::max(plate.y, c.y);
    const int32_t x1 = std::min(plate.x + plate.w, c.x + c.w), y1 = std::min(plate.y + plate.h, c.y + c.h);
    plate = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  };
  if (drawing_state().clip_on) cut(drawing_state().clip);
  if (const QeRect* limit = clip_limit()) cut(*limit);
  if (plate.w > 0 && plate.h > 0) {
    if (d->bytes_per_pixel == 1) {
      const int32_t fill = drawing_state().fill_color;
      fill_area(plate.x + 1, plate.y - 1, plate.w, plate.h, 0);  // the shadow
      drawing_state().fill_color = fill;
    }
    draw_plate_figure(plate);
  }
  draw_text(x, y, reinterpret_cast<const char16_t*>(text), -1);
  if (!held) clear_state_flag(kFlagNoShortening);
}

namespace {

// The fill colour and see-through state of a box's fill value.
int32_t box_fill(int32_t fill, bool* see_through) {
  *see_through = fill == -2 || fill == 254 || fill < -2;
  if (fill >= -2) return fill;
  if (fill < -16777216) return int32_t(uint32_t(fill) & 0x7FFFFFFF);
  const int32_t v = -fill;
  return v >= 256 ? v - 256 : v;
}

int32_t mean_component(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xFF) + (e >> 8 & 0xFF) + (e >> 16 & 0xFF)) / 3;
}

// The shade pair of a box's fill.
void box_shades(int32_t base, int32_t* light, int32_t* dark) {
  *light = *dark = base;
  shade_colors(base, light, dark);
  if (*light == kMiddleLightEntry || base == kFaceEntry) *light = kLightEntry;
  const int32_t background = design_background();
  int32_t l = -1, d = -1;
  if (*light == background && shade_colors(*light, &l, &d) >= 0 && l >= 0) *light = l;
  l = d = -1;
  if (*dark == background && shade_colors(*dark, &l, &d) >= 0 && d >= 0) *dark = d;
  l = d = -1;
  if (mean_component(base) < mean_component(*dark) + 20 && shade_colors(*dark, &l, &d) >= 0 && d >= 0) *dark = d;
}

void plain_rings(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rings) {
  for (int32_t i = 0; i < rings; ++i) draw_rect(x + i, y + i, w - 2 * i, h - 2 * i, -1);
}

}  // namespace

void draw_text_box(int32_t x, int32_t y, int32_t w, int32_t h, const text_box_frame* frame, int32_t fill,
                   const qe_wchar* text, int32_t mode, int32_t flags, int32_t text_colour) {
  if (w <= 0 || h <= 0) return;
  const DrawingState& ds = drawing_state();
  const int32_t sx = x + ds.origin_x, sy = y + ds.origin_y;  // the clip is in screen coordinates
  if (ds.clip_on && (sx >= ds.clip.x + ds.clip.w || sx + w <= ds.clip.x || sy >= ds.clip.y + ds.clip.h ||
                     sy + h <= ds.clip.y))
    return;  // outside the clip
  bool see_through = false;
  const int32_t colour = box_fill(fill, &see_through);
  if (mode == 2) mode = 0;
  const int32_t kind = frame ? frame->kind : 0;
  const int32_t rings = std::min({frame ? frame->width & 0xFFFF : 0, w / 2, h / 2});
  const int32_t saved_text = drawing_state().text_colour, saved_back = drawing_state().text_background;
  const int32_t saved_line = drawing_state().line_colour, saved_index = drawing_state().colour_index;
  const int32_t base = colour == -1 ? drawing_state().base_colour : colour;
  int32_t light = 0, dark = 0;
  box_shades(base, &light, &dark);
  if (mode == 5 || mode == 6) std::swap(light, dark);
  const bool fill_only = rings == 0 && mode <= 2 && kind != 4 && kind != 12 && kind != 13 && kind != 16 && kind != 19;
  // A plain fill, one ring round a fill, or plain rings of a one-pixel solid
  // pen round a fill cover the box whole.
  const bool covers =
      !see_through && colour != -1 && mode <= 2 &&
      ((fill_only && kind == 0) || (kind == 9 && rings >= 1 && light >= 0 && dark >= 0) ||
       (kind == 0 && rings >= 1 && outlines_cover_edges()));
  text_box_meets_hole({sx, sy, w, h}, covers);
  if (fill_only) {
    if (!see_through) {
      if (kind == 0) fill_area(x, y, w, h, colour);
      else fill_box_lightened(x, y, w, h, 0, 0, colour);
    }
  } else {
    switch (kind) {
      case 0:
        plain_rings(x, y, w, h, rings);
        if (!see_through) fill_area(x + rings, y + rings, w - 2 * rings, h - 2 * rings, colour);
        break;
      case 1: case 9:
        for (int32_t i = 0; i < rings; ++i)
          draw_3d_rect(x + i, y + i, w - 2 * i, h - 2 * i, light, dark,
                       kind == 1 && !test_state_flag(kFlagSmallerBox) ? 1 : 0);
        if (!see_through) fill_area(x + rings, y + rings, w - 2 * rings, h - 2 * rings, colour);
        if (kind == 9 && w > 2 * rings + 1 && h > 2 * rings + 1)  // the inner frame
          draw_3d_rect(x + rings, y + rings, w - 2 * rings, h - 2 * rings, rings == 1 ? light : design_background(),
                       dark, 0);
        break;
      case 2: case 8:
        for (int32_t i = 0; i < rings; ++i) draw_3d_rect(x + i, y + i, w - 2 * i, h - 2 * i, dark, light, 0);
        if (!see_through) fill_box_lightened(x + rings, y + rings, w - 2 * rings, h - 2 * rings, 0, 0, colour);
        break;
      case 10: case 11:
        // A diamond reaches its right and top corners inclusively: one less.
        --w, --h;
        for (int32_t i = 0; i + 1 < rings; ++i) {
          set_colors(kind == 11 && i + 2 == rings ? 0 : dark, -1);
          draw_diamond(x + i, y + i, w - 2 * i, h - 2 * i, -1);
        }
        set_colors(kind == 11 && rings > 1 ? design_background() : dark, -1);
        draw_diamond(x + std::max(rings - 1, 0), y + std::max(rings - 1, 0), w - 2 * std::max(rings - 1, 0),
                     h - 2 * std::max(rings - 1, 0), see_through ? -1 : colour);
        ++w, ++h;
        break;
      case 12: case 13: {
        const int32_t corner = std::min(std::min(w, h) / 2 - 1, 12);
        frame_desc f{w, h, std::max(corner, 0), 2, kind == 13 ? 1 : 0, 0, base, -1, -1};
        draw_3d_frame(f, x, y);
        break;
      }
      case 4: case 14: case 16: case 19: {
        frame_desc f{w, h, 0, rings, 1, kind == 14 ? kFrameLightInside : 0, base, -1, -1};
        draw_3d_frame(f, x, y);
        break;
      }
      default:  // 3, 5, 6, 7 and kinds without a drawing of their own
        for (int32_t i = 0; i < rings; ++i) {
          int32_t bottom_right = i % 2 ? light : dark, top_left = i % 2 ? dark : light;
          if (kind == 7) {  // raised outside, the face between, sunken inside
            const bool outer = i == 0, inner = i == rings - 1 && rings > 1;
            bottom_right = outer ? dark : inner ? light : base;
            top_left = outer ? light : inner ? dark : base;
          }
          draw_3d_rect(x + i, y + i, w - 2 * i, h - 2 * i, bottom_right, top_left, 0);
        }
        if (!see_through && kind != 7) fill_area(x + rings, y + rings, w - 2 * rings, h - 2 * rings, colour);
        break;
    }
  }
  draw_text_lines(x, y, w, h, 0, rings, text, rings > 0, text_colour, flags, flags);
  drawing_state().text_colour = saved_text;
  drawing_state().text_background = saved_back;
  set_colors(saved_line, saved_index);
}

void draw_text_box_rec(const QeRect& r, const text_box_frame* frame, int32_t fill, const qe_wchar* text, int32_t mode,
                       int32_t flags, int32_t text_colour) {
  draw_text_box(r.x, r.y, r.w, r.h, frame, fill, text, mode, flags, text_colour);
}

}  // namespace qe
