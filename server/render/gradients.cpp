#include "server/render/gradients.h"

#include <algorithm>
#include <array>
#include <utility>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/render/piece_walk.h"
#include "server/render/server_palette.h"
#include "server/vector/standin_raster.h"
#include "server/win32/display_open.h"

namespace qe {

int32_t gradient_highlight = 0;
int32_t gradient_reverse = 0;
int32_t gradient_flags = 0;
int32_t gradient_second_colour = 0;

namespace {

inline constexpr int32_t kMaxRamp = 1 << 20;

using Rgb = std::array<int32_t, 3>;

void put(uint8_t* entry, const Rgb& c, uint8_t alpha) {
  entry[0] = uint8_t(c[2]), entry[1] = uint8_t(c[1]), entry[2] = uint8_t(c[0]), entry[3] = alpha;
}

// The ramp's break points: where a shape changes from rising to flat to falling.
struct Shape {
  int kind;
  int32_t m;  // entries of the rise
};

Shape shape_of(int32_t flags, int32_t length) {
  const int kind = flags & kGradientShapeMask;
  switch (kind) {
    case 2: return {2, length / 2};
    case 3: return {3, std::min(length / 2, 8)};
    case 4: return {4, length / 2 > 10 ? 5 : length / 2};
    default: return {1, 0};
  }
}

// Entry i of the shape; all divisions truncate toward zero.
int32_t ramp_value(const Shape& s, int32_t from, int32_t to, int32_t i, int32_t length) {
  const int64_t d = int64_t(to) - from;
  switch (s.kind) {
    case 1: return int32_t(from + d * i / length);
    case 3:
      if (i < s.m) return int32_t(from + d * i / s.m);
      if (i < length - s.m) return to;
      return int32_t(to - d * (i - (length - s.m)) / s.m);
    default:  // 2 and 4: rise over m entries, fall over the rest
      if (i < s.m) return int32_t(from + d * i / s.m);
      return int32_t(to - d * (i - s.m) / (length - s.m));
  }
}

void fill_ramp(gradient_record* g, const Shape& s, const Rgb& from, const Rgb& to, int32_t length, uint8_t alpha) {
  for (int32_t i = 0; i < length; ++i) {
    Rgb c;
    for (int k = 0; k < 3; ++k) c[size_t(k)] = ramp_value(s, from[size_t(k)], to[size_t(k)], i, length);
    put(g->ramp + 4 * i, c, alpha);
  }
}

// Vertices of a window gradient fill at the break points, and a closing one.
void make_vertices(gradient_record* g, const Shape& s, int32_t x, int32_t length) {
  int32_t points[5];
  int n = 0;
  auto add = [&](int32_t p) {
    p = std::clamp(p, 0, length - 1);
    if (n == 0 || p > points[n - 1]) points[n++] = p;
  };
  add(0);
  if (s.kind != 1) add(s.m);
  if (s.kind == 3) add(length - s.m);
  add(length - 1);
  const int count = n + 1;
  auto* v = static_cast<gradient_vertex*>(mem_alloc(long(count) * long(sizeof(gradient_vertex))));
  auto* r = static_cast<gradient_rect*>(mem_alloc(long(count) * long(sizeof(gradient_rect))));
  if (!v || !r) {
    mem_free(v), mem_free(r);
    return;
  }
  const int64_t base = int64_t(x) - screen_target.window_x;
  for (int i = 0; i < count; ++i) {
    const int32_t p = i < n ? points[i] : length;
    const uint8_t* e = g->ramp + 4 * std::min(p, length - 1);
    v[i] = {int32_t(std::clamp<int64_t>(base + p, INT32_MIN, INT32_MAX)), 0, uint16_t(e[2] << 8),
            uint16_t(e[1] << 8), uint16_t(e[0] << 8), 0};
    if (i + 1 < count) r[i] = {uint32_t(i), uint32_t(i + 1)};
  }
  g->vertices = v, g->rects = r, g->vertex_count = count;
}

void free_arrays(gradient_record* g) {
  mem_free(g->ramp), mem_free(g->ramp_copy), mem_free(g->dither);
  for (void*& w : g->work) mem_free(w), w = nullptr;
  mem_free(g->vertices), mem_free(g->rects);
  g->ramp = g->ramp_copy = g->dither = nullptr;
  g->vertices = nullptr, g->rects = nullptr, g->vertex_count = 0;
}

uint8_t channel_average(const uint8_t* e) { return uint8_t((e[0] + e[1] + e[2]) / 3); }

// The first h entries are lightened towards white, most at entry 0.
void apply_highlight(gradient_record* g, int32_t h) {
  make_blend_table();
  const auto& blend = blend_table();
  const int32_t t = channel_average(g->ramp + 4 * (h - 1));
  int32_t start, step;
  if (t > 220) {
    start = (((t + 255) / 2 - t) * 255) / (256 - t);
    step = (255 - start) / h;
  } else {
    start = ((3 * (255 - t)) / 16) * 255 / (256 - t);
    step = (((255 - t) / 2) * 255 / (256 - t) - start) / h;
  }
  for (int32_t i = h - 1, w = start; i >= 0; --i, w += step) {
    const int32_t weight = std::clamp(w, 0, 255);
    uint8_t* e = g->ramp + 4 * i;
    for (int k = 0; k < 3; ++k) e[k] = uint8_t(blend[size_t(255 - weight)][e[k]] + blend[size_t(weight)][255]);
  }
}

// Hatch styles of the line-style table by coverage in eighths (0 = none), two phases
// each so that neighbouring entries of equal coverage do not line up.
constexpr std::array<std::array<uint8_t, 2>, 8> kDitherStyles{{
    {0, 0}, {6, 8}, {10, 12}, {14, 16}, {2, 5}, {18, 20}, {22, 24}, {26, 28}}};

// Runs of equal colour become ordered steps towards the colour of the next run: entry
// k of a run of n shows the next colour on k/n of its pixels (2, 4 or 8 levels).
bool apply_dither(gradient_record* g, int32_t length, bool cut_to_5_bits) {
  // Sized for the record, which later ramps up to its capacity reuse.
  if (!g->dither) g->dither = static_cast<uint8_t*>(mem_alloc(g->capacity));
  if (!g->ramp_copy) g->ramp_copy = static_cast<uint8_t*>(mem_alloc(4L * g->capacity));
  if (!g->dither || !g->ramp_copy) return false;
  if (cut_to_5_bits)
    for (int32_t i = 0; i < length; ++i)
      for (int k = 0; k < 3; ++k) g->ramp[4 * i + k] &= 0xF8;
  std::copy(g->ramp, g->ramp + 4L * length, g->ramp_copy);
  std::fill(g->dither, g->dither + length, uint8_t(0));
  auto same = [&](int32_t a, int32_t b) { return std::equal(g->ramp + 4 * a, g->ramp + 4 * a + 3, g->ramp + 4 * b); };
  for (int32_t start = 0; start < length;) {
    int32_t end = start + 1;
    while (end < length && same(start, end)) ++end;
    const int32_t n = end - start;
    if (end < length && n >= 2) {
      const int levels = n >= 8 ? 8 : n >= 4 ? 4 : 2;
      for (int32_t k = 1; k < n; ++k) {
        const int level = int(k * levels / n) * (8 / levels);
        if (level == 0) continue;
        const int32_t i = start + k;
        g->dither[i] = kDitherStyles[size_t(level)][size_t(i & 1)];
        std::copy(g->ramp + 4 * end, g->ramp + 4 * end + 3, g->ramp + 4 * i);  // "on" pixels: the next colour
      }
    }
    start = end;
  }
  return true;
}

void drop_dither(gradient_record* g) {
  mem_free(g->dither), mem_free(g->ramp_copy);
  g->dither = g->ramp_copy = nullptr;
}

}  // namespace

int32_t drawing_depth() {
  if (const display_rec* d = vector_target ? vector_target : cur_shadow_display) return d->bits_per_pixel;
  return server_palette().depth;
}

void free_gradient(gradient_record* g) {
  if (!g) return;
  free_arrays(g);
  if (g == current_gradient) current_gradient = nullptr;
  mem_free(g);
}

int32_t gradient_fill(int32_t from, int32_t to, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags,
                      int32_t alpha) {
  const bool along_x = (flags & kGradientHorizontal) || test_state_flag(kFlagGradientAlongX);
  // Rows past the longest ramp take its last entry: a huge box must not ask for
  // gigabytes of ramp.
  const int32_t length = std::min(along_x ? w : h, kMaxRamp);
  if (length < 1 || test_state_flag(kFlagGradientEdges)) return 0;
  const Shape s = shape_of(flags, length);
  if ((flags & kGradientSwap) || gradient_reverse || test_state_flag(kFlagGradientSwap)) std::swap(from, to);
  if (s.kind == 2 || s.kind == 3) std::swap(from, to);

  gradient_record* g = current_gradient;
  if (!g || g->capacity < length) {
    free_gradient(g);
    g = static_cast<gradient_record*>(mem_alloc(sizeof(gradient_record)));
    if (!g) return 0;
    g->ramp = static_cast<uint8_t*>(mem_alloc(4L * length));
    if (!g->ramp) {
      mem_free(g);
      return 0;
    }
    g->capacity = length;
    current_gradient = g;
  }
  // The arrays of another shape or length are made afresh below.
  mem_free(g->vertices), mem_free(g->rects);
  g->vertices = nullptr, g->rects = nullptr, g->vertex_count = 0;

  fill_ramp(g, s, colour_components(from), colour_components(to), length, uint8_t(alpha < 0 ? draw_alpha : alpha));
  if (flags & kGradientHorizontal) make_vertices(g, s, x, length);
  if (gradient_highlight >= 1 && gradient_highlight < length) apply_highlight(g, gradient_highlight);

  const int32_t depth = drawing_depth();
  const bool long_flat_start = length > 500 && std::equal(g->ramp, g->ramp + 3, g->ramp + 40);
  if (depth == 15 || depth == 16 || long_flat_start) {
    if (!apply_dither(g, length, depth <= 16)) drop_dither(g);
  } else {
    drop_dither(g);
  }
  g->from_color = from, g->to_color = to;
  g->flags = (flags & ~kGradientHorizontal) | (along_x ? kGradientHorizontal : 0);
  g->highlight = gradient_highlight;
  g->x = x, g->y = y, g->w = w, g->h = h;
  return h;
}

int32_t gradient_state_shape() {
  int32_t shape = 1;
  if (test_state_flag(kFlagGradientShape4)) shape = 4;
  else if (test_state_flag(kFlagGradientShape2)) shape = 2;
  else if (test_state_flag(kFlagGradientShape3)) shape = 3;
  return shape | (test_state_flag(kFlagGradientAlongX) ? kGradientHorizontal : 0);
}

void reset_gradient_attributes() {
  for (int f : {kFlagGradientAlongX, kFlagGradientShape4, kFlagGradientShape2, kFlagGradientShape3})
    clear_state_flag(f);
}

int32_t apply_gradient_attributes(const Object* obj, int32_t* colour1, int32_t* colour2) {
  if (!obj) return 0;
  const int32_t byte = obj->ext_data[3];
  if (byte == 0) return 0;
  switch (byte & 0x0F) {
    case 0:
      if (colour1 && colour2) *colour2 = *colour1;
      break;
    case 2: set_state_flag(kFlagGradientShape2); break;
    case 3: set_state_flag(kFlagGradientShape3); break;
    case 4: set_state_flag(kFlagGradientShape4); break;
    default: break;
  }
  if (byte & 0x20) set_state_flag(kFlagGradientAlongX);
  if ((byte & 0x10) && drawing_depth() > 8 && colour1 && colour2) std::swap(*colour1, *colour2);
  return byte;
}

}  // namespace qe
