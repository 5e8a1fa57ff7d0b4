#include "server/vector/gbox/design_grid.h"

#include <algorithm>

#include "server/vector/lines.h"

namespace qe {
namespace {

inline constexpr int16_t kTenthAlpha = 24, kLineAlpha = 12;
inline constexpr int32_t kFaintStep = 4;

struct Clip {
  int64_t x0, y0, x1, y1;
};

Clip surface_clip(const display_rec* d) {
  if (d->clip_on) return {d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1};
  return {0, 0, int64_t(d->width) - 1, int64_t(d->height) - 1};
}

// The alpha of line number `tick`; 0 leaves it out.
int16_t line_alpha(int64_t tick, int32_t step) {
  if (tick % 10 == 0) return kTenthAlpha;
  return step < kFaintStep ? 0 : kLineAlpha;
}

void draw_lines(display_rec* d, int32_t step_x, int32_t step_y, int32_t tick_x, int32_t tick_y) {
  int64_t tick = tick_y;
  for (int64_t y = int64_t(d->height) - 1; y >= 0; y -= step_y, --tick) {
    if (const int16_t a = line_alpha(tick, step_y)) {
      d->alpha = a;
      surface_line(d, 0, int32_t(y), d->width, int32_t(y));
    }
  }
  tick = tick_x;
  for (int64_t x = 0; x < d->width; x += step_x, ++tick) {
    if (const int16_t a = line_alpha(tick, step_x)) {
      d->alpha = a;
      surface_line(d, int32_t(x), 0, int32_t(x), d->height);
    }
  }
}

}  // namespace

void draw_design_grid(display_rec* surface, const int32_t* rects, int32_t count, int32_t step_x, int32_t step_y,
                      int32_t first_tick_x, int32_t first_tick_y) {
  // A zoomed-out view has no pixel grid to show.
  if (!surface || step_x < 1 || step_y < 1) return;
  const display_rec saved = *surface;
  const Clip outer = surface_clip(surface);
  surface->color = kDesignGridColour;
  surface->draw_mode = kModeAlpha;
  set_display_callbacks(surface);
  const int32_t n = rects ? std::max(count, 0) : 1;
  for (int32_t i = 0; i < n; ++i) {
    Clip c = outer;
    if (rects) {
      const int32_t* r = rects + 4 * i;
      c.x0 = std::max(c.x0, int64_t(r[0]) * step_x);
      c.y0 = std::max(c.y0, int64_t(r[1]) * step_y);
      c.x1 = std::min(c.x1, (int64_t(r[0]) + r[2]) * step_x - 1);
      c.y1 = std::min(c.y1, (int64_t(r[1]) + r[3]) * step_y - 1);
    }
    if (c.x0 > c.x1 || c.y0 > c.y1) continue;
    surface->clip_on = 1;
    surface->clip_x0 = int32_t(c.x0), surface->clip_y0 = int32_t(c.y0);
    surface->clip_x1 = int32_t(c.x1), surface->clip_y1 = int32_t(c.y1);
    draw_lines(surface, step_x, step_y, first_tick_x, first_tick_y);
  }
  surface->clip_on = saved.clip_on;
  surface->clip_x0 = saved.clip_x0, surface->clip_y0 = saved.clip_y0;
  surface->clip_x1 = saved.clip_x1, surface->clip_y1 = saved.clip_y1;
  surface->color = saved.color;
  surface->draw_mode = kModeCopy;
  surface->alpha = 255;
  set_display_callbacks(surface);
}

}  // namespace qe
