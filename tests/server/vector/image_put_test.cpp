// Putting images into surfaces: row order, cuts, clipping, depth conversion, mask-building
// surfaces, the raw 32-bit copy, the alpha path and the window.
#include <string>
#include <vector>

#include "server/objects/lookup.h"
#include "server/vector/image_put.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

// A source image: `rows` rows of `line_bytes` used bytes, padded to 4, filled by `f`
// (memory row, byte) -> value.
struct Image {
  std::vector<uint8_t> bytes;
  int32_t line_bytes, rows, stride;
  template <class F>
  Image(int32_t lb, int32_t r, F f) : line_bytes(lb), rows(r), stride((lb + 3) & ~3) {
    bytes.assign(size_t(stride) * size_t(r), 0);
    for (int32_t m = 0; m < r; ++m)
      for (int32_t i = 0; i < lb; ++i) bytes[size_t(m * stride + i)] = uint8_t(f(m, i));
  }
};

class ImagePut : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    auto& e = server_palette().entries;
    e[7] = {10, 20, 30, 40};  // blue, green, red, alpha
    e[9] = {50, 60, 70, 80};
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
    map[1] = 7, map[2] = 9;
  }
  void TearDown() override {
    for (int f : {6, 56, 142, 230}) clear_state_flag(f);
    image_clip_flags = ImageClipFlags{};
    cur_shadow_display = nullptr;
    RasterTest::TearDown();
  }
  uint8_t map[256];
};

TEST_F(ImagePut, RowOrderFollowsTheSignOfTheHeight) {
  const Image img(4, 10, [](int32_t m, int32_t) { return m + 1; });
  for (int32_t sh : {-10, 10}) {
    TestSurface s(8, 4, 10);
    EXPECT_EQ(surface_put_image(&s.d, 0, 0, 0, 0, 4, 10, 4, sh, 8, img.bytes.data(), nullptr), 0);
    const int32_t first_row_at = sh < 0 ? 0 : 9;
    for (int32_t y = 0; y < 10; ++y)
      EXPECT_EQ(*s.at(2, y), sh < 0 ? y + 1 : 10 - y) << sh << " row " << y;
    EXPECT_EQ(*s.at(0, first_row_at), 1);
  }
}

TEST_F(ImagePut, WidthAndHeightAreCutToTheSource) {
  // 24 bits, line bytes 30: ten pixels a row, whatever width is asked for.
  const Image img(30, 3, [](int32_t, int32_t) { return 0x55; });
  TestSurface s(24, 16, 6);
  surface_put_image(&s.d, 0, 0, 0, 0, 12, 6, 30, -3, 24, img.bytes.data(), nullptr);
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(s.px24(x, 0), x < 10 ? 0x555555u : 0u) << x;
  for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(s.px24(0, y), y < 3 ? 0x555555u : 0u) << y;
  // From source x 8 only two pixels are left.
  TestSurface t(24, 16, 1);
  surface_put_image(&t.d, 0, 0, 8, 0, 12, 1, 30, -3, 24, img.bytes.data(), nullptr);
  EXPECT_EQ(t.changed_pixels(), 2);
  EXPECT_TRUE(s.guard_intact() && t.guard_intact());
}

TEST_F(ImagePut, DepthsConvertOrLeaveTheSurface) {
  // Sources of two pixels; the expected bytes of the first destination pixel.
  const Image p8(2, 1, [](int32_t, int32_t i) { return i + 1; });  // indexes 1, 2 -> map 7, 9
  const Image p16(4, 1, [](int32_t, int32_t i) { return 0x31 + i; });
  const Image p24(6, 1, [](int32_t, int32_t i) { return 0x41 + i; });
  const Image p32(8, 1, [](int32_t, int32_t i) { return 0x61 + i; });
  struct Case {
    const char* name;
    const Image* img;
    int32_t bits, surface_bits;
    const uint8_t* map;
    std::vector<uint8_t> want;  // bytes of the two destination pixels; empty: unchanged
  } cases[] = {
      {"8 into 8 through the map", &p8, 8, 8, map, {7, 9}},
      {"8 into 8 without a map", &p8, 8, 8, nullptr, {1, 2}},
      {"8 into 24", &p8, 8, 24, map, {10, 20, 30, 50, 60, 70}},
      {"8 into 32", &p8, 8, 32, map, {10, 20, 30, 40, 50, 60, 70, 80}},
      {"16 into 16", &p16, 16, 16, nullptr, {0x31, 0x32, 0x33, 0x34}},
      {"24 into 24", &p24, 24, 24, nullptr, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46}},
      {"24 into 32", &p24, 24, 32, nullptr, {0x41, 0x42, 0x43, 200, 0x44, 0x45, 0x46, 200}},
      {"32 into 24", &p32, 32, 24, nullptr, {0x61, 0x62, 0x63, 0x65, 0x66, 0x67}},
      {"32 into 32", &p32, 32, 32, nullptr, {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68}},
      {"8 into 16", &p8, 8, 16, map, {}},
      {"16 into 24", &p16, 16, 24, nullptr, {}},
      {"16 into 32", &p16, 16, 32, nullptr, {}},
      {"24 into 8", &p24, 24, 8, nullptr, {}},
      {"24 into 16", &p24, 24, 16, nullptr, {}},
      {"32 into 16", &p32, 32, 16, nullptr, {}},
      {"15 into 16", &p16, 15, 16, nullptr, {}},
  };
  draw_alpha = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface s(c.surface_bits, 4, 2);
    s.d.changed_box = nullptr;
    surface_put_image(&s.d, 1, 1, 0, 0, 2, 1, c.img->line_bytes, 1, c.bits, c.img->bytes.data(), c.map);
    const int bpp = s.d.bytes_per_pixel;
    if (c.want.empty()) {
      EXPECT_EQ(s.changed_pixels(), 0);
    } else {
      EXPECT_EQ(std::vector<uint8_t>(s.at(1, 1), s.at(1, 1) + 2 * bpp), c.want);
      EXPECT_EQ(s.changed_pixels(), 2);
    }
    EXPECT_TRUE(s.guard_intact());
  }
}

TEST_F(ImagePut, BlendModeMixesTrueColourRows) {
  const Image p24(3, 1, [](int32_t, int32_t) { return 200; });
  TestSurface s(32, 2, 1);
  s.fill32(bgra(100, 100, 100, 255));
  s.d.draw_mode = kModeAlpha;
  s.d.alpha = 128;
  surface_put_image(&s.d, 0, 0, 0, 0, 1, 1, 3, 1, 24, p24.bytes.data(), nullptr);
  const int mixed = blend_table()[127][100] + blend_table()[128][200];
  EXPECT_EQ(s.px32(0, 0), bgra(mixed, mixed, mixed, 255));
  EXPECT_EQ(s.px32(1, 0), bgra(100, 100, 100, 255));
}

TEST_F(ImagePut, MaskSurfacesTakeTheCoverage) {
  const Image p32(8, 1, [](int32_t, int32_t i) { return i == 3 ? 0x80 : i == 7 ? 0x20 : 9; });
  const Image p24(6, 1, [](int32_t, int32_t) { return 9; });
  image_clip_flags.mask = true;
  TestSurface s(8, 3, 2);
  surface_put_image(&s.d, 0, 0, 0, 0, 2, 1, 8, 1, 32, p32.bytes.data(), nullptr);
  surface_put_image(&s.d, 1, 1, 0, 0, 2, 1, 6, 1, 24, p24.bytes.data(), nullptr);
  EXPECT_EQ(*s.at(0, 0), 0x80);
  EXPECT_EQ(*s.at(1, 0), 0x20);
  EXPECT_EQ(*s.at(2, 0), 0);
  EXPECT_EQ(*s.at(1, 1), 255);
  EXPECT_EQ(*s.at(2, 1), 255);
}

TEST_F(ImagePut, ClipModeMaskAndSurfaceLimitWhatChanges) {
  const Image img(8, 8, [](int32_t, int32_t) { return 3; });
  struct Case {
    const char* name;
    bool clip_mode;
    int32_t dx, dy;
    int want;
  } cases[] = {
      {"clip mode on: the clip's 4 x 4", true, 0, 0, 16},
      {"clip mode off: the whole 8 x 8", false, 0, 0, 64},
      {"off the surface's corner", false, -5, -6, 6},
      {"wholly off the surface", false, 10, 0, 0},
      {"wholly above", false, 0, -8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_clip_flags.clip_mode = c.clip_mode;
    TestSurface s(8, 10, 10);
    s.d.clip_x0 = 2, s.d.clip_y0 = 2, s.d.clip_x1 = 5, s.d.clip_y1 = 5;
    surface_put_image(&s.d, c.dx, c.dy, 0, 0, 8, 8, 8, 8, 8, img.bytes.data(), nullptr);
    EXPECT_EQ(s.changed_pixels(), c.want);
    if (c.clip_mode) {
      EXPECT_EQ(*s.at(2, 2), 3);
    }
    EXPECT_TRUE(s.guard_intact());
  }
  // A coverage mask: only its rows, and only its covered pixels when converting.
  const Image p24(12, 4, [](int32_t, int32_t) { return 0x77; });
  TestSurface s(32, 6, 6);
  uint8_t r0[4] = {255, 0, 255, 0}, r1[4] = {0, 255, 0, 255};
  uint8_t* rows[2] = {r0, r1};
  coverage_mask m{1, 4, 2, 3, rows};
  s.d.clip_region = &m;
  surface_put_image(&s.d, 0, 0, 0, 0, 4, 4, 12, 4, 24, p24.bytes.data(), nullptr);
  EXPECT_EQ(s.changed_pixels(), 3);  // (1, 2), (3, 2) and (2, 3): x 4 lies outside the image
  EXPECT_NE(s.px32(1, 2), 0u);
  EXPECT_NE(s.px32(2, 3), 0u);
  EXPECT_EQ(s.px32(2, 2), 0u);
}

TEST_F(ImagePut, BadSizesDrawNothing) {
  const Image img(8, 8, [](int32_t, int32_t) { return 3; });
  struct Case {
    int32_t w, h, line_bytes, source_height;
    const uint8_t* pixels;
  } cases[] = {{0, 4, 8, 8, img.bytes.data()},  {4, 0, 8, 8, img.bytes.data()},
               {-3, 4, 8, 8, img.bytes.data()}, {4, -1, 8, 8, img.bytes.data()},
               {4, 4, 0, 8, img.bytes.data()},  {4, 4, 8, 0, img.bytes.data()},
               {4, 4, 8, 8, nullptr}};
  TestSurface s(8, 8, 8);
  for (const Case& c : cases) {
    EXPECT_EQ(surface_put_image(&s.d, 0, 0, 0, 0, c.w, c.h, c.line_bytes, c.source_height, 8, c.pixels, nullptr), 0);
    EXPECT_EQ(surface_put_image(nullptr, 0, 0, 0, 0, c.w, c.h, c.line_bytes, c.source_height, 8, c.pixels, nullptr), 0);
  }
  EXPECT_EQ(s.changed_pixels(), 0);
}

TEST_F(ImagePut, RawCopyUnderFlag230) {
  const Image img(16, 3, [](int32_t m, int32_t i) { return m * 16 + i + 1; });
  set_state_flag(230);
  // Memory row 0 lands on the bottom row, as the ordinary put of a bottom-up image does.
  TestSurface raw(32, 4, 3);
  surface_put_image(&raw.d, 0, 0, 0, 0, 4, 3, 16, 3, 32, img.bytes.data(), nullptr);
  clear_state_flag(230);
  TestSurface plain(32, 4, 3);
  surface_put_image(&plain.d, 0, 0, 0, 0, 4, 3, 16, 3, 32, img.bytes.data(), nullptr);
  EXPECT_EQ(raw.buffer, plain.buffer);
  set_state_flag(230);
  // Past the surface's edges, and onto a 16-bit surface: nothing outside its rows.
  TestSurface edge(32, 4, 3);
  surface_put_image(&edge.d, 2, 1, 0, 0, 4, 3, 16, 3, 32, img.bytes.data(), nullptr);
  EXPECT_EQ(edge.changed_pixels(), 4);
  EXPECT_TRUE(edge.guard_intact());
  TestSurface s16(16, 4, 3);
  surface_put_image(&s16.d, 0, 0, 0, 0, 4, 3, 16, 3, 32, img.bytes.data(), nullptr);
  EXPECT_TRUE(s16.guard_intact());
  EXPECT_EQ(s16.changed_pixels(), 0);
}

TEST_F(ImagePut, AlphaImagesGoToTheBlender) {
  // Top-down source of 4 x 3 with an odd address, every pixel opaque.
  std::vector<uint8_t> store(4 * 4 * 3 + 1);
  uint8_t* src = store.data() + 1;
  for (int i = 0; i < 48; ++i) src[i] = uint8_t(i % 4 == 3 ? 255 : i);
  set_state_flag(6);
  set_state_flag(56);
  set_state_flag(142);
  TestSurface s(32, 8, 8);
  s.d.red_shift = 16, s.d.green_shift = 8, s.d.blue_shift = 0;
  EXPECT_EQ(surface_put_image(&s.d, -1, 2, 0, 0, 4, 3, 16, -3, 32, src, nullptr), 0);
  // The column left of the surface is cut from the source: source (1 + i, j)
  // lands at (i, 2 + j).
  EXPECT_EQ(s.px32(0, 2), 0xFF060504u);
  EXPECT_EQ(s.px32(2, 4), 0xFF2E2D2Cu);
  EXPECT_EQ(s.changed_pixels(), 9);
  EXPECT_TRUE(s.guard_intact());
  const Image p8(2, 1, [](int32_t, int32_t) { return 1; });
  surface_put_image(&s.d, 0, 0, 0, 0, 2, 1, 2, 1, 8, p8.bytes.data(), map);
  EXPECT_FALSE(test_state_flag(142));
}

TEST_F(ImagePut, WithoutADisplayTheWindowOrTheShadowTakesIt) {
  const Image img(8, 2, [](int32_t, int32_t) { return 5; });
  // No window to draw into either: handed on, and nothing happens.
  EXPECT_EQ(surface_put_image(nullptr, 3, 4, 1, 0, 20, 2, 8, -2, 8, img.bytes.data(), map), 1);
  TestSurface s(8, 4, 4);
  cur_shadow_display = &s.d;
  EXPECT_EQ(surface_put_image(nullptr, 0, 0, 0, 0, 2, 2, 8, -2, 8, img.bytes.data(), nullptr), 0);
  EXPECT_EQ(s.changed_pixels(), 4);
}

TEST_F(ImagePut, WordCopyAndChangedBox) {
  const Image img(8, 2, [](int32_t m, int32_t i) { return m * 8 + i + 1; });
  TestSurface a(32, 4, 4), b(32, 4, 4);
  b.d.pixel_flags |= 0x40;  // whole words
  bounding_box box{100, -100, 100, -100};
  b.d.changed_box = &box;
  a.d.changed_box = nullptr;
  surface_put_image(&a.d, 1, 1, 0, 0, 2, 2, 8, -2, 32, img.bytes.data(), nullptr);
  surface_put_image(&b.d, 1, 1, 0, 0, 2, 2, 8, -2, 32, img.bytes.data(), nullptr);
  EXPECT_EQ(a.buffer, b.buffer);
  EXPECT_EQ(b.px32(1, 1), 0x04030201u);
  EXPECT_EQ(box.x0, 1);
  EXPECT_EQ(box.x1, 2);
  EXPECT_EQ(box.y0, 1);
  EXPECT_EQ(box.y1, 2);
}

}  // namespace
}  // namespace qe::test
