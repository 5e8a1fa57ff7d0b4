// Windows drawn through their own surface on an Xvfb without a compositor:
// cut to their pixels with alpha, and followed when another X client moves them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "server/core/window_stack.h"
#include "server/core/window_surface.h"
#include "server/render/display_rec.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/layered_windows.h"
#include "tests/platform/display_util.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/support/xvfb.h"

namespace qe::test {
namespace {

class LayeredX11 : public FormOpen {
 protected:
  static void SetUpTestSuite() { xvfb_ = new Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    FormOpen::SetUp();
    close_display();
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    const char* argv[] = {"Sarvint9", "-vga=800x600"};
    ASSERT_EQ(open_display(2, const_cast<char**>(argv)), 0);
    unsetenv("DISPLAY");
    ASSERT_FALSE(screen_state().display->in_memory());
  }
  platform::Display& display() { return *screen_state().display; }
  // Delivers what the display has until it is quiet.
  void settle() {
    RecordingSink sink(&display());
    for (int round = 0; round < 40; ++round) {
      display().flush();
      if (screen_state().loop->wait(round < 3 ? 30 : 5, sink) == 0 && round >= 3) break;
    }
    display().flush();
  }
  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    run_output(argv);
    unsetenv("DISPLAY");
  }
  // A buffered form whose surface is transparent on the left and opaque blue on the right.
  window_rec* layered(int32_t x, int32_t y) {
    const int32_t tree = window_tree(x, y, 200, 120);
    head(tree)->attr |= 0x1000;
    const int32_t window = open(tree);
    window_rec* w = record(window);
    display_rec* d = w ? window_surface(w) : nullptr;
    if (!d) return nullptr;
    for (int32_t r = 0; r < d->height; ++r)
      for (int32_t c = 0; c < d->width; ++c)
        *reinterpret_cast<uint32_t*>(d->pixels + int64_t(r) * d->bytes_per_line + c * 4) =
            c < d->width / 2 ? 0 : 0xff0000ff;
    return flush_shadow_display(w, nullptr, 0) == 1 ? w : nullptr;
  }
  inline static Xvfb* xvfb_ = nullptr;
};

TEST_F(LayeredX11, PixelsWithoutAlphaAreCutAwayAndAMoveByAnotherClientIsFollowed) {
  const int32_t beneath_tree = window_tree(100, 300, 300, 200);
  head(beneath_tree)->color = 15;
  ASSERT_GT(open(beneath_tree), 0);
  window_rec* w = layered(150, 350);
  ASSERT_TRUE(w);
  const int32_t window = w->window;
  settle();
  const auto client = *display().client_rect(platform::WindowId(window));
  const platform::Rgb left = screen_pixel(display(), client.left + 10, client.top + 40);
  const platform::Rgb right = screen_pixel(display(), client.right - 10, client.top + 40);
  EXPECT_EQ(right, (platform::Rgb{0, 0, 255}));
  EXPECT_NE(left, (platform::Rgb{0, 0, 0}));  // the form beneath, not the window's black
  EXPECT_EQ(left, screen_pixel(display(), client.left - 10, client.top + 40));

  // Moved by another X client at the same size: the record and the tree
  // follow at the next update.
  const int32_t x = w->x, y = w->y, tree_x = w->tree->x;
  std::ostringstream id;
  id << window;
  xdotool({"windowmove", "--sync", id.str(), std::to_string(client.left + 40), std::to_string(client.top + 30)});
  settle();
  w = find_window_by_handle(window);
  ASSERT_TRUE(w);
  ASSERT_EQ(flush_shadow_display(w, nullptr, 0), 1);
  EXPECT_EQ(w->x, x + 40);
  EXPECT_EQ(w->y, y - 30);
  EXPECT_EQ(w->tree->x, tree_x + 40);
}

}  // namespace
}  // namespace qe::test
