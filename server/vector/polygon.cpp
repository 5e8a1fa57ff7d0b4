#include "server/vector/polygon.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "server/core/memory.h"
#include "server/render/draw_state.h"
#include "server/render/gradient_record.h"
#include "server/render/gradients.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/vector/gradient_rows.h"
#include "server/vector/lines.h"
#include "server/vector/polyline.h"
#include "server/vector/raster_internal.h"
#include "server/vector/scratch.h"
#include "server/vector/span.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe {

using namespace raster;

namespace {

inline constexpr int kFlagAntiAlias = 208;
inline constexpr int kFlagMeasureOnly = 258;
inline constexpr int kFlagClearAlphaBit = 260;
inline constexpr uint32_t kMaskSurface = 0x1000000;
inline constexpr int32_t kWholePixelLimit = 8388607;
// Coverage is measured on this many sample rows per pixel row.
inline constexpr int kSubRows = 16;
inline constexpr int32_t kStackWidth = 2000;

struct Edge {
  int64_t x0, y0, x1, y1;  // y0 < y1, 1/256 pixel
  int dir;                 // +1 downwards in the outline's order, -1 upwards
  double step;             // x per unit of y
};

struct Crossing {
  int64_t x;
  int dir;
};

// Insertion sort for the short, nearly sorted lists of most rows; long lists, whose order
// may be anything, are sorted in n log n.
template <class T, class Less>
void insertion_sort(T* a, int32_t n, Less less) {
  if (n > 64) return std::sort(a, a + n, less);
  for (int32_t i = 1; i < n; ++i) {
    const T v = a[i];
    int32_t j = i;
    for (; j > 0 && less(v, a[j - 1]); --j) a[j] = a[j - 1];
    a[j] = v;
  }
}

struct PixelBox {
  int64_t x0, y0, x1, y1;  // inclusive
};

bool rectangle_shortcut(const path_point* p, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) {
  const bool a = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  const bool b = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  if (!a && !b) return false;
  *x0 = std::min(p[0].x, p[2].x), *x1 = std::max(p[0].x, p[2].x);
  *y0 = std::min(p[0].y, p[2].y), *y1 = std::max(p[0].y, p[2].y);
  return true;
}

// Work buffers: on the stack up to kStackWidth, else from scratch slots 5 and 6.
// `acc` holds the partial pixels' sums, `run` (behind it) the steps of whole pixels.
struct RowAreas {
  int32_t stack_acc[2 * (kStackWidth + 2)];
  uint8_t stack_cov[kStackWidth + 2];
  int32_t* acc = nullptr;
  int32_t* run = nullptr;
  uint8_t* cov = nullptr;
  bool ok(int64_t width) {
    if (width + 2 <= kStackWidth) {
      acc = stack_acc, cov = stack_cov;
    } else {
      acc = static_cast<int32_t*>(scratch_buffer(5, long(width + 2) * 2 * long(sizeof(int32_t))));
      cov = static_cast<uint8_t*>(scratch_buffer(6, long(width + 2)));
    }
    if (acc) run = acc + width + 2;
    return acc && cov;
  }
  void release() {
    if (acc && acc != stack_acc) release_scratch_buffer(5, acc);
    if (cov && cov != stack_cov) release_scratch_buffer(6, cov);
    acc = nullptr, cov = nullptr;
  }
};

// The colour of a 32-bit fill pixel: the fill colour, or the gradient's step with its
// hatch choice.
struct FillColour {
  uint32_t plain;
  const gradient_record* g;
  uint8_t s[4];
  explicit FillColour(uint32_t colour, const gradient_record* gradient) : plain(colour), g(gradient) {
    const uint32_t v = pixel_value_32(colour);
    std::memcpy(s, &v, 4);
  }
  const uint8_t* at(int64_t x, int64_t y) {
    if (!g) return s;
    const bool horizontal = g->flags & kGradientHorizontal;
    const int64_t vi = int64_t(g->y) + g->h - y - 1;
    const int32_t i = int32_t(std::clamp<int64_t>(horizontal ? x - g->x : vi, 0, g->capacity - 1));
    const uint8_t* e = g->ramp + 4 * i;
    if (g->dither && g->dither[i]) {
      const int step = int((((horizontal ? vi : x - g->x) % 16) + 16) % 16);
      if (!line_style_on(g->dither[i], step)) e = (g->ramp_copy ? g->ramp_copy : g->ramp) + 4 * i;
    }
    s[pixel_order.blue] = e[0], s[pixel_order.green] = e[1], s[pixel_order.red] = e[2];
    return s;
  }
};

class Filler {
 public:
  Filler(display_rec* d, uint32_t colour, uint32_t flags, const gradient_record* g)
      : d_(d), colour_(colour), nonzero_(flags & kFillNonZero), gradient_(g) {}

  // The edges of every sub-path, its last point joined back to its first; flat edges cross
  // no sample row and are left out.
  static void add_edges(const path_point* p, int32_t n, Edge* edges, int32_t* count) {
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
      const bool last = (p[i].subpath_flags & kSubpathEnd) || i == n - 1;
      const path_point& a = p[i];
      const path_point& b = last ? p[start] : p[i + 1];
      if (a.y != b.y) {
        const bool down = b.y > a.y;
        Edge e = down ? Edge{a.x, a.y, b.x, b.y, 1, 0} : Edge{b.x, b.y, a.x, a.y, -1, 0};
        e.step = double(e.x1 - e.x0) / double(e.y1 - e.y0);
        edges[(*count)++] = e;
      }
      if (last) start = i + 1;
    }
  }

  // Coverage of each pixel: the covered length of its row on kSubRows sample rows, the
  // spans between crossings chosen by the winding rule.
  void fill(Edge* edges, int32_t edge_count, Crossing* crossings, const PixelBox& clip) {
    std::sort(edges, edges + edge_count, [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    const int64_t width = clip.x1 - clip.x0 + 1;
    RowAreas areas;
    if (!areas.ok(width)) {
      areas.release();
      return;
    }
    // The edges that can touch the current row are edges[first .. next).
    int32_t first = 0, next = 0;
    for (int64_t y = clip.y0; y <= clip.y1; ++y) {
      const int64_t top = y * 256, bottom = top + 256;
      while (next < edge_count && edges[next].y0 < bottom) ++next;
      // Kept in order of x from row to row, so that the crossings of each sample row come
      // out nearly sorted.
      const int64_t middle = top + 128;
      insertion_sort(edges + first, next - first, [middle](const Edge& a, const Edge& b) {
        return a.x0 + double(middle - a.y0) * a.step < b.x0 + double(middle - b.y0) * b.step;
      });
      std::memset(areas.acc, 0, size_t(width + 2) * 2 * sizeof(int32_t));
      bool any = false;
      for (int s = 0; s < kSubRows; ++s) {
        const int64_t sy = top + s * (256 / kSubRows) + 256 / kSubRows / 2;
        int32_t n = 0;
        for (int32_t i = first; i < next; ++i) {
          const Edge& e = edges[i];
          if (sy < e.y0 || sy >= e.y1) continue;
          const int64_t x = e.x0 + int64_t(double(sy - e.y0) * e.step);
          crossings[n++] = {x, e.dir};
        }
        if (n < 2) continue;
        insertion_sort(crossings, n, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        any |= add_spans(crossings, n, clip, areas.acc, areas.run);
      }
      if (any) write_row(y, clip, areas);
      // Finished edges move in front of the active ones, whose order stays.
      int32_t kept = next;
      for (int32_t i = next - 1; i >= first; --i)
        if (edges[i].y1 > bottom) std::swap(edges[i], edges[--kept]);
      first = kept;
    }
    areas.release();
  }

 private:
  bool add_spans(const Crossing* c, int32_t n, const PixelBox& clip, int32_t* acc, int32_t* run) {
    bool any = false;
    int winding = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
      bool inside;
      if (nonzero_) {
        winding += c[i].dir;
        inside = winding != 0;
      } else {
        inside = i % 2 == 0;
      }
      if (inside) any |= add_span(c[i].x, c[i + 1].x, clip, acc, run);
    }
    return any;
  }

  // Adds the covered length of [xa, xb) (1/256 pixel) to each pixel of the clip's row.
  static bool add_span(int64_t xa, int64_t xb, const PixelBox& clip, int32_t* acc, int32_t* run) {
    xa = std::max(xa, clip.x0 * 256), xb = std::min(xb, (clip.x1 + 1) * 256);
    if (xb <= xa) return false;
    const int64_t pa = (xa >> 8) - clip.x0, pb = ((xb - 1) >> 8) - clip.x0;
    if (pa == pb) {
      acc[pa] += int32_t(xb - xa);
      return true;
    }
    acc[pa] += int32_t(256 - (xa & 255));
    run[pa + 1] += 256;
    run[pb] -= 256;
    acc[pb] += int32_t(xb - ((pb + clip.x0) << 8));
    return true;
  }

  void write_row(int64_t y, const PixelBox& clip, RowAreas& areas) {
    const int64_t width = clip.x1 - clip.x0 + 1;
    const bool aa = test_state_flag(kFlagAntiAlias);
    const coverage_mask* m = d_->clip_region;
    const uint8_t* mask_row = nullptr;
    if (m) {
      if (y < m->y0 || y > m->y1 || !m->rows || !m->rows[y - m->y0]) return;
      mask_row = m->rows[y - m->y0];
    }
    int o = 255;
    if (d_->draw_mode == kModeAlpha) o = (d_->alpha & 255) ? (d_->alpha & 255) : draw_alpha;
    uint8_t* cov = areas.cov;
    int32_t whole = 0;
    for (int64_t i = 0; i < width; ++i) {
      whole += areas.run[i];
      int c = std::min(255, (areas.acc[i] + whole) / kSubRows);
      if (!aa) c = c >= 128 ? 255 : 0;
      if (m) {
        const int64_t x = clip.x0 + i;
        c = (x < m->x0 || x > m->x1) ? 0 : c * mask_row[x - m->x0] / 255;
      }
      if (o != 255) c = c * o / 255;
      cov[i] = uint8_t(c);
    }
    const int32_t row = int32_t(y);
    const int bpp = d_->bytes_per_pixel;
    // Pixels of this row inside the buffer.
    const int64_t base = d_->rows[row];
    const int64_t lo = std::max<int64_t>(clip.x0, (-base + bpp - 1) / bpp);
    const int64_t hi = std::min<int64_t>(clip.x1, (d_->pixels_size - base) / bpp - 1);
    if (hi < lo) return;
    if (bpp == 1) {
      for (int64_t x = lo; x <= hi; ++x)
        if (cov[x - clip.x0]) d_->pixels[base + x] = cov[x - clip.x0];
      return;
    }
    if (bpp == 2 || bpp == 3) {
      for (int64_t x = lo; x <= hi;) {
        if (!cov[x - clip.x0]) {
          ++x;
          continue;
        }
        int64_t e = x;
        while (e + 1 <= hi && cov[e + 1 - clip.x0]) ++e;
        if (gradient_) surface_gradient_fill(d_, row, int32_t(x), int32_t(e - x + 1));
        else surface_span(d_, row, int32_t(x), colour_, int32_t(e - x + 1));
        x = e + 1;
      }
      return;
    }
    if (bpp != 4) return;
    FillColour fc(colour_, gradient_);
    const bool clear_bit = test_state_flag(kFlagClearAlphaBit);
    for (int64_t x = lo; x <= hi; ++x) {
      const int c = cov[x - clip.x0];
      if (uint8_t* a = alpha_plane_byte(d_, int32_t(x), row)) *a = uint8_t(c);
      if (c == 0) continue;
      uint8_t* q = d_->pixels + base + x * 4;
      const uint8_t* s = fc.at(x, y);
      if (c == 255) {
        std::memcpy(q, s, 4);
        q[pixel_order.alpha] = 255;
        continue;
      }
      const int64_t da = q[pixel_order.alpha];
      const int64_t w = da * (256 - c), t = int64_t(c) * 256;
      for (int k : {pixel_order.red, pixel_order.green, pixel_order.blue})
        q[k] = uint8_t((t * s[k] + w * q[k]) / (t + w));
      const int alpha = int((t + w) >> 8);
      q[pixel_order.alpha] = uint8_t(clear_bit ? (alpha & ~1) : std::min(alpha, 255));
    }
  }

  display_rec* d_;
  uint32_t colour_;
  bool nonzero_;
  const gradient_record* gradient_;
};

// Clip rectangle i (or the display's clip, or the mask's bounds, when no list is given),
// cut to the surface; false when it is empty.
bool fill_clip(const display_rec* d, const QeRect* clips, int32_t i, PixelBox* out) {
  PixelBox b{0, 0, int64_t(d->width) - 1, int64_t(d->height) - 1};
  const PixelBox surface = b;
  if (clips) {
    const QeRect& r = clips[i];
    if (r.w <= 0 || r.h <= 0) return false;
    b = {r.x, r.y, int64_t(r.x) + r.w - 1, int64_t(r.y) + r.h - 1};
  } else if (const coverage_mask* m = d->clip_region) {
    b = {m->x0, m->y0, m->x1, m->y1};
  } else if (d->clip_on) {
    b = {d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1};
  }
  b.x0 = std::max(b.x0, surface.x0), b.y0 = std::max(b.y0, surface.y0);
  b.x1 = std::min(b.x1, surface.x1), b.y1 = std::min(b.y1, surface.y1);
  *out = b;
  return b.x1 >= b.x0 && b.y1 >= b.y0;
}

struct SavedState {
  display_rec* d;
  int32_t clip[5], colour, width, style;
  int16_t mode, alpha;
  explicit SavedState(display_rec* disp) : d(disp) {
    clip[0] = d->clip_on, clip[1] = d->clip_x0, clip[2] = d->clip_y0, clip[3] = d->clip_x1, clip[4] = d->clip_y1;
    colour = d->color, width = d->line_width, style = d->line_style, mode = d->draw_mode, alpha = d->alpha;
  }
  ~SavedState() {
    d->clip_on = clip[0], d->clip_x0 = clip[1], d->clip_y0 = clip[2], d->clip_x1 = clip[3], d->clip_y1 = clip[4];
    d->color = colour, d->line_width = width, d->line_style = style, d->draw_mode = mode, d->alpha = alpha;
  }
};

void fill_shortcut(display_rec* d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour, const QeRect* clips,
                   int32_t clip_count) {
  const QeRect rect{int32_t(x0), int32_t(y0), int32_t(x1 - x0 + 1), int32_t(y1 - y0 + 1)};
  if (test_state_flag(kFlagMeasureOnly) && d->changed_box) {
    extend_bounding_box(d, rect.x, rect.y, int32_t(x1), int32_t(y1));
    return;
  }
  if (!clips) {
    surface_fill_rect(d, rect.x, rect.y, rect.w, rect.h, colour);
    return;
  }
  const PixelBox far{-(int64_t(1) << 28), -(int64_t(1) << 28), int64_t(1) << 28, int64_t(1) << 28};
  for (int32_t i = 0; i < clip_count; ++i) {
    const QeRect& c = clips[i];
    // Clip rectangles are brought into a range where their sums cannot overflow.
    const int64_t cx0 = std::max<int64_t>(c.x, far.x0), cy0 = std::max<int64_t>(c.y, far.y0);
    const int64_t cx1 = std::min<int64_t>(int64_t(c.x) + c.w, far.x1), cy1 = std::min<int64_t>(int64_t(c.y) + c.h, far.y1);
    if (cx1 <= cx0 || cy1 <= cy0) continue;
    QeRect out;
    if (intersect_rects(rect, QeRect{int32_t(cx0), int32_t(cy0), int32_t(cx1 - cx0), int32_t(cy1 - cy0)}, &out))
      surface_fill_rect(d, out.x, out.y, out.w, out.h, colour);
  }
}

// A shape with no area: its traced edge pixels stand for it.
void draw_outline(display_rec* d, path_point* p, int32_t n, uint32_t colour) {
  const int32_t saved = d->color;
  d->color = int32_t(colour);
  int32_t count = 0;
  edge_cell* cells = trace_aa_path(d, p, n, 0, 0, &count);
  draw_aa_pixels(cells, d, count);
  if (cells) release_scratch_buffer(0, cells);
  d->color = saved;
}

}  // namespace

void fill_polygon(display_rec* d, path_point* points, int32_t count, uint32_t colour, uint32_t flags,
                  const QeRect* clips, int32_t clip_count) {
  if (!d || !points || count < 2 || (colour & 0xFF) == 254) return;
  if (d->draw_mode == kModeAlpha && (d->alpha & 255) == 0) return;
  if (points[count - 1].x == points[count - 2].x && points[count - 1].y == points[count - 2].y) --count;
  if (count < 2) return;
  const bool with_gradient = (gradient_flags & 0x3F) && d->bits_per_pixel > 8;
  const bool aa = test_state_flag(kFlagAntiAlias);
  const bool sub = flags & kFillSubPixel;
  int64_t rx0, ry0, rx1, ry1;
  if (count == 4 && !with_gradient && !aa && !d->clip_region && !(d->pixel_flags & kMaskSurface) &&
      rectangle_shortcut(points, &rx0, &ry0, &rx1, &ry1)) {
    // Whole-pixel rectangles are taken as they are, sub-pixel ones by their pixels.
    if (sub) rx0 >>= 8, ry0 >>= 8, rx1 >>= 8, ry1 >>= 8;
    rx0 = std::clamp<int64_t>(rx0, -kWholePixelLimit, kWholePixelLimit);
    rx1 = std::clamp<int64_t>(rx1, -kWholePixelLimit, kWholePixelLimit);
    ry0 = std::clamp<int64_t>(ry0, -kWholePixelLimit, kWholePixelLimit);
    ry1 = std::clamp<int64_t>(ry1, -kWholePixelLimit, kWholePixelLimit);
    return fill_shortcut(d, rx0, ry0, rx1, ry1, colour, clips, clip_count);
  }
  // Points in 1/256 pixel, in the work buffer of slot 4.
  auto* p = static_cast<path_point*>(scratch_buffer(4, long(count) * long(sizeof(path_point))));
  if (!p) return;
  int64_t bx0 = INT64_MAX, by0 = INT64_MAX, bx1 = INT64_MIN, by1 = INT64_MIN;
  for (int32_t i = 0; i < count; ++i) {
    p[i] = points[i];
    if (!sub) {
      p[i].x = std::clamp(points[i].x, -kWholePixelLimit, kWholePixelLimit) * 256;
      p[i].y = std::clamp(points[i].y, -kWholePixelLimit, kWholePixelLimit) * 256;
    }
    bx0 = std::min<int64_t>(bx0, p[i].x), bx1 = std::max<int64_t>(bx1, p[i].x);
    by0 = std::min<int64_t>(by0, p[i].y), by1 = std::max<int64_t>(by1, p[i].y);
  }
  const int32_t box[4] = {int32_t((bx0 >> 8) - 1), int32_t((by0 >> 8) - 1), int32_t((bx1 >> 8) + 1),
                          int32_t((by1 >> 8) + 1)};
  extend_bounding_box(d, box[0], box[1], box[2], box[3]);
  if ((test_state_flag(kFlagMeasureOnly) && d->changed_box) || !d->pixels || !d->rows) {
    release_scratch_buffer(4, p);
    return;
  }
  SavedState saved(d);
  d->color = int32_t(colour), d->line_width = 1, d->line_style = 0;
  const auto palette_saved = std::array{server_palette().entries[0], server_palette().entries[1]};
  const gradient_record* g = nullptr;
  if (with_gradient) {
    gradient_fill(int32_t(colour), gradient_second_colour, box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1,
                  gradient_flags, d->alpha);
    g = current_gradient && current_gradient->ramp && current_gradient->capacity > 0 ? current_gradient : nullptr;
  }
  // Twice the signed area tells a real shape from one without area.
  __int128 area = 0;
  for (int32_t i = 0, start = 0; i < count; ++i) {
    const bool last = (p[i].subpath_flags & kSubpathEnd) || i == count - 1;
    const path_point& b = last ? p[start] : p[i + 1];
    area += static_cast<__int128>(p[i].x) * b.y - static_cast<__int128>(b.x) * p[i].y;
    if (last) start = i + 1;
  }
  if (area == 0 || (by0 >> 8) == (by1 >> 8)) {
    draw_outline(d, p, count, colour);
  } else {
    auto* edges = static_cast<Edge*>(scratch_buffer(3, long(count) * long(sizeof(Edge))));
    auto* crossings = static_cast<Crossing*>(scratch_buffer(2, long(count) * long(sizeof(Crossing))));
    if (edges && crossings) {
      Filler f(d, colour, flags, g);
      int32_t edge_count = 0;
      f.add_edges(p, count, edges, &edge_count);
      const int32_t n = clips ? clip_count : 1;
      for (int32_t i = 0; i < n; ++i) {
        PixelBox c;
        if (!fill_clip(d, clips, i, &c)) continue;
        c.x0 = std::max(c.x0, bx0 >> 8), c.x1 = std::min(c.x1, bx1 >> 8);
        c.y0 = std::max(c.y0, by0 >> 8), c.y1 = std::min(c.y1, by1 >> 8);
        if (c.x1 >= c.x0 && c.y1 >= c.y0) f.fill(edges, edge_count, crossings, c);
      }
    }
    if (edges) release_scratch_buffer(3, edges);
    if (crossings) release_scratch_buffer(2, crossings);
  }
  if (with_gradient) {
    for (int i = 0; i < 2; ++i) set_palette_entry(i, palette_saved[i][2], palette_saved[i][1], palette_saved[i][0]);
    dash_gap_colour = 255;
  }
  release_scratch_buffer(4, p);
}

}  // namespace qe
