// Ring frames, button bevels, rounded boxes and the drop-down arrow.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "server/core/pointer_input.h"
#include "server/forms/draw_env.h"
#include "server/render/arrows.h"
#include "server/render/box_fills.h"
#include "server/render/corner_lists.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/frames.h"
#include "server/render/gradients.h"
#include "server/render/piece_walk.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/gdi_objects.h"
#include "server/objects/state_flag_scope.h"

namespace qe {

namespace {

// Indices into the nine-entry shade row (1..4 darker, 5 the base, 6..8 lighter),
// ring 0 (outermost) first, per ring count.
constexpr std::array<std::array<uint8_t, kMaxRings>, kMaxRings> kLightIndex{
    {{7}, {5, 6}, {5, 6, 6}, {4, 5, 6, 6}, {4, 5, 6, 7, 7}, {4, 5, 6, 7, 7, 7}}};
constexpr std::array<std::array<uint8_t, kMaxRings>, kMaxRings> kDarkIndex{
    {{3}, {3, 4}, {3, 4, 4}, {2, 3, 4, 4}, {2, 3, 3, 4, 4}, {1, 2, 3, 3, 4, 4}}};
// A white base takes fixed palette entries.
constexpr std::array<std::array<uint8_t, kMaxRings>, kMaxRings> kWhiteLight{
    {{65}, {65, 32}, {65, 32, 34}, {64, 8, 65, 32}, {64, 8, 65, 32, 32}, {63, 64, 8, 65, 65, 32}}};
constexpr std::array<std::array<uint8_t, kMaxRings>, kMaxRings> kWhiteDark{
    {{8}, {8, 32}, {8, 65, 32}, {64, 8, 65, 32}, {63, 64, 8, 65, 32}, {7, 63, 64, 8, 65, 32}}};

int32_t brightness(int32_t colour) {
  const auto c = colour_components(colour);
  return (c[0] + c[1] + c[2]) / 3;
}

int32_t palette_index_of(int32_t colour) {
  if (is_palette_index(colour)) return colour;
  const auto c = colour_components(colour);
  return rgb_to_index(c[0], c[1], c[2]);
}

int32_t light_of(int32_t colour) {
  int32_t light = colour;
  shade_colors(colour, &light, nullptr);
  return light;
}
int32_t dark_of(int32_t colour) {
  int32_t dark = colour;
  shade_colors(colour, nullptr, &dark);
  return dark;
}

// The second colour of a frame's inside gradient.
int32_t derived_second(const frame_desc& f, int32_t base) {
  if (f.second != -1) return f.second;
  int32_t second = light_of(base);
  if (f.options & (kFrameSearchSecond | kFrameSearchDarker)) {
    second = base;
    for (int step = 0; step < 3 && std::abs(brightness(second) - brightness(base)) < 30; ++step)
      second = (f.options & kFrameSearchDarker) ? dark_of(second) : light_of(second);
  }
  if (f.kind == 1) {
    auto differs = [&] {
      const auto a = colour_components(base), b = colour_components(second);
      for (size_t k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) >= 40) return true;
      return false;
    };
    for (int step = 0; step < 3 && !differs(); ++step) second = light_of(second);
  }
  return second;
}

// Alpha drawing at half the opacity in force, put back afterwards.
class HalfOpacity {
 public:
  HalfOpacity()
      : display_(vector_target ? vector_target : cur_shadow_display),
        mode_(display_ ? display_->draw_mode : server_draw_mode),
        display_alpha_(display_ ? display_->alpha : 0),
        alpha_(draw_alpha) {
    const int32_t opacity = mode_ == kModeAlpha && display_ ? (display_alpha_ & 255) : draw_alpha;
    set_draw_mode(kModeAlpha);
    draw_alpha = uint8_t(opacity / 2);
    if (display_) display_->alpha = int16_t(opacity / 2);
  }
  ~HalfOpacity() {
    set_draw_mode(mode_);
    if (display_) display_->alpha = display_alpha_;
    draw_alpha = alpha_;
  }

 private:
  display_rec* display_;
  int16_t mode_, display_alpha_;
  uint8_t alpha_;
};

}  // namespace

void ring_colors(int32_t base, int32_t rings, int32_t* light, int32_t* dark) {
  rings = std::clamp(rings, 0, kMaxRings);
  if (rings == 0 || !light || !dark) return;
  const size_t row = size_t(rings - 1);
  if (palette_index_of(base) == 15) {
    for (int32_t i = 0; i < rings; ++i) light[i] = kWhiteLight[row][size_t(i)], dark[i] = kWhiteDark[row][size_t(i)];
    return;
  }
  uint8_t shades[9] = {};
  make_shade_colors(palette_index_of(base), shades);
  for (int32_t i = 0; i < rings; ++i)
    light[i] = shades[kLightIndex[row][size_t(i)]], dark[i] = shades[kDarkIndex[row][size_t(i)]];
}

void draw_3d_frame(const frame_desc& f, int32_t x, int32_t y) {
  int32_t w = f.w, h = f.h;
  if (w == 0 || h == 0) return;
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  StateFlagScope in_frame(kFlagIn3dFrame, StateFlagScope::Mode::set);
  ClipGuard clip;
  int32_t rings = std::clamp(f.rings, 0, kMaxRings), kind = f.kind;
  if ((corner_flags & kOpenSides) && rings >= 2) {
    // Open sides reach beyond the rectangle, which stays the clip.
    QeRect cut = absolute_rect(x, y, w, h);
    if (clip_on() && !intersect_rects(cut, clip_rect(), &cut)) return;
    if (object_area_on() && !intersect_rects(cut, object_area(), &cut)) return;
    clip.to_piece(cut);
    const int32_t more = rings == 2 ? 1 : rings - 2;
    if (corner_flags & 0x10) y -= more, h += more;
    if (corner_flags & 0x20) h += more;
    if (corner_flags & 0x40) x -= more, w += more;
    if (corner_flags & 0x80) w += more;
  }
  int32_t base = f.base;
  const auto c = colour_components(base);
  if (c[0] > 240 && c[1] > 240 && c[2] > 240) base = 32;
  else if (base == 0) base = 61;
  if (test_state_flag(kFlagFrameRingsOnly)) kind = 1;
  if (kind == 1) {
    base = design_background();
    const auto b = colour_components(base);
    if (b[0] == 255 && b[1] == 255 && b[2] == 255) base = 15;
    rings = test_state_flag(kFlagFrameRingsOnly) ? 1 : 2;
  }
  std::array<int32_t, kMaxRings> light{}, dark{};
  ring_colors(base, rings, light.data(), dark.data());

  if (f.corner_fill != -1) {
    const int32_t n = std::min({rings + 1, w, h});
    for (const auto& [cx, cy] : {std::pair{x, y}, std::pair{x, y + h - n}, std::pair{x + w - n, y + h - n},
                                 std::pair{x + w - n, y}})
      fill_area(cx, cy, n, n, f.corner_fill);
  }
  const int32_t style = int32_t(uint32_t(f.style) & ~kSmoothCorners);
  const int32_t saved_shape = corner_shape;
  corner_shape = style - rings < 2 ? 0 : style - rings;
  const int32_t iw = w - 2 * rings, ih = h - 2 * rings;
  if (iw > 0 && ih > 0) {
    if (drawing_depth() <= 8 || rings == 0 || test_state_flag(kFlagPlainInside)) {
      const int32_t fill = (f.options & kFrameLightInside) ? light_of(base) : base;
      fill_box(x + rings, y + rings, iw, ih, fill, fill);
    } else {
      fill_box(x + rings, y + rings, iw, ih, derived_second(f, base), base);
    }
  }
  corner_shape = saved_shape;
  if (!test_state_flag(kFlagNoRings)) {
    const bool half_outer = f.options & kFrameHalfOpaqueOuterRing;
    for (int32_t i = rings - 1; i >= 0; --i) {
      uint32_t ring_style = uint32_t(std::max(style - i, 0));
      std::optional<HalfOpacity> half;
      // A half-opaque outer ring is soft already: its corners need no coverage.
      if (i == 0 && half_outer) half.emplace();
      else if (i == 0) ring_style |= kSmoothCorners;
      draw_frame(x + i, y + i, w - 2 * i, h - 2 * i, ring_style, light[size_t(i)], dark[size_t(i)]);
    }
    if (rings > 0) note_frame_edges(light[0], dark[0]);
  }
}

void draw_button_bevel(const frame_desc& f, int32_t x, int32_t y) {
  int32_t w = f.w, h = f.h;
  if (w == 0 || h == 0) return;
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  int32_t face = f.base;
  if (brightness(face) >= 240) face = 15;
  if (f.kind == 1) {
    int32_t px = 0, py = 0;
    read_pointer_pos(&px, &py);
    const QeRect box = absolute_rect(x, y, w, h);
    if (px >= box.x && py >= box.y && px - box.x < box.w && py - box.y < box.h)
      face = brightness(face) > 128 ? dark_of(face) : light_of(face);
  }
  int32_t light = 0, dark = 0;
  shade_colors(f.second != -1 ? f.second : face, &light, &dark);
  const uint32_t style = uint32_t(f.style);
  int32_t inset = 0;
  if (!test_state_flag(kFlagNoOuterBevel) && w > 4 && h > 4) {
    const int32_t bg = design_background();
    draw_frame(x, y, w, h, style, bg, bg);
    draw_frame(x + 1, y + 1, w - 2, h - 2, style, bg, bg);
    inset = 2;
    // The inner corners are cut by two pixels each.
    row_span(x + 2, x + 4, y + 2, bg);
    row_span(x + 2, x + 4, y + h - 3, bg);
    row_span(x + w - 4, x + w - 2, y + h - 3, bg);
    row_span(x + w - 4, x + w - 2, y + 2, bg);
  }
  const int32_t rings = std::clamp(f.rings, 1, kMaxRings);
  const uint32_t inner_style = uint32_t(std::max(int32_t(style & ~kSmoothCorners) - inset, 0));
  draw_frame(x + inset, y + inset, w - 2 * inset, h - 2 * inset, inner_style, light, dark);
  ++inset;
  if (rings > 1 && w > 2 * inset && h > 2 * inset) {
    draw_frame(x + inset, y + inset, w - 2 * inset, h - 2 * inset, inner_style, light_of(face), dark_of(face));
    ++inset;
  }
  const int32_t fw = w - 2 * inset, fh = h - 2 * inset;
  if (fw <= 0 || fh <= 0) return;
  const int32_t second = drawing_depth() > 8 ? (f.second != -1 ? f.second : light_of(face)) : face;
  fill_box(x + inset, y + inset, fw, fh, second, face);
}

void draw_round_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rings, int32_t colour, int32_t second,
                    int32_t flags) {
  if (w == 0 || h == 0) return;
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  rings = std::clamp(rings, 0, kMaxRings);
  std::array<int32_t, kMaxRings + 1> row{};
  make_shade_row(rings, row.data());
  const std::vector<QeRect> pieces = pieces_of(absolute_rect(x, y, w, h));
  if (pieces.empty()) return;
  FillColours keep;
  PresetPieces preset(pieces);
  const int32_t iw = w - 2 * rings, ih = h - 2 * rings;
  if (iw > 0 && ih > 0) {
    if (drawing_depth() > 8 && second != -1) fill_box(x + rings, y + rings, iw, ih, colour, second);
    else if (colour == 15 && (flags & 6)) shaded_fill(x + rings, y + rings, iw, ih, 15, (flags & 4) ? 2 : 1);
    else fill_area(x + rings, y + rings, iw, ih, colour);
  }
  // Ring 0 is the whole rectangle; each further ring cuts its corners one more pixel.
  for (int32_t i = 0; i < std::max(rings, 1); ++i) {
    const int32_t c = row[size_t(i)], cut = i;
    const int32_t x0 = x + i, y0 = y + i, x1 = x + w - 1 - i, y1 = y + h - 1 - i;
    if (x1 < x0 || y1 < y0) break;
    row_span(x0 + cut, x1 - cut + 1, y0, c);
    row_span(x0 + cut, x1 - cut + 1, y1, c);
    column_span(x0, y0 + cut, y1 - cut + 1, c);
    column_span(x1, y0 + cut, y1 - cut + 1, c);
  }
}

void draw_dropdown_arrow(const QeRect& r, int32_t flags, int32_t colour, int32_t base) {
  if (r.w <= 0 || r.h <= 0) return;
  const int32_t right = r.x + r.w;
  if (test_state_flag(kFlagDropdownSeparator) &&
      (test_state_flag(kFlagDropdownSeparatorAlways) || !(flags & kArrowNoSeparator))) {
    column_span(right - 11, r.y + 4, r.y + r.h - 4, dark_of(base));
    column_span(right - 10, r.y + 4, r.y + r.h - 4, light_of(base));
  }
  int32_t arrow = colour != -1 ? colour : drawing_state().text_colour;
  if (!(flags & kArrowKeepColour))
    arrow = (arrow == 254 || arrow == 255 || brightness(arrow) >= 240) ? 7 : dark_of(arrow);
  const bool flat = test_state_flag(kFlagDropdownSeparator);
  const int32_t aw = flat ? 7 : 4, ah = flat ? 4 : 7;
  const QeRect a{right - 9 - aw / 2, r.y + (r.h - ah) / 2, aw, ah};
  draw_arrow_symbol(a, 0, flat ? kArrowDown : kArrowRight, arrow, 0, -1, 0);
}

}  // namespace qe
