// What the trend demonstration computes without the server: random samples,
// the scrolling line curve, the 3D bar chart's elements, the colour tables,
// the zoom stack and the 20-byte geometry file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "library/vectors/vector.h"

namespace qe::trend {

constexpr int kLineMode = 4, kBarMode = 6;

struct TrendSettings {
  int mode = kLineMode;
  int line_interval = 100, bar_interval = 1000;  // ms
  int curve_colour = 11, grid_colour = 2, background = 0;
  std::array<int, 3> series{1, 2, 3};
  int frame_colour = 0;
  uint32_t last_update = 0;  // qe_get_ticks at the start of the last update
};

// 0..32767 from a generator of its own: the C library's rand reaches 2^31 - 1 here.
int random_15bit();
void seed_random(uint32_t seed);
// 0..100.
int random_percent();

// The line chart's curve: a move, then line points one unit apart.
constexpr int kCurveElements = 100, kCurveFull = 99;
struct TrendCurve {
  std::array<vector_element, kCurveElements> elements{};
  int count = 0;
};
// Adds a sample; the number of elements to send.
int trend_add_point(TrendCurve& curve, int value, int colour);
// Every line point takes `colour`.
void trend_recolour(TrendCurve& curve, int colour);

// Shades of the standard palette's colours 0..31 for the bars' top and side
// faces; another colour is its own shade.
int top_shade(int colour);
int side_shade(int colour);
// The colour selector's 8 x 4 cells in reading order; -1 for another cell.
int selector_colour(int cell);
// Item of an interval selection: 0 for 10 ms, 1 for 100, 2 for 1000; 1 otherwise.
int interval_item(int ms);

// The bar chart: `bars` bars per series, values up to `maximum`, `series`
// series (values[s * bars + j]), the frame in `frame`, height lines every `step`.
// flags 1: the view is set (view_size); 0x400: frame and lines are drawn.
constexpr int kBarElementLimit = 10000;
struct BarChart {
  bool set_view = false;
  int32_t view_size = 0;
  std::vector<vector_element> elements;  // at most kBarElementLimit
};
BarChart bars3d_build(int bars, int maximum, int series, const int* values, const int* colours, int frame, int step,
                      int flags);

// Views the zoom steps back to, the newest last; beyond 100 the oldest goes.
constexpr size_t kZoomDepth = 100;
struct ZoomStack {
  std::deque<std::array<int, 4>> views;
  void push(const std::array<int, 4>& v);
  bool pop(std::array<int, 4>* v);
  size_t depth() const { return views.size(); }
};

// The geometry file: flags (64 maximised), left, bottom, width, height as
// five little-endian 32-bit words.
constexpr size_t kGeometryBytes = 20;
struct TrendGeometry {
  int32_t flags = 0, left = 0, bottom = 0, width = 0, height = 0;
};
std::array<uint8_t, kGeometryBytes> geometry_bytes(const TrendGeometry& g);
// False unless `size` is exactly 20 and the size is one a window can have.
bool read_geometry(const uint8_t* data, size_t size, TrendGeometry* g);

}  // namespace qe::trend
