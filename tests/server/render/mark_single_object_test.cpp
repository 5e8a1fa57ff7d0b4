// Moving the mark of edit mode to one object of an open form: which objects
// are drawn again, and how many marks changed.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "server/render/draw2d.h"
#include "server/render/mark_frames.h"
#include "server/render/object_draw.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/render/object_shot.h"

namespace qe::test {
namespace {

constexpr uint8_t kMarked = 0x10;
constexpr int kTexts = 12;

class MarkSingleObject : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    tree_ = window_tree(100, 100, 200, 160, kTexts);
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    set_object_drawer(QE_TEXT, [this](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
      ++drawn_[o->name];
      return 0;
    });
  }
  void TearDown() override {
    set_object_drawer(QE_TEXT, {});
    FormOpen::TearDown();
  }
  obj_rec* text(int k) { return find_obj(tree_, text_number(tree_, k)); }
  void mark_first(int n) {
    for (int k = 0; k < kTexts; ++k) text(k)->stat = k < n ? kMarked : 0;
  }
  int times_drawn(int k) { return drawn_[text_number(tree_, k)]; }
  std::vector<int> marked() {
    std::vector<int> out;
    for (int k = 0; k < kTexts; ++k)
      if (text(k)->stat & kMarked) out.push_back(k);
    return out;
  }

  int32_t tree_ = -1, window_ = 0;
  std::map<int32_t, int> drawn_;
};

TEST_F(MarkSingleObject, FewMarksRepaintTheirAreasManyRepaintTheWindowOnce) {
  struct Case {
    int marks;
    bool whole_window;
  } cases[] = {{2, false}, {9, false}, {10, true}, {11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marks);
    mark_first(c.marks);
    drawn_.clear();
    // The last text lies far below the first two.
    EXPECT_EQ(mark_single_object(record(window_), text(kTexts - 1)), c.marks + 1);
    EXPECT_EQ(marked(), std::vector<int>{kTexts - 1});
    if (c.whole_window) {
      for (int k = 0; k < kTexts; ++k) EXPECT_EQ(times_drawn(k), 1) << k;
    } else {
      EXPECT_GE(times_drawn(0), 1);  // a mark went: its area is drawn again
      EXPECT_EQ(times_drawn(c.marks + 1), 0);  // untouched by any change
    }
  }
}

TEST_F(MarkSingleObject, MarkingTheOnlyMarkedObjectAgainChangesNothing) {
  mark_first(0);
  text(3)->stat = kMarked;
  drawn_.clear();
  EXPECT_EQ(mark_single_object(record(window_), text(3)), 0);
  EXPECT_EQ(marked(), std::vector<int>{3});
  EXPECT_TRUE(drawn_.empty());
  // With another one marked only that one changes.
  text(5)->stat = kMarked;
  EXPECT_EQ(mark_single_object(record(window_), text(3)), 1);
  EXPECT_EQ(marked(), std::vector<int>{3});
}

TEST_F(MarkSingleObject, WithoutAnObjectEveryMarkGoesAndTheWindowObjectIsNeverMarked) {
  mark_first(3);
  EXPECT_EQ(mark_single_object(record(window_), nullptr), 3);
  EXPECT_TRUE(marked().empty());
  EXPECT_EQ(mark_single_object(record(window_), head(tree_)), 0);
  EXPECT_FALSE(head(tree_)->stat & kMarked);
  EXPECT_EQ(mark_single_object(nullptr, text(0)), 0);
  EXPECT_TRUE(marked().empty());
}

TEST_F(MarkSingleObject, TheNewMarkShowsItsFrameWithItsHandlesInTheWindow) {
  mark_first(1);
  const obj_rec* o = text(6);
  ASSERT_EQ(select_window_area(head(tree_), 0), 0);
  const DrawingState& ds = drawing_state();
  const int32_t x = o->x + ds.origin_x, y = o->y + ds.origin_y;
  fill_area(o->x - 4, o->y - 4, o->width + 8, o->height + 8, server_palette().white_index);  // white below the frame to come
  ASSERT_EQ(mark_single_object(record(window_), text(6)), 2);
  const Shot shot = Shot::take(x - 3, y - 3, o->width + 6, o->height + 6);
  auto black_at = [&](int32_t px, int32_t py) {
    return (shot.px[size_t((py - shot.y) * shot.w + (px - shot.x))] & 0xFFFFFF) == 0;
  };
  // A handle at each corner, reaching out of the object's rectangle.
  for (auto [cx, cy] : {std::pair{x, y}, {x + o->width - 1, y}, {x, y + o->height - 1}})
    for (int32_t d : {-1, 0, 1}) EXPECT_TRUE(black_at(cx + d, cy) && black_at(cx, cy + d)) << cx << "," << cy;
}

}  // namespace
}  // namespace qe::test
