// Windows drawn through a surface of their own, on the display in memory:
// the surface, the switch of drawing into it, its redraw and the layered
// update that shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_buffers.h"
#include "server/core/window_surface.h"
#include "server/forms/areas.h"
#include "server/objects/area_rec.h"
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


TEST_F(WindowSurface, ItsScrollArrowsAreDrawnAndTakeThePointer) {
  // Undrawn, the arrows stay clear in the surface and presses on them fall
  // through the window to whatever lies beneath.
  const int32_t tree = window_tree(100, 100, 200, 120);
  head(tree)->attr |= 0x1000;
  head(tree)->elements = 0x40 | 0x80 | 0x200 | 0x400;
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  window_rec* w = record(window);
  display_rec* d = window_surface(w);
  ASSERT_NE(d, nullptr);
  area_rec areas{};
  ASSERT_EQ(calc_window_areas(head(tree), &areas), 0);
  for (int area : {kAreaUp, kAreaDown, kAreaLeft, kAreaRight}) {
    SCOPED_TRACE(area);
    const QeRect& r = areas.rect[area];
    ASSERT_GT(r.w, 0);
    const int32_t x = r.x + r.w / 2, y = r.y + r.h / 2;  // server coordinates
    EXPECT_EQ(at(d, x - w->x, w->y + w->h - 1 - y) >> 24, 255u);
    const platform::WindowHit hit = display().window_at({x, screen_state().height_1 - y});
    EXPECT_EQ(hit.kind, platform::HitKind::Own);
    EXPECT_EQ(hit.window, uint32_t(window));
  }
}

// A buffered window over the black desktop whose surface is filled by the
// test: left half alpha 0, right half (255, 0, 0) at alpha 128.
class LayeredWindow : public WindowSurface {
 protected:
  void SetUp() override {
    WindowSurface::SetUp();
    tree_ = window_tree(100, 100, 200, 120);
    head(tree_)->attr |= 0x1000;
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    w_ = record(window_);
    d_ = window_surface(w_);
    ASSERT_NE(d_, nullptr);
    fill(0x80ff0000);
  }
  void fill(uint32_t right) {
    for (int32_t y = 0; y < d_->height; ++y)
      for (int32_t x = 0; x < d_->width; ++x) at(d_, x, y) = x < d_->width / 2 ? 0 : right;
  }
  // Screen point of surface pixel (x, y) counted from the top left.
  platform::Point screen(int32_t x, int32_t y) {
    return {w_->x + x, screen_state().height_1 + 1 - (w_->y + w_->h) + y};
  }
  platform::Rgb shown(int32_t x, int32_t y) {
    const platform::Point p = screen(x, y);
    return pixel(p.x, p.y);
  }
  int32_t tree_ = -1, window_ = 0;
  window_rec* w_ = nullptr;
  display_rec* d_ = nullptr;
};

TEST_F(LayeredWindow, PixelsArePremultipliedThroughTheBlendTableAndComposedOverTheDesktop) {
  ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  EXPECT_EQ(shown(d_->width - 10, 20), (platform::Rgb{127, 0, 0}));  // 128 x 255 / 256
  EXPECT_EQ(shown(10, 20), (platform::Rgb{0, 0, 0}));                // the desktop
  // The pointer passes through where alpha is 0.
  const platform::Point p = screen(10, 20), q = screen(d_->width - 10, 20);
  EXPECT_EQ(display().window_at(p).kind, platform::HitKind::Desktop);
  EXPECT_EQ(display().window_at(q).window, uint32_t(window_));
}

TEST_F(LayeredWindow, AWindowBeneathShowsThrough) {
  // A plain window opened later lies above; once lowered it lies beneath.
  const int32_t plain = window_tree(100, 100, 200, 120);
  head(plain)->color = 15;  // not black, unlike the desktop
  const int32_t below = open(plain);
  ASSERT_GT(below, 0);
  w_ = record(window_);  // the stack grew
  ASSERT_TRUE(display().restack(platform::WindowId(window_), platform::Restack::Top));
  ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  test::RecordingSink sink(&display());
  display().deliver_paints(sink);
  // What the plain window shows at a point under the left half, alpha 0 there.
  const platform::Rgb beneath = shown(d_->width / 2 - 4, d_->height / 2);
  const platform::Rgb blended = shown(d_->width / 2 + 4, d_->height / 2);
  ASSERT_NE(beneath, (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(blended.r, 127 + beneath.r * 127 / 255);
  EXPECT_EQ(blended.g, beneath.g * 127 / 255);
}

TEST_F(LayeredWindow, AFlushAreaIsCutToTheWindowAndOnlyItIsShown) {
  ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  fill(0xff00ff00);
  const int32_t before = layered_flushes().updates;
  // 40 x 30 reaching 10 past the window's right edge and 5 below its bottom.
  const QeRect area{w_->x + w_->w - 30, w_->y - 5, 40, 30};
  ASSERT_EQ(flush_shadow_display(w_, &area, 0), 1);
  EXPECT_EQ(layered_flushes().updates, before + 1);
  EXPECT_EQ(layered_flushes().last_dirty, platform::Rect::from_xywh(d_->width - 30, d_->height - 25, 30, 25));
  // Only the area took the new pixels.
  EXPECT_EQ(shown(d_->width - 10, d_->height - 3), (platform::Rgb{0, 255, 0}));
  EXPECT_EQ(shown(d_->width - 10, 20), (platform::Rgb{127, 0, 0}));
  // An area beside the window shows nothing new.
  const QeRect beside{w_->x + w_->w + 5, w_->y, 10, 10};
  EXPECT_EQ(flush_shadow_display(w_, &beside, 0), 0);
  EXPECT_EQ(layered_flushes().updates, before + 1);
}

TEST_F(LayeredWindow, TheSurfaceIsShownAsItIsWhereItsAlphaIs255) {
  update_transparent_window(nullptr, w_, 1);  // the form drawn again into the surface
  display().flush();
  const platform::Point origin = screen(0, 0);
  auto copy = display().read_screen(platform::Rect::from_xywh(origin.x, origin.y, d_->width, d_->height));
  ASSERT_TRUE(copy);
  int compared = 0;
  for (int32_t y = 0; y < d_->height; ++y)
    for (int32_t x = 0; x < d_->width; ++x) {
      const uint32_t p = at(d_, x, y);
      if ((p >> 24) != 255) continue;
      const platform::Rgb c = copy->decode(copy->pixel({x, y}));
      ASSERT_EQ(c, (platform::Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)})) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, d_->width * d_->height / 2);
}

TEST_F(LayeredWindow, ATransparentRedrawShowsItsRectangleOrAfterAMoveTheWholeSurface) {
  ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  int32_t before = layered_flushes().updates;
  const QeRect r{w_->x + 20, w_->y + 10, 30, 20};
  update_transparent_window(&r, w_, 1);
  EXPECT_EQ(layered_flushes().updates, before + 1);
  EXPECT_EQ(layered_flushes().last_dirty, platform::Rect::from_xywh(20, d_->height - 30, 30, 20));
  // Nothing of the area on the window: nothing drawn, nothing shown.
  const QeRect away{w_->x - 100, w_->y, 50, 50};
  update_transparent_window(&away, w_, 1);
  EXPECT_EQ(layered_flushes().updates, before + 1);
  EXPECT_EQ(buffer_drawing_window(), nullptr);

  // The tree moved: the whole surface, and the record takes the new frame.
  head(tree_)->x += 30;
  head(tree_)->y -= 20;
  const QeRect old{w_->x, w_->y, w_->w, w_->h};
  before = layered_flushes().updates;
  update_transparent_window(nullptr, w_, 1);
  EXPECT_EQ(layered_flushes().updates, before + 1);
  EXPECT_EQ(layered_flushes().last_dirty, platform::Rect::from_xywh(0, 0, d_->width, d_->height));
  EXPECT_EQ(w_->x, old.x + 30);
  EXPECT_EQ(w_->y, old.y - 20);
  EXPECT_EQ(display().client_rect(platform::WindowId(window_))->left, old.x + 30);
}

TEST_F(LayeredWindow, TheWindowManagerMovingTheWindowMovesTheTreeBeforeTheNextUpdate) {
  ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  const int32_t x = w_->x, y = w_->y, tree_x = head(tree_)->x, tree_y = head(tree_)->y;
  const platform::Rect client = *display().client_rect(platform::WindowId(window_));
  ASSERT_TRUE(display().set_geometry(platform::WindowId(window_), client.translated(15, 10)));
  ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  EXPECT_EQ(w_->x, x + 15);
  EXPECT_EQ(w_->y, y - 10);  // server y grows upwards
  EXPECT_EQ(head(tree_)->x, tree_x + 15);
  EXPECT_EQ(head(tree_)->y, tree_y - 10);
}

TEST_F(LayeredWindow, BufferDrawingRunsOnceAndPutsTheRecordBack) {
  const int32_t x = w_->x, y = w_->y, tree_x = head(tree_)->x;
  void* first = save_window_rec(w_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cur_shadow_display, d_);
  EXPECT_EQ(w_->x, 0);
  EXPECT_EQ(head(tree_)->x, tree_x - x);
  EXPECT_EQ(save_window_rec(w_), nullptr);  // one at a time
  restore_window_rec();
  EXPECT_EQ(cur_shadow_display, nullptr);
  EXPECT_EQ(w_->x, x);
  EXPECT_EQ(w_->y, y);
  EXPECT_EQ(head(tree_)->x, tree_x);
  restore_window_rec();  // none runs: nothing
  EXPECT_EQ(w_->x, x);

  // Without its save record, drawing goes to the screen.
  mem_inject_failures(1);
  EXPECT_EQ(save_window_rec(w_), nullptr);
  mem_inject_failures(0);
  EXPECT_EQ(cur_shadow_display, nullptr);
  EXPECT_EQ(w_->x, x);
}

TEST_F(LayeredWindow, FreeingTheBufferTakesTheShapeAway) {
  const platform::Region corner(platform::Rect::from_xywh(0, 0, 5, 5));
  const platform::WindowId id = platform::WindowId(window_);
  ASSERT_TRUE(display().set_shape(id, &corner));
  fill(0xff0000ff);
  ASSERT_EQ(flush_shadow_display(w_, nullptr, 0), 1);
  const platform::Point p = screen(d_->width - 10, 20);
  EXPECT_NE(display().window_at(p).window, uint32_t(window_));
  free_window_buffer(w_);
  EXPECT_EQ(window_surface(w_), nullptr);
  EXPECT_EQ(display().window_at(p).window, uint32_t(window_));
  EXPECT_EQ(flush_shadow_display(w_, nullptr, 0), 0);  // no surface: nothing
}

TEST_F(WindowSurface, ASurfaceThatCannotBeHadLeavesTheWindowDrawnDirectly) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  window_rec* w = record(window);
  error_word = 0;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  mem_inject_failures(1, 1);  // the record comes, its pixels do not
  EXPECT_EQ(create_window_buffer(w, 200, 120), -1);
  mem_inject_failures(0);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("calloc(size="), std::string::npos) << out;
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(window_surface(w), nullptr);
  head(tree)->attr |= 0x1000;
  EXPECT_EQ(save_window_rec(w), nullptr);
  EXPECT_EQ(cur_shadow_display, nullptr);
}

TEST_F(WindowSurface, OnThe8BitDisplayOnlyTreesWithAServerFrameAreBuffered) {
  close_display();
  const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600x8"};
  ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
  const int32_t tree = window_tree(100, 100, 200, 120);
  head(tree)->attr |= 0x1000;
  EXPECT_EQ(get_window_buffer_mode(head(tree)), 0);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  EXPECT_EQ(window_surface(record(window)), nullptr);
  head(tree)->attr |= 0x800;
  EXPECT_EQ(get_window_buffer_mode(head(tree)), 7);
}

TEST(PremultiplyRow, ZeroAndFullAlphaAreExactAndTheRestGoesThroughTheBlendTable) {
  make_blend_table();
  const uint8_t in[] = {10, 20, 30, 0, 10, 20, 30, 255, 255, 128, 2, 128, 200, 100, 50, 1};
  uint8_t out[sizeof in];
  premultiply_row(in, out, 4);
  const uint8_t want[] = {0, 0, 0, 0, 10, 20, 30, 255, 127, 64, 1, 128, 0, 0, 0, 1};
  EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(want)));
  EXPECT_EQ(dwm_blur_window(0, 1), 0);
}

// Runs of opaque pixels are copied whole: rows where they start, end and
// break off at every place give what the pixels give one by one.
TEST(PremultiplyRow, RunsOfOpaquePixelsComeOutAsThePixelsOneByOne) {
  make_blend_table();
  const auto& table = blend_table();
  for (const char* alphas : {"FFFF80FFFFFF00FF", "80FFFFFFFFFFFFFF", "FFFFFFFFFFFFFF01", "FF00FF80FF", "FFFFFFFF"}) {
    SCOPED_TRACE(alphas);
    std::vector<uint8_t> in;
    for (size_t i = 0; alphas[i]; i += 2) {
      const uint8_t a = uint8_t(std::stoi(std::string(alphas + i, 2), nullptr, 16));
      in.insert(in.end(), {uint8_t(i * 7), uint8_t(200 - i), uint8_t(i * 13), a});
    }
    std::vector<uint8_t> out(in.size(), 0xEE), want(in.size());
    for (size_t p = 0; p < in.size(); p += 4) {
      const uint8_t a = in[p + 3];
      for (int c = 0; c < 3; ++c) want[p + c] = a == 255 ? in[p + c] : a == 0 ? 0 : table[a][in[p + c]];
      want[p + 3] = a;
    }
    premultiply_row(in.data(), out.data(), in.size() / 4);
    EXPECT_EQ(out, want);
  }
}

}  // namespace
}  // namespace qe::test
