#include "tools/QeTrend/trend_model.h"

#include <algorithm>

namespace qe::trend {

namespace {

uint32_t g_seed = 1;

vector_element element(uint8_t kind, int p1, int p2, int p3, int64_t x, int64_t y) {
  auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  vector_element e{};
  e.code = kind;
  e.p1 = uint8_t(p1);
  e.p2 = uint8_t(p2);
  e.p3 = uint8_t(p3);
  e.value1 = clamp32(x);
  e.value2 = clamp32(y);
  return e;
}

constexpr uint8_t kMove = 0, kLine = 1, kRect = 3, kFace = 28;

constexpr uint8_t kTopShade[32] = {7,  9,  10, 11, 12, 13, 14, 8,  15, 22, 23, 24, 25, 26, 27, 15,
                                   9,  10, 11, 12, 13, 14, 15, 15, 15, 15, 15, 15, 29, 15, 28, 28};
constexpr uint8_t kSideShade[32] = {0, 16, 17, 18, 19, 20, 21, 0,  7,  1,  2,  3,  4,  5,  6,  8,
                                    0, 0,  0,  0,  0,  0,  9,  10, 11, 12, 13, 14, 30, 28, 31, 0};
constexpr uint8_t kSelector[32] = {0, 16, 20, 19, 21, 17, 18, 31, 7,  1,  5,  4,  6,  2,  3,  30,
                                   8, 9,  13, 12, 14, 10, 11, 28, 15, 22, 26, 25, 27, 23, 24, 29};

int32_t get32le(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void put32le(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

void seed_random(uint32_t seed) { g_seed = seed; }

int random_15bit() {
  g_seed = g_seed * 1103515245u + 12345u;
  return int((g_seed >> 16) & 0x7fff);
}

int random_percent() { return random_15bit() * 100 / 32767; }

int trend_add_point(TrendCurve& c, int value, int colour) {
  if (c.count >= kCurveFull) {
    for (int i = 0; i < kCurveFull - 1; ++i) c.elements[size_t(i)] = c.elements[size_t(i) + 1];
    for (int i = 0; i < kCurveFull; ++i) c.elements[size_t(i)].value1 = i;
    c.count = kCurveFull - 1;
  }
  if (c.count == 0) {
    c.elements[0] = element(kMove, 0, 0, 0, 0, 0);
    c.count = 1;
  }
  c.elements[0].code = kMove;
  c.elements[size_t(c.count)] = element(kLine, colour, 0, 0, c.count + 1, value);
  return ++c.count;
}

void trend_recolour(TrendCurve& c, int colour) {
  for (int i = 0; i < c.count; ++i)
    if (c.elements[size_t(i)].code == kLine) c.elements[size_t(i)].p1 = uint8_t(colour);
}

int top_shade(int colour) { return colour >= 0 && colour < 32 ? kTopShade[colour] : colour; }
int side_shade(int colour) { return colour >= 0 && colour < 32 ? kSideShade[colour] : colour; }
int selector_colour(int cell) { return cell >= 0 && cell < 32 ? kSelector[cell] : -1; }

int interval_item(int ms) {
  switch (ms) {
    case 10: return 0;
    case 1000: return 2;
    default: return 1;
  }
}

BarChart bars3d_build(int c, int d, int n, const int* values, const int* colours, int f, int g, int flags) {
  BarChart chart;
  if (c <= 0 || d <= 0 || n < 0) return chart;
  const int64_t W = 1000 / c, H = W / 2, D = H * n, L = 1000 + D, gap = W / 10;
  auto& out = chart.elements;
  // The buffer is bounded: what does not fit is left out.
  auto add = [&](uint8_t kind, int p1, int p2, int p3, int64_t x, int64_t y) {
    if (out.size() < size_t(kBarElementLimit)) out.push_back(element(kind, p1, p2, p3, x, y));
  };
  auto move = [&](int64_t x, int64_t y) { add(kMove, 0, 0, 0, x, y); };
  auto line = [&](int64_t x, int64_t y) { add(kLine, f, 0, 0, x, y); };
  if (flags & 1) {
    chart.set_view = true;
    chart.view_size = int32_t(std::min<int64_t>(L, INT32_MAX));
  }
  if (flags & 0x400) {
    move(0, 0), line(1000, 0), line(L, D), line(L, L), line(D, L), line(0, 1000), line(0, 0);
    move(0, 0), line(D, D), line(D, L);
    move(D, D), line(L, D);
    for (int64_t k = 0; g > 0 && k < d; k += g) {
      const int64_t B = k * 1000 / d;
      move(0, B), line(D, D + B), line(L, D + B);
    }
    for (int64_t i = 0; i < c; ++i) move(i * W, 0), line(i * W + D, D);
  }
  if (!values || !colours) return chart;
  for (int s = n - 1; s >= 0; --s) {
    const int64_t S = s * H;
    const int k = colours[s], top = top_shade(k), side = side_shade(k);
    for (int j = 0; j < c; ++j) {
      const int64_t x0 = int64_t(j) * 1000 / c + S;
      const int64_t h = std::max<int64_t>(0, int64_t(values[size_t(s) * size_t(c) + size_t(j)]) * 1000 / d);
      const int64_t right = x0 + W - gap;
      add(kFace, top, 1, side, x0 + gap, S + h);
      add(kLine, 0, 0, 0, right, S + h);
      add(kLine, 0, 0, 0, right + H, S + H + h);
      add(kLine, 0, 0, 0, x0 + gap + H, S + H + h);
      if (h <= 0) continue;
      add(kFace, side, 0, side, right, S);
      add(kLine, 0, 0, 0, right + H, S + H);
      add(kLine, 0, 0, 0, right + H, S + H + h);
      add(kLine, 0, 0, 0, right, S + h);
      move(x0 + gap, S);
      add(kRect, k, 1, side, right, S + h);
    }
  }
  return chart;
}

void ZoomStack::push(const std::array<int, 4>& v) {
  if (views.size() >= kZoomDepth) views.pop_front();
  views.push_back(v);
}

bool ZoomStack::pop(std::array<int, 4>* v) {
  if (views.empty()) return false;
  *v = views.back();
  views.pop_back();
  return true;
}

std::array<uint8_t, kGeometryBytes> geometry_bytes(const TrendGeometry& g) {
  std::array<uint8_t, kGeometryBytes> b{};
  const int32_t words[5] = {g.flags, g.left, g.bottom, g.width, g.height};
  for (int i = 0; i < 5; ++i) put32le(b.data() + 4 * i, words[i]);
  return b;
}

bool read_geometry(const uint8_t* data, size_t size, TrendGeometry* g) {
  if (!data || size != kGeometryBytes) return false;
  TrendGeometry r{get32le(data), get32le(data + 4), get32le(data + 8), get32le(data + 12), get32le(data + 16)};
  // A size no window can have is not applied: the window stays as the resource has it.
  constexpr int32_t kLargest = 0x7fff;
  if (r.width <= 0 || r.height <= 0 || r.width > kLargest || r.height > kLargest) return false;
  *g = r;
  return true;
}

}  // namespace qe::trend
