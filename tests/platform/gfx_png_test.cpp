#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/gfx.h"
#include "tests/support/fixtures.h"

using namespace qe::platform;
using qe::test::TempDir;

namespace {

TEST(Png, OpaqueSurfacesRoundTrip) {
  TempDir dir;
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb888, PixelFormat::Rgb565}) {
    auto s = Surface::create(f, {5, 3});
    Canvas c(*s);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) c.set_pixel({x, y}, Rgb{uint8_t(x * 60), uint8_t(y * 100), 255});
    const std::string path = dir.file("opaque.png");
    ASSERT_TRUE(write_png(*s, path));
    auto back = read_png(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format(), PixelFormat::Xrgb8888);
    EXPECT_EQ(back->size(), s->size());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(back->decode(back->pixel({x, y})), s->decode(s->pixel({x, y})));
  }
}

TEST(Png, AlphaIsWrittenStraight) {
  TempDir dir;
  auto s = Surface::create(PixelFormat::Argb8888Premul, {2, 1});
  Canvas c(*s);
  c.set_pixel({0, 0}, Rgb{100, 50, 25, 128});
  c.set_pixel({1, 0}, Rgb{0, 0, 0, 0});
  ASSERT_TRUE(write_png(*s, dir.file("a.png")));
  auto back = read_png(dir.file("a.png"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format(), PixelFormat::Argb8888);
  EXPECT_EQ(back->decode(back->pixel({0, 0})), (Rgb{199, 100, 50, 128}));
  EXPECT_EQ(back->decode(back->pixel({1, 0})), (Rgb{0, 0, 0, 0}));
}

TEST(Png, BadFilesGiveNothing) {
  TempDir dir;
  EXPECT_FALSE(read_png(dir.file("missing.png")));
  ASSERT_TRUE(qe::test::write_file(dir.file("junk.png"), std::string("\x89PNG\r\n\x1a\nnot really")));
  EXPECT_FALSE(read_png(dir.file("junk.png")));

  // A valid file wider than any surface is refused before its rows are read.
  std::vector<uint8_t> row((kMaxSurfaceSide + 1) * 3, 0x80);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kMaxSurfaceSide + 1;
  image.height = 1;
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&image, dir.file("wide.png").c_str(), 0, row.data(), 0, nullptr));
  EXPECT_FALSE(read_png(dir.file("wide.png")));

  auto s = Surface::create(PixelFormat::A8, {1, 1});
  EXPECT_FALSE(write_png(*s, dir.file("no/such/dir/x.png")));
}

}  // namespace
