#include "server/forms/style_box.h"

#include <algorithm>

#include "server/forms/draw_env.h"
#include "server/forms/frame_ops.h"
#include "server/forms/standin_forms.h"
#include "server/forms/theme_styles.h"
#include "server/objects/lookup.h"
#include "server/render/box_fills.h"
#include "server/render/draw2d.h"
#include "server/render/frames.h"
#include "server/render/gradients.h"
#include "server/render/server_palette.h"
#include "server/render/icon_draw.h"
#include "server/render/visible_pieces.h"

namespace qe {
namespace {

int32_t darker(int32_t c) { return is_palette_index(c) ? server_palette().shade_dark[size_t(c)] : c; }
int32_t lighter(int32_t c) { return is_palette_index(c) ? server_palette().shade_light[size_t(c)] : c; }

// Lines leave out their end point, as draw_rect's do.
void hline(int32_t x, int32_t y, int32_t w, int32_t colour) {
  set_colors(colour, -1);
  draw_line(x, y, x + w, y);
}

// Raises the flags for one fill and clears those it raised.
struct FlagsFor {
  explicit FlagsFor(std::initializer_list<int> flags) {
    for (int f : flags)
      if (!set_state_flag(f)) raised[n++] = f;
  }
  ~FlagsFor() {
    for (int i = 0; i < n; ++i) clear_state_flag(raised[i]);
  }
  int raised[3] = {};
  int n = 0;
};

}  // namespace

void select_neutral_pen() { set_colors(0, 0); }

void draw_style_edge(int32_t w, int32_t h, int32_t c, const design_style* r, int32_t x, int32_t y) {
  if (w <= 0 || h <= 0) return;
  const int32_t depth = drawing_depth();
  const int32_t look = r ? caption_text_look(*r) : 0;
  const bool engraved = look == 4 || look == 17 || look == 18;
  if ((!r || border_kind(*r) == 4) && depth >= 9) {
    int32_t to = c;
    if (!r) {
      FlagsFor f{kFlagGradientShape4};
      fill_box(x, y, w, h, c, darker(c));
      return;
    }
    if (engraved)
      for (int32_t k = 0; k < std::clamp(caption_edge_depth(*r), 0, 4); ++k) to = darker(to);
    if (look == 17) {
      FlagsFor f{kFlagGradientShape4};
      fill_box(x, y, w, h, c, to);
    } else if (look == 18) {
      FlagsFor f{kFlagGradientShape2, kFlagGradientAlongX};
      fill_box(x, y, w, h, c, to);
    } else {
      fill_box(x, y, w, h, c, to);
    }
    return;
  }
  if (!r) return fill_area(x, y, w, h, c);
  if (look == 17 || look == 18) {
    hline(x, y + h - 1, w, darker(c));
    hline(x, y + h - 2, w, lighter(c));
    fill_area(x, y, w, h - 4, c);
  } else {
    fill_area(x, y, w, h, c);
  }
  if (engraved) {
    const int32_t d1 = darker(c), d2 = darker(d1);
    if (depth < 15) hline(x, y + 2, w, d1);
    hline(x, y + 1, w, d1);
    hline(x, y, w, d2);
  }
}

void draw_round_frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, int32_t depth, int32_t radius,
                      int32_t colour, int32_t light, int32_t dark, uint32_t flags) {
  const bool flat = flags & 0x80000;
  if (depth < 1) {
    const bool plain = count == 0;
    draw_frame(x, y, w, h, uint32_t(std::max(radius, 0)), plain ? colour : light, plain ? colour : dark);
    return;
  }
  const int32_t outer = std::min(count / 2, depth);
  for (int32_t i = 0; i < count && 2 * i < std::min(w, h); ++i) {
    int32_t a = colour, b = colour;
    if (i < outer) a = light, b = dark;
    else if (i >= count - outer) a = dark, b = light;
    if (flat && i < outer) a = outer >= 2 ? colour : 0, b = 0;
    if (flat && outer == 0 && i == count - 1) a = b = 0;
    draw_frame(x + i, y + i, w - 2 * i, h - 2 * i, uint32_t(std::max(radius - i, 0)), a, b);
  }
}

void draw_clipped_edge(const QeRect* first, const QeRect& second, int32_t colour, const design_style* record) {
  const QeRect band = first ? *first : second;
  QeRect limit = second;
  if (drawing_depth() < 15) ++limit.h;
  DrawingState& s = drawing_state();
  const QeRect saved = s.clip;
  QeRect c{};
  if (!intersect_rects(band, limit, &c)) return;
  if (s.clip_on && !intersect_rects(c, saved, &c)) return;
  set_clip(&c);
  draw_style_edge(band.w, band.h, colour, record, band.x, band.y);
  set_clip(&saved);
}

void draw_frame_icon_button(const area_rec* areas, const design_style* task_style, int32_t colour, int32_t style) {
  if (!areas) return;
  // The task icon sits at the left end of the caption, as high as the caption.
  const QeRect& caption = areas->rect[kAreaCaption];
  const QeRect r{areas->rect[kAreaInner].x, caption.y, caption.h, caption.h};
  if (r.w <= 0 || r.h <= 0) return;
  draw_style_edge(r.w, r.h, colour, theme_style(style), r.x, r.y);
  FlagsFor f{56, 6};
  const int32_t side = r.w >= 29 ? r.w - 6 : 32;
  const QeRect icon = r.w >= 29 ? QeRect{r.x + 3, r.y + (r.h - side) / 2, side, side}
                                : QeRect{r.x, r.y + (r.h - side) / 2, side, side};
  draw_icon(icon, task_style, nullptr, colour, 0, nullptr, 2, 1);
}

void draw_button_corner(const QeRect& r) {
  select_neutral_pen();
  draw_line(r.x, r.y - 1, r.x + r.w + 1, r.y - 1);
  draw_line(r.x + r.w, r.y, r.x + r.w, r.y + r.h);
}

}  // namespace qe
