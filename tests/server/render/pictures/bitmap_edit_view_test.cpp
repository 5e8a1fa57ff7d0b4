// The editing view of pictures on the 32-bit memory display: blocks, grid
// lines and raised frames, read back from the screen.
#include <gtest/gtest.h>

#include <vector>

#include "server/objects/object.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/bitmap_edit_view.h"
#include "server/render/pictures/bitmap_files.h"
#include "tests/server/render/pictures/bmp_fixture.h"
#include "tests/server/render/pictures/picture_fixtures.h"
#include "tests/server/render/window_fixture.h"

namespace qe::test {
namespace {

int32_t rgb_of(int32_t index) {
  const uint32_t e = palette_entry(index);
  return packed(int(e >> 16) & 255, int(e >> 8) & 255, int(e) & 255);
}
int brightness(int32_t index) {
  const uint32_t e = palette_entry(index);
  return int((e & 255) + (e >> 8 & 255) + (e >> 16 & 255));
}

class EditView : public WindowTest {
 protected:
  void TearDown() override {
    for (uint8_t* p : owned_) mem_free(p);
    grid_color = -1;
    WindowTest::TearDown();
  }
  uint8_t* picture(const std::vector<uint8_t>& bytes) {
    owned_.push_back(heap_copy(bytes));
    return owned_.back();
  }
  std::vector<uint8_t*> owned_;
};

// What pixel (u, v) of a zoom-8 block with one-pixel grid widths shows:
// grid lines on its edges, a frame one pixel in (bottom and right sides in
// the first shade, left and top in the second), the pixel's colour inside.
int32_t block_pixel(int u, int v, int32_t base, int32_t first, int32_t second, int32_t inside) {
  if (u == 0 || u == 7 || v == 0 || v == 7) return base;
  if (u == 1 || v == 6) return second;
  if (u == 6 || v == 1) return first;
  return inside;
}

TEST_F(EditView, BlocksHaveGridLinesAndARaisedOrPlainFrame) {
  constexpr int32_t kBack = 7;
  int32_t light = 0, dark = 0;
  shade_colors(kBack, &light, &dark);
  ASSERT_NE(brightness(light), brightness(dark));
  const int32_t lighter = brightness(light) > brightness(dark) ? light : dark;
  const int32_t darker = lighter == light ? dark : light;
  // An 8-bit picture shows its own table's colour, a 24-bit one the nearest
  // palette colour: pick one the palette has.
  const uint32_t e12 = palette_entry(12);
  const Rgb3 twelve{uint8_t(e12 >> 16), uint8_t(e12 >> 8), uint8_t(e12)};
  const std::vector<uint8_t> indexed = bmp8(3, 2, {{10, 200, 30}}, std::vector<uint8_t>(6, 0));
  const std::vector<uint8_t> rgb = bmp24(3, 2, std::vector<Rgb3>(6, twelve));
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    int32_t inside;
    uint16_t mode;
    int32_t first, second;  // bottom and right, left and top
  } cases[] = {
      {"8-bit raised", &indexed, packed(10, 200, 30), 1, darker, lighter},
      {"24-bit raised", &rgb, rgb_of(12), 1, darker, lighter},
      {"8-bit plain", &indexed, packed(10, 200, 30), 2, light, dark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_area(0, 0, kW, kH, white_);
    const auto before = server_palette().entries;
    image_rec rec{};
    rec.grid_x = rec.grid_y = 1, rec.grid_mode = c.mode;
    ASSERT_EQ(DrawBitmap(nullptr, 10, 20, picture(*c.bytes), 2, 8, 8, &rec, kBack), 0);
    EXPECT_EQ(server_palette().entries, before);
    for (int bx = 0; bx < 3; ++bx)
      for (int by = 0; by < 2; ++by)
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) {
            const int32_t want =
                block_pixel(u, v, rgb_of(kBack), rgb_of(c.first), rgb_of(c.second), c.inside);
            ASSERT_EQ(pixel(10 + 8 * bx + u, 20 + 8 * by + v), want)
                << "block " << bx << "," << by << " pixel " << u << "," << v;
          }
    EXPECT_EQ(drawn_in(0, 0, kW, kH), 24 * 16);
    free_bitmap_pixels(&rec, owned_.back());
  }
}

TEST_F(EditView, WithoutGridWidthsTheGridColourLinesEachBlock) {
  grid_color = 12;
  const auto before = server_palette().entries;
  image_rec rec{};
  const std::vector<uint8_t> bytes = bmp8(2, 2, {{10, 200, 30}}, std::vector<uint8_t>(4, 0));
  ASSERT_EQ(DrawBitmap(nullptr, 10, 10, picture(bytes), 2, 4, 4, &rec, 7), 0);
  EXPECT_EQ(server_palette().entries, before);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u)
      EXPECT_EQ(pixel(10 + u, 10 + v), u % 4 == 0 || v % 4 == 0 ? rgb_of(12) : packed(10, 200, 30)) << u << "," << v;
}

TEST_F(EditView, ZoomedRowsWithAGridColourShowALineBetweenPixels) {
  grid_color = 12;
  const std::vector<uint8_t> bytes = bmp24(2, 2, std::vector<Rgb3>(4, Rgb3{0, 0, 250}));
  ASSERT_EQ(DrawBitmap(nullptr, 10, 10, picture(bytes), 1, 4, 4, nullptr, 15), 0);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u)
      EXPECT_EQ(pixel(10 + u, 10 + v), u % 4 == 0 || v % 4 == 0 ? rgb_of(12) : packed(0, 0, 250)) << u << "," << v;
}

TEST_F(EditView, AZoomedObjectShowsTheViewScaledByItsZoom) {
  // A window zoomed as a whole, its bitmap object twice its design size.
  obj_rec tree[3]{};
  tree[0].typ = QE_FIRSTOBJECT, tree[0].attr = 0x8000C000u, tree[0].design_rect[3] = 100, tree[0].height = 200;
  tree[1].typ = QE_BITMAP, tree[1].design_rect[2] = tree[1].design_rect[3] = 10;
  tree[1].width = tree[1].height = 20;
  tree[2].typ = QE_END_OF_TREE;
  const std::vector<uint8_t> bytes = bmp8(2, 1, {{10, 200, 30}, {200, 30, 10}}, {0, 1});
  image_rec rec{};
  rec.grid_x = rec.grid_y = 1, rec.grid_mode = 1;
  ASSERT_EQ(DrawBitmap(nullptr, 10, 10, picture(bytes), 2, 4, 4, &rec, 7), 0);
  std::vector<int32_t> plain;
  for (int v = 0; v < 4; ++v)
    for (int u = 0; u < 8; ++u) plain.push_back(pixel(10 + u, 10 + v));
  fill_area(0, 0, kW, kH, white_);
  ASSERT_EQ(DrawBitmap(&tree[1], 10, 10, picture(bytes), 2, 4, 4, &rec, 7), 0);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 16; ++u) ASSERT_EQ(pixel(10 + u, 10 + v), plain[size_t(v / 2 * 8 + u / 2)]) << u << "," << v;
  EXPECT_EQ(drawn_in(0, 0, kW, kH), 16 * 8);
}

TEST_F(EditView, IconsOfTheIconLayerSitCentredInTheirBlocks) {
  // An icon opaque in columns 8..15 and rows 4..11 only, in colour 12, over
  // the one block of a picture pixel in palette colour 9.
  const std::vector<uint8_t> icon = icon_fixture([](int32_t, int32_t) { return 12; }, 8, 4, 8, 8);
  std::vector<uint8_t> frames(16 + 1024, 0);
  std::copy(icon.begin(), icon.end(), frames.begin() + 16);
  uint8_t layer[1] = {0};
  image_rec rec{};
  rec.frames = frames.data(), rec.frame_count = 1, rec.byte_map = layer;
  const uint32_t e9 = palette_entry(9);
  const std::vector<uint8_t> bytes = bmp24(1, 1, {Rgb3{uint8_t(e9 >> 16), uint8_t(e9 >> 8), uint8_t(e9)}});
  ASSERT_EQ(DrawBitmap(nullptr, 10, 10, picture(bytes), 2, 34, 34, &rec, 7), 0);
  // The 32 x 32 icon starts one pixel into the 34 x 34 block.
  for (int v = 0; v < 34; ++v)
    for (int u = 0; u < 34; ++u) {
      const bool opaque = u >= 9 && u < 17 && v >= 5 && v < 13;
      ASSERT_EQ(pixel(10 + u, 10 + v), rgb_of(opaque ? 12 : 9)) << u << "," << v;
    }
}

}  // namespace
}  // namespace qe::test
