// Bad input to the display: sizes and positions beyond X's limits, unknown
// and destroyed windows, drawing and reading outside the stores and the
// screen. The same on both backends.
#include <gtest/gtest.h>

#include <regex>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

class DisplayBadInput : public test::BackendDisplayTest {
 protected:
  void SetUp() override {
    open_display(false);
  }
};

struct ClampCase {
  Rect asked;
  Rect got;
};

TEST_P(DisplayBadInput, SizesAndPositionsAreClampedToXsLimits) {
  const ClampCase cases[] = {
      {Rect::from_xywh(5, 6, 0, 0), Rect::from_xywh(5, 6, 1, 1)},
      {Rect{5, 6, -10, -20}, Rect::from_xywh(5, 6, 1, 1)},
      {Rect::from_xywh(0, 0, 40000, 3), Rect::from_xywh(0, 0, 32767, 3)},
      {Rect::from_xywh(40000, -40000, 2, 2), Rect::from_xywh(32767, -32767, 2, 2)},
      {Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, Rect::from_xywh(-32767, -32767, 32767, 32767)},
  };
  for (const auto& c : cases) {
    if (c.got.width() * c.got.height() > 10'000'000) continue;  // store too large for a test
    const WindowId w = display_->create_window(c.asked, WindowKind::Normal);
    ASSERT_NE(w, kNoWindow);
    EXPECT_EQ(display_->client_rect(w), c.got);
    const WindowId v = display_->create_window(Rect::from_xywh(1, 1, 5, 5), WindowKind::Normal);
    ASSERT_TRUE(display_->set_geometry(v, c.asked));
    EXPECT_EQ(display_->client_rect(v), c.got);
    display_->destroy_window(w);
    display_->destroy_window(v);
  }
}

TEST_P(DisplayBadInput, ZeroSizedWindowIsOnePixelOnTheScreenToo) {
  const WindowId w = display_->create_window(Rect::from_xywh(7, 8, 0, 0), WindowKind::Normal);
  display_->show(w, ShowCommand::Show);
  display_->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 1, 1), Rgb{255, 255, 255});
  display_->flush();
  EXPECT_EQ(test::screen_pixel(*display_, 7, 8), (Rgb{255, 255, 255}));
  EXPECT_EQ(test::screen_pixel(*display_, 8, 8), (Rgb{0, 0, 0}));
}

TEST_P(DisplayBadInput, UnknownAndDestroyedWindowsAnswerFalseOrNone) {
  const WindowId w = display_->create_window(Rect::from_xywh(0, 0, 10, 10), WindowKind::Normal);
  ASSERT_TRUE(display_->destroy_window(w));
  const Rect r = Rect::from_xywh(0, 0, 1, 1);
  for (WindowId bad : {w, kNoWindow, WindowId{12345}, WindowId{0xffffffffu}}) {
    EXPECT_FALSE(display_->destroy_window(bad));
    EXPECT_FALSE(display_->show(bad, ShowCommand::Show));
    EXPECT_FALSE(display_->set_geometry(bad, r));
    EXPECT_FALSE(display_->set_title(bad, u"x"));
    EXPECT_FALSE(display_->set_word(bad, 3));
    EXPECT_EQ(display_->word(bad), std::nullopt);
    EXPECT_EQ(display_->client_rect(bad), std::nullopt);
    EXPECT_FALSE(display_->visible(bad));
    EXPECT_EQ(display_->client_canvas(bad), nullptr);
    EXPECT_FALSE(display_->invalidate(bad, &r));
    EXPECT_FALSE(display_->validate(bad));
    EXPECT_EQ(display_->update_rect(bad), std::nullopt);
    EXPECT_FALSE(display_->select_palette(bad, 1));
    EXPECT_EQ(display_->realize_palette(bad), -1);
  }
  EXPECT_TRUE(display_->windows().empty());
}

TEST_P(DisplayBadInput, WindowWordIsKeptPerWindow) {
  const WindowId a = display_->create_window(Rect::from_xywh(0, 0, 10, 10), WindowKind::Normal);
  const WindowId b = display_->create_window(Rect::from_xywh(0, 0, 10, 10), WindowKind::Hidden);
  EXPECT_EQ(display_->word(a), 0);
  EXPECT_TRUE(display_->set_word(a, 255));
  EXPECT_TRUE(display_->set_word(b, -1));
  EXPECT_EQ(display_->word(a), 255);
  EXPECT_EQ(display_->word(b), -1);
}

TEST_P(DisplayBadInput, NothingIsWrittenOutsideTheStores) {
  const WindowId w = display_->create_window(Rect::from_xywh(1000, 740, 50, 50), WindowKind::Normal);
  display_->show(w, ShowCommand::Show);
  Canvas* c = display_->client_canvas(w);
  c->fill_rect(Rect{-100, -100, 500, 500}, Rgb{1, 2, 3});
  c->fill_rect(Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, Rgb{4, 5, 6});
  c->set_pixel({50, 50}, Rgb{7, 8, 9});
  const Rect far = Rect::from_xywh(40, 40, 1000, 1000);
  display_->invalidate(w, &far);
  display_->client_canvas(w)->surface().mark_damage(Rect{-5, -5, 900, 900});
  display_->flush();
  // The window runs off the screen's right and bottom edges.
  EXPECT_EQ(test::screen_pixel(*display_, 1023, 767), (Rgb{4, 5, 6}));
  // A canvas follows its store through resizes.
  display_->set_geometry(w, Rect::from_xywh(1000, 740, 5, 5));
  c->fill_rect(Rect{0, 0, 50, 50}, Rgb{9, 9, 9});
  display_->set_geometry(w, Rect::from_xywh(1000, 740, 60, 60));
  c->fill_rect(Rect{0, 0, 60, 60}, Rgb{9, 9, 9});
  display_->flush();
  EXPECT_EQ(test::screen_pixel(*display_, 1023, 767), (Rgb{9, 9, 9}));
}

TEST_P(DisplayBadInput, ScreenReadsAreCutToTheScreen) {
  EXPECT_EQ(display_->read_screen(Rect::from_xywh(2000, 0, 10, 10)), nullptr);
  EXPECT_EQ(display_->read_screen(Rect{10, 10, 5, 5}), nullptr);  // reversed: empty
  auto part = display_->read_screen(Rect::from_xywh(1020, 760, 100, 100));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->size(), (Size{4, 8}));
  auto whole = display_->read_screen();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), (Size{1024, 768}));
  EXPECT_EQ(whole->format(), PixelFormat::Xrgb8888);
}

INSTANTIATE_TEST_SUITE_P(Backends, DisplayBadInput, ::testing::Values(test::Backend::Memory, test::Backend::X11),
                         [](const auto& info) { return info.param == test::Backend::X11 ? "X11" : "Memory"; });

}  // namespace
}  // namespace qe::platform
