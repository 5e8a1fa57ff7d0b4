#include "server/render/frames.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "server/forms/draw_env.h"
#include "server/render/box_fills.h"
#include "server/render/corner_lists.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/gradients.h"
#include "server/render/object_colors.h"
#include "server/render/piece_walk.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/vector/surface.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"

namespace qe {

namespace {

int32_t palette_index_of(int32_t colour) {
  if (is_palette_index(colour)) return colour;
  const auto c = colour_components(colour);
  return rgb_to_index(c[0], c[1], c[2]);
}

// Drawing mode 4 with a per-point opacity, everything put back afterwards.
class PointOpacity {
 public:
  PointOpacity()
      : display_(vector_target ? vector_target : cur_shadow_display),
        mode_(display_ ? display_->draw_mode : server_draw_mode),
        display_alpha_(display_ ? display_->alpha : 0),
        alpha_(draw_alpha),
        transparency_(draw_transparency) {
    set_draw_mode(kModeAlpha);
  }
  ~PointOpacity() {
    set_draw_mode(mode_);
    if (display_) display_->alpha = display_alpha_;
    draw_alpha = alpha_, draw_transparency = transparency_;
  }
  // The point's coverage is the opacity; false when the point shows nothing.
  bool set(uint8_t a) {
    if (a == 0) return false;
    draw_alpha = a, draw_transparency = a;
    if (display_) display_->alpha = a;
    return true;
  }

 private:
  display_rec* display_;
  int16_t mode_, display_alpha_;
  uint8_t alpha_, transparency_;
};

struct CornerChoice {
  const corner_list* list = nullptr;
  bool smooth = false;
  int32_t reach = 0;  // straight edges start this far from the corner point
};

CornerChoice choose_corners(int32_t style, bool smooth_asked, int32_t w, int32_t h) {
  const bool deep = drawing_depth() >= 16;
  for (; style >= 2; --style) {
    CornerChoice c;
    if (smooth_asked && deep && style >= 3) c.list = smooth_corner_list(style), c.smooth = c.list != nullptr;
    if (!c.list) {
      c.list = fixed_corner_list(style);
      c.smooth = smooth_asked && deep && c.list->with_coverage;
      c.reach = style - c.list->edge_inset;
    } else {
      c.reach = style;
    }
    if (2 * c.reach <= std::min(w, h)) return c;  // else a smaller radius fits
  }
  return {};
}

}  // namespace

int32_t current_3d_triple() {
  const DrawingState& s = drawing_state();
  return (palette_index_of(s.base_colour) & 0xFF) | (s.light_shade & 0xFF) << 8 | (s.dark_shade & 0xFF) << 16;
}

int32_t set_3d_colors(int32_t colour) {
  const int32_t previous = current_3d_triple();
  int32_t light = 0, dark = 0;
  shade_colors(colour, &light, &dark);
  DrawingState& s = drawing_state();
  s.base_colour = colour, s.light_shade = light, s.dark_shade = dark;
  return previous;
}

int32_t set_3d_colors_of(const obj_rec* o) {
  if (o) object_color(o);
  return set_3d_colors(design_background());
}

void restore_3d_colors(int32_t triple) {
  DrawingState& s = drawing_state();
  s.base_colour = triple & 0xFF, s.light_shade = triple >> 8 & 0xFF, s.dark_shade = triple >> 16 & 0xFF;
}

void draw_symbol_points(int32_t x, int32_t y, const corner_list* list, int32_t orientation, int32_t start,
                        int32_t end, int32_t smooth) {
  if (!list || list->count <= 0 || orientation < 0 || orientation > 3) return;
  const int64_t ox = int64_t(x) + draw_origin_x(), oy = int64_t(y) + draw_origin_y();
  auto place = [&](const corner_point& p, int64_t* px, int64_t* py) {
    switch (orientation) {
      case 0: *px = ox + p.column, *py = oy + p.row; break;
      case 1: *px = ox + p.row, *py = oy - p.column; break;
      case 2: *px = ox - p.column, *py = oy - p.row; break;
      default: *px = ox - p.row, *py = oy + p.column; break;
    }
  };
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (int32_t i = 0; i < list->count; ++i) {
    int64_t px, py;
    place(list->points[i], &px, &py);
    x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
  }
  if (x0 < INT32_MIN || x1 > INT32_MAX || y0 < INT32_MIN || y1 > INT32_MAX) return;
  const std::vector<QeRect> pieces =
      pieces_of({int32_t(x0), int32_t(y0), int32_t(x1 - x0 + 1), int32_t(y1 - y0 + 1)});
  if (pieces.empty()) return;
  // In pixel-list mode the points are only recorded.
  const display_rec* target = vector_target ? vector_target : cur_shadow_display;
  if ((target ? target->draw_mode : server_draw_mode) == kModePixelList) {
    for (int32_t i = 0; i < list->count; ++i) {
      int64_t px, py;
      place(list->points[i], &px, &py);
      if (in_pieces(pieces, int32_t(px), int32_t(py))) record_pixel(nullptr, int32_t(px), int32_t(py), uint32_t(start));
    }
    return;
  }
  const auto a = colour_components(start), b = colour_components(end);
  std::optional<PointOpacity> opacity;
  if (smooth && list->with_coverage) opacity.emplace();
  for (int32_t i = 0; i < list->count; ++i) {
    int64_t px, py;
    place(list->points[i], &px, &py);
    if (!in_pieces(pieces, int32_t(px), int32_t(py))) continue;
    if (opacity && !opacity->set(list->points[i].coverage)) continue;
    int32_t colour = start;
    if (start != end) {
      std::array<int32_t, 3> c;
      for (size_t k = 0; k < 3; ++k) c[k] = a[k] + (b[k] - a[k]) * (i + 1) / (list->count + 1);
      colour = pack_colour(c[0], c[1], c[2]);
    }
    set_pixel(int32_t(px), int32_t(py), colour);
  }
}

void draw_frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style, int32_t colour1, int32_t colour2) {
  if (w == 0 || h == 0) return;
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  if (corner_flags & kLightFirstColour) {
    if (colour2 != -1) shade_colors(colour2, &colour1, nullptr);
    else shade_colors(colour1, nullptr, &colour1);
  }
  const auto radius = int32_t(std::min<uint32_t>(style & ~kSmoothCorners, kMaxFrameStyle));
  const CornerChoice corners = choose_corners(radius, style & kSmoothCorners, w, h);
  const bool gradient_sides = colour1 != colour2 && test_state_flag(kFlagGradientSides);

  // Under gradient edges the ramp's top and bottom colours lend entries 200 and 201.
  const auto saved_200 = server_palette().entries[200], saved_201 = server_palette().entries[201];
  const QeRect box = absolute_rect(x, y, w, h);
  const bool ramp_edges = current_gradient && current_gradient->ramp && test_state_flag(kFlagGradientEdges);
  if (ramp_edges) {
    const gradient_record& g = *current_gradient;
    auto entry = [&](int64_t row) {
      return g.ramp + 4 * std::clamp<int64_t>(int64_t(g.y) + g.h - row - 1, 0, g.capacity - 1);
    };
    const uint8_t* top = entry(int64_t(box.y) + box.h - 1);
    const uint8_t* bottom = entry(box.y);
    set_palette_entry(200, top[2], top[1], top[0]);
    set_palette_entry(201, bottom[2], bottom[1], bottom[0]);
    colour1 = 200, colour2 = 201;
  }

  const std::vector<QeRect> pieces = pieces_of(box);
  if (!pieces.empty()) {
    FillColours keep;
    PresetPieces preset(pieces);
    const int32_t x1 = x + w - 1, y1 = y + h - 1, k = corners.reach;
    if (corners.list) {
      struct Corner {
        int32_t cx, cy, start, end, square;
      };
      const Corner all[4] = {{x, y, colour2, colour1, kSquareBottomLeft},
                             {x, y1, colour1, colour1, kSquareTopLeft},
                             {x1, y1, colour1, colour2, kSquareTopRight},
                             {x1, y, colour2, colour2, kSquareBottomRight}};
      for (int32_t o = 0; o < 4; ++o) {
        const Corner& c = all[o];
        if (!(corner_flags & c.square)) {
          draw_symbol_points(c.cx, c.cy, corners.list, o, c.start, c.end, corners.smooth);
          continue;
        }
        // A square corner: the two edges run on into it.
        const int32_t dx = o >= 2 ? -1 : 1, dy = (o == 1 || o == 2) ? -1 : 1;
        const int32_t side = o == 0 || o == 3 ? colour2 : colour1;
        const int32_t upright = o <= 1 ? colour1 : colour2;
        row_span(std::min(c.cx, c.cx + dx * (k - 1)), std::max(c.cx, c.cx + dx * (k - 1)) + 1, c.cy, side);
        column_span(c.cx, std::min(c.cy, c.cy + dy * (k - 1)), std::max(c.cy, c.cy + dy * (k - 1)) + 1, upright);
      }
    }
    if (gradient_sides) {
      gradient_line(x, y1 - k, x, y + k, colour1, colour2);
    } else {
      column_span(x, y + k, y1 - k + 1, colour1);
    }
    row_span(x + k, x1 - k + 1, y1, colour1);
    if (gradient_sides) {
      gradient_line(x1, y1 - k, x1, y + k, colour1, colour2);
    } else {
      column_span(x1, y + k, y1 - k + 1, colour2);
    }
    row_span(x + k, x1 - k + 1, y, colour2);
  }
  if (ramp_edges) {
    auto& e = server_palette().entries;
    set_palette_entry(200, saved_200[2], saved_200[1], saved_200[0]);
    set_palette_entry(201, saved_201[2], saved_201[1], saved_201[0]);
    e[200] = saved_200, e[201] = saved_201;
  }
}

void draw_3d_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour1, int32_t colour2, int32_t flags) {
  if (w == 0 || h == 0) return;
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  const std::vector<QeRect> pieces = pieces_of(absolute_rect(x, y, w, h));
  if (pieces.empty()) return;
  FillColours keep;
  PresetPieces preset(pieces);
  const int32_t b0 = flags & 1, b1 = (flags >> 1) & 1;
  // The lines' far ends are left out, as a pen draws them.
  row_span(x + b0, x + w - 1, y, colour1);
  column_span(x + w - 1, y + b0, y + h - b0, colour1);
  column_span(x, y + b1, y + h - 1 - b0, colour2);
  row_span(x + b0, x + w - 1, y + h - 1, colour2);
}

}  // namespace qe
