// The display in memory: composition, depths, the option that configures it
// and the choice of backend.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

using test::screen_pixel;

constexpr Rgb kGreenish{10, 200, 30};
constexpr Rgb kDesktop{0, 0, 0};

// The demo window: client area x 50, y 60, 200 × 100, filled and flushed.
WindowId show_demo(Display& d) {
  const WindowId w = d.create_window(Rect::from_xywh(50, 60, 200, 100), WindowKind::Normal, u"qe-demo");
  d.show(w, ShowCommand::Show);
  d.client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 200, 100), kGreenish);
  d.flush();
  return w;
}

TEST(DisplayMemory, DemoWindowIsComposedOverTheDesktopAndHidesAgain) {
  auto d = display_open_memory();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name(), "RAM");
  const WindowId w = show_demo(*d);
  EXPECT_EQ(screen_pixel(*d, 60, 70), kGreenish);
  EXPECT_EQ(screen_pixel(*d, 10, 10), kDesktop);
  EXPECT_EQ(screen_pixel(*d, 249, 159), kGreenish);  // last pixel inside
  EXPECT_EQ(screen_pixel(*d, 250, 160), kDesktop);   // half-open: outside
  d->show(w, ShowCommand::Hide);
  EXPECT_EQ(screen_pixel(*d, 60, 70), kDesktop);
}

TEST(DisplayMemory, DrawingShowsOnlyAfterFlush) {
  auto d = display_open_memory();
  const WindowId w = show_demo(*d);
  d->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 20, 20), Rgb{255, 0, 0});
  EXPECT_EQ(screen_pixel(*d, 60, 70), kGreenish);
  d->flush();
  EXPECT_EQ(screen_pixel(*d, 60, 70), (Rgb{255, 0, 0}));
}

// Composed when read, the screen shows after each step what composing at every
// flush shows: the same steps on both, everything drawn flushed before a read.
TEST(DisplayMemory, ComposingOnReadShowsWhatComposingAtFlushShows) {
  using Step = void (*)(Display&, WindowId lower, WindowId upper);
  const Step steps[] = {
      [](Display&, WindowId, WindowId) {},
      [](Display& d, WindowId, WindowId upper) { d.show(upper, ShowCommand::Hide); },
      [](Display& d, WindowId, WindowId upper) {
        d.show(upper, ShowCommand::Show);
        d.set_geometry(upper, Rect::from_xywh(120, 90, 30, 40));
      },
      [](Display& d, WindowId lower, WindowId) { d.set_opacity(lower, 128); },
      [](Display& d, WindowId, WindowId) { d.screen_xor_outline(Rect::from_xywh(40, 50, 100, 80)); },
      [](Display& d, WindowId, WindowId upper) { d.destroy_window(upper); },
      [](Display& d, WindowId lower, WindowId) {
        // More separate changes than the stale list keeps.
        for (int i = 0; i < 90; ++i)
          d.client_canvas(lower)->fill_rect(Rect::from_xywh(i * 2 % 200, i % 7 * 13, 1, 1), Rgb{uint8_t(i), 9, 9});
      },
  };
  const Rect area = Rect::from_xywh(0, 0, 320, 240);
  for (size_t n = 0; n < std::size(steps); ++n) {
    MemoryConfig lazy_config;
    lazy_config.compose_on_read = true;
    auto eager = display_open_memory(), lazy = display_open_memory(lazy_config);
    std::vector<std::unique_ptr<Surface>> shots[2];
    for (Display* d : {eager.get(), lazy.get()}) {
      const WindowId lower = show_demo(*d);
      const WindowId upper = d->create_window(Rect::from_xywh(70, 80, 40, 30), WindowKind::Normal);
      d->show(upper, ShowCommand::Show);
      d->client_canvas(upper)->fill_rect(Rect::from_xywh(0, 0, 40, 30), Rgb{0, 0, 255});
      d->flush();
      // A read of a part composes that part only; the rest waits for the next.
      auto& out = shots[d == lazy.get()];
      out.push_back(d->read_screen(Rect::from_xywh(60, 70, 8, 8)));
      for (size_t i = 0; i <= n; ++i) steps[i](*d, lower, upper);
      d->flush();
      out.push_back(d->read_screen(area));
    }
    for (size_t k = 0; k < 2; ++k) {
      ASSERT_TRUE(shots[0][k] && shots[1][k]);
      const Surface &a = *shots[0][k], &b = *shots[1][k];
      for (int32_t y = 0; y < a.height(); ++y)
        ASSERT_EQ(std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 4), 0)
            << "steps " << n << " read " << k << " row " << y;
    }
  }
}

TEST(DisplayMemory, DepthSixteenShowsTheQuantisedColour) {
  MemoryConfig c;
  c.depth = 16;
  auto d = display_open_memory(c);
  show_demo(*d);
  // 5-6-5 keeps the top bits and widens by repeating them: 10 -> 8, 200 -> 203, 30 -> 24.
  EXPECT_EQ(screen_pixel(*d, 60, 70), (Rgb{8, 203, 24}));
  EXPECT_EQ(d->screen().depth, 16);
}

TEST(DisplayMemory, UpperWindowCoversLowerAndUncoversOnDestroy) {
  auto d = display_open_memory();
  const WindowId lower = show_demo(*d);
  const WindowId upper = d->create_window(Rect::from_xywh(55, 65, 10, 10), WindowKind::Normal);
  d->show(upper, ShowCommand::Show);
  d->client_canvas(upper)->fill_rect(Rect::from_xywh(0, 0, 10, 10), Rgb{0, 0, 255});
  d->flush();
  EXPECT_EQ(screen_pixel(*d, 60, 70), (Rgb{0, 0, 255}));
  EXPECT_TRUE(d->destroy_window(upper));
  EXPECT_EQ(screen_pixel(*d, 60, 70), kGreenish);
  EXPECT_TRUE(d->visible(lower));
}

// A translucent window over a white one: each channel shows
// (window x alpha + 255 x (255 - alpha)) / 255, rounded to the nearest.
TEST(DisplayMemory, WindowOpacityBlendsOverWhatLiesBeneath) {
  struct Case {
    uint8_t alpha;
    Rgb window, shown;
  } cases[] = {
      {128, {0, 0, 0}, {127, 127, 127}},
      {128, {255, 255, 255}, {255, 255, 255}},
      {128, {64, 128, 200}, {159, 191, 227}},
      {128, {255, 0, 0}, {255, 127, 127}},
      {64, {0, 0, 0}, {191, 191, 191}},
      {1, {0, 0, 0}, {254, 254, 254}},
      {0, {0, 0, 0}, {255, 255, 255}},
      {255, {64, 128, 200}, {64, 128, 200}},
  };
  auto d = display_open_memory();
  const WindowId white = d->create_window(Rect::from_xywh(40, 40, 100, 100), WindowKind::Normal);
  d->show(white, ShowCommand::Show);
  d->client_canvas(white)->fill_rect(Rect::from_xywh(0, 0, 100, 100), Rgb{255, 255, 255});
  // Half over the white window, half over the black desktop.
  const WindowId glass = d->create_window(Rect::from_xywh(120, 60, 40, 20), WindowKind::Normal);
  d->show(glass, ShowCommand::Show);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.alpha));
    d->client_canvas(glass)->fill_rect(Rect::from_xywh(0, 0, 40, 20), c.window);
    d->flush();
    ASSERT_TRUE(d->set_opacity(glass, c.alpha));
    EXPECT_EQ(screen_pixel(*d, 125, 70), c.shown);
    const auto over_black = [&](uint8_t v) { return uint8_t((v * c.alpha + 127) / 255); };
    EXPECT_EQ(screen_pixel(*d, 150, 70), (Rgb{over_black(c.window.r), over_black(c.window.g), over_black(c.window.b)}));
    EXPECT_EQ(screen_pixel(*d, 100, 70), (Rgb{255, 255, 255})) << "beside the window";
  }
  // Drawing into the translucent window is blended as it is presented.
  ASSERT_TRUE(d->set_opacity(glass, 128));
  d->client_canvas(glass)->fill_rect(Rect::from_xywh(0, 0, 40, 20), Rgb{0, 0, 0});
  d->flush();
  EXPECT_EQ(screen_pixel(*d, 125, 70), (Rgb{127, 127, 127}));
  ASSERT_TRUE(d->set_opacity(glass, 255));
  EXPECT_EQ(screen_pixel(*d, 125, 70), (Rgb{0, 0, 0}));
}

TEST(DisplayMemory, EightBitDisplayShowsTranslucentWindowsOpaque) {
  MemoryConfig c;
  c.depth = 8;
  auto d = display_open_memory(c);
  const WindowId w = d->create_window(Rect::from_xywh(10, 10, 20, 20), WindowKind::Normal);
  d->show(w, ShowCommand::Show);
  d->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 20, 20), Rgb{255, 255, 255});
  d->flush();
  ASSERT_TRUE(d->set_opacity(w, 128));
  EXPECT_EQ(screen_pixel(*d, 15, 15), (Rgb{255, 255, 255}));
}

TEST(DisplayMemory, HiddenKindIsNeverShown) {
  auto d = display_open_memory();
  const WindowId w = d->create_window(Rect::from_xywh(0, 0, 1, 1), WindowKind::Hidden);
  ASSERT_NE(w, kNoWindow);
  EXPECT_TRUE(d->show(w, ShowCommand::Show));
  EXPECT_FALSE(d->visible(w));
}

TEST(DisplayMemory, WindowIdsFitInt32FieldsAndAreNeverReused) {
  auto d = display_open_memory();
  std::vector<WindowId> seen;
  for (int i = 0; i < 3; ++i) {
    const WindowId w = d->create_window(Rect::from_xywh(0, 0, 5, 5), WindowKind::Normal);
    EXPECT_GT(w, 2000u);
    EXPECT_LT(w, 0x80000000u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), w), 0);
    seen.push_back(w);
    d->destroy_window(w);
  }
  EXPECT_EQ(seen[0], 0x00400001u);
}

TEST(DisplayMemory, MonitorsComeFromTheConfiguration) {
  auto plain = display_open_memory();
  ASSERT_EQ(plain->screen().monitors.size(), 1u);
  EXPECT_EQ(plain->screen().monitors[0].area, Rect::from_xywh(0, 0, 1024, 768));
  EXPECT_EQ(plain->screen().monitors[0].work, Rect::from_xywh(0, 0, 1024, 768));

  MemoryConfig c;
  c.monitors = {{Rect::from_xywh(-1280, 0, 1280, 1024), Rect::from_xywh(-1280, 0, 1280, 984)},
                {Rect::from_xywh(0, 0, 1024, 768), Rect::from_xywh(0, 0, 1024, 768)}};
  c.keyboard_language = 0x0407;
  auto two = display_open_memory(c);
  EXPECT_EQ(two->screen().monitors, c.monitors);
  EXPECT_EQ(two->keyboard_language(), 0x0407);
}

// ---------------------------------------------------------------------------
// The "-vga=" option.

struct VgaCase {
  std::vector<std::string> args;
  Size size;
  int depth;
  bool reported;
};

class DisplayVgaOption : public ::testing::TestWithParam<VgaCase> {};

TEST_P(DisplayVgaOption, GivesSizeAndDepth) {
  const VgaCase& c = GetParam();
  std::vector<char*> argv{const_cast<char*>("Sarvint9")};
  for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  ::testing::internal::CaptureStderr();
  const MemoryConfig config = memory_config_from_args(int(argv.size()), argv.data());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(config.size, c.size);
  EXPECT_EQ(config.depth, c.depth);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.reported ? 1 : 0) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayVgaOption,
    ::testing::Values(VgaCase{{}, {1024, 768}, 32, false}, VgaCase{{"-vga=800x600"}, {800, 600}, 32, false},
                      VgaCase{{"-ram", "-vga=640x480x8"}, {640, 480}, 8, false},
                      VgaCase{{"-vga=640x480x16"}, {640, 480}, 16, false},
                      VgaCase{{"-vga=1x32767x24"}, {1, 32767}, 24, false},
                      VgaCase{{"-vga=800"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=800x"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=x600"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=800x600x"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=800x600x4"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=0x600"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=32768x600"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=99999999999x1"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=800x600x32x"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=-800x600"}, {1024, 768}, 32, true},
                      VgaCase{{"-vga=800x600", "-vga=bad"}, {800, 600}, 32, false},
                      // The server's own spelling with a slash, and a started
                      // program's options after "-e", which are not the server's.
                      VgaCase{{"/vga=800x600x16"}, {800, 600}, 16, false},
                      VgaCase{{"-ram", "-e", "prog", "-vga=640x480"}, {1024, 768}, 32, false},
                      VgaCase{{"-vga=640x480", "-e", "prog", "-vga=800x600"}, {640, 480}, 32, false},
                      VgaCase{{"-vgax=800x600"}, {1024, 768}, 32, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DisplayMemory, EightBitOptionOpensThePaletteDisplay) {
  char* argv[] = {const_cast<char*>("Sarvint9"), const_cast<char*>("-ram"),
                  const_cast<char*>("-vga=640x480x8")};
  auto d = display_open(3, argv);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->in_memory());
  const ScreenInfo s = d->screen();
  EXPECT_EQ(s.size, (Size{640, 480}));
  EXPECT_EQ(s.depth, 8);
  EXPECT_TRUE(s.palette);
}

// ---------------------------------------------------------------------------
// Which backend.

class DisplayChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* d = getenv("DISPLAY")) saved_ = d, had_ = true;
  }
  void TearDown() override {
    if (had_)
      setenv("DISPLAY", saved_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  std::unique_ptr<Display> open(std::vector<const char*> args, std::string* err) {
    args.insert(args.begin(), "Sarvint9");
    ::testing::internal::CaptureStderr();
    auto d = display_open(int(args.size()), const_cast<char**>(args.data()));
    *err = ::testing::internal::GetCapturedStderr();
    return d;
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(DisplayChoice, WithoutDisplayTheMemoryDisplayIsChosenSilently) {
  unsetenv("DISPLAY");
  std::string err;
  auto d = open({}, &err);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->in_memory());
  EXPECT_EQ(d->name(), "RAM");
  EXPECT_EQ(err, "");
}

TEST_F(DisplayChoice, DisplayNamingNoServerFallsBackWithOneMessage) {
  setenv("DISPLAY", ":4095", 1);
  std::string err;
  auto d = open({}, &err);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->in_memory());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(":4095"), std::string::npos);
}

TEST_F(DisplayChoice, RamOptionWinsOverAnAnsweringServer) {
  test::Xvfb x;
  ASSERT_TRUE(x.ok());
  setenv("DISPLAY", x.display().c_str(), 1);
  std::string err;
  auto ram = open({"-ram"}, &err);
  EXPECT_TRUE(ram->in_memory());
  auto slash = open({"/ram"}, &err);
  EXPECT_TRUE(slash->in_memory());
  auto real = open({}, &err);
  EXPECT_FALSE(real->in_memory());
  EXPECT_EQ(real->name(), x.display());
  // A started program's "-ram" is its own.
  auto program = open({"-e", "prog", "-ram"}, &err);
  EXPECT_FALSE(program->in_memory());
}

}  // namespace
}  // namespace qe::platform
