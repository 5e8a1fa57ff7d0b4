// Named elements operated in this process beyond plain sliders: knobs along
// paths, the pointer kept near what is dragged, radio groups of boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/standin_recording.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/gbox_events.h"
#include "server/vector/gbox/knob_paths.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/win32/pointer_poll.h"
#include "tests/server/vector/gbox/gbox_element_fixture.h"

namespace qe::test {
namespace {

class GboxKnobs : public GboxElements {
 protected:
  // A named element over positions 0..100 and values first..last, operated
  // by `mode`, drawn as a square of 10 from (sx, sy).
  static void ranged(std::vector<vector_element>& out, vector_element n, uint8_t mode, int32_t first, int32_t last,
                     int32_t sx = 20, int32_t sy = 20) {
    out.push_back(el(kVAnimationReference, 0, 0, 7, halves(0, 100), 0));
    out.push_back(n);
    out.push_back(el(kVAnimateMode, mode, 0, 0, halves(first, last), halves(0, first)));
    out.push_back(el(kVPos, 0, 0, 0, sx, sy));
    out.push_back(el(kVRect, 3, 0, 0, sx + 10, sy + 10));
  }
  void load(int32_t n, std::vector<vector_element>& elements) {
    rec(n)->elements = elements.data();
    rec(n)->element_count = static_cast<int32_t>(elements.size());
    gbox_index_elements(obj(n), rec(n));
    rec(n)->stored[kGboxFlagsWord] |= kGboxAnimations;
  }
  gbox_name_entry& entry(const char* n, int32_t box = 11) { return rec(box)->entries[gbox_find_name(rec(box), n)]; }
  // Gives the entry a path through the points (picture units).
  void path(gbox_name_entry& e, std::initializer_list<std::pair<int32_t, int32_t>> points) {
    e.path_count = int32_t(points.size());
    e.path = static_cast<int32_t*>(mem_alloc(long(points.size()) * kPathWords * long(sizeof(int32_t))));
    int32_t i = 0;
    for (auto [x, y] : points) e.path[kPathWords * i] = x, e.path[kPathWords * i + 1] = y, ++i;
  }
  QeRect work(int32_t n = 11) {
    area_rec a;
    EXPECT_GE(calc_obj_work_area(obj(n), &a, -1, -1), 0);
    return a.rect[kAreaClient];
  }
  // The screen point of picture (x, y) at zoom 1.
  std::pair<int32_t, int32_t> picture(int32_t x, int32_t y, int32_t n = 11) { return {work(n).x + x, work(n).y + y}; }

  std::vector<vector_element> elements_, others_;
};

// A square path open at one corner (ends 10 apart, length 310) or closed there.
struct PathCase {
  const char* what;
  bool closed;
  int32_t final_pos;
};

class GboxPathKnobs : public GboxKnobs, public ::testing::WithParamInterface<PathCase> {};

TEST_P(GboxPathKnobs, AJumpAcrossTheEndsOfAnOpenPathStaysAtTheEnd) {
  const PathCase& c = GetParam();
  ASSERT_TRUE(window({{QE_G_BOX, 11, {50, -150, 200, 120}, 0x9}}));
  ranged(elements_, name("dial", halves(0, 100)), 1, 0, 100, 5, 5);
  load(11, elements_);
  gbox_name_entry& e = entry("dial");
  if (c.closed) path(e, {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}});
  else path(e, {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 20}});
  auto [x0, y0] = picture(10, 10);
  auto [xe, ye] = picture(10, 22);  // near the last point
  auto [xs, ys] = picture(12, 11);  // near the first point
  std::vector<int32_t> seen;
  each_tick = [&] {
    if (seen.empty() || seen.back() != entry("dial").s.pos) seen.push_back(entry("dial").s.pos);
  };
  script({{100, picture(90, 50).first, picture(90, 50).second, kButtonCodeLeft},
          {200, xe, ye, kButtonCodeLeft},
          {300, xs, ys, kButtonCodeLeft},
          {400, xs, ys, 0}});
  EXPECT_EQ(press(x0, y0), -1);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int32_t p) { return p > 30 && p < 45; }))
      << "halfway along the second side: 120 of about 310";
  EXPECT_EQ(entry("dial").s.pos, c.final_pos);
}

INSTANTIATE_TEST_SUITE_P(Paths, GboxPathKnobs,
                         ::testing::Values(PathCase{"open", false, 100}, PathCase{"closed", true, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(GboxKnobs, APathKnobIgnoresThePointerFarFromItsPath) {
  ASSERT_TRUE(window({{QE_G_BOX, 11, {50, -150, 200, 120}, 0x9}}));
  ranged(elements_, name("dial", halves(0, 100)), 1, 0, 100, 0, 5);
  load(11, elements_);
  path(entry("dial"), {{0, 10}, {100, 10}});
  auto [x0, y0] = picture(0, 10);
  script({{100, picture(50, 10).first, picture(50, 10).second, kButtonCodeLeft},
          {200, picture(90, 80).first, picture(90, 80).second, kButtonCodeLeft},  // 70 px off, beyond 2 x 16
          {300, picture(90, 80).first, picture(90, 80).second, 0}});
  EXPECT_EQ(press(x0, y0), -1);
  EXPECT_EQ(entry("dial").s.pos, 50);
}

TEST(KnobPaths, NearestPointAndLength) {
  gbox_name_entry e{};
  int32_t points[3 * kPathWords] = {0, 0, 0, 0, 30, 0, 0, 0, 30, 40, 0, 0};
  e.path = points, e.path_count = 3;
  EXPECT_DOUBLE_EQ(path_length(e), 70);
  const PathHit on_second = nearest_on_path(e, 40, 20);
  EXPECT_DOUBLE_EQ(on_second.along, 50);
  EXPECT_DOUBLE_EQ(on_second.distance, 10);
  EXPECT_DOUBLE_EQ(nearest_on_path(e, -5, 0).along, 0) << "before the start is the start";
  gbox_name_entry none{};
  EXPECT_GT(nearest_on_path(none, 0, 0).distance, 1e100);
}

// While an element is dragged the pointer stays in the work area, or near
// a knob's path; the release frees it.
class GboxConfinement : public GboxKnobs, public ::testing::WithParamInterface<bool> {};

TEST_P(GboxConfinement, ADragConfinesThePointerUntilTheRelease) {
  const bool knob = GetParam();
  ASSERT_TRUE(window({{QE_G_BOX, 11, {50, -150, 200, 120}, 0x9}}));
  if (knob) ranged(elements_, name("dial", halves(0, 100)), 1, 0, 100, 5, 55);
  else ranged(elements_, name("level", halves(0, 100)), 3, 0, 10);
  load(11, elements_);
  if (knob) path(entry("dial"), {{10, 60}, {60, 70}});
  auto [x0, y0] = knob ? picture(10, 60) : picture(0, 25);
  bool active = false;
  QeRect r{};
  at(150, [&] {
    const ConfinementRequest& c = confinement_request();
    active = c.active, r = {c.x, c.y, c.w, c.h};
  });
  script({{100, x0 + 5, y0, kButtonCodeLeft}, {200, x0 + 5, y0, 0}});
  EXPECT_EQ(press(x0, y0), -1);
  EXPECT_FALSE(confinement_request().active) << "released with the button";
  EXPECT_TRUE(active);
  const QeRect w = work();
  // The path's box with a pixel to spare, else the work area.
  const std::vector<int32_t> expected = knob ? std::vector<int32_t>{x0 - 1, y0 - 1, 53, 13}
                                             : std::vector<int32_t>{w.x, w.y, w.w, w.h};
  EXPECT_EQ(std::vector<int32_t>({r.x, r.y, r.w, r.h}), expected);
}

INSTANTIATE_TEST_SUITE_P(Elements, GboxConfinement, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "knob" : "slider"); });

// A toggled box of a radio group switches the group's other boxes off.
struct RadioCase {
  uint32_t handle;
  int32_t other_value;
};

class GboxRadio : public GboxKnobs, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(GboxRadio, TogglingSwitchesTheOthersOff) {
  ASSERT_TRUE(window({{QE_G_BOX, 11, {20, -150, 120, 120}, GetParam().handle},
                      {QE_G_BOX, 12, {160, -150, 120, 120}, 0x9 | 0x1000 | 0x800}}));
  ranged(elements_, name("lamp", halves(0, 100)), 2, 0, 1);
  ranged(others_, name("lamp", halves(0, 100)), 2, 0, 1);
  load(11, elements_);
  load(12, others_);
  entry("lamp", 12).s.value = 1, entry("lamp", 12).s.pos = 100;
  obj(12)->stat = 1;
  auto [x, y] = picture(25, 25);
  script({{100, x, y, kButtonCodeLeft}, {200, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(entry("lamp").s.value, 1) << "the pressed box toggled on";
  EXPECT_EQ(entry("lamp", 12).s.value, GetParam().other_value);
}

INSTANTIATE_TEST_SUITE_P(Members, GboxRadio,
                         ::testing::Values(RadioCase{0x9 | 0x1000 | 0x800, 0}, RadioCase{0x9 | 0x1000, 1}));

// A push element worked on the figure itself (mode 5): pressed beside the
// outline but inside its box it never shows pressed and leaves key 0x8000FA.
struct OnFigureCase {
  const char* what;
  int32_t x, y;  // picture units
  bool pressed;
};

class GboxOnFigure : public GboxKnobs, public ::testing::WithParamInterface<OnFigureCase> {};

TEST_P(GboxOnFigure, OnlyThePointerOnTheFigurePressesIt) {
  const OnFigureCase& c = GetParam();
  ASSERT_TRUE(window({{QE_G_BOX, 11, {50, -150, 200, 120}, 0x9}}));
  ranged(elements_, name("bell", halves(0, 100)), 5, 0, 1);
  load(11, elements_);
  auto [x, y] = picture(c.x, c.y);
  int32_t held_value = -1;
  at(150, [&] { held_value = entry("bell").s.value; });
  script({{100, x, y, kButtonCodeLeft}, {200, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(dispatch_state().current_key == 0x8000FA, !c.pressed);
  if (c.pressed) EXPECT_EQ(held_value, 1) << "LAST while held";
  EXPECT_EQ(entry("bell").s.value, 0) << "FIRST after the release";
}

INSTANTIATE_TEST_SUITE_P(Points, GboxOnFigure,
                         ::testing::Values(OnFigureCase{"on_the_outline", 20, 25, true},
                                           OnFigureCase{"inside_the_outline", 25, 25, false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qe::test
