// Per-pixel alpha windows: composed over what lies beneath on the display in
// memory, cut to their pixels with alpha on an X server without a compositor.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

using test::screen_pixel;

// Premultiplied content of w x h: `left` in columns below w / 2, `right` in the others.
std::unique_ptr<Surface> halves(int32_t w, int32_t h, uint32_t left, uint32_t right) {
  auto s = Surface::create(PixelFormat::Argb8888Premul, {w, h});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(s->row(y))[x] = x < w / 2 ? left : right;
  return s;
}

class MemoryLayered : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = display_open_memory();
    ASSERT_TRUE(display_);
  }
  WindowId filled(const Rect& r, Rgb c) {
    const WindowId w = display_->create_window(r, WindowKind::Normal);
    display_->show(w, ShowCommand::ShowNoActivate);
    display_->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, r.width(), r.height()), c);
    display_->validate(w);
    display_->flush();
    return w;
  }
  WindowId layered(const Rect& r) {
    const WindowId w = display_->create_window(r, WindowKind::Normal);
    display_->show(w, ShowCommand::ShowNoActivate);
    EXPECT_TRUE(display_->set_layered(w));
    return w;
  }
  std::unique_ptr<Display> display_;
};

TEST_F(MemoryLayered, ContentIsComposedOverWhatLiesBeneath) {
  const WindowId below = filled(Rect::from_xywh(0, 0, 50, 100), Rgb{0, 0, 200});
  const WindowId top = layered(Rect::from_xywh(0, 0, 100, 100));
  // Nothing shows before the first update.
  display_->client_canvas(top)->fill_rect(Rect::from_xywh(0, 0, 100, 100), Rgb{0, 255, 0});
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 80, 10), (Rgb{0, 0, 0}));
  EXPECT_TRUE(display_->layered(top));
  EXPECT_FALSE(display_->layered(below));

  // Left half alpha 0, right half (127, 0, 0) premultiplied at 128.
  ASSERT_TRUE(display_->update_layered(top, *halves(100, 100, 0, 0x807f0000)));
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 80, 10), (Rgb{127, 0, 0}));  // over the black desktop
  EXPECT_EQ(screen_pixel(*display_, 10, 10), (Rgb{0, 0, 200}));  // alpha 0: the window beneath
  // The window beneath moves under the translucent half and shows through.
  ASSERT_TRUE(display_->set_geometry(below, Rect::from_xywh(50, 0, 50, 100)));
  test::RecordingSink sink(display_.get());
  display_->deliver_paints(sink);
  EXPECT_EQ(sink.count(EventType::Paint, below), 1);  // the layered window covers nothing
  display_->client_canvas(below)->fill_rect(Rect::from_xywh(0, 0, 50, 100), Rgb{0, 0, 200});
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 80, 10), (Rgb{127, 0, 100}));  // 127 + 200 x 127 / 255
  EXPECT_EQ(screen_pixel(*display_, 10, 10), (Rgb{0, 0, 0}));
}

TEST_F(MemoryLayered, StraightContentIsPremultipliedAndDirtyRectanglesLimitTheChange) {
  const WindowId top = layered(Rect::from_xywh(10, 10, 40, 40));
  auto straight = Surface::create(PixelFormat::Argb8888, {40, 40});
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) reinterpret_cast<uint32_t*>(straight->row(y))[x] = 0x80ff0000;
  ASSERT_TRUE(display_->update_layered(top, *straight));
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 20, 20), (Rgb{128, 0, 0}));  // 255 x 128 / 255
  // Only the dirty rectangle takes the new content.
  const Rect dirty = Rect::from_xywh(0, 0, 10, 10);
  ASSERT_TRUE(display_->update_layered(top, *halves(40, 40, 0xff00ff00, 0xff00ff00), &dirty));
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 15, 15), (Rgb{0, 255, 0}));
  EXPECT_EQ(screen_pixel(*display_, 25, 25), (Rgb{128, 0, 0}));
  // The pointer passes where alpha is 0 only.
  EXPECT_EQ(display_->window_at({15, 15}), (WindowHit{HitKind::Own, top}));
  // A new position moves the window at its size.
  const Point to{100, 50};
  ASSERT_TRUE(display_->update_layered(top, *halves(40, 40, 0, 0xff0000ff), nullptr, &to));
  EXPECT_EQ(display_->client_rect(top), Rect::from_xywh(100, 50, 40, 40));
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 130, 60), (Rgb{0, 0, 255}));
  EXPECT_EQ(screen_pixel(*display_, 105, 60), (Rgb{0, 0, 0}));
  EXPECT_EQ(display_->window_at({105, 60}).kind, HitKind::Desktop);
  EXPECT_FALSE(display_->set_layered(0x4242));
}

// Opaque runs of every length, broken by translucent and clear pixels and
// reaching a row's end: each pixel shows as it is premultiplied over the
// black desktop, and the pointer passes where alpha is 0.
TEST_F(MemoryLayered, RowsMixingOpaqueRunsWithOtherPixelsShowEachPixel) {
  constexpr int32_t kW = 43, kH = 2;
  const WindowId top = layered(Rect::from_xywh(0, 0, kW, kH));
  auto alpha = [](int32_t x) -> uint32_t { return x % 11 == 3 ? 0 : x % 11 == 7 ? 128 : x == 20 ? 1 : 255; };
  auto content = Surface::create(PixelFormat::Argb8888, {kW, kH});
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) reinterpret_cast<uint32_t*>(content->row(y))[x] = alpha(x) << 24 | 0xc86432;
  ASSERT_TRUE(display_->update_layered(top, *content));
  display_->flush();
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      const uint32_t a = alpha(x);
      auto premul = [a](uint32_t c) { return uint8_t((c * a + 127) / 255); };
      EXPECT_EQ(screen_pixel(*display_, x, y), (Rgb{premul(200), premul(100), premul(50)}));
      EXPECT_EQ(display_->window_at({x, y}).kind, a ? HitKind::Own : HitKind::Desktop);
    }
}

// ---------------------------------------------------------------------------
// Xvfb has no compositor: the window is cut to its pixels with alpha, which
// show their colours opaque.

class X11Layered : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new test::Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    display_ = display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
  }
  void settle() {
    test::RecordingSink sink(display_.get());
    while (loop_->wait(50, sink) > 0) {
    }
    display_->flush();
  }
  static test::Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
};
test::Xvfb* X11Layered::xvfb_ = nullptr;

TEST_F(X11Layered, TheBoundingShapeLeavesOutPixelsWithoutAlpha) {
  const WindowId below = display_->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  display_->show(below, ShowCommand::Show);
  settle();
  display_->client_canvas(below)->fill_rect(Rect::from_xywh(0, 0, 100, 100), Rgb{0, 200, 0});
  const WindowId top = display_->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  ASSERT_TRUE(display_->set_layered(top));
  display_->show(top, ShowCommand::ShowNoActivate);
  ASSERT_TRUE(display_->update_layered(top, *halves(100, 100, 0, 0x807f0000)));
  settle();
  EXPECT_EQ(screen_pixel(*display_, 20, 50), (Rgb{0, 200, 0}));
  const Rgb right = screen_pixel(*display_, 80, 50);
  EXPECT_GE(right.r, 250);  // 127 at alpha 128, unpremultiplied
  EXPECT_EQ(right.g, 0);
}

}  // namespace
}  // namespace qe::platform
