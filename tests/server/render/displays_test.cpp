// Display records for off-screen surfaces and the compositing of one 32-bit display onto
// another.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/vector/surface.h"

namespace qe::test {
namespace {

struct Owned {
  display_rec* d;
  explicit Owned(display_rec* p) : d(p) {}
  ~Owned() {
    if (!d) return;
    surface_free_bits(d);
    mem_free(d);
  }
};

TEST(CreateDisplay, FieldsByDepth) {
  struct Case {
    int32_t depth, bytes_per_pixel, bytes_per_line;
  } cases[] = {{8, 1, 12}, {15, 2, 20}, {16, 2, 20}, {24, 3, 32}, {32, 4, 40}, {1, 1, 4}, {4, 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    Owned o(create_display(10, 7, c.depth));
    ASSERT_NE(o.d, nullptr);
    const display_rec& d = *o.d;
    EXPECT_EQ(d.bits_per_pixel, c.depth);
    EXPECT_EQ(d.bytes_per_pixel, c.bytes_per_pixel);
    EXPECT_EQ(d.bytes_per_line, c.bytes_per_line);
    EXPECT_EQ(d.pixel_flags, 0x50u);
    EXPECT_EQ(d.row_mode, 1);
    EXPECT_EQ(d.clip_on, 1);
    EXPECT_EQ(d.clip_x0, 0);
    EXPECT_EQ(d.clip_y0, 0);
    EXPECT_EQ(d.clip_x1, 9);
    EXPECT_EQ(d.clip_y1, 6);
    EXPECT_EQ(d.red_shift, 16);
    EXPECT_EQ(d.green_shift, 8);
    EXPECT_EQ(d.blue_shift, 0);
    EXPECT_EQ(d.draw_mode, 0);
    EXPECT_EQ(d.flags, kOwnsPixels);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.rows, nullptr);
    EXPECT_NE(d.op_pixel, nullptr);
    EXPECT_NE(d.op_put_block, nullptr);
  }
}

TEST(CreateDisplay, NegativeDepthMakesThePointBuffer) {
  Owned o(create_display(30, 20, int32_t(0x80000000u | 32)));
  ASSERT_NE(o.d, nullptr);
  EXPECT_EQ(o.d->bits_per_pixel, 32);
  ASSERT_NE(pixel_list.entries, nullptr);
  EXPECT_EQ(pixel_list.capacity, (30 + 20) * 2 + 1000);
  EXPECT_EQ(pixel_list.count, 0);
  for (int32_t i = 0; i < pixel_list.capacity; ++i) ASSERT_EQ(pixel_list.entries[i].flag, 255) << i;
  mem_free(pixel_list.entries);
  pixel_list = PixelList{};
}

TEST(CreateDisplay, NoRecordNoDisplay) {
  mem_inject_failures(1);
  EXPECT_EQ(create_display(10, 10, 32), nullptr);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  error_word = 0;
}

// Two 32-bit displays of one pixel row each.
struct Pair {
  std::vector<uint8_t> dbuf, sbuf;
  display_rec dest{}, src{};
  explicit Pair(int32_t w) : dbuf(size_t(w) * 4 + 16, 0xA5), sbuf(size_t(w) * 4, 0) {
    for (display_rec* d : {&dest, &src}) {
      d->bits_per_pixel = 32;
      d->bytes_per_line = w * 4;
      d->width = w;
      d->height = 1;
      d->red_shift = 16, d->green_shift = 8;
    }
    surface_set_depth(dbuf.data(), kRowsTopDown, &dest);
    surface_set_depth(sbuf.data(), kRowsTopDown, &src);
  }
  ~Pair() {
    surface_free_bits(&dest);
    surface_free_bits(&src);
  }
  void put(display_rec& d, std::vector<uint8_t>& b, int32_t x, int c, int a) {
    (void)d;
    uint8_t* p = b.data() + x * 4;
    p[0] = p[1] = p[2] = uint8_t(c);
    p[3] = uint8_t(a);
  }
};

TEST(CompositeSurfaces, SourceOverDestinationAlpha) {
  struct Case {
    int sa, da;
    bool marker;
    int want_c, want_a;
  } cases[] = {
      {0, 0, false, 100, 0},      {0, 128, false, 100, 128},  {0, 255, false, 100, 255},
      {255, 0, false, 200, 255},  {255, 128, false, 200, 255}, {254, 255, false, 200, 254},
      {128, 0, false, 200, 128},  {128, 0, true, 200, 129},    {129, 0, false, 200, 128},
      {128, 255, false, 149, 255}, {128, 128, true, 166, 191}, {128, 128, false, 166, 190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sa " + std::to_string(c.sa) + " da " + std::to_string(c.da) + (c.marker ? " marked" : ""));
    Pair p(1);
    p.put(p.dest, p.dbuf, 0, 100, c.da);
    p.put(p.src, p.sbuf, 0, 200, c.sa);
    alpha_marker_mode = c.marker;
    const int32_t piece[4] = {0, 0, 1, 1};
    composite_surfaces(&p.dest, &p.src, nullptr, 0, 0, 0, 0, piece);
    alpha_marker_mode = false;
    EXPECT_EQ(p.dbuf[0], c.want_c);
    EXPECT_EQ(p.dbuf[2], c.want_c);
    EXPECT_EQ(p.dbuf[3], c.want_a);
  }
}

TEST(CompositeSurfaces, ChannelOrderRowsAndBounds) {
  // A source with red and blue exchanged gives each colour to its own destination byte.
  Pair p(4);
  p.src.red_shift = 0, p.src.blue_shift = 16;
  uint8_t* s = p.sbuf.data();
  s[0] = 10, s[1] = 20, s[2] = 30, s[3] = 255;  // red 10, green 20, blue 30
  const int32_t one[4] = {2, 0, 1, 1};
  composite_surfaces(&p.dest, &p.src, nullptr, 2, 0, 0, 0, one);
  EXPECT_EQ(p.dbuf[8], 30);   // blue
  EXPECT_EQ(p.dbuf[9], 20);   // green
  EXPECT_EQ(p.dbuf[10], 10);  // red
  // Background from a second display; a piece beyond both buffers writes nothing outside.
  Pair q(4);
  std::vector<uint8_t> back(16, 0);
  display_rec rows = q.dest;
  rows.rows = nullptr;
  surface_set_depth(back.data(), kRowsTopDown, &rows);
  for (int i = 0; i < 4; ++i) q.put(q.src, q.sbuf, i, 200, 128);
  for (int i = 0; i < 4; ++i) back[size_t(i) * 4 + 3] = 255, back[size_t(i) * 4] = 100;
  const int32_t wide[4] = {-3, -2, 20, 5};
  composite_surfaces(&q.dest, &q.src, &rows, 0, 0, 0, 0, wide);
  EXPECT_EQ(q.dbuf[0], 149);
  EXPECT_EQ(q.dbuf[3], 255);
  for (size_t i = 16; i < q.dbuf.size(); ++i) EXPECT_EQ(q.dbuf[i], 0xA5) << i;
  surface_free_bits(&rows);
  // Other depths are left alone.
  Pair r(1);
  r.dest.bytes_per_pixel = 3;
  composite_surfaces(&r.dest, &r.src, nullptr, 0, 0, 0, 0, one);
  EXPECT_EQ(r.dbuf[0], 0xA5);
}

}  // namespace
}  // namespace qe::test
