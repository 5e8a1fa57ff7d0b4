#include "server/render/box_fills.h"

#include <algorithm>
#include <array>

#include "server/core/design_colors.h"
#include "server/objects/object.h"
#include "server/render/corner_lists.h"
#include "server/render/draw2d.h"
#include "server/render/gradients.h"
#include "server/render/object_colors.h"
#include "server/render/piece_walk.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/vector/gradient_rows.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"

namespace qe {

namespace {

inline constexpr int kFlagShadeRowFixed = 6;
inline constexpr int kFlagShadeRowPlain = 95;

// Left and right inset of every row of a box, top row first.
struct RowInsets {
  const corner_list* list;
  int32_t rows;  // rows inset at top and at bottom
  int32_t height;
  void of(int32_t top_index, int32_t* left, int32_t* right) const {
    *left = *right = 0;
    if (!list) return;
    const int32_t bottom_index = height - 1 - top_index;
    if (top_index < rows) {
      const int32_t in = corner_row_inset(list, top_index);
      if (!(corner_flags & kSquareTopLeft)) *left = std::max(*left, in);
      if (!(corner_flags & kSquareTopRight)) *right = std::max(*right, in);
    }
    if (bottom_index < rows) {
      const int32_t in = corner_row_inset(list, bottom_index);
      if (!(corner_flags & kSquareBottomLeft)) *left = std::max(*left, in);
      if (!(corner_flags & kSquareBottomRight)) *right = std::max(*right, in);
    }
  }
};

// Fills the run [x0, x1] of row y in the plain colour or from the gradient.
void fill_run(bool gradient, int32_t y, int64_t x0, int64_t x1) {
  if (x1 < x0) return;
  if (gradient) return surface_gradient_fill(nullptr, y, int32_t(x0), int32_t(x1 - x0 + 1));
  const int32_t r[4] = {int32_t(x0), y, int32_t(x1 - x0 + 1), 1};
  fill_rect(r);
}

// The rows of the box inside one piece; plain rows without inset go as one block.
void fill_piece(const QeRect& box, const QeRect& piece, const RowInsets& insets, bool gradient) {
  const int64_t box_right = int64_t(box.x) + box.w - 1, box_top = int64_t(box.y) + box.h - 1;
  const int64_t px1 = int64_t(piece.x) + piece.w - 1;
  const int64_t y_lo = std::max<int64_t>(piece.y, box.y);
  const int64_t y_hi = std::min<int64_t>(int64_t(piece.y) + piece.h - 1, box_top);
  for (int64_t y = y_hi; y >= y_lo; --y) {
    const auto top_index = int32_t(box_top - y);
    int32_t left, right;
    insets.of(top_index, &left, &right);
    if (!gradient && left == 0 && right == 0) {
      // Down to the next row with an inset in one rectangle.
      int64_t low = y;
      while (low > y_lo) {
        int32_t l2, r2;
        insets.of(int32_t(box_top - (low - 1)), &l2, &r2);
        if (l2 || r2) break;
        --low;
      }
      const int64_t x0 = std::max<int64_t>(piece.x, box.x), x1 = std::min(px1, box_right);
      if (x1 >= x0) {
        const int32_t r[4] = {int32_t(x0), int32_t(low), int32_t(x1 - x0 + 1), int32_t(y - low + 1)};
        fill_rect(r);
      }
      y = low;
      continue;
    }
    fill_run(gradient, int32_t(y), std::max<int64_t>(piece.x, int64_t(box.x) + left),
             std::min(px1, box_right - right));
  }
}

}  // namespace

void fill_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour1, int32_t colour2) {
  if (w == 0 || h == 0) return;
  const int32_t depth = drawing_depth();
  const bool wants_gradient = depth > 8 && (colour1 != colour2 || gradient_highlight);
  if (!wants_gradient && corner_shape == 0) return fill_area(x, y, w, h, colour1);
  if (colour1 == -1) return;
  const QeRect box = absolute_rect(x, y, w, h);
  ScratchEntries scratch;
  const bool gradient = wants_gradient &&
                        gradient_fill(colour1, colour2, box.x, box.y, box.w, box.h, gradient_state_shape()) > 0 &&
                        current_gradient != nullptr;
  const corner_list* list = corner_shape >= 3 ? fixed_corner_list(corner_shape - 1) : nullptr;
  const RowInsets insets{list, corner_rows(list), box.h};
  const std::vector<QeRect> pieces = pieces_of(box);
  if (pieces.empty()) return;
  ClipGuard clip;
  FillBrush& brush = fill_brush();
  const int32_t saved_brush = brush.color;
  brush.color = colour1;
  for (QeRect piece : pieces) {
    if (!cut_to_screen(&piece)) continue;
    clip.to_piece(piece);
    fill_piece(box, piece, insets, gradient);
    if (depth > 8) {
      scratch.write_back();
      if (line_state().style != 0) set_line_style(0);
    }
  }
  brush.color = saved_brush;
}

void fill_box_lightened(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode_a, int32_t mode_b,
                        int32_t colour) {
  if (test_state_flag(kFlagFillLightened) && drawing_depth() > 8 && mode_a == 0 && mode_b < 2) {
    int32_t light = colour, lighter = colour;
    shade_colors(colour, &light, nullptr);
    shade_colors(light, &lighter, nullptr);
    return fill_box(x, y, w, h, lighter, colour);
  }
  fill_box(x, y, w, h, colour, colour);
}

void gradient_line(int32_t x, int32_t y1, int32_t, int32_t y2, int32_t colour1, int32_t colour2) {
  if (drawing_depth() <= 8 || colour1 == colour2) {
    set_colors(colour1, -1);
    return draw_line(x, y1, x, y2);
  }
  if (y1 > y2) std::swap(y1, y2);
  const QeRect line = absolute_rect(x, y1, 1, y2 - y1 + 1);
  int32_t flags = 0x21;
  if (test_state_flag(kFlagGradientShape4)) flags = 4;
  else if (test_state_flag(kFlagGradientShape2)) flags = 0x22;
  else if (test_state_flag(kFlagGradientShape3)) flags = 3;
  ScratchEntries scratch;
  if (gradient_fill(colour1, colour2, line.x, line.y, line.h, line.h, flags) <= 0 || !current_gradient) {
    set_colors(colour1, -1);
    return draw_line(x, y1, x, y2);
  }
  const gradient_record& g = *current_gradient;
  const std::vector<QeRect> pieces = pieces_of(line);
  ClipGuard clip;
  for (QeRect piece : pieces) {
    if (!cut_to_screen(&piece)) continue;
    clip.to_piece(piece);
    const int64_t top = int64_t(line.y) + line.h - 1;
    for (int64_t py = piece.y; py < int64_t(piece.y) + piece.h; ++py) {
      const int64_t i = std::clamp<int64_t>(top - py, 0, g.capacity - 1);
      const uint8_t* e = g.ramp + 4 * i;
      set_pixel(line.x, int32_t(py), pack_colour(e[2], e[1], e[0]));
    }
  }
}

namespace {

// Palette entries of the white shading, lightest first; made on first use.
const std::array<int32_t, 6>& white_bands() {
  static std::array<int32_t, 6> bands{};
  static bool made = false;
  if (!made) {
    made = true;
    bands[0] = 15;
    const int greys[5] = {252, 248, 244, 240, 236};
    for (int i = 0; i < 5; ++i) {
      const int32_t e = alloc_palette_entry(greys[i], greys[i], greys[i]);
      bands[size_t(i + 1)] = e >= 0 ? e : rgb_to_index(greys[i], greys[i], greys[i]);
    }
  }
  return bands;
}

}  // namespace

void shaded_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour, int32_t direction) {
  if (w == 0 || h == 0) return;
  const QeRect box = absolute_rect(x, y, w, h);
  const int32_t rx = box.x - draw_origin_x(), ry = box.y - draw_origin_y();  // normalised, relative again
  if (colour == 15) {
    const int32_t band = std::clamp(box.h / 6, 1, 8);
    const auto& bands = white_bands();
    int32_t done = 0;
    for (size_t k = 0; k < bands.size() && done < box.h; ++k, done += band) {
      const int32_t rows = std::min(band, box.h - done);
      const auto by = int32_t(direction == 2 ? int64_t(ry) + done : int64_t(ry) + box.h - done - rows);
      fill_area(rx, by, box.w, rows, bands[k]);
    }
    if (done < box.h) fill_area(rx, int32_t(direction == 2 ? int64_t(ry) + done : ry), box.w, box.h - done, 15);
    return;
  }
  if (drawing_depth() <= 8) return fill_area(rx, ry, box.w, box.h, colour);
  const auto c = colour_components(colour);
  std::array<int32_t, 3> delta;
  for (size_t k = 0; k < 3; ++k)
    delta[k] = direction == 2 ? (c[k] >= 230 ? 255 - c[k] : 26) : -(c[k] < 26 ? c[k] : 26);
  // Only the rows that reach a piece are drawn.
  QeRect seen{};
  if (!pieces_bounds(pieces_of(box), &seen)) return;
  const int64_t seen_lo = int64_t(seen.y) - box.y, seen_hi = seen_lo + seen.h - 1;
  const int64_t i_lo = direction == 2 ? seen_lo : box.h - 1 - seen_hi;
  const int64_t i_hi = direction == 2 ? seen_hi : box.h - 1 - seen_lo;
  ScratchEntries scratch;
  for (auto i = int32_t(std::max<int64_t>(i_lo, 0)); i < box.h && i <= i_hi; ++i) {
    std::array<int32_t, 3> v;
    for (size_t k = 0; k < 3; ++k) v[k] = int32_t(c[k] + int64_t(delta[k]) * i / box.h);
    set_palette_entry(0, v[0], v[1], v[2]);
    const auto row = int32_t(direction == 2 ? int64_t(ry) + i : int64_t(ry) + box.h - 1 - i);
    fill_area(rx, row, box.w, 1, 0);
  }
}

void clear_box_corners(obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t size, int32_t colour) {
  if (size < 0 || w == 0 || h == 0) return;
  const QeRect box = absolute_rect(x, y, w, h);
  const int32_t rx = box.x - draw_origin_x(), ry = box.y - draw_origin_y();
  const int32_t n = std::min({size + 1, box.w, box.h});
  const auto right = int32_t(int64_t(rx) + box.w - n), top = int32_t(int64_t(ry) + box.h - n);
  for (const auto& [cx, cy] : {std::pair{rx, ry}, std::pair{rx, top}, std::pair{right, top}, std::pair{right, ry}})
    fill_object_background(o, cx, cy, n, n, colour);
}

int32_t design_background() {
  const int32_t c = design_window_color();
  return c >= 0 && c <= 255 ? c : server_palette().default_background;
}

void make_shade_row(int32_t count, int32_t* row) {
  if (!row || count < 0) return;
  const int32_t previous = state_flag(kFlagShadeRowFixed, 1);
  const int32_t bg = design_background();
  for (int32_t i = 0; i <= count; ++i) row[i] = bg;
  if (count > 0 && !test_state_flag(kFlagShadeRowPlain)) {
    const auto c = colour_components(bg);
    const int32_t top = std::min(count, 6);
    row[top] = find_palette_rgb(c[0], c[1], c[2], 1);
    if (top >= 1)
      row[top - 1] = count == 1 ? 78 : rgb_to_index(c[0] * 4 / 5, c[1] * 4 / 5, c[2] * 4 / 5);
    for (int32_t i = top - 2; i >= 0; --i) row[i] = row[i + 1] == 0 ? 0 : server_palette().shade_dark[size_t(row[i + 1])];
  }
  if (!previous) clear_state_flag(kFlagShadeRowFixed);
}

int32_t object_bg_color(const obj_rec* o) {
  if (!o) return -1;
  int32_t c;
  if (o->typ == QE_GROUP_BOX) {
    c = o->color == 255 ? -1 : o->color;
  } else {
    c = int16_t(uint16_t(o->ext_data[2] | o->ext_data[3] << 8));
  }
  return c == -1 ? object_color(o) : c;
}

}  // namespace qe
