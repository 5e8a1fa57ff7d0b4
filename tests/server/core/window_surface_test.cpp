// Windows drawn through a surface of their own, on the display in memory:
// the surface, the switch of drawing into it, its redraw and the layered
// update that shows it.
#include <gtest/gtest.h>

#include "server/core/memory.h"
#include "server/core/window_surface.h"
#include "server/render/display_rec.h"
#include "server/win32/layered_windows.h"
#include "tests/platform/display_util.h"
#include "tests/server/forms/form_open_fixture.h"

namespace qe::test {
namespace {

class WindowSurface : public FormOpen {
 protected:
  platform::Display& display() { return *screen_state().display; }
  platform::Rgb pixel(int32_t x, int32_t y) {
    display().flush();
    return screen_pixel(display(), x, y);
  }
  // Surface pixel (x, y) counted from the top left, as B, G, R, A.
  static uint32_t& at(display_rec* d, int32_t x, int32_t y) {
    return *reinterpret_cast<uint32_t*>(d->pixels + int64_t(y) * d->bytes_per_line + int64_t(x) * 4);
  }
};

TEST_F(WindowSurface, AFormDrawnThroughItsSurfaceShowsItsOpaquePixels) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  head(tree)->attr |= 0x1000;
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  window_rec* w = record(window);
  display_rec* d = window_surface(w);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(buffer_drawing_window(), nullptr);
  EXPECT_TRUE(display().layered(platform::WindowId(window)));
  int opaque = 0;
  for (int32_t y = 0; y < d->height; ++y)
    for (int32_t x = 0; x < d->width; ++x) opaque += (at(d, x, y) >> 24) == 255;
  EXPECT_GT(opaque, d->width * d->height / 2);
}

}  // namespace
}  // namespace qe::test
