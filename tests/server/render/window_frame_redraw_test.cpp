// The frame of a window drawn again in its active or passive look, on the
// display in memory.
#include <gtest/gtest.h>

#include "server/core/window_surface.h"
#include "server/render/display_rec.h"
#include "server/render/window_frame_redraw.h"
#include "server/win32/layered_windows.h"
#include "tests/platform/display_util.h"
#include "tests/server/forms/form_open_fixture.h"

namespace qe::test {
namespace {

class WindowFrameRedraw : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    set_state_flag(60);
    tree_ = window_tree(100, 100, 200, 120);
    head(tree_)->attr |= 0x1000;  // drawn through its own surface, the frame by the server
    head(tree_)->elements = 0x10 | 0x2;  // caption and close button
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    w_ = record(window_);
  }
  platform::Display& display() { return *screen_state().display; }
  std::unique_ptr<platform::Surface> copy(const platform::Rect& r) {
    display().flush();
    return display().read_screen(r);
  }
  static bool same(const platform::Surface& a, const platform::Surface& b) {
    for (int32_t y = 0; y < a.height(); ++y)
      for (int32_t x = 0; x < a.width(); ++x)
        if (a.pixel({x, y}) != b.pixel({x, y})) return false;
    return true;
  }
  // Screen rectangle of one of the window's areas.
  platform::Rect on_screen(int area) {
    const auto* a = static_cast<const area_rec*>(w_->area_record);
    const QeRect& r = a->rect[area];
    return platform::Rect::from_xywh(r.x, screen_state().height_1 + 1 - r.y - r.h, r.w, r.h);
  }
  // The frame drawn into the window's surface and shown, as activation does.
  void redraw(int32_t style, int32_t* index, int32_t* task) {
    ASSERT_NE(save_window_rec(w_), nullptr);
    (void)draw_window_frame(1, w_, style, index, task);
    ASSERT_EQ(flush_shadow_display(w_, nullptr, 1), 1);
  }
  // Paints the surface's part under a screen rectangle in one colour.
  void paint(const platform::Rect& r, uint32_t colour) {
    display_rec* d = window_surface(w_);
    const auto client = display().client_rect(platform::WindowId(window_));
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        *reinterpret_cast<uint32_t*>(d->pixels + int64_t(y - client->top) * d->bytes_per_line +
                                     int64_t(x - client->left) * 4) = colour;
    ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  }
  int32_t tree_ = -1, window_ = 0;
  window_rec* w_ = nullptr;
};

TEST_F(WindowFrameRedraw, ARedrawForActivationLeavesTheClientAreaAlone) {
  const platform::Rect client = on_screen(kAreaClient);
  // Something on the client area that a frame redraw must leave alone.
  paint(platform::Rect::from_xywh(client.left + 10, client.top + 10, 20, 20), 0xff10c020);
  const auto before = copy(client);
  ASSERT_TRUE(before);
  for (const int32_t focus : {1, 0}) {
    SCOPED_TRACE(focus);
    w_->focus_state = focus;
    int32_t index = -1, task = -1;
    redraw(focus, &index, &task);
    EXPECT_EQ(index, int32_t(w_ - window_stack().data()));
    EXPECT_EQ(task, w_->task);
    EXPECT_TRUE(same(*before, *copy(client)));
  }
}

TEST_F(WindowFrameRedraw, AnInvisibleWindowObjectGetsNoFullFrame) {
  const platform::Rect outer = on_screen(kAreaObject);
  paint(outer, 0xff0102fa);
  const auto marked = copy(outer);
  head(tree_)->attr |= 0x100;
  int32_t index = -1;
  redraw(0, &index, nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(same(*marked, *copy(outer)));
  // Visible again, the whole frame (and with it the window's ground) is drawn.
  head(tree_)->attr &= ~0x100u;
  redraw(0, nullptr, nullptr);
  EXPECT_FALSE(same(*marked, *copy(outer)));
}

}  // namespace
}  // namespace qe::test
