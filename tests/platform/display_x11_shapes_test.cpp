// Pointer shapes and screen changes of the X11 backend against an Xvfb of
// the test's own: the shape the server shows is read back through XFixes
// with the pointer over each window; work areas are changed with xprop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/x11/x11_cursors.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::run_output;
using test::Xvfb;

// What the X server shows as the pointer.
struct Sprite {
  int width = 0, height = 0, xhot = -1, yhot = -1;
  std::vector<uint32_t> pixels;
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

class DisplayX11Shapes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The theme every machine of the project has (scripts/setup.sh).
    setenv("XCURSOR_THEME", "Adwaita", 1);
    xvfb_ = new Xvfb();
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    display_ = display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
    x_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(x_);
    int event = 0, error = 0;
    ASSERT_TRUE(XFixesQueryExtension(x_, &event, &error));
  }
  void TearDown() override {
    loop_.reset();
    display_.reset();
    if (x_) XCloseDisplay(x_);
  }
  WindowId shown(const Rect& r) {
    const WindowId w = display_->create_window(r, WindowKind::Normal);
    display_->show(w, ShowCommand::Show);
    display_->flush();
    return w;
  }
  // The sprite with the pointer at a screen point.
  Sprite sprite_at(Point p) {
    (void)display_->pointer_position();  // a round trip: the display's requests are done
    XWarpPointer(x_, 0, DefaultRootWindow(x_), 0, 0, 0, 0, p.x, p.y);
    XSync(x_, False);
    Sprite s;
    XFixesCursorImage* image = XFixesGetCursorImage(x_);
    if (!image) return s;
    s.width = image->width, s.height = image->height, s.xhot = image->xhot, s.yhot = image->yhot;
    for (int i = 0; i < image->width * image->height; ++i) s.pixels.push_back(uint32_t(image->pixels[i]));
    XFree(image);
    return s;
  }
  // A window of the test's own showing `cursor`, and the sprite over it.
  Sprite sprite_of(::Cursor cursor) {
    const ::Window w = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 600, 500, 60, 60, 0, 0, 0);
    XDefineCursor(x_, w, cursor);
    XMapRaised(x_, w);
    XSync(x_, False);
    const Sprite s = sprite_at({630, 530});
    XDestroyWindow(x_, w);
    XSync(x_, False);
    return s;
  }

  static Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  ::Display* x_ = nullptr;
};
Xvfb* DisplayX11Shapes::xvfb_ = nullptr;

// A 32 x 32 image: opaque red on the diagonal, transparent elsewhere.
std::unique_ptr<Surface> red_diagonal() {
  auto s = Surface::create(PixelFormat::Argb8888Premul, {kCursorSide, kCursorSide});
  for (int32_t y = 0; y < kCursorSide; ++y)
    for (int32_t x = 0; x < kCursorSide; ++x)
      reinterpret_cast<uint32_t*>(s->row(y))[x] = x == y ? 0xffff0000u : 0;
  return s;
}

// How the visible pixels of a sprite lie: +1 along the line from top left to
// bottom right, -1 along the other diagonal, 0 for no diagonal.
double diagonal(const Sprite& s) {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if ((s.pixels[size_t(y * s.width + x)] >> 24) < 128) continue;
      n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
  if (n < 2) return 0;
  const double cov = sxy / n - sx / n * sy / n;
  const double vx = sxx / n - sx / n * sx / n, vy = syy / n - sy / n * sy / n;
  return vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0;
}

TEST_F(DisplayX11Shapes, ACreatedCursorShowsOnEveryOwnWindowAndOnOneMadeAfterwards) {
  const WindowId a = shown(Rect::from_xywh(20, 20, 100, 100));
  const WindowId b = shown(Rect::from_xywh(200, 20, 100, 100));
  const CursorId c = display_->cursor_create(*red_diagonal(), {16, 16});
  ASSERT_NE(c, kNoCursor);
  ASSERT_TRUE(display_->set_cursor(c));
  const WindowId later = shown(Rect::from_xywh(380, 20, 100, 100));
  ASSERT_TRUE(a && b && later);
  for (const Point p : {Point{70, 70}, Point{250, 70}, Point{430, 70}}) {
    const Sprite s = sprite_at(p);
    EXPECT_EQ(s.xhot, 16) << p.x;
    EXPECT_EQ(s.yhot, 16) << p.x;
    ASSERT_EQ(s.width, kCursorSide);
    EXPECT_EQ(s.pixels[5 * kCursorSide + 5], 0xffff0000u) << "the image in its colour";
    EXPECT_EQ(s.pixels[5 * kCursorSide + 6] >> 24, 0u);
  }
}

TEST_F(DisplayX11Shapes, AClampedHotSpotGivesACursorWithItsSpotInside) {
  shown(Rect::from_xywh(20, 20, 100, 100));
  const CursorId c = display_->cursor_create(*red_diagonal(), {-4, -2});
  ASSERT_NE(c, kNoCursor);
  ASSERT_TRUE(display_->set_cursor(c));
  const Sprite s = sprite_at({70, 70});
  EXPECT_EQ(s.xhot, 0);
  EXPECT_EQ(s.yhot, 0);
}

TEST_F(DisplayX11Shapes, DestroyingTheSetCursorShowsTheArrow) {
  shown(Rect::from_xywh(20, 20, 100, 100));
  ASSERT_TRUE(display_->set_cursor(display_->cursor_standard(StandardCursor::Arrow)));
  const Sprite arrow = sprite_at({70, 70});
  ASSERT_GT(arrow.width, 0);
  const CursorId c = display_->cursor_create(*red_diagonal(), {16, 16});
  ASSERT_TRUE(display_->set_cursor(c));
  ASSERT_NE(sprite_at({71, 70}), arrow);
  ASSERT_TRUE(display_->cursor_destroy(c));
  EXPECT_EQ(sprite_at({70, 70}), arrow);
}

TEST_F(DisplayX11Shapes, StandardShapesWithTheCursorLibraryLieAsTheirNamesSay) {
  shown(Rect::from_xywh(20, 20, 100, 100));
  struct Case {
    StandardCursor shape;
    double low, high;  // bounds of diagonal()
  };
  const Case cases[] = {
      {StandardCursor::SizeNWSE, 0.4, 1.0},
      {StandardCursor::SizeNESW, -1.0, -0.4},
      {StandardCursor::SizeWE, -0.2, 0.2},
      {StandardCursor::SizeNS, -0.2, 0.2},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(display_->set_cursor(display_->cursor_standard(c.shape)));
    const double d = diagonal(sprite_at({70, 70}));
    EXPECT_GE(d, c.low) << int(c.shape);
    EXPECT_LE(d, c.high) << int(c.shape);
  }
  // The theme's double arrow, not the core font's replacement.
  ASSERT_TRUE(display_->set_cursor(display_->cursor_standard(StandardCursor::SizeNWSE)));
  const Sprite themed = sprite_at({70, 70});
  const ::Cursor corner = XCreateFontCursor(x_, XC_bottom_right_corner);
  EXPECT_NE(themed, sprite_of(corner));
  XFreeCursor(x_, corner);
}

TEST_F(DisplayX11Shapes, WithoutTheCursorLibraryMissingShapesTakeTheCoreReplacements) {
  X11Cursors core(x_, DefaultRootWindow(x_), false);
  ASSERT_FALSE(core.xcursor());
  struct Case {
    StandardCursor shape;
    unsigned glyph;
  };
  const Case cases[] = {{StandardCursor::SizeNWSE, XC_bottom_right_corner},
                        {StandardCursor::SizeNESW, XC_bottom_left_corner},
                        {StandardCursor::No, XC_X_cursor},
                        {StandardCursor::SizeWE, XC_sb_h_double_arrow}};
  for (const Case& c : cases) {
    const ::Cursor ours = core.make(PointerShape{c.shape, {}, {}});
    const ::Cursor font = XCreateFontCursor(x_, c.glyph);
    ASSERT_TRUE(ours && font);
    EXPECT_EQ(sprite_of(ours), sprite_of(font)) << int(c.shape);
    XFreeCursor(x_, ours);
    XFreeCursor(x_, font);
  }
}

TEST_F(DisplayX11Shapes, WithoutTheCursorLibraryAnImageBecomesATwoColourCursor) {
  X11Cursors core(x_, DefaultRootWindow(x_), false);
  PointerShape shape;
  shape.hot = {16, 16};
  shape.pixels.assign(size_t(kCursorSide) * kCursorSide, 0);
  for (int32_t i = 0; i < kCursorSide; ++i) {
    shape.pixels[size_t(i) * kCursorSide + size_t(i)] = 0xffffffffu;               // white
    shape.pixels[size_t(i) * kCursorSide + size_t(kCursorSide - 1 - i)] = 0xff202020u;  // dark: black
  }
  shape.pixels[0] = 0xffff0000u;  // red: dark, so black
  const ::Cursor c = core.make(shape);
  ASSERT_TRUE(c);
  const Sprite s = sprite_of(c);
  XFreeCursor(x_, c);
  EXPECT_EQ(s.xhot, 16);
  EXPECT_EQ(s.yhot, 16);
  ASSERT_EQ(s.width, kCursorSide);
  EXPECT_EQ(s.pixels[size_t(5 * kCursorSide + 5)], 0xffffffffu);
  EXPECT_EQ(s.pixels[size_t(5 * kCursorSide + 26)], 0xff000000u);
  EXPECT_EQ(s.pixels[0], 0xff000000u);
  EXPECT_EQ(s.pixels[size_t(5 * kCursorSide + 6)] >> 24, 0u);
}

TEST_F(DisplayX11Shapes, SettingTheWorkAreaGivesOneScreenChangedAndTheNewArea) {
  RecordingSink sink(display_.get());
  run_output({"xprop", "-display", xvfb_->display(), "-root", "-format", "_NET_WORKAREA", "32c", "-set",
              "_NET_WORKAREA", "0,30,1024,700"});
  ASSERT_TRUE(test::wait_for(*loop_, sink, EventType::ScreenChanged));
  loop_->wait(200, sink);
  EXPECT_EQ(sink.count(EventType::ScreenChanged), 1);
  ASSERT_EQ(display_->screen().monitors.size(), 1u);
  EXPECT_EQ(display_->screen().monitors[0].work, Rect::from_xywh(0, 30, 1024, 700));

  sink.events.clear();
  run_output({"xprop", "-display", xvfb_->display(), "-root", "-remove", "_NET_WORKAREA"});
  ASSERT_TRUE(test::wait_for(*loop_, sink, EventType::ScreenChanged));
  EXPECT_EQ(display_->screen().monitors[0].work, Rect::from_xywh(0, 0, 1024, 768));
  EXPECT_FALSE(display_->reconfigure_memory(MemoryConfig{}));
}

TEST_F(DisplayX11Shapes, WithACompositorTheOutlineIsThinWindowsShownAndTakenAway) {
  // A compositor owns _NET_WM_CM_S0; XOR drawing would show nowhere.
  const ::Window owner = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(x_, XInternAtom(x_, "_NET_WM_CM_S0", False), owner, CurrentTime);
  XSync(x_, False);
  const Rect outline = Rect::from_xywh(300, 300, 20, 10);
  const Rect area = Rect::from_xywh(295, 295, 30, 20);
  auto before = display_->read_screen(area);
  ASSERT_TRUE(display_->screen_xor_outline(outline, 2));
  auto shown = display_->read_screen(area);
  ASSERT_TRUE(display_->screen_xor_outline(outline, 2));
  auto after = display_->read_screen(area);
  XDestroyWindow(x_, owner);
  XSync(x_, False);
  ASSERT_TRUE(before && shown && after);
  auto px = [](const Surface& s, int32_t x, int32_t y) {
    return reinterpret_cast<const uint32_t*>(s.row(y - 295))[x - 295] & 0xffffffu;
  };
  struct Probe {
    Point at;
    uint32_t colour;
  };
  const Probe probes[] = {{{300, 300}, 0x000000}, {{301, 300}, 0xffffff}, {{301, 301}, 0x000000},
                          {{302, 301}, 0xffffff}, {{319, 309}, 0x000000}, {{310, 305}, 0x1000000}};
  for (const Probe& p : probes) {
    const uint32_t want = p.colour == 0x1000000 ? px(*before, p.at.x, p.at.y) : p.colour;
    EXPECT_EQ(px(*shown, p.at.x, p.at.y), want) << p.at.x << "," << p.at.y;
  }
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      ASSERT_EQ(px(*after, x, y), px(*before, x, y)) << x << "," << y;
}

TEST_F(DisplayX11Shapes, ANewScreenSizeGivesScreenChangedAndTheNewSize) {
  RecordingSink sink(display_.get());
  const ::Window root = DefaultRootWindow(x_);
  // Xvfb's one CRTC covers the screen: it goes off while the screen is smaller.
  XRRScreenResources* res = XRRGetScreenResources(x_, root);
  ASSERT_TRUE(res && res->ncrtc == 1);
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(x_, res, res->crtcs[0]);
  ASSERT_TRUE(crtc);
  const int mm_w = DisplayWidthMM(x_, 0), mm_h = DisplayHeightMM(x_, 0);
  // The suite's later tests get their screen back.
  struct Restore {
    ::Display* x;
    XRRScreenResources* res;
    XRRCrtcInfo* crtc;
    int mm_w, mm_h;
    ~Restore() {
      XRRSetScreenSize(x, DefaultRootWindow(x), 1024, 768, mm_w, mm_h);
      XRRSetCrtcConfig(x, res, res->crtcs[0], CurrentTime, crtc->x, crtc->y, crtc->mode, crtc->rotation,
                       crtc->outputs, crtc->noutput);
      XSync(x, False);
      XRRFreeCrtcInfo(crtc);
      XRRFreeScreenResources(res);
    }
  } restore{x_, res, crtc, mm_w, mm_h};
  XRRSetCrtcConfig(x_, res, res->crtcs[0], CurrentTime, 0, 0, 0, RR_Rotate_0, nullptr, 0);
  XRRSetScreenSize(x_, root, 800, 600, mm_w, mm_h);
  XSync(x_, False);
  for (int round = 0; round < 100 && display_->screen().size != Size{800, 600}; ++round)
    loop_->wait(50, sink);
  EXPECT_GE(sink.count(EventType::ScreenChanged), 1);
  EXPECT_EQ(display_->screen().size, (Size{800, 600}));
}

}  // namespace
}  // namespace qe::platform
