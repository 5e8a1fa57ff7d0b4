#include "server/render/pixel_readout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/image_setters.h"
#include "server/render/server_palette.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kBitmap = 0, kText, kIcon, kEmpty };

// A 24-bit BMP of w x h, all pixels blue 0x30, green 0x20, red 0x10.
std::vector<uint8_t> bmp24(int32_t w, int32_t h) {
  const int32_t row = (w * 3 + 3) / 4 * 4, size = 54 + row * h;
  std::vector<uint8_t> b(size_t(size), 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, uint32_t(w), 4), put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(row * h), 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b.data() + 54 + y * row + x * 3;
      p[0] = 0x30, p[1] = 0x20, p[2] = 0x10;
    }
  return b;
}

class PixelReadout : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("readout"), 0);
    tree_ = make_tree({QE_BITMAP, QE_TEXT, QE_ICON, QE_BITMAP});
    ASSERT_GE(tree_, 0);
    icon_entry& e = rsc().icons[obj(kIcon)->structur];
    e.data = static_cast<uint8_t*>(mem_alloc(766));
    init_icon_image(e.data);
    e.size = 766;
    error_word = -1;
  }
  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  void picture(int32_t w, int32_t h) {
    const auto b = bmp24(w, h);
    ASSERT_EQ(set_bitmap(tree_, kBitmap, 0, b.data(), int32_t(b.size())), 0);
  }
  std::u16string text() {
    const char16_t* t = get_obj_text_ptr(obj(kText));
    return t ? t : u"";
  }
  std::u16string readout(int32_t x, int32_t y, int32_t from = kBitmap) {
    show_pixel_readout(x, y, obj(from), obj(kText));
    return text();
  }
  int32_t tree_ = -1;
};

TEST_F(PixelReadout, PositionIsPaddedByThePictureWidth) {
  struct Case {
    int32_t width, x, y;
    const char16_t* want;
  } cases[] = {
      {50, 5, 7, u"( 5,7 )"},
      {640, 5, 7, u"(  5,7  )"},
      {1200, 5, 7, u"(   5,7   )"},
      {640, 123, 4, u"(123,4  )"},
  };
  for (const Case& c : cases) {
    picture(c.width, 10);
    EXPECT_EQ(readout(c.x, c.y), c.want) << c.width;
  }
}

TEST_F(PixelReadout, OutsideThePictureIsEmpty) {
  picture(20, 10);
  for (auto [x, y] : {std::pair{20, 0}, {0, 10}, {-1, 3}, {3, -1}}) {
    ASSERT_EQ(readout(2, 2), u"( 2,2 )");
    EXPECT_EQ(readout(x, y), u"") << x << "," << y;
  }
  ASSERT_EQ(readout(31, 31, kIcon), u"(31,31)");
  EXPECT_EQ(readout(32, 0, kIcon), u"") << "icons are 32 x 32";
}

TEST_F(PixelReadout, ColourWhenAskedFor) {
  picture(20, 10);
  obj(kBitmap)->v_length = 0x80;
  EXPECT_EQ(readout(3, 4), u"( 3,4 ) (r: 16 g: 32 b: 48)");
  // A transparent icon pixel: colour 15 with its mask bit.
  PixelRecord rec{6, 2, 15, 1, 255, 0, 0};
  ASSERT_EQ(edit_bitmap_pixels(obj(kIcon), &rec, 1, kPixelsWrite | kPixelsRawColour), 1);
  obj(kIcon)->v_length = 0x80;
  const std::u16string t = readout(6, 2, kIcon);
  EXPECT_EQ(t, u"( 6,2 ) (    transparent    )");
}

TEST_F(PixelReadout, NothingWhileAnErrorIsPendingOrWithoutAPicture) {
  picture(20, 10);
  ASSERT_EQ(readout(1, 1), u"( 1,1 )");
  error_word = 0x1234;
  EXPECT_EQ(readout(2, 2), u"( 1,1 )");
  EXPECT_EQ(error_word, 0x1234);
  error_word = -1;
  EXPECT_EQ(readout(2, 2, kEmpty), u"( 1,1 )");
  EXPECT_EQ(error_word, -1);
}

}  // namespace
}  // namespace qe::test
