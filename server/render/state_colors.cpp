#include "server/render/state_colors.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "server/core/design_colors.h"
#include "server/forms/theme_styles.h"
#include "server/render/box_fills.h"
#include "server/render/draw2d.h"

#include "server/forms/draw_env.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/put_pixels.h"

namespace qe {
namespace {

// The palette colour nearest to the colour's components scaled by percent.
int32_t scaled_color(int32_t colour, int percent) {
  const uint32_t e = palette_entry(colour);
  const int b = int(e & 0xff), g = int(e >> 8 & 0xff), r = int(e >> 16 & 0xff);
  return find_palette_rgb(r * percent / 100, g * percent / 100, b * percent / 100, 0);
}

bool very_dark(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return (e & 0xff) < 30 && (e >> 8 & 0xff) < 30 && (e >> 16 & 0xff) < 30;
}

int32_t light_of(int32_t colour) {
  int32_t l = colour;
  shade_colors(colour, &l, nullptr);
  return l;
}

int32_t dark_of(int32_t colour) {
  int32_t d = colour;
  shade_colors(colour, nullptr, &d);
  return d;
}

}  // namespace

int32_t color_brightness(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xff) + (e >> 8 & 0xff) + (e >> 16 & 0xff)) / 3;
}

int32_t darken_too_light(int32_t colour) {
  if (!is_palette_index(colour)) colour = rgb_to_index(packed_red(colour), packed_green(colour), packed_blue(colour));
  if ((palette_entry(colour) & 0xffffff) == 0xffffff) colour = 35;
  // The shade table may end in a cycle of light entries: the walk is bounded.
  for (int step = 0; step < 256 && color_brightness(colour) > 240; ++step) {
    int32_t dark = colour;
    shade_colors(colour, nullptr, &dark);
    if (dark == colour) break;
    colour = dark;
  }
  return colour;
}

}  // namespace qe

namespace qe {

int32_t pressed_shades(int32_t colour, int32_t fallback, int32_t* first, int32_t* second, int32_t* third) {
  int32_t a = colour, b = colour;
  if (very_dark(colour)) {
    a = light_of(colour), b = light_of(a);
  } else if (colour == 35) {
    a = scaled_color(colour, 90), b = scaled_color(colour, 80);
  } else {
    a = dark_of(colour), b = dark_of(a);
  }
  if (first) *first = a;
  if (second) *second = b;
  if (third) *third = fallback;
  return a;
}

bool object_has_plain_frame(obj_rec* o) {
  if (!o) return false;
  switch (o->typ) {
    case QE_BTEXT: case QE_CANCEL_BOX: case QE_BICON: case QE_OK_BOX: case QE_CONTINUE_BOX: case QE_YES_BOX:
    case QE_NO_BOX: {
      frame_style f{};
      object_frame_style(o, &f);
      return f.width == 0;
    }
    default:
      return false;
  }
}

}  // namespace qe

namespace qe {

void draw_dither_fill(const QeRect& r, int32_t first, int32_t second) {
  if (r.w <= 0 || r.h <= 0 || int64_t(r.w) * r.h > (int64_t{1} << 26)) return;
  const auto index = [](int32_t c) {
    return uint8_t(is_palette_index(c) ? c : rgb_to_index(packed_red(c), packed_green(c), packed_blue(c)));
  };
  const uint8_t a = index(first), b = index(second);
  // Absolute coordinates decide the phase. Rows padded to four bytes; row 0
  // is the bottom row.
  const QeRect box{r.x + draw_origin_x(), r.y + draw_origin_y(), r.w, r.h};
  const int32_t line = (r.w + 3) & ~3;
  std::vector<uint8_t> image(size_t(line) * size_t(r.h));
  for (int32_t j = 0; j < r.h; ++j)
    for (int32_t i = 0; i < r.w; ++i)
      image[size_t(j) * size_t(line) + size_t(i)] = ((box.x + i + box.y + j) & 1) == 0 ? a : b;
  const int32_t n = pieces_preset ? visible_count : visible_rects_rec(box);
  for (int32_t k = 0; k < n && visible_pieces; ++k) {
    QeRect q{};
    if (!intersect_rects(visible_pieces[k], box, &q) || q.w <= 0 || q.h <= 0) continue;
    put_pixels(q.x, q.y, q.x - box.x, q.y - box.y, q.w, q.h, line, r.h, image.data(), 8, nullptr);
  }
}

}  // namespace qe

namespace qe {
namespace {

constexpr int32_t kTypeSlider = 26;
constexpr int32_t kSliderDesign = 6, kUserSliderDesign = 7;
constexpr int32_t kThumbKindThemed = 14;
constexpr int32_t kVertical = 0x20000;
constexpr int kFlagGradientAlongX = 97;

uint32_t rgb_of(int32_t colour) { return palette_entry(colour) & 0xffffff; }

// The colour nearest to the colour's components times num / den.
int32_t fraction_of(int32_t colour, int num, int den) {
  const uint32_t e = palette_entry(colour);
  return find_palette_rgb(int(e >> 16 & 0xff) * num / den, int(e >> 8 & 0xff) * num / den,
                          int(e & 0xff) * num / den, 0);
}

int32_t slider_state_color(const obj_rec* o) {
  const int32_t current = drawing_state().current_color;
  if (!(o->handle & 0x1)) return darken_too_light(current);
  if (o->color != 0xff) return darken_too_light(o->color);
  const int32_t c = current;
  if (c < 0 || c > 150) return c;
  if (very_dark(c)) return darken_too_light(light_of(c));
  if (c == 35) return darken_too_light(scaled_color(c, 90));
  return darken_too_light(dark_of(c));
}

// A plain button's state colour: a step below the design's button colour.
int32_t plain_state_color(const obj_rec* o) {
  const int32_t value = design_state().settings.button_color;
  const int32_t b = value < 0 && !is_packed_color(value) ? 35 : design_colour_index(value);
  int32_t c = b;
  for (const int num : {15, 14, 12}) {
    c = fraction_of(b, num, 16);
    if (c != b) break;
  }
  if (c != o->color) return c;
  return color_luminance(c) >= 200 ? c : light_of(c);
}

}  // namespace

scroll_design* scroll_designs() {
  // Until the design fills them: a sunken one-pixel track, raised thumbs and arrows.
  static std::array<scroll_design, kScrollDesigns> table = [] {
    scroll_design d;
    d.track_kind = 9, d.track_width = 1;
    d.thumb = {1, 2, 0, 0};
    d.arrows = {1, 2, 0, 0};
    std::array<scroll_design, kScrollDesigns> t;
    t.fill(d);
    return t;
  }();
  return table.data();
}

scroll_design& scroll_design_of(const obj_rec* o) {
  const int32_t n = o ? o->design : 1;
  return scroll_designs()[n >= 0 && n < kScrollDesigns ? n : 1];
}

TrackColours& track_colours() {
  static TrackColours colours;
  return colours;
}

int32_t object_state_color(const obj_rec* o) {
  if (!o) return 35;
  if (o->typ == kTypeSlider && o->design == kSliderDesign) return slider_state_color(o);
  const scroll_design& sd = scroll_design_of(o);
  if (sd.track_width == 0 && (sd.thumb.width & 0xffff) == 0) return plain_state_color(o);
  // The colour it stands on: its own colour set aside in place, since the
  // colour is resolved through its tree.
  auto* m = const_cast<obj_rec*>(o);
  const uint8_t own = m->color;
  m->color = 0xff;
  const int32_t saved = drawing_state().current_color;
  const int32_t c = object_color(m);
  drawing_state().current_color = saved;
  m->color = own;
  return c < 0 ? c : darken_too_light(c);
}

int32_t state_back_color(const obj_rec* o, const scroll_design* sd, int32_t* second) {
  const scroll_design& d = sd ? *sd : scroll_design_of(o);
  int32_t c = object_state_color(o);
  if (d.thumb.kind == kThumbKindThemed) c = 77;
  if (c == -1) c = 35;
  // User sliders keep their own track colour; the others take the design's.
  if (track_colours().track != -1 && !(o && o->design == kUserSliderDesign)) c = track_colours().track;
  if (o && o->typ == kTypeSlider && o->active_color != 0xff) c = o->active_color;
  if (!second) return c;
  int32_t s;
  if (d.track_width == 0 && (d.thumb.width & 0xffff) == 0) s = object_state_color(o);
  else if (c == 35) s = 79;
  else s = color_brightness(c) < 221 ? dark_of(c) : 15;
  if (rgb_of(s) == rgb_of(c)) {
    c = track_colours().alternative[0];
    s = track_colours().alternative[1];
  }
  if (d.track_kind == 9 && d.track_width == 0) s = c;
  *second = s;
  return c;
}

void draw_state_background(const obj_rec* o, const scroll_design* sd, int32_t orientation, const QeRect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  const scroll_design& d = sd ? *sd : scroll_design_of(o);
  int32_t second = 0;
  const int32_t c = state_back_color(o, &d, &second);
  if (server_palette().depth > 8 && (d.track_kind == 12 || d.track_kind == 13)) {
    int32_t from = c, to = second;
    if (d.track_width == 0) to = c;
    else if (d.track_width >= 2 && d.track_width <= 4) from = dark_of(c);
    if (d.track_kind == 12) std::swap(from, to);
    const bool vertical = orientation & kVertical;
    const int was = test_state_flag(kFlagGradientAlongX);
    if (vertical) set_state_flag(kFlagGradientAlongX);
    fill_box(r.x, r.y, r.w, r.h, from, to);
    if (!was) clear_state_flag(kFlagGradientAlongX);
    // The edge line closes the side the ramp ends on.
    if (vertical) fill_area(r.x + r.w - 1, r.y, 1, r.h, to);
    else fill_area(r.x, r.y + r.h - 1, r.w, 1, to);
    return;
  }
  draw_dither_fill(r, c, second);
}

}  // namespace qe
