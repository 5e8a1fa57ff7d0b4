#include "server/render/corner_lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "server/core/memory.h"
#include "server/vector/arc_path.h"
#include "server/vector/stroke/stroke_path.h"

namespace qe {

int32_t corner_shape = 0;
int32_t corner_flags = 0;

namespace {

using P = corner_point;

constexpr P k2[] = {{1, 0, 191}, {1, 1, 128}, {0, 1, 191}};
constexpr P k3[] = {{2, 0, 191}, {2, 1, 128}, {1, 1, 128}, {1, 2, 128}, {0, 2, 191}};
constexpr P k4[] = {{3, 0, 191}, {3, 1, 128}, {2, 1, 128}, {1, 1, 191},
                    {2, 2, 191}, {1, 2, 128}, {1, 3, 128}, {0, 3, 191}};
constexpr P k5[] = {{4, 0, 129}, {3, 0, 191}, {4, 1, 128}, {3, 1, 80}, {2, 1, 128}, {2, 2, 128},
                    {1, 1, 210}, {1, 2, 128}, {1, 3, 80}, {1, 4, 128}, {0, 3, 191}, {0, 4, 129}};
constexpr P k6[] = {{4, 1}, {3, 1}, {2, 2}, {1, 3}, {1, 4}};
constexpr P k7[] = {{5, 1}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {1, 5}};
constexpr P k8[] = {{5, 1}, {4, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 4}, {1, 5}};
constexpr P k9[] = {{6, 1}, {5, 1}, {4, 2}, {3, 2}, {2, 3}, {2, 4}, {1, 5}, {1, 6}};
constexpr P k10[] = {{7, 1}, {6, 1}, {5, 1}, {5, 2}, {4, 2}, {3, 2}, {3, 3},
                     {2, 3}, {2, 4}, {2, 5}, {1, 5}, {1, 6}, {1, 7}};
constexpr P k11[] = {{7, 1}, {6, 1}, {5, 2}, {4, 2}, {3, 3}, {2, 4}, {2, 5}, {1, 6}, {1, 7}};
constexpr P k12[] = {{8, 1}, {7, 1}, {6, 2}, {5, 2}, {4, 3}, {3, 4}, {2, 5}, {2, 6}, {1, 7}, {1, 8}};
constexpr P k13[] = {{9, 1}, {8, 1}, {7, 2}, {6, 2}, {5, 3}, {4, 4}, {3, 5}, {2, 6}, {2, 7}, {1, 8}, {1, 9}};
constexpr P k14[] = {{10, 0}, {10, 1}, {9, 1}, {8, 1}, {8, 2}, {7, 2}, {6, 2}, {6, 3}, {5, 3}, {5, 4}, {4, 4},
                     {4, 5},  {3, 5},  {3, 6}, {2, 6}, {2, 7}, {2, 8}, {1, 8}, {1, 9}, {1, 10}, {0, 10}};
constexpr P k15[] = {{10, 1}, {9, 1}, {8, 2}, {7, 2}, {6, 3}, {5, 4}, {4, 5}, {3, 6}, {2, 7}, {2, 8}, {1, 9}, {1, 10}};
constexpr P k16[] = {{11, 1}, {10, 1}, {9, 2}, {8, 2}, {7, 3}, {6, 4}, {5, 5},
                     {4, 6},  {3, 7},  {2, 8}, {2, 9}, {1, 10}, {1, 11}};
constexpr P k17[] = {{12, 1}, {11, 1}, {10, 2}, {9, 2}, {8, 3}, {7, 4}, {6, 5},
                     {5, 6},  {4, 7},  {3, 8},  {2, 9}, {2, 10}, {1, 11}, {1, 12}};
constexpr P k18[] = {{13, 1}, {12, 1}, {11, 2}, {10, 2}, {9, 3}, {8, 3}, {8, 4}, {7, 4}, {7, 5}, {6, 5}, {6, 6},
                     {5, 6},  {5, 7},  {4, 7},  {4, 8},  {3, 8}, {3, 9}, {2, 10}, {2, 11}, {1, 12}, {1, 13}};
constexpr P k19[] = {{14, 1}, {13, 1}, {12, 1}, {12, 2}, {11, 2}, {10, 2}, {10, 3}, {9, 3}, {8, 4}, {7, 5}, {6, 6},
                     {5, 7},  {4, 8},  {3, 9},  {3, 10}, {2, 10}, {2, 11}, {2, 12}, {1, 12}, {1, 13}, {1, 14}};
constexpr P k20[] = {{15, 1}, {14, 1}, {13, 1}, {12, 2}, {11, 2}, {10, 3}, {9, 3}, {9, 4}, {8, 4},
                     {8, 5},  {7, 6},  {7, 5},  {6, 6},  {6, 7},  {5, 7},  {5, 8}, {4, 8}, {4, 9},
                     {3, 9},  {3, 10}, {2, 11}, {2, 12}, {1, 13}, {1, 14}, {1, 15}};
constexpr P k21[] = {{16, 1}, {15, 1}, {14, 1}, {13, 2}, {12, 2}, {11, 3}, {10, 3}, {9, 4},
                     {8, 5},  {7, 5},  {7, 6},  {6, 6},  {6, 7},  {5, 7},  {5, 8},  {4, 9},
                     {3, 10}, {3, 11}, {2, 12}, {2, 13}, {1, 14}, {1, 15}, {1, 16}};
constexpr P k22[] = {{17, 1}, {16, 1}, {15, 1}, {14, 2}, {13, 2}, {12, 2}, {12, 3}, {11, 3}, {10, 4},
                     {9, 4},  {9, 5},  {8, 5},  {7, 6},  {6, 7},  {5, 8},  {5, 9},  {4, 9},  {4, 10},
                     {3, 11}, {3, 12}, {2, 12}, {2, 13}, {2, 14}, {1, 15}, {1, 16}, {1, 17}};
constexpr P k23[] = {{18, 1}, {17, 1}, {16, 1}, {15, 1}, {15, 2}, {14, 2}, {13, 2}, {12, 3}, {11, 3}, {11, 4},
                     {10, 4}, {9, 5},  {8, 6},  {7, 7},  {6, 8},  {5, 9},  {4, 10}, {4, 11}, {3, 11}, {3, 12},
                     {3, 13}, {2, 13}, {2, 14}, {2, 15}, {1, 15}, {1, 16}, {1, 17}, {1, 18}};

template <size_t N>
constexpr corner_list list(const P (&p)[N], int32_t inset, bool coverage) {
  return {p, int32_t(N), inset, coverage};
}

constexpr std::array<corner_list, kMaxFrameStyle + 1> kLists{{
    {nullptr, 0, 0, false}, {nullptr, 0, 0, false},
    list(k2, 0, true), list(k3, 0, true), list(k4, 0, true), list(k5, 1, true),
    list(k6, 1, false), list(k7, 2, false), list(k8, 2, false), list(k9, 2, false),
    list(k10, 3, false), list(k11, 3, false), list(k12, 3, false), list(k13, 3, false),
    list(k14, 4, false), list(k15, 5, false), list(k16, 5, false), list(k17, 5, false),
    list(k18, 5, false), list(k19, 5, false), list(k20, 5, false), list(k21, 5, false),
    list(k22, 5, false), list(k23, 5, false),
}};

struct SmoothList {
  std::vector<corner_point> points;
  corner_list list{};
  bool tried = false;
};
std::array<SmoothList, kMaxFrameStyle + 1> smooth_lists;

// The quarter arc of the corner: the circle through the centres of the edge pixels (s, 0)
// and (0, s), its flat half (from the bottom edge to 45 degrees) from arc_path drawn
// through stroke_path, each arc pixel with its partner one step across at 255 - coverage;
// the steep half is the flat half mirrored on the diagonal.
std::vector<corner_point> arc_points(int32_t s) {
  const int32_t side = (2 * s + 1) * 256;
  const int32_t box[4] = {0, 0, side, side};
  const int32_t c = side / 2;
  int32_t entries = 0;
  release_ellipse_table(ellipse_table(side, side, &entries));
  std::vector<path_point> ring(size_t(2 * entries + 4));
  const int32_t n = arc_path(box, 0, 0, ring.data(), 0, nullptr);
  std::vector<path_point> flat;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t dx = int64_t(c) - ring[size_t(i)].x, dy = int64_t(c) - ring[size_t(i)].y;
    if (dx >= 0 && dy > 0 && dx <= 2 * dy) flat.push_back(ring[size_t(i)]);
  }
  // The bottom of the circle, and a pixel of straight edge beyond it so that the
  // edge row's last pixel is whole; past 45 degrees the run goes on a little so that
  // the diagonal's pixels are whole too, then is cut at the diagonal.
  const int32_t r = s * 256, diagonal = int32_t(std::lround(r / std::sqrt(2.0)));
  flat.push_back(path_point{c, c - r});
  flat.push_back(path_point{c + 256, c - r});
  flat.push_back(path_point{c - diagonal, c - diagonal});
  std::sort(flat.begin(), flat.end(), [](const path_point& a, const path_point& b) { return a.x > b.x; });
  flat.erase(std::unique(flat.begin(), flat.end(), [](const path_point& a, const path_point& b) {
               return a.x == b.x && a.y == b.y;
             }), flat.end());
  std::vector<corner_point> out;
  int32_t count = 0;
  coverage_pixel* pixels = stroke_path(flat.data(), int32_t(flat.size()), &count);
  if (!pixels) return out;
  std::vector<corner_point> half;
  for (int32_t i = 0; i < count; ++i) {
    const coverage_pixel& p = pixels[i];
    if (p.x < 0 || p.y < 0 || p.x > s || p.y > p.x) continue;
    half.push_back({int8_t(p.x), int8_t(p.y), uint8_t(p.alpha)});
  }
  mem_free(pixels);
  out = half;
  for (auto it = half.rbegin(); it != half.rend(); ++it)
    if (it->column != it->row) out.push_back({it->row, it->column, it->coverage});
  return out;
}

}  // namespace

const corner_list* fixed_corner_list(int32_t style) {
  style = std::min(style, kMaxFrameStyle);
  if (style < 2) return nullptr;
  return &kLists[size_t(style)];
}

const corner_list* smooth_corner_list(int32_t style) {
  style = std::min(style, kMaxFrameStyle);
  if (style < 3) return nullptr;
  SmoothList& s = smooth_lists[size_t(style)];
  if (!s.tried) {
    s.tried = true;
    s.points = arc_points(style);
    s.list = {s.points.data(), int32_t(s.points.size()), 0, true};
  }
  return s.points.empty() ? nullptr : &s.list;
}

int32_t corner_row_inset(const corner_list* list, int32_t row) {
  if (!list || row < 0 || row >= list->count) return 0;
  int32_t inset = 0;
  for (int32_t i = 0; i < list->count; ++i)
    if (list->points[i].row == row) inset = list->points[i].column;
  return inset;
}

}  // namespace qe
