// The image dialog's work: palette changes, canvas sizes, depth changes and the
// compressed size.
#include "tools/QeBitmap/image_dialog.h"

#include <gtest/gtest.h>

#include <set>

namespace qe::bitmap {
namespace {

// A 24-bit image whose pixel i (row-major from the bottom) has colour(i).
Image rgb_image(int w, int h, const std::function<Rgb(int)>& colour) {
  Image image = make_image(w, h, 24);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) image.set_colour(x, y, colour(x + w * y));
  return image;
}

std::set<std::tuple<int, int, int>> colours_of(const Image& image) {
  std::set<std::tuple<int, int, int>> s;
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      const Rgb c = image.colour(x, y);
      s.insert({c.r, c.g, c.b});
    }
  return s;
}

TEST(ImageDialog, PaletteLightenAndInvert) {
  Image image = make_image(1, 1, 8);
  image.set_entry(0, {0, 100, 255});
  lighten(image);
  EXPECT_EQ(image.entry(0), (Rgb{63, 138, 255}));
  invert(image);
  EXPECT_EQ(image.entry(0), (Rgb{192, 117, 0}));
}

TEST(ImageDialog, ResizeKeepsTheTopLeftAndFillsWithTheBrightestEntry) {
  for (int bits : {4, 8, 24}) {
    Image image = make_image(100, 80, bits);
    if (bits != 24) {
      image.set_entry(2, {250, 250, 250});
      image.set_entry(3, {10, 10, 10});
    }
    // Pixel (x, y from the bottom): entry 3 with a mark in the top-left quarter.
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 100; x++) {
        const bool mark = x == y % 50 && y >= 40;
        if (bits == 24)
          image.set_colour(x, y, mark ? Rgb{1, 2, 3} : Rgb{9, 9, 9});
        else
          image.set_index(x, y, mark ? 1 : 3);
      }
    auto small = resize(image, 50, 40);
    ASSERT_TRUE(small) << bits;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 50; x++) ASSERT_EQ(small->colour(x, y), image.colour(x, y + 40)) << bits << " " << x << "," << y;
    auto big = resize(image, 120, 90);
    ASSERT_TRUE(big);
    const Rgb fill = bits == 24 ? Rgb{255, 255, 255} : Rgb{250, 250, 250};
    EXPECT_EQ(big->colour(0, 0), fill) << bits;      // below the old image
    EXPECT_EQ(big->colour(110, 89), fill) << bits;   // right of it
    EXPECT_EQ(big->colour(99, 10), image.colour(99, 0)) << bits;
    EXPECT_EQ(big->colour(0, 89), image.colour(0, 79)) << bits;
  }
  const Image image = make_image(10, 10, 8);
  EXPECT_FALSE(resize(image, 2049, 10));
  EXPECT_FALSE(resize(image, 10, 0));
  EXPECT_TRUE(resize(image, 2048, 1));
}

TEST(ImageDialog, DepthChanges) {
  // 200 colours: 8 bits with exactly those colours.
  const Image few = rgb_image(20, 20, [](int i) { return Rgb{uint8_t(i % 200), 7, uint8_t(i % 200 / 2)}; });
  auto eight = change_depth(few, {.depth = 8});
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->bits, 8);
  EXPECT_EQ(colours_of(*eight), colours_of(few));
  EXPECT_EQ(analyse(*eight).colours, 200);

  // 5,000 colours 12 apart: every tolerance overflows.
  const Image many = rgb_image(100, 50, [](int i) { return Rgb{uint8_t(12 * (i % 22)), uint8_t(12 * (i / 22 % 22)), uint8_t(12 * (i / 484))}; });
  ASSERT_EQ(colours_of(many).size(), 5000u);
  auto dithered = change_depth(many, {.depth = 8});
  ASSERT_TRUE(dithered);
  EXPECT_EQ(dithered->bits, 8);
  EXPECT_FALSE(change_depth(many, {.depth = 24}));

  // Five-bit colours 8 apart meet within a tolerance of 2 at 5 bits.
  const Image near = rgb_image(20, 20, [](int i) { return Rgb{uint8_t(8 * (i % 32)), uint8_t(8 * (i / 32 % 32)), 0}; });
  ASSERT_EQ(colours_of(near).size(), 400u);
  auto reduced = change_depth(near, {.depth = 8, .red_bits = 5, .green_bits = 5, .blue_bits = 5});
  ASSERT_TRUE(reduced);
  EXPECT_LE(analyse(*reduced).colours, 256);

  // Back to 24 bits, and grey.
  auto back = change_depth(*eight, {.depth = 24});
  ASSERT_TRUE(back);
  EXPECT_EQ(colours_of(*back), colours_of(few));
  auto grey = change_depth(*eight, {.depth = 8, .grey = true});
  ASSERT_TRUE(grey);
  EXPECT_TRUE(analyse(*grey).grey);
  EXPECT_EQ(grey->colour(4, 0), (Rgb{4, 4, 4}));  // (4 + 7 + 2) / 3
  EXPECT_FALSE(change_depth(make_image(4, 4, 4), {.depth = 8}));
}

TEST(ImageDialog, Analysis) {
  Image image = rgb_image(4, 1, [](int i) { return Rgb{uint8_t(i * 85), uint8_t(i * 85), uint8_t(i * 85)}; });
  Analysis a = analyse(image);
  EXPECT_EQ(a.depth, 24);
  EXPECT_TRUE(a.grey);
  EXPECT_EQ(a.red_bits, 2);  // 0, 85, 170, 255 lie on steps of 256 div 3
  image.set_colour(0, 0, {1, 0, 0});
  a = analyse(image);
  EXPECT_FALSE(a.grey);
  EXPECT_EQ(a.red_bits, 8);
  EXPECT_EQ(analyse(make_image(2, 2, 4)).red_bits, 2);
  EXPECT_EQ(analyse(make_image(2, 2, 4)).colours, 16);
}

TEST(ImageDialog, PickerHoldsTheWebColoursFromTheTopLeft) {
  const Image p = picker_image();
  struct Case {
    int cell;
    Rgb colour;
  };
  for (const Case& c : {Case{0, {0, 0, 0}}, {1, {0, 0, 51}}, {6, {0, 51, 0}}, {36, {51, 0, 0}},
                        {215, {255, 255, 255}}, {216, {0, 0, 0}}, {255, {0, 0, 0}}})
    EXPECT_EQ(p.colour(c.cell % 16, 15 - c.cell / 16), c.colour) << c.cell;
}

// The grid shows entry i in cell i from the top left; cells past a 4-bit
// table are black and choose nothing.
TEST(ImageDialog, PaletteGridShowsTheTableCellByCell) {
  Image small = make_image(2, 2, 4);
  Image large = make_image(2, 2, 8);
  for (int i = 0; i < 16; i++) small.set_entry(i, {uint8_t(i * 16), 7, 9});
  for (int i = 0; i < 256; i++) large.set_entry(i, {uint8_t(i), uint8_t(255 - i), 1});
  const Image s = palette_image(small), l = palette_image(large);
  struct Case {
    const Image& grid;
    const Image& image;
    int cell;
    Rgb colour;
    int entry;  // what a click on the cell chooses
  };
  for (const Case& c : {Case{s, small, 0, {0, 7, 9}, 0}, {s, small, 15, {240, 7, 9}, 15}, {s, small, 16, {0, 0, 0}, -1},
                        {s, small, 255, {0, 0, 0}, -1}, {l, large, 17, {17, 238, 1}, 17}, {l, large, 255, {255, 0, 1}, 255}}) {
    EXPECT_EQ(c.grid.colour(c.cell % 16, 15 - c.cell / 16), c.colour) << c.cell;
    EXPECT_EQ(palette_entry(c.image, c.cell % 16, c.cell / 16), c.entry) << c.cell;
  }
  EXPECT_EQ(palette_entry(large, 16, 0), -1);
  EXPECT_EQ(palette_entry(large, 0, -1), -1);
}

// Points given from the top left: the hue follows the angle around the grey
// centre and is reached at every edge of the square.
TEST(ImageDialog, ColourWheelBlendsFromGreyToTheHueOfItsAngle) {
  const Image w = colour_wheel();
  ASSERT_EQ(w.width, 128);
  ASSERT_EQ(w.height, 128);
  ASSERT_EQ(w.bits, 24);
  struct Case {
    int x, y;
    Rgb colour;
  };
  for (const Case& c : {Case{64, 64, {128, 128, 128}}, {65, 63, {128, 128, 128}}, {127, 64, {255, 0, 0}},
                        {64, 0, {127, 255, 0}}, {0, 64, {0, 255, 255}}, {64, 127, {128, 0, 255}},
                        {0, 0, {0, 255, 64}}, {32, 64, {64, 191, 191}}})
    EXPECT_EQ(w.colour(c.x, 127 - c.y), c.colour) << c.x << "," << c.y;
}

TEST(ImageDialog, CompressedSizeNeverAboveThePlainSize) {
  const Bytes plain = to_bmp(new_image());
  EXPECT_LT(compressed_size(plain), long(plain.size()));
  Bytes noise(3000);
  uint32_t s = 12345;
  for (auto& b : noise) b = uint8_t((s = s * 1103515245 + 12345) >> 16);
  EXPECT_EQ(compressed_size(noise), long(noise.size()));
  EXPECT_EQ(compressed_size({}), 0);
}

}  // namespace
}  // namespace qe::bitmap
