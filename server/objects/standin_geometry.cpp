#include "server/objects/standin_geometry.h"

#include <algorithm>

#include "server/forms/theme_styles.h"

namespace qe {
namespace {

constexpr int32_t kArrowSize = 16;
constexpr int32_t kMenuHeight = 20;

// The plain division, without the client-area adjustment.
void divide(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style, bool borderless,
            area_rec* out) {
  const design_style& s = *theme_style(style);
  const int32_t border = borderless ? 0 : std::max(0, border_width(s) & 0xffff);
  const int32_t caption = std::max(0, style_caption_height(nullptr, style));
  QeRect* r = out->rect;
  r[kAreaObject] = r[kAreaOuter] = {x, y, width, height};
  QeRect inner{x + border, y + border, width - 2 * border, height - 2 * border};
  r[kAreaInner] = inner;
  const int32_t top = inner.y + inner.h;
  int32_t client_top = top;
  if (parts & 0x2016) {
    r[kAreaCaption] = {inner.x, top - caption, inner.w, caption};
    client_top -= caption;
    int32_t right = inner.x + inner.w;
    for (auto [bit, index] : {std::pair{0x2, kAreaClose}, {0x4, kAreaMaximise}, {0x2000, kAreaMinimise}}) {
      if (!(parts & bit)) continue;
      right -= caption;
      r[index] = {right, top - caption, caption, caption};
    }
  }
  if (parts & 0x1000) {
    r[kAreaMenu] = {inner.x, client_top - kMenuHeight, inner.w, kMenuHeight};
    client_top -= kMenuHeight;
  }
  const bool vertical = parts & 0x1c0, horizontal = parts & 0xe00;
  const int32_t bottom = inner.y + (horizontal ? kArrowSize : 0);
  const int32_t right = inner.x + inner.w - (vertical ? kArrowSize : 0);
  if (vertical) {
    if (parts & 0x40) r[kAreaUp] = {right, client_top - kArrowSize, kArrowSize, kArrowSize};
    if (parts & 0x80) r[kAreaDown] = {right, bottom, kArrowSize, kArrowSize};
    r[kAreaVTrack] = {right, bottom + kArrowSize, kArrowSize, client_top - bottom - 2 * kArrowSize};
  }
  if (horizontal) {
    if (parts & 0x200) r[kAreaLeft] = {inner.x, inner.y, kArrowSize, kArrowSize};
    if (parts & 0x400) r[kAreaRight] = {right - kArrowSize, inner.y, kArrowSize, kArrowSize};
    r[kAreaHTrack] = {inner.x + kArrowSize, inner.y, right - inner.x - 2 * kArrowSize, kArrowSize};
  }
  if (parts & 0x20) r[kAreaSizeBox] = {right, inner.y, kArrowSize, kArrowSize};
  r[kAreaClient] = {inner.x, bottom, right - inner.x, client_top - bottom};
  r[kAreaMenu].x = inner.x;
  r[kAreaMenu].w = inner.w;
}

}  // namespace

int32_t calculate_window(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                         area_rec* out, int32_t object_flags, int32_t /*centre*/) {
  if (!out) return -1;
  bool wanted_client = false;
  if (object_flags != -1) {
    if (object_flags & 0x800) parts &= 0xfc0;
    wanted_client = (object_flags & ~0x1800) == 1;
  }
  clear_area_rec(out);
  if (style == -1) {
    for (int k : {kAreaOuter, kAreaObject, kAreaInner, kAreaClient}) out->rect[k] = {x, y, width, height};
    out->rect[kAreaMenu].x = x;
    out->rect[kAreaMenu].w = width;
    return 0;
  }
  const int32_t n = style & 0x7fffffff;
  if (n >= kThemeStyles || !theme_style(n)) return -1;
  const bool borderless = uint32_t(style) & 0x80000000u;
  divide(x, y, width, height, parts, n, borderless, out);
  if (wanted_client) {
    const QeRect c = out->rect[kAreaClient];
    divide(2 * x - c.x, 2 * y - c.y, 2 * width - c.w, 2 * height - c.h, parts, n, borderless, out);
  }
  return 0;
}

bool style_flat_flags(int32_t style) {
  if (style == 4) style = 0;
  const design_style* s = theme_style(style);
  if (!s) return false;
  if ((style_flag_word(*s) & 0x80000100u) == 0x80000100u) return true;
  return style != 9 && border_kind(*s) == 2 && border_width(*s) >= 3 && caption_edge_depth(*s) <= 0;
}

}  // namespace qe
