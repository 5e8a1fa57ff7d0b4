// The drawing surface of the server: a pixel buffer with its row table, pixel format,
// clip, current pen state and the table of drawing operations.
//
// An in-process record that holds pointers, so it grows on 64-bit; it never crosses a
// process or a file. The row table holds byte offsets from `pixels`, not addresses: a
// shadow display's table names rows with no memory behind them, and every writer tests
// the offset against `pixels_size` before it forms a pointer.
#pragma once
#include <cstdint>

namespace qe {

struct display_rec;
struct path_point;

// Coverage mask of the vector renderer: inclusive bounds and one row of coverage bytes
// per line from y0, one byte per pixel from x0. It replaces the clip while present.
// The renderer's masks own their pixels and row table and name their group.
struct coverage_mask {
  int32_t x0, x1, y0, y1;
  uint8_t** rows;
  uint8_t* data;
  int64_t data_size;
  int32_t stride;
  intptr_t group;
};

// The box that drawing operations grow by what they touched.
struct bounding_box {
  int32_t x0, x1, y0, y1;
};

using pixel_op = void (*)(display_rec* d, int32_t x, int32_t y, uint32_t colour);
using line_op = int (*)(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
using polyline_op = int (*)(display_rec* d, path_point* points, int32_t count, uint32_t flags);
using fill_rect_op = int (*)(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
using ellipse_op = int (*)(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                           int32_t sweep, int32_t fill, int32_t pen);
using put_block_op = int (*)(display_rec* d, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                             int32_t h, int32_t line_bytes, int32_t source_height, int32_t bits,
                             const uint8_t* pixels, const uint8_t* colour_map);

// Bits of `flags`.
inline constexpr uint32_t kOwnsPixels = 0x01;
inline constexpr uint32_t kOwnPixelOp = 0x02;
inline constexpr uint32_t kOwnLineOp = 0x04;
inline constexpr uint32_t kOwnPolylineOp = 0x08;
inline constexpr uint32_t kOwnFillRectOp = 0x10;
inline constexpr uint32_t kOwnEllipseOp = 0x20;
inline constexpr uint32_t kOwnPutBlockOp = 0x80;

// Draw modes.
inline constexpr int16_t kModeCopy = 0;
inline constexpr int16_t kModeXor = 1;
inline constexpr int16_t kModeAnd = 2;
inline constexpr int16_t kModeOr = 3;
inline constexpr int16_t kModeAlpha = 4;
inline constexpr int16_t kModeXorAlways = 99;
inline constexpr int16_t kModePixelList = 128;

struct display_rec {
  int32_t work_a[4];
  uint8_t* pixels;
  int32_t pixels_size;
  int32_t work_b[7];
  int32_t red_bits, green_bits, blue_bits;
  int32_t red_shift, green_shift, blue_shift;
  int32_t work_c;
  int64_t* rows;  // byte offset of pixel 0 of row y from `pixels`; `height` entries
  int32_t bytes_per_line;
  int32_t bits_per_pixel;
  int32_t bytes_per_pixel;
  int32_t work_d[2];
  coverage_mask* clip_region;
  bounding_box* changed_box;
  int32_t work_e[2];
  uint8_t** mask_rows;  // alpha plane: one byte per pixel, `width` bytes per row
  int32_t shadow_h, shadow_y, shadow_x;
  int32_t align;
  int32_t work_f;
  int32_t row_mode;  // 1: single bytes of the buffer may be written
  int32_t width, height;
  uint32_t pixel_flags;
  int32_t work_g[2];
  int32_t clip_on;
  int32_t clip_x0, clip_y0, clip_x1, clip_y1;
  int32_t color;
  int32_t work_h;
  int32_t line_style;
  int32_t line_width;
  int16_t draw_mode;
  int16_t alpha;
  uint32_t flags;
  int32_t work_i[2];
  pixel_op op_pixel;
  line_op op_line;
  polyline_op op_polyline;
  fill_rect_op op_fill_rect;
  ellipse_op op_ellipse;
  void* reserved_a;
  put_block_op op_put_block;
  void* reserved_b;
  int32_t origin_x, origin_y;
  int32_t work_j;
  display_rec* next;
  int32_t work_k;
};

// Whether row 0 is the last line in memory, so that rows count upwards as on a
// window (a window's own buffer); text drawn there is mirrored about its line.
inline bool rows_count_upwards(const display_rec* d) {
  return d && d->rows && d->height > 1 && d->rows[0] > d->rows[d->height - 1];
}

// The display that drawing currently goes to; null while drawing goes to the window.
extern display_rec* cur_shadow_display;

// Installs the default operations in every slot whose owner bit of `flags` is clear and
// keeps the chosen pixel writer as the current pixel routine.
void set_display_callbacks(display_rec* d);

// A cleared record for an off-screen surface of the size and depth, without pixels (the
// caller sets `pixels`, `pixels_size` and the row table with surface_set_depth). A negative
// depth also makes the pixel list of (width + height) * 2 + 1000 entries. Null when the
// record cannot be had.
display_rec* create_display(int32_t width, int32_t height, int32_t depth);

// The part `piece` {x, y, w, h} of the 32-bit destination takes the 32-bit source placed
// with its pixel (sx, sy) at (x, y), by the over operation with destination alpha. The
// destination pixels are read from `dest_rows` when given (a display of the same geometry).
void composite_surfaces(display_rec* dest, const display_rec* source, const display_rec* dest_rows, int32_t x,
                        int32_t y, int32_t sx, int32_t sy, const int32_t piece[4]);

}  // namespace qe
