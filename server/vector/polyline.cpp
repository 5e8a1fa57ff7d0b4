#include "server/vector/polyline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gfx.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/geometry/curves.h"
#include "server/vector/lines.h"
#include "server/vector/scratch.h"
#include "server/vector/standin_raster.h"
#include "server/vector/wide_lines.h"

namespace qe {

namespace {

inline constexpr int kFlagAntiAlias = 208;
inline constexpr int kFlagMeasureOnly = 258;
inline constexpr uint32_t kSubPixel = 0x100;
inline constexpr uint32_t kCurves = 0x20;
inline constexpr uint32_t kAaRoute = 0x0E;
// Whole pixels beyond this would overflow when taken to 1/256 pixel.
inline constexpr int32_t kWholePixelLimit = 8388607;

struct Bounds {
  int64_t x0, y0, x1, y1;
};

// Cuts a segment to the bounds (1/256 pixel); false when nothing of it is inside.
bool clip_segment(path_point& a, path_point& b, const Bounds& r) {
  const double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  double t0 = 0, t1 = 1;
  auto cut = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!cut(-dx, x0 - double(r.x0)) || !cut(dx, double(r.x1) - x0) || !cut(-dy, y0 - double(r.y0)) ||
      !cut(dy, double(r.y1) - y0))
    return false;
  auto at = [](double v0, double d, double t, int64_t lo, int64_t hi) {
    return int32_t(std::clamp<int64_t>(std::llround(v0 + d * t), lo, hi));
  };
  const path_point from = a;
  if (t0 > 0) a.x = at(x0, dx, t0, r.x0, r.x1), a.y = at(y0, dy, t0, r.y0, r.y1);
  if (t1 < 1) b.x = at(x0, dx, t1, r.x0, r.x1), b.y = at(y0, dy, t1, r.y0, r.y1);
  // Axis-parallel segments stay on their line.
  if (dx == 0) a.x = b.x = from.x;
  if (dy == 0) a.y = b.y = from.y;
  return true;
}

bool trace_bounds(const display_rec* d, Bounds* out) {
  if (d) {
    if (d->draw_mode == kModePixelList)
      *out = {int64_t(d->clip_x0) * 256, int64_t(d->clip_y0) * 256, int64_t(d->clip_x1) * 256 + 255,
              int64_t(d->clip_y1) * 256 + 255};
    else
      *out = {0, 0, int64_t(d->width) * 256 - 1, int64_t(d->height) * 256 - 1};
    return out->x1 >= out->x0 && out->y1 >= out->y0;
  }
  // Without a surface the pixels go to the window: only its rows and columns matter.
  platform::Canvas* dc = screen_target.window_dc;
  if (!dc) return false;
  const int64_t w = dc->surface().width(), h = dc->surface().height();
  const int64_t wx = screen_target.window_x, wh = screen_target.window_height;
  *out = {wx * 256, (wh - h + 1) * 256, (wx + w) * 256 - 1, wh * 256 + 255};
  return true;
}

template <class F>
void for_each_segment(path_point* p, int32_t n, int closed, F&& f) {
  for (int32_t i = 0; i + 1 < n; ++i)
    if (closed || !(p[i].subpath_flags & kSubpathEnd)) f(p[i], p[i + 1]);
  if (closed && n > 1) f(p[n - 1], p[0]);
}

int dash_style_of(const display_rec* d) {
  const int s = d->line_style & 0xFF;
  return s < 30 ? s : 0;
}

edge_cell* trace_path_cells(display_rec* d, path_point* p, int32_t n, int closed, int32_t* out_count);

}  // namespace

int32_t estimate_path_pixels(const path_point* p, int32_t count) {
  if (!p || count <= 0) return 0;
  int64_t total = int64_t(count) * 4;
  int32_t start = 0;
  auto seg = [&](const path_point& a, const path_point& b) {
    total += std::max(std::llabs(int64_t(b.x) - a.x), std::llabs(int64_t(b.y) - a.y)) / 256 + 2;
  };
  for (int32_t i = 0; i < count; ++i) {
    if (p[i].subpath_flags & kSubpathEnd) {
      seg(p[i], p[start]);
      start = i + 1;
    } else if (i + 1 < count) {
      seg(p[i], p[i + 1]);
    }
  }
  return int32_t(std::min<int64_t>(total, INT32_MAX / 16));
}

edge_cell* trace_aa_path(display_rec* d, path_point* points, int32_t count, int closed, uint32_t flags,
                         int32_t* out_count) {
  *out_count = 0;
  if (!points || count < 2) return nullptr;
  int32_t n = count;
  path_point* flat = (flags & kCurves) ? flatten_path(points, count, closed, flags, &n) : nullptr;
  if ((flags & kCurves) && !flat) return nullptr;
  // The flattened copy is closed already.
  if (flat) closed = 0;
  path_point* p = flat ? flat : points;
  edge_cell* cells = n < 2 ? nullptr : trace_path_cells(d, p, n, closed, out_count);
  mem_free(flat);
  return cells;
}

namespace {

edge_cell* trace_path_cells(display_rec* d, path_point* p, int32_t n, int closed, int32_t* out_count) {
  Bounds r{};
  if (!trace_bounds(d, &r)) return nullptr;
  // Room from the segments as cut, so that far-off points cost nothing.
  int64_t room = 4;
  for_each_segment(p, n, closed, [&](path_point a, path_point b) {
    if (clip_segment(a, b, r))
      room += std::max(std::llabs(int64_t(b.x) - a.x), std::llabs(int64_t(b.y) - a.y)) / 256 + 4;
  });
  if (room > (int64_t(1) << 26)) return nullptr;
  auto* cells = static_cast<edge_cell*>(scratch_buffer(0, long(room) * long(sizeof(edge_cell))));
  if (!cells) return nullptr;
  int32_t c = 0;
  for_each_segment(p, n, closed, [&](path_point a, path_point b) {
    if (clip_segment(a, b, r)) c += trace_segment(&a, &b, cells, c);
  });
  if (c >= 2) {
    edge_cell &f = cells[0], &l = cells[c - 1];
    if (f.x == l.x && f.y == l.y && f.kind == l.kind) {
      const int cov = std::min(255, (l.coverage * f.weight + f.coverage * l.weight) / 255);
      f.weight = uint8_t(std::min(255, f.weight + l.weight));
      f.coverage = uint8_t(cov);
      --c;
    }
  }
  *out_count = c;
  return cells;
}

}  // namespace

void draw_aa_pixels(edge_cell* cells, display_rec* d, int32_t count) {
  if (!cells || count <= 0) return;
  if (count > 1 && cells[0].x == cells[count - 1].x && cells[0].y == cells[count - 1].y) {
    cells[0].weight = 255;
    cells[0].coverage = uint8_t(std::min(255, cells[0].coverage + cells[count - 1].coverage));
    --count;
  }
  auto* out = static_cast<coverage_pixel*>(mem_alloc_raw(long(count) * 2 * long(sizeof(coverage_pixel))));
  if (!out) return;
  const int style = d ? dash_style_of(d) : 0;
  const bool aa = d && d->bytes_per_pixel > 1 && test_state_flag(kFlagAntiAlias);
  int32_t n = 0;
  auto partner = [](const edge_cell& e, int32_t* x, int32_t* y) {
    switch (e.kind) {
      case kPartnerBelow: *y += 1; return true;
      case kPartnerAbove: *y -= 1; return true;
      case kPartnerRight: *x += 1; return true;
      case kPartnerLeft: *x -= 1; return true;
      default: return false;
    }
  };
  for (int32_t i = 0; i < count; ++i) {
    if (count > 2 && style && !line_style_on(style, (i + 1) & 15)) continue;
    const edge_cell& e = cells[i];
    const bool part = e.weight != 0 && e.weight != 255;
    int32_t px = e.x, py = e.y;
    if (aa) {
      out[n++] = {e.x, e.y, part ? e.coverage * e.weight / 255 : e.coverage};
      if (partner(e, &px, &py)) {
        const int pc = 255 - e.coverage;
        out[n++] = {px, py, part ? pc * e.weight / 255 : pc};
      }
    } else {
      if (e.coverage < 64) partner(e, &px, &py);
      if (n > 0 && out[n - 1].x == px && out[n - 1].y == py) continue;
      out[n++] = {px, py, 255};
    }
  }
  draw_coverage_pixels(d, out, n, d ? uint32_t(d->color) : 0, nullptr, 0);
  mem_free(out);
}

int surface_polyline(display_rec* d, path_point* points, int32_t count, uint32_t flags) {
  if (!d || !points || count <= 0) return 0;
  bool aa = d->draw_mode != kModeXor && d->bytes_per_pixel >= 2 && test_state_flag(kFlagAntiAlias);
  const bool repeats = count > 1 && points[count - 1].x == points[0].x && points[count - 1].y == points[0].y;
  const int closed = (count > 2 && (points[0].flags & kPathClosed)) || repeats;
  int32_t n = repeats && !aa ? count - 1 : count;
  auto* p = static_cast<path_point*>(mem_alloc_raw(long(n) * long(sizeof(path_point))));
  if (!p) return 0;
  for (int32_t i = 0; i < n; ++i) {
    p[i] = points[i];
    if (!(flags & kSubPixel)) {
      p[i].x = std::clamp(points[i].x, -kWholePixelLimit, kWholePixelLimit) * 256 + 128;
      p[i].y = std::clamp(points[i].y, -kWholePixelLimit, kWholePixelLimit) * 256 + 128;
    }
  }
  if ((flags & kSubPixel) && aa && n == 2 && d->line_width < 2) {
    if ((p[0].x == p[1].x && (p[0].y & 0xFF) == 0x80) || (p[0].y == p[1].y && (p[0].x & 0xFF) == 0x80)) aa = false;
  }
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t i = 0; i < n; ++i) {
    x0 = std::min(x0, p[i].x >> 8), x1 = std::max(x1, p[i].x >> 8);
    y0 = std::min(y0, p[i].y >> 8), y1 = std::max(y1, p[i].y >> 8);
  }
  const bool measure = test_state_flag(kFlagMeasureOnly);
  const int width = d->line_width;
  if (!aa && !(flags & kCurves) && width < 3 && dash_style_of(d) == 0 && (flags & kAaRoute) != kAaRoute) {
    extend_bounding_box(d, x0, width == 2 ? y0 - 1 : y0, x1, y1);
    if (!measure) {
      bounding_box* box = d->changed_box;
      d->changed_box = nullptr;
      auto draw = [&](const path_point& a, const path_point& b) {
        if (width == 2) surface_wide_line(d, a.x >> 8, a.y >> 8, b.x >> 8, b.y >> 8);
        else surface_line(d, a.x >> 8, a.y >> 8, b.x >> 8, b.y >> 8);
      };
      for (int32_t i = 0; i + 1 < n; ++i) {
        segment_counter = i;
        draw(p[i], p[i + 1]);
      }
      if (closed && n > 1) {
        segment_counter = n - 1;
        draw(p[n - 1], p[0]);
      }
      segment_counter = -1;
      d->changed_box = box;
    }
    mem_free(p);
    return 0;
  }
  const int saved = state_flag(kFlagAntiAlias, aa ? 1 : 0);
  int32_t cells_count = 0;
  edge_cell* cells = trace_aa_path(d, p, n, closed, flags, &cells_count);
  extend_bounding_box(d, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
  if (!measure) draw_aa_pixels(cells, d, cells_count);
  if (cells) release_scratch_buffer(0, cells);
  state_flag(kFlagAntiAlias, saved);
  mem_free(p);
  return 0;
}

}  // namespace qe
