// A window of the memory display to draw into, read back through the screen, and
// the drawing settings of gradients, corners and frames put back after each test.
#pragma once
#include <gtest/gtest.h>

#include "platform/display.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/render/corner_lists.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/gradients.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"

namespace qe::test {

constexpr int32_t packed(int r, int g, int b) {
  return int32_t(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8);
}

class WindowTest : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 200, kH = 150;
  void SetUp() override {
    const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    // The client area's bottom-left pixel is server (0, 0).
    window_ = OpenWindow(0, 0, kW, kH, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
    fill_area(0, 0, kW, kH, white_);
  }
  void TearDown() override {
    for (int f : {97, 99, 88, 102, 110, 114, 119, 120, 121, 122, 150, 173, 176, 211, 259, 81, 89})
      clear_state_flag(f);
    gradient_highlight = gradient_reverse = 0;
    corner_shape = corner_flags = 0;
    free_gradient(current_gradient);
    cur_shadow_display = nullptr;
    set_draw_origin(0, 0);
    drawing_state().clip_on = 0;
    mem_inject_failures(0);
    error_word = 0;
    if (screen_state().display) close_display();
  }
  // The screen's pixel at a server point of the window, as packed RGB.
  int32_t pixel(int32_t x, int32_t y) {
    platform::Display& d = *screen_state().display;
    d.flush();
    const platform::Rect client = *d.client_rect(window_);
    auto s = d.read_screen(platform::Rect::from_xywh(client.left + x, client.top + kH - 1 - y, 1, 1));
    const platform::Rgb c = s->decode(s->pixel({0, 0}));
    return packed(c.r, c.g, c.b);
  }
  // Pixels of a rectangle that are not white.
  int drawn_in(int32_t x, int32_t y, int32_t w, int32_t h) {
    int n = 0;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) n += pixel(i, j) != white_;
    return n;
  }
  platform::WindowId window_ = 0;
  const int32_t white_ = packed(255, 255, 255);
};

}  // namespace qe::test
