// The resize layout as a table of trees, the minimum window size with its
// trial layout, and a layout that runs short of memory.
#include "server/forms/resize_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "server/core/memory.h"
#include "server/forms/splitters.h"
#include "server/objects/resources.h"
#include "server/render/standin_object_draw.h"
#include "tests/server/protocol_lines.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class ResizeLayout : public LayoutTest {
 protected:
  // Lays tree t out to new_w x new_h and compares one piece.
  void check(int32_t t, int32_t new_w, int32_t new_h, int watched, const QeRect& want) {
    EXPECT_EQ(set_window_size(head(t), 100, 100, new_w, new_h), 0);
    const obj_rec* o = piece(t, watched);
    EXPECT_EQ(o->x, want.x);
    EXPECT_EQ(o->y, want.y);
    EXPECT_EQ(o->width, want.w);
    EXPECT_EQ(o->height, want.h);
    EXPECT_EQ(head(t)->width, new_w);
    EXPECT_EQ(head(t)->height, new_h);
  }
};

constexpr uint32_t kStretchX = 0x40000, kStretchY = 0x80000, kKeepRight = 0x10000;

TEST_F(ResizeLayout, AnchorRulesAsATable) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    uint32_t tree_attr;
    int32_t new_w, new_h;
    int watched;  // piece whose rectangle is checked
    QeRect want;
  } cases[] = {
      {"0x2000 keeps every child", {{QE_BTEXT, 10, -50, 100, 20, kStretchX}}, 0x2000, 400, 300, 0, {10, -50, 100, 20}},
      {"stretches with the window", {{QE_BTEXT, 10, -50, 100, 20, kStretchX}}, 0, 400, 200, 0, {10, -50, 200, 20}},
      {"stretches when a line moves",
       {{QE_V_LINE, 50, -190, 0, 180}, {QE_V_LINE, 250, -190, 0, 180, kKeepRight},
        {QE_BTEXT, 60, -100, 180, 20, kStretchX}},
       0, 320, 200, 2, {60, -100, 200, 20}},
      {"keeps its distance to the right edge", {{QE_BTEXT, 250, -50, 30, 20, kKeepRight}}, 0, 400, 200, 0,
       {350, -50, 30, 20}},
      {"a horizontal line follows the bottom", {{QE_H_LINE, 10, -150, 280, 0, kStretchY}}, 0, 300, 260, 0,
       {10, -210, 280, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t t = layout_tree(300, 200, c.pieces, c.tree_attr);
    check(t, c.new_w, c.new_h, c.watched, c.want);
  }
}

TEST_F(ResizeLayout, CandidatesTenThousandAwayAreNoAnchors) {
  struct Case {
    int32_t line_x;
    int32_t want_x;
  } cases[] = {{10280, 350}, {10279, 250}};  // 10000 and 9999 right of the object
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_x);
    const int32_t t =
        layout_tree(10400, 200, {{QE_BTEXT, 250, -50, 30, 20, kKeepRight}, {QE_V_LINE, c.line_x, -190, 0, 180}});
    check(t, 10500, 200, 0, {c.want_x, -50, 30, 20});
  }
}

TEST_F(ResizeLayout, UnchangedSizesAndStoppedLayoutsLeaveTheTree) {
  const int32_t t = layout_tree(300, 200, {{QE_BTEXT, 10, -50, 100, 20, kStretchX}});
  piece(t, 0)->width = 7;
  EXPECT_EQ(set_window_size(head(t), 100, 100, 300, 200), 0);
  EXPECT_EQ(piece(t, 0)->width, 7);
  maximizing = -1;
  EXPECT_EQ(set_window_size(head(t), 100, 100, 500, 200), 0);
  maximizing = 0;
  EXPECT_EQ(piece(t, 0)->width, 7);
  EXPECT_EQ(set_window_size(nullptr, 0, 0, 1, 1), -1);
  EXPECT_EQ(set_window_size(piece(t, 0), 0, 0, 1, 1), -1);
}

TEST_F(ResizeLayout, AStretchingListKeepsItsMinimumInTheMinimumWidth) {
  const int32_t t = layout_tree(300, 200, {{QE_L_BOX, 10, -190, 280, 180, kStretchX}});
  int32_t mw = 0, mh = 0;
  ASSERT_EQ(min_obj_size(piece(t, 0), &mw, &mh), 0);
  int32_t w = 0, h = 0;
  ASSERT_EQ(min_window_size(head(t), &w, &h), 0);
  EXPECT_EQ(w, 20 + mw);
  EXPECT_EQ(set_window_size(head(t), 100, 100, w, 200), 0);
  EXPECT_EQ(piece(t, 0)->width, mw);
}

TEST_F(ResizeLayout, TheTrialLayoutAddsShortfallsUnlessItsCopyFails) {
  // A window that scales its children has no rule-based minimum: the trial
  // layout at that size finds the list too narrow and adds the rest.
  const int32_t t = layout_tree(300, 200, {{QE_L_BOX, 10, -190, 280, 180, kStretchX}}, 0x4000);
  int32_t mw = 0, mh = 0;
  ASSERT_EQ(min_obj_size(piece(t, 0), &mw, &mh), 0);
  int32_t w = 0, h = 0;
  ASSERT_EQ(min_window_size(head(t), &w, &h), 0);
  EXPECT_EQ(w, mw);
  EXPECT_EQ(piece(t, 0)->width, 280);  // the tree itself is left alone
  EXPECT_EQ(find_obj(t, -1), head(t));

  mem_inject_failures(100);
  ASSERT_EQ(min_window_size(head(t), &w, &h), 0);
  mem_inject_failures(0);
  EXPECT_EQ(w, 0);
  error_word = -1;

  // Without its area record the layout still runs.
  mem_inject_failures(100);
  EXPECT_EQ(set_window_size(head(t), 100, 100, 600, 200), 0);
  mem_inject_failures(0);
  EXPECT_EQ(piece(t, 0)->width, 560);
}

TEST_F(ResizeLayout, OwnerChainsAndTheSelectableCache) {
  const int32_t t = layout_tree(300, 200, {{QE_REGISTER, 10, -190, 280, 180, 0x800000},
                                           {QE_BTEXT, 20, -60, 40, 20, 0, 0x1}});
  obj_rec* reg = piece(t, 0);
  obj_rec* button = piece(t, 1);
  button->refer_to_obj = reg->name;
  EXPECT_EQ(owner_chain_has_flag(button, 0x800000), 1);
  EXPECT_EQ(owner_chain_has_flag(button, 0x1000000), 0);
  EXPECT_EQ(owner_chain_has_flag(reg, 0x800000), 0);

  EXPECT_EQ(cached_selectable(button), -1);
  ASSERT_EQ(build_selectable_cache(head(t)), 1);
  EXPECT_EQ(build_selectable_cache(head(t)), 0);  // one exists
  const int32_t before = cached_selectable(button);
  button->handle = 0;
  EXPECT_EQ(cached_selectable(button), before);  // answers as when it was built
  free_selectable_cache();
  EXPECT_EQ(cached_selectable(button), -1);
}

// A graphic box refitted after a resize applies its stored view again; a fit
// view (view kind 2) or one of an object with attr 0x2000 is marked to be
// redrawn whole (the type's top bit).
TEST_F(ResizeLayout, ARefittedGraphicBoxAppliesItsStoredView) {
  const int32_t t = layout_tree(300, 200, {{QE_G_BOX, 10, -190, 280, 180}});
  obj_rec* box = piece(t, 0);
  ASSERT_TRUE(box->structur >= 0 && box->structur < rsc().gbox_count);
  int32_t* stored = rsc().gboxes[box->structur].stored;
  const int32_t view[] = {0x1001, 0, -1000, 2000, 1000, 100, -500, 400, 300};
  std::copy(std::begin(view), std::end(view), stored);
  struct Case {
    int32_t type;
    uint32_t attr, sent;
  } cases[] = {{0x1001, 0, 0x1001}, {0x1002, 0, 0x80001002u}, {0x1001, 0x2000, 0x80001001u}};
  for (const Case& c : cases) {
    std::copy(std::begin(view), std::end(view), stored);
    stored[0] = c.type;
    box->attr = c.attr;
    set_state_flag(214);
    ProtocolLines protocol;
    gbox_refit_view(box);
    clear_state_flag(214);
    const auto lines = protocol.lines();
    ASSERT_FALSE(lines.empty());
    char want[120];
    std::snprintf(want, sizeof want, "\fset_g_view(%d,-1,typ=0x%x,0,-1000,2000,1000,100,-500,400,300)",
                  int(box->name), unsigned(c.sent));
    EXPECT_EQ(lines[0].substr(0, lines[0].find(" zoom=")), want) << std::hex << c.type << " " << c.attr;
  }
}

}  // namespace
