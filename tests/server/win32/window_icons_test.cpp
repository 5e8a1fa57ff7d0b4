// Window icons: task icons on the windows of an Xvfb of the test's own, read
// back as the manager reads _NET_WM_ICON, and icon images drawn on the
// display in memory.
#include "server/win32/window_icons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/objects/object.h"
#include "library/images/bitmap.h"
#include "server/objects/task_registration.h"
#include "server/render/pictures/icon_convert.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/render/pictures/picture_fixtures.h"
#include "tests/server/render/window_fixture.h"
#include "tests/support/xvfb.h"
// Last: the test reads the property as another X client.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qe {
namespace {

using platform::Rect;
using platform::WindowId;

// An icon image whose left `opaque` columns show colour 12, the rest masked.
std::vector<uint8_t> half_icon(int32_t opaque = 16) {
  return test::icon_fixture([](int32_t, int32_t) { return 12; }, 0, 0, opaque, 32);
}

// A 32 x 32 PNG: red, the top half at alpha 128, the bottom half opaque.
std::vector<uint8_t> png_with_alpha() {
  std::vector<uint8_t> pixels(32 * 32 * 4);
  std::vector<uint8_t*> rows(32);
  for (int y = 0; y < 32; ++y) {
    rows[size_t(y)] = &pixels[size_t(y) * 128];
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = rows[size_t(y)] + x * 4;
      p[0] = 0, p[1] = 0, p[2] = 255, p[3] = y < 16 ? 128 : 255;
    }
  }
  image_buffer image{32, 32, 32, 0, 1, 128, 32 * 128, nullptr, rows.data(), pixels.data()};
  std::vector<uint8_t> out(20000);
  const long n = qe_write_png(out.data(), long(out.size()), &image, 0);
  out.resize(size_t(n > 0 ? n : 0));
  return out;
}

// The icons of _NET_WM_ICON: width, height and ARGB words one after another.
std::vector<unsigned long> net_wm_icon(const std::string& display, WindowId w) {
  std::vector<unsigned long> out;
  ::Display* x = XOpenDisplay(display.c_str());
  if (!x) return out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    out.assign(words, words + count);
  }
  if (data) XFree(data);
  XCloseDisplay(x);
  return out;
}

class WindowIconsX11 : public test::FormOpen {
 protected:
  static constexpr int32_t kTask = 1;
  void SetUp() override {
    if (!xvfb_) xvfb_ = new test::Xvfb();
    ASSERT_TRUE(xvfb_->ok());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    FormOpen::SetUp();
    close_display();
    icons_before_ = gdi_counters().icons;
    const char* argv[] = {"Sarvint9", "-vga=800x600"};
    ASSERT_EQ(open_display(2, const_cast<char**>(argv)), 0);
    ASSERT_FALSE(screen_state().display->in_memory());
    run_task_as(kTask);
  }
  void TearDown() override {
    (void)store_task_icon(kTask, nullptr, 0);
    FormOpen::TearDown();
    unsetenv("DISPLAY");
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  WindowId form() {
    const int32_t tree = window_tree(100, 600, 200, 150);
    return WindowId(open(tree));
  }
  static inline test::Xvfb* xvfb_ = nullptr;
  int32_t icons_before_ = 0;
};

TEST_F(WindowIconsX11, AnIconImageBecomesTheFirstWindowsIconAtTwoSizesWithItsMask) {
  const WindowId w = form();
  ASSERT_NE(w, 0u);
  const std::vector<uint8_t> icon = half_icon();
  ASSERT_TRUE(store_task_icon(kTask, icon.data(), icon.size()));
  EXPECT_EQ(set_task_window_icon(kTask), 0);
  const std::vector<unsigned long> p = net_wm_icon(xvfb_->display(), w);
  ASSERT_EQ(p.size(), 2u + 32 * 32 + 2u + 16 * 16);
  EXPECT_EQ(p[0], 32u);
  EXPECT_EQ(p[1], 32u);
  struct Case {
    size_t at;    // the words of one pixel in p
    uint32_t alpha;
  } cases[] = {
      {2 + 5 * 32 + 3, 255},        // large, left half: opaque
      {2 + 5 * 32 + 20, 0},         // large, right half: masked
      {2 + 1024 + 2 + 4 * 16 + 2, 255},
      {2 + 1024 + 2 + 4 * 16 + 12, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(uint32_t(p[c.at]) >> 24, c.alpha) << c.at;
  EXPECT_EQ(p[2 + 1024], 16u);
  EXPECT_NE(p[2 + 5 * 32 + 3] & 0xffffff, 0u);  // the opaque half shows a colour
}

TEST_F(WindowIconsX11, ANewWindowOfATaskWithAnIconShowsIt) {
  const std::vector<uint8_t> icon = half_icon();
  ASSERT_TRUE(store_task_icon(kTask, icon.data(), icon.size()));
  set_current_task(kTask);
  const WindowId w = form();
  ASSERT_NE(w, 0u);
  const std::vector<unsigned long> p = net_wm_icon(xvfb_->display(), w);
  ASSERT_GE(p.size(), 2u + 32 * 32);
  EXPECT_EQ(uint32_t(p[2 + 5 * 32 + 20]) >> 24, 0u);
}

TEST_F(WindowIconsX11, APngTaskIconKeepsItsAlpha) {
  const WindowId w = form();
  ASSERT_NE(w, 0u);
  const std::vector<uint8_t> png = png_with_alpha();
  ASSERT_FALSE(png.empty());
  ASSERT_TRUE(store_task_icon(kTask, png.data(), png.size()));
  EXPECT_EQ(set_task_window_icon(kTask), 0);
  const std::vector<unsigned long> p = net_wm_icon(xvfb_->display(), w);
  ASSERT_GE(p.size(), 2u + 32 * 32);
  EXPECT_EQ(uint32_t(p[2 + 2 * 32 + 5]) >> 24, 128u);   // a top row
  EXPECT_EQ(uint32_t(p[2 + 30 * 32 + 5]) >> 24, 255u);  // a bottom row
  EXPECT_EQ(uint32_t(p[2 + 30 * 32 + 5] >> 16 & 0xff), 255u);
}

TEST_F(WindowIconsX11, BadTaskIconsLeaveTheWindowIconAsItWas) {
  const WindowId w = form();
  ASSERT_NE(w, 0u);
  const std::vector<uint8_t> icon = half_icon();
  ASSERT_TRUE(store_task_icon(kTask, icon.data(), icon.size()));
  ASSERT_EQ(set_task_window_icon(kTask), 0);
  const std::vector<unsigned long> before = net_wm_icon(xvfb_->display(), w);
  ASSERT_FALSE(before.empty());
  std::vector<uint8_t> ico = icon;
  ico.resize(900);  // an icon file whose directory says more than it holds
  ico[14] = 0xff, ico[15] = 0xff;
  struct Case {
    std::vector<uint8_t> image;
    const char* printed;
  } cases[] = {
      {std::vector<uint8_t>(100, 'x'), "ERROR: wrong icon format\n"},
      {std::vector<uint8_t>{0, 0, 1, 0, 1}, "ERROR: wrong icon format\n"},  // an icon header cut short
      {ico, "Sarvint9:  can't creat icon\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    ASSERT_TRUE(store_task_icon(kTask, c.image.data(), c.image.size()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_task_window_icon(kTask), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.printed), std::string::npos);
    EXPECT_EQ(net_wm_icon(xvfb_->display(), w), before);
  }
  // Without an icon image: -1.
  ASSERT_TRUE(store_task_icon(kTask, nullptr, 0));
  EXPECT_EQ(set_task_window_icon(kTask), -1);
}

TEST_F(WindowIconsX11, ClosingTheDisplayDestroysTheIconsItMade) {
  const WindowId w = form();
  ASSERT_NE(w, 0u);
  const std::vector<uint8_t> icon = half_icon();
  ASSERT_TRUE(store_task_icon(kTask, icon.data(), icon.size()));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(set_task_window_icon(kTask), 0);
  EXPECT_EQ(gdi_counters().icons, icons_before_ + 1);  // the ones replaced went
  close_display();
  EXPECT_EQ(gdi_counters().icons, icons_before_);
}

class DrawIconImage : public test::WindowTest {
 protected:
  void TearDown() override {
    clear_state_flag(kFlagSmoothIcons);
    WindowTest::TearDown();
  }
  // The window's pixels that are not white.
  int drawn() { return drawn_in(0, 0, kW, kH); }
};

TEST_F(DrawIconImage, AWhollyMaskedIconChangesNoPixel) {
  std::vector<uint8_t> icon = half_icon(0);
  EXPECT_EQ(draw_icon_image(40, 40, icon.data() + 126, icon.data() + 638), 1);
  EXPECT_EQ(drawn(), 0);
}

TEST_F(DrawIconImage, OpaquePixelsLandWithTheLowerLeftCornerAtThePoint) {
  const std::vector<uint8_t> icon = half_icon();
  EXPECT_EQ(draw_icon_image(40, 40, icon.data() + 126, icon.data() + 638), 1);
  EXPECT_EQ(drawn(), 16 * 32);
  EXPECT_EQ(drawn_in(40, 40, 16, 32), 16 * 32);
}

// Small icons: a 2 x 2 block is clear only when all four pixels are.
TEST_F(DrawIconImage, SmallIconsKeepABlockWithAnyOpaquePixel) {
  const std::vector<uint8_t> icon = half_icon(3);  // columns 0..2: blocks 0 and 1 show
  set_state_flag(kFlagSmoothIcons);
  EXPECT_EQ(draw_icon_image(40, 40, icon.data() + 126, icon.data() + 638), 1);
  EXPECT_EQ(test_state_flag(kFlagSmoothIcons), 1);
  EXPECT_EQ(drawn(), 2 * 16);
  EXPECT_EQ(drawn_in(40, 40, 2, 16), 2 * 16);
}

TEST_F(DrawIconImage, NothingIsDrawnWithoutATarget) {
  const std::vector<uint8_t> icon = half_icon();
  close_display();
  EXPECT_EQ(draw_icon_image(40, 40, icon.data() + 126, icon.data() + 638), 0);
  EXPECT_EQ(draw_icon_image(40, 40, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace qe
