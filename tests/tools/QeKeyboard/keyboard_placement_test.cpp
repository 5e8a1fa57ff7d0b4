#include "tools/QeKeyboard/keyboard_placement.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qe {
namespace {

TEST(Placement, RectOverlap) {
  const struct {
    Rect a, b;
    int result;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 5, 5}, 0},
      {{0, 0, 10, 10}, {9, 9, 5, 5}, 1},
      {{0, 0, 10, 10}, {2, 2, 5, 5}, 2},
      {{10, 10, -10, -10}, {2, 2, 5, 5}, 2},  // negative sizes normalised
      {{0, 0, 10, 10}, {7, 7, -5, -5}, 2},
      {{2, 2, 5, 5}, {0, 0, 10, 10}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(rect_overlap(c.a, c.b), c.result);
}

TEST(Placement, MonitorHoldsThePointStrictlyInside) {
  const std::vector<Rect> monitors = {{0, 0, 800, 600}, {0, 600, 800, 600}};
  EXPECT_EQ(monitor_index_at(monitors, 1, 1), 0);
  EXPECT_EQ(monitor_index_at(monitors, 0, 1), -1);
  EXPECT_EQ(monitor_index_at(monitors, 10, 600), -1);
  EXPECT_EQ(monitor_index_at(monitors, 10, 601), 1);
  // A wide, low window on the upper monitor: its centre is there; adding
  // half the width to y as well would pick the lower one.
  const Rect window{100, 400, 600, 40};
  int px = 0, py = 0;
  window_centre(window, px, py);
  EXPECT_EQ(monitor_index_at(monitors, px, py), 0);
  EXPECT_EQ(monitor_index_at(monitors, window.x + window.w / 2, window.y + window.w / 2), 1);
}

TEST(Placement, AttachedGoesAboveOrBelowTheField) {
  const struct {
    const char* what;
    int x, y, h;
    bool list_box;
    int left, top;
    bool below, top_of_screen;
  } cases[] = {
      {"room above", 100, 400, 20, false, 100, 400 - 200 - 10, false, false},
      {"field near the top", 100, 50, 20, false, 100, 50 + 20 + 10, true, false},
      {"right edge", 700, 400, 20, false, 800 - 300, 190, false, false},
      {"left of the screen", -40, 400, 20, false, 0, 190, false, false},
      {"list box with no room below", 100, 150, 400, true, 100, 0, true, true},
      {"list box with room below", 100, 50, 20, true, 100, 80, true, false},
  };
  for (const auto& c : cases) {
    const AttachedPlace p = place_attached(c.x, c.y, c.h, 300, 200, 10, 800, 600, c.list_box);
    EXPECT_EQ(p.left, c.left) << c.what;
    EXPECT_EQ(p.top, c.top) << c.what;
    EXPECT_EQ(p.below, c.below) << c.what;
    EXPECT_EQ(p.top_of_screen, c.top_of_screen) << c.what;
  }
}

TEST(Placement, FollowingTheFocus) {
  const Rect kb{100, 300, 300, 200};
  // Keyboard above a field far below: moves only when asked.
  FollowPlace p = follow_focus(kb, {50, 560, 100, 20}, 0, 800, 0);
  EXPECT_FALSE(p.move);
  EXPECT_EQ(p.top, 360);
  EXPECT_EQ(p.left, 50);
  EXPECT_TRUE(follow_focus(kb, {50, 560, 100, 20}, 0, 800, 1).move);
  // A covered field: the keyboard moves above it, kept on the screen.
  p = follow_focus(kb, {600, 350, 100, 20}, 0, 800, 0);
  EXPECT_FALSE(p.move);
  p = follow_focus(kb, {550, 350, 100, 20}, 0, 800, 0);
  EXPECT_FALSE(p.move);
  p = follow_focus(kb, {390, 350, 100, 20}, 0, 800, 0);
  EXPECT_TRUE(p.move);
  EXPECT_EQ(p.top, 150);
  EXPECT_EQ(p.left, 390);
  p = follow_focus(kb, {390, 350, 100, 20}, 0, 600, 0);
  EXPECT_EQ(p.left, 300);
  p = follow_focus(kb, {-10, 100, 50, 20}, 0, 800, 1);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.top, 120);
}

TEST(Placement, SizeFromVariablesOptionsAndScaling) {
  struct Case {
    const char* what;
    SizeRequest r;
    bool resize;
    int width, height;
    long stored;
  };
  const Case cases[] = {
      {"nothing", {}, false, 0, 0, 0},
      {"height variable alone sizes both", {nullptr, "70%", nullptr, nullptr, 0}, true, 560, 210, 70},
      {"variable wins over the option", {"50%", nullptr, "100", "100", 0}, true, 400, 150, 50},
      {"options in pixels", {nullptr, nullptr, "500", "250", 0}, true, 500, 250, 0},
      {"option height alone", {nullptr, nullptr, nullptr, "50%", 0}, true, 800, 150, 0},
      {"stored scaling", {nullptr, nullptr, nullptr, nullptr, 110}, true, 880, 330, 110},
      {"stored scaling lowered to the monitor", {nullptr, nullptr, nullptr, nullptr, 200}, true, 1024, 384, 200},
      {"variable drops stored scaling", {"100%", nullptr, nullptr, nullptr, 150}, true, 800, 300, 100},
      {"50-digit option", {nullptr, nullptr, "99999999999999999999999999999999999999999999999999", nullptr, 0},
       true, 2147483647, 300, 0},
  };
  for (const Case& c : cases) {
    const SizeResult s = compute_size(c.r, 800, 300, 1024, 768);
    EXPECT_EQ(s.resize, c.resize) << c.what;
    if (!c.resize) continue;
    EXPECT_EQ(s.width, c.width) << c.what;
    EXPECT_EQ(s.height, c.height) << c.what;
    EXPECT_EQ(s.stored_scaling, c.stored) << c.what;
  }
}

TEST(Placement, FontChoice) {
  struct Case {
    const char* what;
    FontRequest r;
    bool apply;
    int height, type;
  };
  const Case cases[] = {
      {"none", {}, false, -1, -1},
      {"-fh=40 ignored, -ft=32 applied", {"40", "32", nullptr, nullptr, nullptr, nullptr}, true, -1, 32},
      {"-fh= over the variable", {"20", nullptr, "12", nullptr, nullptr, nullptr}, true, 20, -1},
      {"variable over the option", {nullptr, nullptr, "10", "Courier", "30", "times"}, true, 10, 32},
      {"option names", {nullptr, nullptr, nullptr, nullptr, "8", "dereded"}, true, 8, 0},
      {"unknown name", {nullptr, nullptr, nullptr, "comic", "7", nullptr}, true, -1, -1},
  };
  for (const Case& c : cases) {
    const FontChoice f = choose_fonts(c.r);
    EXPECT_EQ(f.apply, c.apply) << c.what;
    EXPECT_EQ(f.height, c.height) << c.what;
    EXPECT_EQ(f.type, c.type) << c.what;
  }
  const struct {
    const char* name;
    int type;
  } names[] = {{"helvetica", 16}, {"SansSerif", 56}, {"serif", 48}, {"times", 8}, {"courier", 32}, {"dereded", 0}};
  for (const auto& n : names) EXPECT_EQ(font_type_from_name(n.name), n.type) << n.name;
}

TEST(Placement, SmallScreenDefaultsOnlyWhereUnset) {
  const char* vars[] = {"KEYBOARD_WIDTH", "KEYBOARD_HEIGHT", "KEYBOARD_FONTHEIGHT"};
  const struct {
    int width;
    const char* preset_width;
    const char* expect[3];
  } cases[] = {
      {480, nullptr, {"70%", "70%", "10"}},
      {240, nullptr, {"55%", "70%", "10"}},
      {480, "300", {"300", "70%", "10"}},
      {640, nullptr, {nullptr, nullptr, nullptr}},
  };
  for (const auto& c : cases) {
    for (const char* v : vars) ::unsetenv(v);
    if (c.preset_width) ::setenv("KEYBOARD_WIDTH", c.preset_width, 1);
    put_small_screen_defaults(c.width);
    for (int i = 0; i < 3; ++i) {
      const char* got = std::getenv(vars[i]);
      EXPECT_STREQ(got, c.expect[i]) << c.width << " " << vars[i];
    }
  }
  for (const char* v : vars) ::unsetenv(v);
}

TEST(Placement, DecimalNumbersSaturate) {
  const struct {
    const char* text;
    long value;
  } cases[] = {{"  42x", 42}, {"-7", -7}, {"+5", 5}, {"", 0}, {"abc", 0},
               {"123456789012345678901234567890", 2147483647}, {"-99999999999999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
}

// The settings window hangs from the settings key: right edges and bottoms
// meet, and the monitor's edges hold it.
TEST(Placement, SettingsWindowBesideTheSettingsKey) {
  const Rect key{616, 88, 36, 36};  // from the keyboard's top left
  const struct {
    const char* what;
    Rect kb;
    int x, y;
  } cases[] = {
      {"room on all sides", {100, 500, 908, 212}, 100 + 652 - 340, 500 + 124 - 236},
      {"keyboard at the top", {100, 0, 908, 212}, 100 + 652 - 340, 0},
      {"keyboard off the left", {-600, 500, 908, 212}, 0, 500 + 124 - 236},
      {"keyboard past the right", {900, 500, 908, 212}, 1024 - 340, 500 + 124 - 236},
  };
  for (const auto& c : cases) {
    const Rect r = settings_place(c.kb, key, 340, 236, 1024, 768);
    EXPECT_EQ(r.x, c.x) << c.what;
    EXPECT_EQ(r.y, c.y) << c.what;
    EXPECT_EQ(r.w, 340) << c.what;
  }
}

}  // namespace
}  // namespace qe
