#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/vector/stroke/end_stamps.h"

namespace qe {

namespace {

inline constexpr int32_t kHandleSide = 10;
inline constexpr int32_t kEllipseFigure = 14;

struct HandleStamp {
  display_rec d{};
  QeRect used{};  // the part with pixels that are not transparent
  bool made = false;
};
HandleStamp handle_stamps[2];

void free_stamp(HandleStamp& h) {
  mem_free(h.d.pixels);
  mem_free(h.d.rows);
  h = HandleStamp{};
}

QeRect opaque_part(const display_rec& d) {
  int32_t x0 = d.width, y0 = d.height, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x)
      if (d.pixels[d.rows[y] + x * 4 + 3]) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  if (x1 < 0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool make_handle(HandleStamp& h, int selected, const figure_style* state) {
  display_rec& d = h.d;
  d.width = d.height = kHandleSide, d.bits_per_pixel = 32, d.bytes_per_pixel = 4, d.bytes_per_line = kHandleSide * 4;
  d.pixels_size = kHandleSide * kHandleSide * 4;
  d.pixels = static_cast<uint8_t*>(mem_alloc(d.pixels_size));
  d.rows = d.pixels ? static_cast<int64_t*>(mem_alloc_raw(kHandleSide * long(sizeof(int64_t)))) : nullptr;
  if (!d.rows) {
    free_stamp(h);
    return false;
  }
  for (int32_t y = 0; y < kHandleSide; ++y) d.rows[y] = int64_t(y) * d.bytes_per_line;
  d.clip_on = 1, d.clip_x1 = d.clip_y1 = kHandleSide - 1, d.alpha = 255, d.row_mode = 1;
  const int32_t size = state ? state->handle_size : 0;
  const int32_t r = size >= 1 && size <= 9 ? 256 * size : 768;
  const bool aa = test_state_flag(kFlagAntiAliasing);
  if (r < 512) clear_state_flag(kFlagAntiAliasing);
  figure_style v{};
  v.flags = kStyleFill | kStyleOutline | 0x20;
  v.zoom_x_num = v.zoom_x_den = v.zoom_y_num = v.zoom_y_den = 1;
  v.view_zoom_num = v.view_zoom_den = v.stretch_num = v.stretch_den = 1;
  int32_t light = 0, dark = 0, dark2 = 0, unused = 0;
  shade_colors(selected ? 10 : 15, &light, &dark);
  shade_colors(dark, &unused, &dark2);
  v.fill.index = light;
  v.fill.spare0 = dark2;  // the colour of flag 0x20
  v.fill_mode = 2;
  v.pen.index = state ? state->handle_colour : 0;
  const int32_t c = kHandleSide / 2 * 256, g = r >= 512 ? 256 : 0;
  int32_t lo = c - g - r, hi = c + r;
  if (hi - lo < 768) lo = c - 256 - g - r, hi = lo + 768;
  path_point box[2] = {{lo, lo}, {hi, hi}};
  draw_vector_object(&d, box, 2, kEllipseFigure, &v);
  if (aa) set_state_flag(kFlagAntiAliasing);
  h.used = opaque_part(d);
  h.made = true;
  return true;
}

}  // namespace

const display_rec* point_handle_stamp(int selected) {
  const HandleStamp& h = handle_stamps[selected ? 1 : 0];
  return h.made ? &h.d : nullptr;
}

void clear_point_handles() {
  for (HandleStamp& h : handle_stamps) free_stamp(h);
}

void draw_point_handle(display_rec* d, figure_style* state, int32_t x, int32_t y, int colour_flag, int32_t kind) {
  HandleStamp& h = handle_stamps[kind & 1];
  if (!h.made && !make_handle(h, kind & 1, state)) return;
  if (state && (state->handle_flags & kHandleHits)) {
    if (state->hit_count >= state->hit_room) {
      const int32_t room = state->hit_room + 16;
      auto* grown = static_cast<handle_hit*>(mem_realloc(state->hits, long(state->hit_room) * long(sizeof(handle_hit)),
                                                         long(room) * long(sizeof(handle_hit))));
      if (!grown) return;
      state->hits = grown, state->hit_room = room;
    }
    state->hits[state->hit_count++] = handle_hit{x >> 8, y >> 8, {0, 0}, state->current_element, kind};
  }
  if (!colour_flag || !d || (state && (state->handle_flags & kHandleHitsOnly)) || h.used.w <= 0) return;
  // The stamp's rectangle centred on the point, cut to the surface's clip.
  const int32_t px = (x >> 8) - h.used.w / 2, py = (y >> 8) - h.used.h / 2;
  const int32_t x0 = std::max({px, d->clip_x0, 0}), y0 = std::max({py, d->clip_y0, 0});
  const int32_t x1 = std::min({px + h.used.w, d->clip_x1 + 1, d->width}),
                y1 = std::min({py + h.used.h, d->clip_y1 + 1, d->height});
  if (x1 <= x0 || y1 <= y0) return;
  const int32_t piece[4] = {x0, y0, x1 - x0, y1 - y0};
  composite_surfaces(d, &h.d, nullptr, px, py, h.used.x, h.used.y, piece);
}

}  // namespace qe
