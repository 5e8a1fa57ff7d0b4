#include "server/vector/stroke/end_stamps.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/vector/arc_path.h"
#include "server/vector/geometry/path_walk.h"
#include "server/vector/polygon.h"
#include "server/vector/polyline.h"
#include "server/vector/raster_internal.h"
#include "server/vector/surface.h"
#include "server/vector/wide_lines.h"

namespace qe {

end_stamp end_stamps[kEndStamps];

namespace {

// A cleared 32-bit surface of its own; false (reported) when memory runs out.
struct StampSurface {
  display_rec d{};
  bool make(int32_t w, int32_t h) {
    d.width = w, d.height = h, d.bits_per_pixel = 32, d.bytes_per_pixel = 4, d.bytes_per_line = w * 4;
    d.pixels_size = w * h * 4;
    d.pixels = static_cast<uint8_t*>(mem_alloc(d.pixels_size));
    if (!d.pixels) return false;
    d.rows = static_cast<int64_t*>(mem_alloc_raw(long(h) * long(sizeof(int64_t))));
    if (!d.rows) return false;
    for (int32_t y = 0; y < h; ++y) d.rows[y] = int64_t(y) * d.bytes_per_line;
    d.clip_on = 1, d.clip_x1 = w - 1, d.clip_y1 = h - 1, d.row_mode = 1;
    d.alpha = 255;
    return true;
  }
  ~StampSurface() {
    mem_free(d.pixels);
    mem_free(d.rows);
  }
  uint8_t alpha(int32_t x, int32_t y) const { return d.pixels[d.rows[y] + x * 4 + pixel_order.alpha]; }
};

// Runs the drawing with the alpha channel on and the measure-only flag off.
template <class F>
void with_coverage_kept(F&& draw) {
  const bool had_alpha = dest_alpha_mode, measuring = test_state_flag(kFlagMeasureOnly);
  dest_alpha_mode = true;
  clear_state_flag(kFlagMeasureOnly);
  draw();
  dest_alpha_mode = had_alpha;
  if (measuring) set_state_flag(kFlagMeasureOnly);
}

bool make_end_stamp(int32_t style, int32_t angle, end_stamp* out) {
  int32_t e = 0, d = 0;
  line_end_size(1, style, &e, &d, nullptr);
  const GeoPoint c{10 * 256, 10 * 256};
  auto at = [&](int32_t r, int32_t a) {
    int32_t x, y;
    polar_point(r, a, &x, &y);
    return path_point{c.x + x, c.y + y};
  };
  path_point pts[64];
  int32_t n = 0;
  int32_t setback = 0;
  switch (style) {
    case 0x6000:
    case 0x7000:
    case 0x8000:
      pts[n++] = at(d, angle + 30000), pts[n++] = path_point{c.x, c.y}, pts[n++] = at(d, angle - 30000);
      if (style == 0x7000) pts[n++] = at(d / 2, angle);
      setback = style == 0x6000 ? 4 * d / 5 : style == 0x7000 ? d / 2 : 256;
      break;
    case 0x9000: {
      int32_t p, q;
      polar_point(1024, angle + 90000, &p, &q);
      pts[n++] = {c.x + p, c.y + q}, pts[n++] = {c.x - q, c.y + p}, pts[n++] = {c.x - p, c.y - q};
      pts[n++] = {c.x + q, c.y - p};
      setback = 1024;
      break;
    }
    case 0x5000: {
      const int32_t box[4] = {c.x - 896, c.y - 896, 1792, 1792};
      n = arc_path(box, 0, 0, pts, 0, nullptr);
      setback = 896;
      break;
    }
    default: return false;
  }
  for (int32_t i = 0; i < n; ++i) pts[i].x += 128, pts[i].y += 128;
  StampSurface s;
  if (!s.make(21, 21)) return false;
  with_coverage_kept([&] {
    s.d.color = 15;
    if (style == 0x8000) {
      s.d.line_width = 1;
      surface_polyline(&s.d, pts, n, kFillSubPixel | 0x0E);
    } else {
      fill_polygon(&s.d, pts, n, 15, kFillSubPixel, nullptr, 0);
    }
  });
  int32_t count = 0;
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) count += s.alpha(x, y) != 0;
  auto* px = static_cast<stamp_pixel*>(mem_alloc(long(std::max(count, 1)) * long(sizeof(stamp_pixel))));
  if (!px) return false;
  int32_t k = 0;
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x)
      if (const uint8_t a = s.alpha(x, y)) px[k] = stamp_pixel{x - 10, y - 10, 0, a, {}}, ++k;
  *out = end_stamp{style, angle, setback, count, px};
  return true;
}

}  // namespace

void clear_end_stamps() {
  for (end_stamp& s : end_stamps) mem_free(s.pixels), s = end_stamp{};
}

int32_t draw_end_stamp(const GeoPoint& end, const GeoPoint& neighbour, uint32_t colour, display_rec* d, int32_t style) {
  // First-point forms count as their last-point forms.
  if (style >= 0x100000) style >>= 8;
  style &= 0xF000;
  if (style < 0x5000 || style > 0x9000) return 0;
  const int32_t angle = direction64(int64_t(neighbour.x) - end.x, int64_t(neighbour.y) - end.y);
  end_stamp* hit = nullptr;
  for (end_stamp& s : end_stamps)
    if (s.pixels && s.style == style && s.angle == angle) hit = &s;
  if (!hit) {
    end_stamp made{};
    if (!make_end_stamp(style, angle, &made)) return 0;
    mem_free(end_stamps[kEndStamps - 1].pixels);
    std::move_backward(end_stamps, end_stamps + kEndStamps - 1, end_stamps + kEndStamps);
    end_stamps[0] = made;
    hit = &end_stamps[0];
  }
  if (!d) return hit->setback;
  const int32_t cx = end.x >> 8, cy = end.y >> 8;
  const bool blend = (d->bytes_per_pixel == 3 || d->bytes_per_pixel == 4) && test_state_flag(kFlagAntiAliasing);
  const bool measure = test_state_flag(kFlagMeasureOnly);
  if (blend) raster::ensure_blend_table();
  const pixel_op write = blend ? nullptr : select_pixel_writer(d);
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t i = 0; i < hit->count; ++i) {
    const stamp_pixel& p = hit->pixels[i];
    if (!blend && p.coverage < 129) continue;
    const int32_t x = cx + p.x, y = cy + p.y;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (measure) continue;
    if (blend) blend_coverage_pixel(d, x, y, colour, p.coverage);
    else if (write) write(d, x, y, colour);
  }
  if (x0 <= x1) extend_bounding_box(d, x0, y0, x1, y1);
  return hit->setback;
}

}  // namespace qe
