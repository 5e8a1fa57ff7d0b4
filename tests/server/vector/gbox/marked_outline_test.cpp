// The halo and line of a marked polyline as the renderer receives them.
#include "server/vector/gbox/marked_outline.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/core/memory.h"
#include "server/core/standin_recording.h"
#include "server/vector/gbox/element_walk.h"

namespace qe {
namespace {

TEST(MarkedOutline, HaloThenLineOverCopiesOfThePoints) {
  std::vector<VectorObjectCall> calls;
  vector_object_observer = [&](const VectorObjectCall& c) { calls.push_back(c); };
  auto* points = static_cast<path_point*>(mem_alloc(3 * sizeof(path_point)));
  for (int i = 0; i < 3; ++i) points[i] = path_point{i * 10, i * 20};
  figure_style vs{};
  vs.flags = kStyleFill | kStyleFillTransparent | kStyleAccelerated;
  vs.fill.spare1 = 9;
  vs.text.index = 4;
  draw_marked_outline(nullptr, points, 3, 16, &vs);
  vector_object_observer = nullptr;
  ASSERT_EQ(calls.size(), 2u);
  struct Want {
    int32_t width, transparency, style, colour;
    bool thin;
  };
  const Want want[2] = {{2 * 16 * 256, 200, 0x101100, 70, false}, {768, 64, 0x6000, 1, true}};
  for (int i = 0; i < 2; ++i) {
    const figure_style& s = calls[i].style;
    EXPECT_EQ(calls[i].kind, kFigurePoints);
    EXPECT_EQ(calls[i].count, 3);
    EXPECT_EQ(calls[i].points[2].y, 40);
    EXPECT_EQ(s.pen_width, want[i].width);
    EXPECT_EQ(s.pen_tr[0], want[i].transparency);
    EXPECT_EQ(s.line_style, want[i].style);
    EXPECT_EQ(s.pen.index, want[i].colour);
    EXPECT_EQ((s.flags & kStyleOnePixel) != 0, want[i].thin);
    EXPECT_EQ(s.flags & (kStyleFill | kStyleFillTransparent), 0u);
    EXPECT_EQ(s.flags & 0x504u, 0x504u);
    EXPECT_EQ(s.fill.spare1, 0);
    EXPECT_EQ(s.text.index, 0);
  }
  // The caller's state is left alone.
  EXPECT_EQ(vs.fill.spare1, 9);
}

TEST(MarkedOutline, NothingToDrawStillFreesTheList) {
  standin_recording() = true;
  int before = vector_object_calls;
  draw_marked_outline(nullptr, static_cast<path_point*>(mem_alloc(sizeof(path_point))), 0, 16, nullptr);
  draw_marked_outline(nullptr, nullptr, 5, 16, nullptr);
  EXPECT_EQ(vector_object_calls, before);
  standin_recording() = false;
}

}  // namespace
}  // namespace qe
