// Device-independent bitmaps in every layout the drawing code hands over.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx.h"

using namespace qe::platform;

namespace {

constexpr Rgb kBlack{0, 0, 0};

struct DibCase {
  std::string name;
  Dib dib;
  std::vector<uint8_t> bits;
  std::vector<std::vector<Rgb>> want;  // top-down rows
};

Dib dib_of(int32_t w, int32_t h, uint16_t bits, std::vector<Rgb> colors = {}) {
  Dib d;
  d.width = w;
  d.height = h;
  d.bit_count = bits;
  d.color_count = uint16_t(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) d.colors[i] = colors[i];
  return d;
}

Dib with_masks(Dib d, uint32_t r, uint32_t g, uint32_t b) {
  d.compression = DibCompression::BitFields;
  d.red_mask = r, d.green_mask = g, d.blue_mask = b;
  return d;
}

std::vector<Rgb> ramp16() {
  std::vector<Rgb> t;
  for (int i = 0; i < 16; ++i) t.push_back(Rgb{uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i)});
  return t;
}

std::vector<DibCase> cases() {
  const Rgb c0{10, 20, 30}, c1{200, 100, 0};
  const auto t = ramp16();
  const Rgb a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
  return {
      {"1bit_bottom_up", dib_of(3, 2, 1, {c0, c1}),
       {0x60, 0, 0, 0,   // image row 1: 0 1 1
        0xa0, 0, 0, 0},  // image row 0: 1 0 1
       {{c1, c0, c1}, {c0, c1, c1}}},
      {"4bit_top_down", dib_of(3, -2, 4, t),
       {0x12, 0xf0, 0, 0,   // 1 2 15
        0x07, 0x80, 0, 0},  // 0 7 8
       {{t[1], t[2], t[15]}, {t[0], t[7], t[8]}}},
      {"8bit_bottom_up_short_table", dib_of(3, 2, 8, {a, b, c}),
       {2, 200, 0, 0,  // image row 1; 200 lies beyond the table: black
        0, 1, 2, 0},
       {{a, b, c}, {c, kBlack, a}}},
      {"16bit_555_bitfields_top_down", with_masks(dib_of(3, -2, 16), 0x7c00, 0x3e0, 0x1f),
       {0x00, 0x7c, 0xe0, 0x03, 0xff, 0x7f, 0, 0,   // red, green, white
        0x1f, 0x00, 0x10, 0x42, 0x00, 0x00, 0, 0},  // blue, 16/16/16, black
       {{{255, 0, 0}, {0, 255, 0}, {255, 255, 255}}, {{0, 0, 255}, {132, 132, 132}, kBlack}}},
      {"16bit_555_plain_bottom_up", dib_of(1, 2, 16),
       {0x1f, 0x00, 0, 0,   // image row 1: blue
        0x00, 0x7c, 0, 0},  // image row 0: red
       {{{255, 0, 0}}, {{0, 0, 255}}}},
      {"16bit_565_bitfields_bottom_up", with_masks(dib_of(3, 2, 16), 0xf800, 0x7e0, 0x1f),
       {0x1f, 0x00, 0xff, 0xff, 0x10, 0x84, 0, 0,   // image row 1: blue, white, 16/32/16
        0x00, 0xf8, 0xe0, 0x07, 0x21, 0x08, 0, 0},  // image row 0: red, green, 1/1/1
       {{{255, 0, 0}, {0, 255, 0}, {8, 4, 8}}, {{0, 0, 255}, {255, 255, 255}, {132, 130, 132}}}},
      {"24bit_bottom_up_padded", dib_of(3, 2, 24),
       {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,  // image row 1
        3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0},          // image row 0
       {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}}},
      {"32bit_bitfields_top_down", with_masks(dib_of(2, -2, 32), 0xff0000, 0xff00, 0xff),
       {0x33, 0x22, 0x11, 0x00, 0x66, 0x55, 0x44, 0xaa,  // the fourth byte is ignored
        0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00},
       {{{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}}, {{255, 255, 255}, kBlack}}},
      {"32bit_bitfields_swapped_bottom_up", with_masks(dib_of(1, 1, 32), 0xff, 0xff00, 0xff0000),
       {0x11, 0x22, 0x33, 0x00},
       {{{0x11, 0x22, 0x33}}}},
  };
}

TEST(Dib, PutReadsBackPixelForPixel) {
  for (const DibCase& k : cases()) {
    auto s = Surface::create(PixelFormat::Xrgb8888, {6, 5});
    ASSERT_TRUE(s);
    Canvas c(*s);
    c.set_origin({1, 0});
    // An exact-size buffer: any read past it shows under AddressSanitizer.
    const std::vector<uint8_t> bits = k.bits;
    ASSERT_TRUE(c.put_dib({0, 1}, k.dib, bits.data(), bits.size())) << k.name;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const int iy = y - 1, ix = x - 1;
        const bool in = iy >= 0 && iy < int(k.want.size()) && ix >= 0 && ix < int(k.want[0].size());
        const Rgb want = in ? k.want[size_t(iy)][size_t(ix)] : kBlack;
        EXPECT_EQ(s->decode(s->pixel({x, y})), want) << k.name << " at " << x << "," << y;
      }
  }
}

TEST(Dib, PutTakesASourceRectangleAndTheClip) {
  const DibCase k = cases()[6];  // 24 bits
  auto s = Surface::create(PixelFormat::Xrgb8888, {4, 2});
  Canvas c(*s);
  c.set_clip(Rect{0, 0, 1, 2});
  ASSERT_TRUE(c.put_dib({0, 0}, k.dib, k.bits.data(), k.bits.size(), {1, 1, 3, 2}));
  EXPECT_EQ(s->decode(s->pixel({0, 0})), (Rgb{13, 14, 15}));
  EXPECT_EQ(s->decode(s->pixel({1, 0})), kBlack);  // clipped
  EXPECT_EQ(s->decode(s->pixel({0, 1})), kBlack);
}

TEST(Dib, PutIntoAnIndexedSurfaceKeepsColours) {
  const DibCase k = cases()[1];  // 4 bits, table ramp16
  auto s = Surface::create(PixelFormat::Index8, {3, 2});
  s->set_palette(ramp16());
  Canvas c(*s);
  ASSERT_TRUE(c.put_dib({0, 0}, k.dib, k.bits.data(), k.bits.size()));
  EXPECT_EQ(s->pixel({2, 0}), 15u);
  EXPECT_EQ(s->pixel({2, 1}), 8u);
}

TEST(Dib, BadDescriptionsAndShortBuffersAreRefused) {
  struct Bad {
    const char* why;
    Dib dib;
    size_t size;
  };
  const Dib ok24 = dib_of(3, 2, 24);  // 2 rows of 12 bytes
  std::vector<Bad> bad = {
      {"rows exceed the buffer", ok24, 23},
      {"top-down rows exceed the buffer", dib_of(3, -2, 24), 23},
      {"zero width", dib_of(0, 2, 24), 24},
      {"negative width", dib_of(-3, 2, 24), 24},
      {"huge width", dib_of(INT_MAX, 1, 32), SIZE_MAX},
      {"zero height", dib_of(3, 0, 24), 24},
      {"minimal height", dib_of(3, INT_MIN, 24), SIZE_MAX},
      {"huge height", dib_of(1, 1 << 20, 8), SIZE_MAX},
      {"bit count 2", dib_of(3, 2, 2), 24},
      {"bit count 0", dib_of(3, 2, 0), 24},
      {"bit count 64", dib_of(3, 2, 64), 1024},
      {"bit fields at 24 bits", with_masks(dib_of(3, 2, 24), 0xff0000, 0xff00, 0xff), 24},
      {"bit fields at 8 bits", with_masks(dib_of(4, 2, 8), 0xe0, 0x1c, 0x3), 24},
  };
  auto s = Surface::create(PixelFormat::Xrgb8888, {4, 4});
  Canvas c(*s);
  for (const Bad& b : bad) {
    std::vector<uint8_t> bits(b.size < 4096 ? b.size : 4096, 0xff);
    // Sizes above the real buffer only go with descriptions that must be refused first.
    EXPECT_FALSE(c.put_dib({0, 0}, b.dib, bits.data(), b.size)) << b.why;
  }
  EXPECT_FALSE(c.put_dib({0, 0}, ok24, nullptr, 24));
  EXPECT_TRUE(s->damage().empty());
}

TEST(Dib, AlphaOf32BitPixelsFollowsTheDescription) {
  const std::vector<uint8_t> px = {50, 100, 200, 128};  // straight (200, 100, 50, 128)
  Dib d = dib_of(1, 1, 32);
  d.alpha = DibAlpha::Straight;
  auto s = Surface::create(PixelFormat::Argb8888Premul, {1, 1});
  Canvas c(*s);
  ASSERT_TRUE(c.put_dib({0, 0}, d, px.data(), px.size()));
  EXPECT_EQ(*c.get_pixel({0, 0}), (Rgb{100, 50, 25, 128}));

  std::vector<uint8_t> back(4);
  ASSERT_TRUE(c.get_dib({0, 0, 1, 1}, d, back.data(), back.size()));
  EXPECT_EQ(back, (std::vector<uint8_t>{50, 100, 199, 128}));
  d.alpha = DibAlpha::Premultiplied;
  ASSERT_TRUE(c.get_dib({0, 0, 1, 1}, d, back.data(), back.size()));
  EXPECT_EQ(back, (std::vector<uint8_t>{25, 50, 100, 128}));
  d.alpha = DibAlpha::None;
  ASSERT_TRUE(c.get_dib({0, 0, 1, 1}, d, back.data(), back.size()));
  EXPECT_EQ(back, (std::vector<uint8_t>{25, 50, 100, 0}));
}

// ---------------------------------------------------------------------------
// Reading DIBs back

std::unique_ptr<Surface> few_colours() {
  auto s = Surface::create(PixelFormat::Xrgb8888, {7, 3});
  Canvas c(*s);
  const Rgb cs[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) c.set_pixel({x, y}, cs[(x + 2 * y) % 5]);
  return s;
}

TEST(Dib, GetAt8BitsGivesIndicesOfTheSameColours) {
  auto s = few_colours();
  Canvas c(*s);
  Dib d = dib_of(0, 1, 8);  // positive: bottom-up
  std::vector<uint8_t> bits(8 * 3);
  ASSERT_TRUE(c.get_dib({0, 0, 7, 3}, d, bits.data(), bits.size()));
  EXPECT_EQ(d.width, 7);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.color_count, 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint8_t index = bits[size_t(2 - y) * 8 + size_t(x)];
      ASSERT_LT(index, d.color_count);
      EXPECT_EQ(d.colors[index], s->decode(s->pixel({x, y}))) << x << "," << y;
    }
}

TEST(Dib, GetAt8BitsFromAnIndexedSurfaceUsesItsTable) {
  auto s = Surface::create(PixelFormat::Index8, {4, 1});
  s->set_palette(ramp16());
  for (int x = 0; x < 4; ++x) s->set_pixel({x, 0}, uint32_t(x * 5));
  Dib d = dib_of(0, -1, 8);
  std::vector<uint8_t> bits(4);
  ASSERT_TRUE(Canvas(*s).get_dib({0, 0, 4, 1}, d, bits.data(), bits.size()));
  EXPECT_EQ(d.color_count, 256);
  EXPECT_EQ(bits, (std::vector<uint8_t>{0, 5, 10, 15}));
  EXPECT_EQ(d.colors[5], ramp16()[5]);
}

TEST(Dib, GetWithTooManyColoursPicksTheNearestTableEntry) {
  auto s = Surface::create(PixelFormat::Xrgb8888, {64, 64});
  Canvas c(*s);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) c.set_pixel({x, y}, Rgb{uint8_t(x * 4), uint8_t(y * 4), uint8_t(x ^ y)});
  for (uint16_t bits_per : {uint16_t(1), uint16_t(4), uint16_t(8)}) {
    Dib d = dib_of(0, -1, bits_per);
    std::vector<uint8_t> bits(dib_row_bytes(64, bits_per) * 64);
    ASSERT_TRUE(c.get_dib({0, 0, 64, 64}, d, bits.data(), bits.size()));
    EXPECT_EQ(d.color_count, 1 << bits_per);
    auto dist = [](Rgb a, Rgb b) {
      return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    };
    // Spot-check the nearest choice along the diagonal.
    for (int i = 0; i < 64; ++i) {
      const Rgb px = s->decode(s->pixel({i, i}));
      const size_t row = dib_row_bytes(64, bits_per) * size_t(i);
      int index = 0;
      if (bits_per == 8) index = bits[row + size_t(i)];
      if (bits_per == 4) index = (bits[row + size_t(i) / 2] >> ((i & 1) ? 0 : 4)) & 15;
      if (bits_per == 1) index = (bits[row + size_t(i) / 8] >> (7 - (i & 7))) & 1;
      int best = INT_MAX;
      for (int k = 0; k < d.color_count; ++k) best = std::min(best, dist(px, d.colors[size_t(k)]));
      EXPECT_EQ(dist(px, d.colors[size_t(index)]), best) << bits_per << " bits at " << i;
    }
  }
}

TEST(Dib, GetThenPutRoundTripsEveryLayout) {
  struct Layout {
    uint16_t bits;
    int32_t sign;
    uint32_t r, g, b;  // bit fields, or 0
  };
  const Layout layouts[] = {{1, 1, 0, 0, 0},  {4, -1, 0, 0, 0},  {8, 1, 0, 0, 0},
                            {16, -1, 0, 0, 0}, {16, 1, 0xf800, 0x7e0, 0x1f},
                            {24, 1, 0, 0, 0},  {24, -1, 0, 0, 0}, {32, -1, 0xff0000, 0xff00, 0xff},
                            {32, 1, 0, 0, 0}};
  for (const Layout& l : layouts) {
    // Two colours for 1 bit, else the five primaries of few_colours.
    auto s = few_colours();
    if (l.bits == 1) {
      Canvas c(*s);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) c.set_pixel({x, y}, (x + y) % 2 ? Rgb{255, 255, 255} : kBlack);
    }
    Dib d = dib_of(0, l.sign, l.bits);
    if (l.r) d = with_masks(d, l.r, l.g, l.b);
    std::vector<uint8_t> bits(dib_row_bytes(7, l.bits) * 3);
    ASSERT_TRUE(Canvas(*s).get_dib({0, 0, 7, 3}, d, bits.data(), bits.size())) << l.bits;
    auto back = Surface::create(PixelFormat::Xrgb8888, {7, 3});
    ASSERT_TRUE(Canvas(*back).put_dib({0, 0}, d, bits.data(), bits.size())) << l.bits;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        ASSERT_EQ(back->decode(back->pixel({x, y})), s->decode(s->pixel({x, y})))
            << l.bits << " bits, sign " << l.sign << " at " << x << "," << y;
  }
}

TEST(Dib, GetOutsideTheSurfaceReadsBlackAndChecksTheBuffer) {
  auto s = Surface::create(PixelFormat::Xrgb8888, {2, 2});
  Canvas c(*s);
  c.fill_rect({0, 0, 2, 2}, Rgb{255, 255, 255});
  Dib d = dib_of(0, -1, 24);
  std::vector<uint8_t> bits(dib_row_bytes(3, 24) * 2);
  ASSERT_TRUE(c.get_dib({1, 1, 4, 3}, d, bits.data(), bits.size()));
  EXPECT_EQ(bits[0], 255);  // (1, 1) is inside
  EXPECT_EQ(bits[3], 0);    // (2, 1) is not
  EXPECT_EQ(bits[12], 0);   // row 2 is not
  EXPECT_FALSE(c.get_dib({1, 1, 4, 3}, d, bits.data(), bits.size() - 1));
  EXPECT_FALSE(c.get_dib({1, 1, 1, 3}, d, bits.data(), bits.size()));
  EXPECT_FALSE(c.get_dib({0, 0, INT_MAX, 2}, d, bits.data(), bits.size()));
}

}  // namespace
