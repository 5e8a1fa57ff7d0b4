// The view a pinch gives a graphic box: the point under the fingers stays,
// the view stays inside the picture, and a view past the picture widens it.
#include <gtest/gtest.h>

#include "server/vector/gbox/pinch_view.h"

namespace qe::test {
namespace {

TEST(PinchView, ZoomsAboutThePointUnderTheFingers) {
  // A picture 1,000 units wide, 400 of them shown from 300 in 200 pixels.
  const PinchAxis axis{0, 1000, 300, 400, 200};
  struct Case {
    const char* name;
    int32_t z, centre;
    int32_t whole_pos, whole_size, view_pos, view_size;
  };
  const Case cases[] = {
      {"unchanged", 10000, 100, 0, 1000, 300, 400},
      {"twice, about the middle", 20000, 100, 0, 1000, 400, 200},
      {"twice, about the left edge", 20000, 0, 0, 1000, 300, 200},
      {"twice, about the right edge", 20000, 200, 0, 1000, 500, 200},
      {"half, about the left edge, clamped at the picture's end", 5000, 0, 0, 1000, 200, 800},
      {"half, about the right edge, clamped at the picture's start", 5000, 200, 0, 1000, 0, 800},
      {"past the picture: it widens about the view", 2000, 100, -500, 2000, -500, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t fixed = pinch_fixed_point(axis, c.centre);
    int32_t wp = 0, ws = 0, vp = 0, vs = 0;
    pinch_axis(axis, c.z, fixed, c.centre, &wp, &ws, &vp, &vs);
    EXPECT_EQ(wp, c.whole_pos);
    EXPECT_EQ(ws, c.whole_size);
    EXPECT_EQ(vp, c.view_pos);
    EXPECT_EQ(vs, c.view_size);
  }
}

TEST(PinchView, NoZoomOrNoWorkAreaLeavesTheViewAsItWas) {
  const PinchAxis axis{0, 1000, 300, 400, 200};
  const PinchAxis flat{0, 1000, 300, 400, 0};
  for (const auto& [a, z] : {std::pair{axis, 0}, std::pair{axis, -5}, std::pair{flat, 20000}}) {
    int32_t wp = 1, ws = 1, vp = 1, vs = 1;
    pinch_axis(a, z, 500, 10, &wp, &ws, &vp, &vs);
    EXPECT_EQ(wp, 0);
    EXPECT_EQ(ws, 1000);
    EXPECT_EQ(vp, 300);
    EXPECT_EQ(vs, 400);
  }
}

}  // namespace
}  // namespace qe::test
