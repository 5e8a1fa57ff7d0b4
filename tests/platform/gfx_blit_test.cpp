// Copies between every pair of pixel formats, through the pixel engine and
// through the hand-written rows (forced by buffers the engine cannot address).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx.h"

using namespace qe::platform;

namespace {

constexpr PixelFormat kFormats[] = {
    PixelFormat::Xrgb8888, PixelFormat::Argb8888, PixelFormat::Argb8888Premul,
    PixelFormat::Rgb888,   PixelFormat::Rgb565,   PixelFormat::Xrgb1555,
    PixelFormat::Index8,   PixelFormat::A8,       PixelFormat::A1,
};

const char* name(PixelFormat f) {
  switch (f) {
    case PixelFormat::Xrgb8888: return "Xrgb8888";
    case PixelFormat::Argb8888: return "Argb8888";
    case PixelFormat::Argb8888Premul: return "Argb8888Premul";
    case PixelFormat::Rgb888: return "Rgb888";
    case PixelFormat::Rgb565: return "Rgb565";
    case PixelFormat::Xrgb1555: return "Xrgb1555";
    case PixelFormat::Index8: return "Index8";
    case PixelFormat::A8: return "A8";
    case PixelFormat::A1: return "A1";
  }
  return "?";
}

// Colours every RGB format holds exactly: channels 0 or 255.
const Rgb kPrimaries[] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                          {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255}};

std::vector<Rgb> test_table() {
  std::vector<Rgb> t(std::begin(kPrimaries), std::end(kPrimaries));
  t.push_back({206, 101, 49});
  t.push_back({100, 50, 25});
  return t;
}

// A surface whose buffer the engine cannot address (odd stride, odd start),
// so every operation on it takes the hand-written road.
struct Odd {
  std::vector<uint8_t> bytes;
  std::unique_ptr<Surface> surface;
};
Odd odd_surface(PixelFormat f, Size s) {
  Odd o;
  const size_t row = (size_t(s.w) * size_t(bits_per_pixel(f)) + 7) / 8;
  const size_t stride = row + 1;
  o.bytes.assign(1 + stride * size_t(s.h), 0);
  o.surface = Surface::wrap(f, s, o.bytes.data() + 1, stride, o.bytes.size() - 1);
  return o;
}

std::unique_ptr<Surface> make(PixelFormat f, Size s) {
  auto surface = Surface::create(f, s);
  if (surface) surface->set_palette(test_table());
  return surface;
}

// What a target holds of colour c (already in its own alpha convention).
Rgb held(PixelFormat f, Rgb c) {
  switch (f) {
    case PixelFormat::A8: return {0, 0, 0, c.a};
    case PixelFormat::A1: return {0, 0, 0, uint8_t(c.a >= 128 ? 255 : 0)};
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul: return c;
    default: return {c.r, c.g, c.b, 255};
  }
}

enum class Road { Engine, Rows };

class BlitPairs : public ::testing::TestWithParam<std::tuple<PixelFormat, PixelFormat, Road>> {};

TEST_P(BlitPairs, KeepsColoursTheTargetCanHold) {
  const auto [sf, df, road] = GetParam();
  const Size size{8, 2};
  auto src = make(sf, size);
  Odd odd = odd_surface(df, size);
  std::unique_ptr<Surface> own = make(df, size);
  ASSERT_TRUE(src && own && odd.surface);
  Surface& dst = road == Road::Engine ? *own : *odd.surface;
  dst.set_palette(test_table());

  // Row 0: the primaries, opaque. Row 1: transparent black where the source has alpha.
  Canvas sc(*src);
  for (int x = 0; x < 8; ++x) sc.set_pixel({x, 0}, kPrimaries[x]);
  const bool src_alpha = has_alpha(sf);
  for (int x = 0; x < 8; ++x) sc.set_pixel({x, 1}, src_alpha ? Rgb{0, 0, 0, 0} : kPrimaries[x]);

  Canvas dc(dst);
  dc.fill_rect({0, 0, 8, 2}, Rgb{0, 0, 255});
  dc.blit({0, 0}, *src, src->bounds());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgb s = *sc.get_pixel({x, y});
      const Rgb want = held(df, s);
      const Rgb got = *dc.get_pixel({x, y});
      EXPECT_EQ(got, want) << name(sf) << " -> " << name(df) << " at " << x << "," << y
                           << ": got " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                           << "," << int(got.a);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllFormats, BlitPairs,
    ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::ValuesIn(kFormats),
                       ::testing::Values(Road::Engine, Road::Rows)),
    [](const auto& info) {
      return std::string(name(std::get<0>(info.param))) + "_to_" + name(std::get<1>(info.param)) +
             (std::get<2>(info.param) == Road::Engine ? "_engine" : "_rows");
    });

// Narrowing keeps the top bits, widening repeats them; alpha changes
// convention only between formats that both carry it.
struct Conversion {
  PixelFormat from;
  Rgb color;
  PixelFormat to;
  Rgb want;
};

const Conversion kConversions[] = {
    {PixelFormat::Xrgb8888, {200, 100, 50}, PixelFormat::Rgb565, {206, 101, 49}},
    {PixelFormat::Xrgb8888, {200, 100, 50}, PixelFormat::Xrgb1555, {206, 99, 49}},
    {PixelFormat::Xrgb8888, {7, 3, 7}, PixelFormat::Rgb565, {0, 0, 0}},
    {PixelFormat::Xrgb8888, {8, 4, 8}, PixelFormat::Rgb565, {8, 4, 8}},
    {PixelFormat::Rgb565, {206, 101, 49}, PixelFormat::Xrgb1555, {206, 99, 49}},
    {PixelFormat::Argb8888, {200, 100, 50, 128}, PixelFormat::Argb8888Premul, {100, 50, 25, 128}},
    {PixelFormat::Argb8888Premul, {100, 50, 25, 128}, PixelFormat::Argb8888, {199, 100, 50, 128}},
    {PixelFormat::Argb8888, {200, 100, 50, 128}, PixelFormat::Xrgb8888, {200, 100, 50}},
    {PixelFormat::Argb8888Premul, {100, 50, 25, 128}, PixelFormat::Xrgb8888, {100, 50, 25}},
    {PixelFormat::Argb8888, {200, 100, 50, 0}, PixelFormat::Argb8888Premul, {0, 0, 0, 0}},
    {PixelFormat::Argb8888, {200, 100, 50, 100}, PixelFormat::A8, {0, 0, 0, 100}},
    {PixelFormat::A8, {0, 0, 0, 100}, PixelFormat::A1, {0, 0, 0, 0}},
    {PixelFormat::A8, {0, 0, 0, 128}, PixelFormat::A1, {0, 0, 0, 255}},
    {PixelFormat::Xrgb8888, {200, 90, 40}, PixelFormat::Index8, {206, 101, 49}},  // nearest
    {PixelFormat::Xrgb8888, {100, 50, 25}, PixelFormat::Index8, {100, 50, 25}},   // exact
};

TEST(Blit, ConversionTable) {
  for (const Conversion& c : kConversions) {
    for (Road road : {Road::Engine, Road::Rows}) {
      auto src = make(c.from, {3, 1});
      auto own = make(c.to, {3, 1});
      Odd odd = odd_surface(c.to, {3, 1});
      ASSERT_TRUE(src && own && odd.surface);
      Surface& dst = road == Road::Engine ? *own : *odd.surface;
      dst.set_palette(test_table());
      Canvas(*src).set_pixel({1, 0}, c.color);
      Canvas dc(dst);
      dc.blit({0, 0}, *src, {1, 0, 2, 1});
      EXPECT_EQ(*dc.get_pixel({0, 0}), c.want)
          << name(c.from) << " -> " << name(c.to) << (road == Road::Engine ? " engine" : " rows");
    }
  }
}

TEST(Blit, OverlappingCopyWithinOneSurface) {
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb888, PixelFormat::A1}) {
    auto s = make(f, {16, 4});
    ASSERT_TRUE(s);
    Canvas c(*s);
    for (int x = 0; x < 16; ++x)
      c.fill_rect({x, 0, x + 1, 4}, (x % 3) ? Rgb{255, 255, 255} : Rgb{0, 0, 0, 0});
    std::vector<Rgb> before;
    for (int x = 0; x < 16; ++x) before.push_back(*c.get_pixel({x, 1}));
    c.blit({3, 1}, *s, {0, 0, 10, 3});  // overlaps its own source
    for (int x = 3; x < 13; ++x) EXPECT_EQ(*c.get_pixel({x, 1}), before[size_t(x - 3)]) << name(f) << " x " << x;
  }
}

TEST(Blit, ClipsSourceAndDestination) {
  auto src = make(PixelFormat::Xrgb8888, {4, 4});
  auto dst = make(PixelFormat::Xrgb8888, {6, 6});
  Canvas(*src).fill_rect({0, 0, 4, 4}, Rgb{255, 0, 0});
  Canvas c(*dst);
  c.set_origin({1, 1});
  c.set_clip(Rect{0, 0, 4, 6});
  c.blit({1, -2}, *src, {0, -2, 4, 4});  // rows -2..-1 do not exist: lands at (1, 0)
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool in = x >= 2 && x < 4 && y >= 1 && y < 5;
      const Rgb want = in ? Rgb{255, 0, 0} : Rgb{0, 0, 0};
      EXPECT_EQ(dst->decode(dst->pixel({x, y})), want) << x << "," << y;
    }
}

}  // namespace
