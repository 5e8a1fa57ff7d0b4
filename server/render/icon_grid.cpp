#include "server/render/icon_grid.h"

#include <algorithm>

#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int32_t kSmallAreaReserve = 30;

// Cell c's start along an extent split into `count` cells of `pitch`, the
// rest spread over the cells.
int32_t spread(int64_t c, int64_t extent, int64_t pitch, int64_t count) {
  return int32_t(c * extent * pitch / (count * pitch));
}

}  // namespace

IconGrid& icon_grid() {
  static IconGrid g;
  return g;
}

int32_t& icon_top_reserve() {
  static int32_t reserve = 0;
  return reserve;
}

void set_icon_grid() {
  const ScreenState& s = screen_state();
  IconGrid& g = icon_grid();
  g.column_pitch = s.width_1 <= 1024 ? 120 : 140;
  g.row_pitch = s.height_1 <= 800 ? 80 : 100;
  g.label_height = 12;
  g.cell_width = g.column_pitch;
  g.cell_height = g.row_pitch;
}

TopDownRect icon_work_area() {
  const ScreenState& s = screen_state();
  const ServerRect& a = s.work_area;
  if (a.w <= 0 || a.h <= 0) return {0, 0, s.width_1 + 1, s.height_1 + 1};
  return {a.x, s.height_1 + 1 - a.y - a.h, a.w, a.h};
}

void icon_grid_cell(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  const ScreenState& s = screen_state();
  IconGrid& g = icon_grid();
  if (g.column_pitch <= 0 || g.row_pitch <= 0) set_icon_grid();
  const TopDownRect area = icon_work_area();
  int32_t& reserve = icon_top_reserve();
  int32_t H = area.h - reserve;
  const int32_t W = std::max(area.w, 1);
  int32_t cell_w, cell_h;
  if (H > 240) {
    const int32_t columns = std::max(1, (s.width_1 + 1) / g.column_pitch);
    cell_w = (s.width_1 + 1) / columns;
    cell_h = H / std::max(1, H / g.row_pitch);
  } else {
    cell_w = W / 4;
    cell_h = H > 200 ? H / 4 : H / 3;
  }
  if (H < 100) {
    reserve = kSmallAreaReserve;
    H = area.h - reserve;
  }
  H = std::max(H, 1);
  cell_w = std::max(cell_w, 1);
  cell_h = std::max(cell_h, 1);
  g.cell_width = cell_w;
  g.cell_height = cell_h;

  const int32_t cols = std::max(1, W / cell_w);
  const int32_t cw = W / cols;
  const int32_t col = std::max(0, x ? *x : 0) / cw;
  const int32_t cx = spread(col, W, cw, cols);
  const int32_t rows = std::max(1, H / cell_h);
  const int32_t ch = H / rows;
  const int64_t used = H - H % rows;
  const int32_t row = std::max(0, y ? *y : 0) / ch;
  const int32_t cy = int32_t(int64_t(ch) * row * H / used) + reserve;
  const int32_t next = int32_t(int64_t(ch) * (row + 1) * H / used) + reserve;
  if (x) *x = cx;
  if (y) *y = cy;
  if (width) *width = spread(col + 1, W, cw, cols) - cx;
  if (height) *height = next - cy;
}

}  // namespace qe
