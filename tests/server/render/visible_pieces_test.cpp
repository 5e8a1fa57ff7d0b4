// Visible pieces: rectangles of a window split around the windows above it,
// their shadow corners and the objects drawn later in the same tree.
#include "server/render/visible_pieces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_forms.h"
#include "server/objects/lookup.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int kFlagCoverUnderFlatMenus = 225;
constexpr int kFlagColumnsFirst = 192;

bool operator==(const QeRect& a, const QeRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

class VisiblePiecesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    set_state_flag(kFlagCoverUnderFlatMenus);
    window_stack().clear();
    add_window({0, 0, 800, 600});  // the desktop
    add_window({0, 0, 400, 400});  // the window drawn (index 1)
    drawing_state() = DrawingState{};
    drawing_state().target_window_index = 1;
    current_object = nullptr;
    pieces_preset = 0;
  }
  void TearDown() override {
    clear_state_flag(kFlagCoverUnderFlatMenus);
    clear_state_flag(kFlagColumnsFirst);
    window_stack().clear();
    current_object = nullptr;
    if (screen_state().display) close_display();
  }
  window_rec& add_window(const QeRect& r) {
    window_rec w;
    w.x = r.x, w.y = r.y, w.w = r.w, w.h = r.h;
    w.display_state = 7;
    w.window = int32_t(window_stack().size()) + 100;
    window_stack().push_back(w);
    return window_stack().back();
  }
  std::vector<QeRect> pieces(const QeRect& r) {
    const int32_t n = visible_rects(r.x, r.y, r.w, r.h, 1);
    return {visible_pieces, visible_pieces + n};
  }
  // Pixels of row y between x0 and x1 (exclusive) that some piece holds.
  static int covered(const std::vector<QeRect>& p, int32_t y, int32_t x0, int32_t x1) {
    int n = 0;
    for (int32_t x = x0; x < x1; ++x)
      for (const QeRect& r : p)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
          ++n;
          break;
        }
    return n;
  }
};

TEST_F(VisiblePiecesTest, WindowsAboveSplitTheRectangle) {
  struct Case {
    const char* name;
    std::vector<QeRect> above;
    std::vector<QeRect> expected;
  } cases[] = {
      {"wholly covered", {{0, 0, 200, 200}}, {}},
      {"middle covered: band above, left, right, band below",
       {{40, 40, 20, 20}},
       {{0, 60, 100, 40}, {0, 40, 40, 20}, {60, 40, 40, 20}, {0, 0, 100, 40}}},
      {"overlap touching the left edge", {{-10, 40, 50, 20}}, {{0, 60, 100, 40}, {40, 40, 60, 20}, {0, 0, 100, 40}}},
      {"touching pieces of equal x and width merge",
       {{-10, 40, 40, 20}, {-10, -10, 40, 70}},
       {{0, 60, 100, 40}, {30, 0, 70, 60}}},
      {"no overlap: the rectangle itself", {{300, 300, 20, 20}}, {{0, 0, 100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_stack().resize(2);
    window_stack()[1].flags = 0;
    for (const QeRect& r : c.above) add_window(r);
    const std::vector<QeRect> got = pieces({0, 0, 100, 100});
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.expected[i]) << "piece " << i;
    EXPECT_EQ((window_stack()[1].flags & kWindowPartlyCovered) != 0, c.expected.size() != 1 || c.above[0].x != 300);
  }
}

TEST_F(VisiblePiecesTest, ColumnsFirstUnderStateFlag192) {
  add_window({40, 40, 20, 20});
  set_state_flag(kFlagColumnsFirst);
  const std::vector<QeRect> got = pieces({0, 0, 100, 100});
  const std::vector<QeRect> expected = {{0, 0, 40, 100}, {40, 60, 20, 40}, {40, 0, 20, 40}, {60, 0, 40, 100}};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << "piece " << i;
}

TEST_F(VisiblePiecesTest, ClipObjectAreaAndUpdateRectangles) {
  add_window({300, 300, 20, 20});
  DrawingState& s = drawing_state();
  s.clip_on = 1;
  s.clip = {10, 10, 0, 5};
  EXPECT_EQ(pieces({0, 0, 100, 100}).size(), 0u) << "empty clip";
  s.clip = {10, 10, 50, -5};
  EXPECT_EQ(pieces({0, 0, 100, 100}).size(), 0u) << "negative clip height counts as 0";
  s.clip = {10, 10, 50, 50};
  auto got = pieces({0, 0, 100, 100});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == (QeRect{10, 10, 50, 50}));
  s.object_area_on = 1;
  s.object_area = {30, 30, 100, 100};
  got = pieces({0, 0, 100, 100});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == (QeRect{30, 30, 30, 30}));
  s.object_area_on = 0;
  const QeRect updates[2] = {{0, 0, 20, 20}, {50, 50, 100, 5}};
  update_rects = updates;
  update_count = 2;
  got = pieces({0, 0, 100, 100});
  update_count = 0;
  update_rects = nullptr;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0] == (QeRect{10, 10, 10, 10}));
  EXPECT_TRUE(got[1] == (QeRect{50, 50, 10, 5}));
}

TEST_F(VisiblePiecesTest, ShadowCornersOfFrameStyle4) {
  obj_rec tree[2] = {};
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1].typ = QE_END_OF_TREE;
  window_rec& w = add_window({50, 50, 100, 100});
  w.tree = &tree[0];
  const int32_t id = w.window;
  note_window_frame_style(id, {4, 2, false});
  const std::vector<QeRect> got = pieces({0, 0, 200, 200});
  // Size value 2: widths 3, 1, 1 from the bottom row up, at both ends.
  const int widths[] = {3, 1, 1, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(covered(got, 50 + k, 50, 100), widths[k]) << "left end, row " << k;
    EXPECT_EQ(covered(got, 50 + k, 100, 150), widths[k]) << "right end, row " << k;
  }
  EXPECT_EQ(covered(got, 149, 50, 150), 0) << "no top corners for this style";
  note_window_frame_style(id, {4, 2, true});
  const std::vector<QeRect> both = pieces({0, 0, 200, 200});
  EXPECT_EQ(covered(both, 149, 50, 150), 6);
  EXPECT_EQ(covered(both, 147, 50, 150), 2);
  // A window above the shadow casting one still covers its corner.
  add_window({40, 40, 20, 20});
  const std::vector<QeRect> under = pieces({0, 0, 200, 200});
  EXPECT_EQ(covered(under, 50, 50, 100), 0);
  EXPECT_EQ(covered(under, 50, 100, 150), 3);
  note_window_frame_style(id, {});
}

TEST_F(VisiblePiecesTest, LaterObjectsOfTheTreeCover) {
  std::vector<obj_rec> tree(4);
  for (obj_rec& r : tree) r.refer_to_obj = r.refer_to_nr = -1, r.color = 7;
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1] = tree[0], tree[1].typ = QE_TEXT;
  tree[1].x = 0, tree[1].y = -100, tree[1].width = 100, tree[1].height = 100;
  tree[2] = tree[1], tree[2].typ = QE_L_BOX;
  tree[2].x = 40, tree[2].y = -60, tree[2].width = 20, tree[2].height = 20;
  tree[3].typ = QE_END_OF_TREE;
  drawing_state().origin_x = 0, drawing_state().origin_y = 100;
  current_object = &tree[1];
  const int32_t inset = object_frame_inset(&tree[2]);
  auto got = pieces({0, 0, 100, 100});
  EXPECT_EQ(got.size(), 4u);
  EXPECT_EQ(covered(got, 50, 0, 100), 100 - (20 - 2 * inset));
  tree[2].color = 254;  // transparent: covers nothing
  got = pieces({0, 0, 100, 100});
  ASSERT_EQ(got.size(), 1u);
  tree[2].color = 7;
  tree[2].attr = 0x100;  // hidden
  EXPECT_EQ(pieces({0, 0, 100, 100}).size(), 1u);
  tree[2].attr = 0;
  tree[2].typ = QE_BTEXT;  // not a covering type
  EXPECT_EQ(pieces({0, 0, 100, 100}).size(), 1u);
}

TEST_F(VisiblePiecesTest, ManyWindowsStayWithinThePieceBuffer) {
  // A lattice of single pixels leaves far more pieces than the buffer holds.
  for (int32_t i = 0; i < 40; ++i)
    for (int32_t k = 0; k < 20; ++k) add_window({1 + 2 * i, 1 + 2 * k, 1, 1});
  const std::vector<QeRect> got = pieces({0, 0, 100, 100});
  EXPECT_LE(got.size(), size_t(kPieceCapacity));
  EXPECT_GT(got.size(), 0u);
  for (const QeRect& r : got) {
    ASSERT_GT(r.w, 0);
    ASSERT_GT(r.h, 0);
    for (size_t i = 2; i < window_stack().size(); ++i) {
      const window_rec& w = window_stack()[i];
      ASSERT_FALSE(rects_overlap(r, QeRect{w.x, w.y, w.w, w.h})) << "a piece under a window";
    }
  }
  window_stack().resize(2);
  for (int32_t i = 0; i < 200; ++i) add_window({(i * 37) % 380, (i * 53) % 380, 15, 9});
  const std::vector<QeRect> two_hundred = pieces({0, 0, 400, 400});
  EXPECT_LE(two_hundred.size(), size_t(kPieceCapacity));
  // Extents reaching the end of the coordinate range split without overflow.
  const std::vector<QeRect> far = pieces({10, 10, INT32_MAX, INT32_MAX});
  EXPECT_GT(far.size(), 0u);
  for (const QeRect& r : far) EXPECT_LE(int64_t(r.x) + r.w, int64_t(INT32_MAX));
}

TEST_F(VisiblePiecesTest, PresetPiecesAndSavedLists) {
  add_window({40, 40, 20, 20});
  EXPECT_EQ(pieces({0, 0, 100, 100}).size(), 4u);
  int32_t count = 0;
  QeRect* saved = save_visible_rects(&count);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(count, 4);
  pieces_preset = 1;
  EXPECT_EQ(visible_rects(500, 500, 10, 10, 1), 4) << "a preset list is returned unchanged";
  pieces_preset = 0;
  EXPECT_EQ(pieces({500, 500, 10, 10}).size(), 1u);
  restore_visible_rects(saved, count);
  EXPECT_EQ(visible_count, 4);
  EXPECT_TRUE(visible_pieces[1] == (QeRect{0, 40, 40, 20}));
  mem_free(saved);
  EXPECT_EQ(pieces({900, 900, 10, 10}).size(), 0u) << "wholly off the screen with the clip off";
}

TEST_F(VisiblePiecesTest, WindowStateNamesTheTasksLastWindow) {
  window_rec& w = window_stack()[1];
  w.task = 4;
  w.window = 77;
  set_window_state(&w, 0);
  EXPECT_EQ(task_last_window(4), 0);
  set_window_state(&w, 7);
  EXPECT_EQ(w.display_state, 7);
  EXPECT_EQ(task_last_window(4), 77);
  set_window_state(nullptr, 7);
}

TEST_F(VisiblePiecesTest, ClipSettersCutToLimitAndObjectArea) {
  DrawingState& s = drawing_state();
  s.clip_limit_on = 1;
  s.clip_limit = {0, 0, 50, 50};
  set_clip_xywh(10, 10, 100, 100);
  EXPECT_TRUE(s.clip == (QeRect{10, 10, 40, 40}));
  ASSERT_NE(clip_limit(), nullptr);
  s.clip_limit_on = 0;
  EXPECT_EQ(clip_limit(), nullptr);
  s.object_area_on = 1;
  s.object_area = {200, 200, 10, 10};
  set_clip_xywh(10, 10, 100, 100);
  EXPECT_TRUE(s.clip == (QeRect{0, 0, 0, 0})) << "no overlap with the object area";
  s.object_area_on = 0;
  set_clip_xywh(5, 5, -3, 7);
  EXPECT_TRUE(s.clip == (QeRect{5, 5, 0, 7}));
  EXPECT_EQ(set_clip_on(1), 0);
  EXPECT_EQ(set_clip_on(0), 1);
  set_draw_origin(3, 4);
  EXPECT_EQ(s.origin_x, 3);
  reset_draw_origin();
  EXPECT_EQ(s.origin_y, 0);
}

}  // namespace
}  // namespace qe
