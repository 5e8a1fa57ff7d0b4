// Screen outlines, the same on both backends: the dotted rings invert
// exactly their pixels across our windows and the desktop between them, and
// drawn again leave the screen as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

constexpr Rgb kOlive{120, 130, 20};
constexpr Rgb kTeal{0, 128, 128};

// Whether (x, y) is a dotted pixel of one of the rings of `r`.
bool dotted(const Rect& r, int rings, int32_t x, int32_t y) {
  int hits = 0;
  for (int k = 0; k < rings; ++k) {
    const Rect ring{r.left + k, r.top + k, r.right - k, r.bottom - k};
    if (ring.empty() || !ring.contains({x, y})) continue;
    const bool border = x == ring.left || x == ring.right - 1 || y == ring.top || y == ring.bottom - 1;
    if (border && (x + y) % 2 == 0) ++hits;
  }
  return hits % 2 == 1;
}

uint32_t at(const Surface& s, int32_t x, int32_t y) {
  return reinterpret_cast<const uint32_t*>(s.row(y))[x] & 0xffffffu;
}

class DisplayOutline : public test::BackendDisplayTest {
 protected:
  void SetUp() override { open_display(true); }
  WindowId filled(const Rect& r, Rgb colour) {
    const WindowId w = shown(r);
    display_->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, r.width(), r.height()), colour);
    return w;
  }
  // The pixels of `area` that differ between two copies, and those that
  // differ other than as the rings' inversion.
  void compare(const Surface& before, const Surface& after, const Rect& area, const Rect& outline, int rings,
               int* inverted, int* wrong) {
    *inverted = *wrong = 0;
    for (int32_t y = 0; y < area.height(); ++y)
      for (int32_t x = 0; x < area.width(); ++x) {
        const bool dot = dotted(outline, rings, area.left + x, area.top + y);
        const uint32_t want = dot ? at(before, x, y) ^ 0xffffffu : at(before, x, y);
        if (dot) ++*inverted;
        if (at(after, x, y) != want) ++*wrong;
      }
  }
};

TEST_P(DisplayOutline, TwoRingsInvertTheirDotsAcrossWindowsAndDesktopAndASecondDrawingRestores) {
  filled(Rect::from_xywh(40, 40, 80, 100), kOlive);
  filled(Rect::from_xywh(150, 40, 80, 100), kTeal);
  settle();
  display_->flush();
  // From inside the first window over the desktop into the second.
  const Rect outline = Rect::from_xywh(70, 60, 100, 60);
  const Rect area = Rect::from_xywh(60, 50, 120, 80);
  auto before = display_->read_screen(area);
  ASSERT_TRUE(before);

  ASSERT_TRUE(display_->screen_xor_outline(outline, 2));
  auto shown = display_->read_screen(area);
  ASSERT_TRUE(shown);
  int inverted = 0, wrong = 0;
  compare(*before, *shown, area, outline, 2, &inverted, &wrong);
  EXPECT_EQ(inverted, (2 * 100 + 2 * 58) / 2 + (2 * 98 + 2 * 56) / 2);  // half of each ring's border
  EXPECT_EQ(wrong, 0);

  ASSERT_TRUE(display_->screen_xor_outline(outline, 2));
  auto again = display_->read_screen(area);
  ASSERT_TRUE(again);
  compare(*before, *again, area, outline, 0, &inverted, &wrong);
  EXPECT_EQ(wrong, 0) << "pixels left changed after the second drawing";
}

TEST_P(DisplayOutline, NothingToDrawIsRefusedAndRingsStopAtTheMiddle) {
  settle();
  struct Case {
    Rect rect;
    int rings;
    bool drawn;
  };
  const Case cases[] = {
      {Rect::from_xywh(10, 10, 0, 5), 1, false},
      {Rect::from_xywh(10, 10, 5, 5), 0, false},
      {Rect::from_xywh(10, 10, 5, 5), -3, false},
      {Rect::from_xywh(10, 10, 4, 4), 9, true},   // only 2 rings fit
      {Rect::from_xywh(-5, -5, 20, 20), 1, true},  // partly off the screen
  };
  for (const Case& c : cases) {
    auto before = display_->read_screen(Rect::from_xywh(0, 0, 40, 40));
    EXPECT_EQ(display_->screen_xor_outline(c.rect, c.rings), c.drawn);
    EXPECT_EQ(display_->screen_xor_outline(c.rect, c.rings), c.drawn);
    auto after = display_->read_screen(Rect::from_xywh(0, 0, 40, 40));
    ASSERT_TRUE(before && after);
    for (int32_t y = 0; y < 40; ++y)
      EXPECT_EQ(std::memcmp(before->row(y), after->row(y), 40 * 4), 0) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, DisplayOutline, ::testing::Values(test::Backend::Memory, test::Backend::X11),
                         [](const auto& info) { return info.param == test::Backend::X11 ? "X11" : "Memory"; });

}  // namespace
}  // namespace qe::platform
