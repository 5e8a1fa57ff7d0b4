#include "server/render/icon_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "server/core/design_load.h"
#include "server/render/arrows.h"
#include "server/render/pictures/display_images.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/win32/windows_fonts.h"
#include "tests/server/render/pictures/bmp_fixture.h"
#include "tests/server/render/pictures/picture_fixtures.h"
#include "tests/server/render/window_fixture.h"

namespace qe::test {
namespace {

// The window's pixels in one read, as packed RGB like WindowTest::pixel.
struct Screen {
  int32_t w = 0, h = 0;
  std::vector<int32_t> px;
  int32_t at(int32_t x, int32_t y) const { return px[size_t(y * w + x)]; }
  // Bounding box of the pixels that satisfy `pred`; w 0 when none.
  QeRect box(const std::function<bool(int32_t)>& pred) const {
    int32_t x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (pred(at(x, y))) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    return x1 < 0 ? QeRect{0, 0, 0, 0} : QeRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
};

int32_t rgb_of(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return packed(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff));
}

class IconDraw : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    drawing_state().clip_on = 0;
    clear_font_cache_for_tests();
    font_entry* e = create_gdi_font(12, 0, nullptr);
    ASSERT_NE(e, nullptr);
    add_cached_font(e);
    select_font_entry(e, 12, 0);
  }
  void TearDown() override {
    for (int f : {6, 26, 74, 104, 287}) clear_state_flag(f);
    clear_font_cache_for_tests();
    WindowTest::TearDown();
  }
  Screen screen() {
    platform::Display& d = *screen_state().display;
    d.flush();
    const platform::Rect client = *d.client_rect(window_);
    auto s = d.read_screen(platform::Rect::from_xywh(client.left, client.top, kW, kH));
    Screen out{kW, kH, std::vector<int32_t>(size_t(kW * kH))};
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const platform::Rgb c = s->decode(s->pixel({x, kH - 1 - y}));
        out.px[size_t(y * kW + x)] = packed(c.r, c.g, c.b);
      }
    return out;
  }
  static bool equal_rects(const QeRect& a, const QeRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  }
  // An icon of colour `c` opaque on [x0, x0 + w) x [y0, y0 + h).
  static std::vector<uint8_t> icon(int c, int32_t x0 = 0, int32_t y0 = 0, int32_t w = 32, int32_t h = 32) {
    return icon_fixture([c](int32_t, int32_t) { return c; }, x0, y0, w, h);
  }
  // Colour 12 of the fixture's own palette.
  const int32_t red_ = packed(12 * 7, 255 - 12 * 16, 12 * 16);
};

TEST_F(IconDraw, ArrowStylesDrawTheSlotArrowWithInvertedEdgesForKindEleven) {
  const uint8_t* up = image_slots()[8].buffer;
  const int32_t colour = 35;
  int32_t light = colour, dark = colour;
  shade_colors(colour, &light, &dark);
  const frame_style ten{10, 2, 0, 0}, eleven{11, 2, 0, 0};
  ASSERT_EQ(draw_icon(QeRect{10, 10, 30, 30}, up, nullptr, colour, 0, &ten, 0, 1), 0);
  ASSERT_EQ(draw_icon(QeRect{110, 10, 30, 30}, up, nullptr, colour, 0, &eleven, 0, 1), 0);
  const Screen s = screen();
  int lit = 0;
  for (int32_t y = 10; y < 40; ++y)
    for (int32_t x = 10; x < 40; ++x) {
      const int32_t a = s.at(x, y), b = s.at(x + 100, y);
      if (a == rgb_of(light)) {
        EXPECT_EQ(b, rgb_of(dark)) << x << "," << y;
        ++lit;
      }
      if (a == rgb_of(dark)) EXPECT_EQ(b, rgb_of(light)) << x << "," << y;
      if (a != rgb_of(light) && a != rgb_of(dark)) EXPECT_EQ(b, a) << x << "," << y;
    }
  EXPECT_GT(lit, 0);
  // An up arrow: wider at its bottom rows than at its top ones.
  const QeRect arrow = s.box([&](int32_t p) { return p != white_; });
  int bottom = 0, top = 0;
  for (int32_t x = 10; x < 40; ++x) bottom += s.at(x, arrow.y + 2) != white_, top += s.at(x, arrow.y + arrow.h - 3) != white_;
  EXPECT_GT(bottom, top);
}

// The image sits at the right of the label; a label too long for the
// height narrows the column (the image moves right) down to the image's width.
// The rounded kinds draw the image smaller, clear of their corners, in objects
// 21 to 39 pixels wide or high.
TEST_F(IconDraw, ALongLabelNarrowsTheImageColumnDownToTheImage) {
  const std::vector<uint8_t> image = icon(12);
  const std::u16string text = u"A label far too long for one line, and for two lines, and for three as well";
  struct Case {
    const char16_t* label;
    int32_t attr;
    int32_t right;  // image area's right edge, inside the content's right edge (x 189)
    int32_t kind = 0;
    int32_t h = 34;
    int32_t inset = 0;  // of the image on each side of its area
  } cases[] = {
      {u"Go", 0, 4 + 2},                 // margin 2 and half of 40 - 32
      {text.c_str(), kIconFixedColumn, 4 + 2},
      {text.c_str(), 0, 2},              // the column narrowed to 32
      {u"Go", 0, 4 + 2, 12, 34, 4},      // (34 - 10) / 5
      {u"Go", 0, 4 + 2, 13, 26, 3},      // (26 - 10) / 5
      {u"Go", 0, 5 + 4, 13, 40},         // 180 x 40 (margin 5): neither side in 21..39
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "attr " << c.attr << " kind " << c.kind << " h " << c.h);
    fill_area(0, 0, kW, kH, white_);
    const frame_style style{c.kind, 0, 0, 0};
    ASSERT_EQ(draw_icon(QeRect{10, 10, 180, c.h}, image.data(), c.label, 15, 0, &style, c.attr, 1), 0);
    // Scaled down, the image's red is blended; the background and label are grey.
    const QeRect b = screen().box([](int32_t p) { return (p >> 24 & 0xff) != (p >> 16 & 0xff); });
    ASSERT_EQ(b.w, 32 - 2 * c.inset);
    EXPECT_EQ(b.x + b.w, 190 - c.right - c.inset);
    EXPECT_EQ(b.y, 10 + (c.h - 32) / 2 + c.inset);
  }
}

TEST_F(IconDraw, CentredImagesSitAboveTheirLabel) {
  const std::vector<uint8_t> image = icon(12);
  const frame_style plain{0, 0, 0, 0};
  ASSERT_EQ(draw_icon(QeRect{10, 10, 80, 80}, image.data(), u"Pump", 15, 0, &plain, kIconCentred, 1), 0);
  const QeRect b = screen().box([&](int32_t p) { return p == red_; });
  EXPECT_EQ(b.x, 10 + (80 - 32) / 2);
  EXPECT_GT(b.y, 10 + 12);  // the label below it
  ASSERT_EQ(b.h, 32);
  fill_area(0, 0, kW, kH, white_);
  ASSERT_EQ(draw_icon(QeRect{10, 10, 80, 80}, image.data(), nullptr, 15, 0, &plain, kIconCentred, 1), 0);
  EXPECT_EQ(screen().box([&](int32_t p) { return p == red_; }).y, 10 + (80 - 32) / 2);
}

// A raised button keeps its 3D rings over the label; pressed, they are sunken.
TEST_F(IconDraw, ThePressedStateSwapsTheEdgesOfTheFrame) {
  const std::vector<uint8_t> image = icon(12);
  const frame_style raised{1, 2, 0, 0};
  int32_t edges[2][2] = {};
  for (int32_t state : {0, 1}) {
    fill_area(0, 0, kW, kH, white_);
    ASSERT_EQ(draw_icon(QeRect{10, 10, 120, 50}, image.data(), u"Valve", 3, state, &raised, 0, 1), 0);
    const Screen s = screen();
    edges[state][0] = s.at(40, 59), edges[state][1] = s.at(40, 10);  // top, bottom
    EXPECT_NE(s.at(40, 30), white_);  // filled inside
  }
  EXPECT_NE(edges[0][0], edges[0][1]);
  EXPECT_EQ(edges[1][0], edges[0][1]);
  EXPECT_EQ(edges[1][1], edges[0][0]);
}

TEST_F(IconDraw, DisabledObjectsDrawTheirImageInTheDisabledTables) {
  const std::vector<uint8_t> image = icon(12);
  const frame_style plain{0, 0, 0, 0};
  struct Case {
    int32_t handle;
    int32_t attr;
    bool grey;
  } cases[] = {{1, 0, false}, {0, 0, true}, {0, kIconKeepColoured, false}, {kNoObjectHandle, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle * 10 + c.attr);
    fill_area(0, 0, kW, kH, white_);
    ASSERT_EQ(draw_icon(QeRect{10, 10, 50, 50}, image.data(), nullptr, 15, 0, &plain, c.attr, c.handle), 0);
    const int32_t p = screen().at(10 + 9 + 16, 10 + 9 + 16);
    const int r = p >> 24 & 0xff, g = p >> 16 & 0xff, b = p >> 8 & 0xff;
    EXPECT_EQ(r == g && g == b, c.grey) << std::hex << p;
    EXPECT_NE(p, white_);
  }
  // The tables are put back.
  EXPECT_EQ(icon_color_map()[12], 12);
}

TEST_F(IconDraw, APressedIconLooksPressedUnderFlag74AndABitmapDoesNot) {
  const std::vector<uint8_t> image = icon(12);
  std::vector<uint8_t> bmp = bmp_headers(32, 32, 32, 0, 32 * 32 * 4, 0);
  for (size_t i = 54; i < bmp.size(); i += 4) bmp[i + 2] = 255, bmp[i + 3] = 255;  // opaque red
  struct Case {
    const uint8_t* image;
    int shift;
  } cases[] = {{image.data(), 1}, {bmp.data(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    fill_area(0, 0, kW, kH, white_);
    set_state_flag(kFlagPressedIcons);
    draw_image_effect(0, 50, 50, 32, c.image, -1, 1, 1);
    clear_state_flag(kFlagPressedIcons);
    const QeRect b = screen().box([&](int32_t p) { return p == red_ || p == packed(255, 0, 0); });
    EXPECT_EQ(b.x, 50 + c.shift);
    EXPECT_EQ(b.y, 50 - c.shift);
    EXPECT_EQ(b.w, 32);
  }
}

TEST_F(IconDraw, ImageTextZoomsAtLeastOnceAndItsFrameHugsAnUnlabelledImage) {
  const std::vector<uint8_t> image = icon(12);
  const int32_t dark = drawing_state().dark_shade, light = drawing_state().light_shade;
  draw_image_text(60, 60, image.data(), u"", 15, 2 | 0x01000000, 0, -3);  // mode 2: the frame only
  Screen s = screen();
  EXPECT_EQ(s.box([&](int32_t p) { return p == red_; }).w, 0);
  // Sunken: left and top dark, right and bottom light, one pixel round the 32 x 32 square.
  EXPECT_EQ(s.at(59, 75), rgb_of(dark));
  EXPECT_EQ(s.at(75, 93), rgb_of(dark));
  EXPECT_EQ(s.at(92, 75), rgb_of(light == 15 ? 7 : light));
  EXPECT_EQ(s.at(75, 59), rgb_of(light == 15 ? 7 : light));
  EXPECT_EQ(s.box([&](int32_t p) { return p != white_; }).h, 35);  // no label box below

  fill_area(0, 0, kW, kH, white_);
  draw_image_text(60, 60, image.data(), nullptr, 254, 0, 0, 0);
  s = screen();
  const QeRect b = s.box([&](int32_t p) { return p == red_; });
  EXPECT_TRUE(equal_rects(b, QeRect{60, 60, 32, 32})) << b.x << "," << b.y << " " << b.w << "x" << b.h;
}

TEST_F(IconDraw, ImageTextWithALabelFillsTheLabelBoxBelowTheImage) {
  const std::vector<uint8_t> image = icon(12);
  draw_image_text(60, 80, image.data(), u"Tank", 4, 0, 1, 1);
  const QeRect b = screen().box([&](int32_t p) { return p == rgb_of(4); });
  ASSERT_GT(b.w, 0);
  EXPECT_LT(b.y + b.h, 80);  // wholly below the image
  EXPECT_EQ(b.x + b.w / 2, 60 + 16);  // centred on it
}

TEST_F(IconDraw, MenuIconsOfLowItemsShowTheMiddleOfTheImage) {
  const std::vector<uint8_t> image = icon(12);
  draw_menu_icon(20, 20, image.data(), 0, 20);
  const QeRect b = screen().box([&](int32_t p) { return p == red_; });
  EXPECT_TRUE(equal_rects(b, QeRect{28, 28, 16, 16})) << b.x << "," << b.y << " " << b.w << "x" << b.h;
}

TEST_F(IconDraw, BadInputDrawsNothingOrOnlyWhatIsThere) {
  const frame_style plain{0, 0, 0, 0};
  EXPECT_EQ(draw_icon(QeRect{10, 10, 0, 0}, nullptr, nullptr, 3, 0, &plain, 0, 1), 0);
  EXPECT_EQ(draw_icon(QeRect{10, 10, 40, 40}, nullptr, nullptr, 3, 0, nullptr, 0, kNoObjectHandle), 0);
  draw_image_text(10, 10, nullptr, nullptr, 3, 0, 1, 1);
  draw_image_effect(2, 10, 10, 32, nullptr, -1, 1, 1);
  draw_menu_icon(10, 10, nullptr, 0, 10);
  EXPECT_EQ(screen().box([&](int32_t p) { return p != white_; }).w, 0);
  // Outside the clip nothing shows.
  const std::vector<uint8_t> image = icon(12);
  drawing_state().clip = QeRect{0, 0, 1, 1};
  drawing_state().clip_on = 1;
  EXPECT_EQ(draw_icon(QeRect{100, 100, 40, 40}, image.data(), u"x", 3, 0, &plain, 0, 1), 0);
  drawing_state().clip_on = 0;
  EXPECT_EQ(screen().box([&](int32_t p) { return p != white_; }).w, 0);
}

}  // namespace
}  // namespace qe::test
