#include "server/render/state_colors.h"

#include <vector>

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
