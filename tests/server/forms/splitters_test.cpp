// Minimum sizes by type, which objects lie beside a line, and how far a
// splitter may move between a fixed button and a stretching list.
#include "server/forms/splitters.h"

#include <gtest/gtest.h>

#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/forms/move_box.h"
#include "server/forms/pointer_track.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class Splitters : public LayoutTest {};

TEST_F(Splitters, MinimumSizesByType) {
  struct Case {
    int16_t type;
    int32_t w, h;
  } cases[] = {{QE_ETEXT, 20, 12}, {QE_COMBO_BOX, 20, 12}, {QE_SLIDER_BOX, 8, 8}, {QE_H_LINE, 2, 2},
               {QE_V_LINE, 2, 2}, {QE_BTEXT, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const int32_t t = layout_tree(300, 200, {{c.type, 10, -50, 100, 30}});
    int32_t w = -5, h = -5;
    EXPECT_EQ(min_obj_size(piece(t, 0), &w, &h), 0);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  int32_t w = -5, h = -5;
  error_word = 0;
  EXPECT_EQ(min_obj_size(nullptr, &w, &h), -1);
  EXPECT_EQ(error_word, -1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Splitters, AGroupBoxNeedsRoomForItsFixedMembers) {
  const int32_t t = layout_tree(300, 200, {{QE_GROUP_BOX, 10, -150, 200, 140},
                                           {QE_BTEXT, 20, -60, 40, 20},
                                           {QE_BTEXT, 100, -100, 50, 20},
                                           {QE_BTEXT, 30, -140, 150, 20, 0x40000}});
  int32_t w = 0, h = 0;
  EXPECT_EQ(min_obj_size(piece(t, 0), &w, &h), 0);
  EXPECT_EQ(w, 150 - 20 + 4);   // the stretching member does not count across
  EXPECT_EQ(h, -40 + 140 + 4);  // but it does upwards
  head(t)->event_mode = 1;
  EXPECT_EQ(min_obj_size(piece(t, 0), &w, &h), 0);
  EXPECT_EQ(w, 4);
}

TEST_F(Splitters, ALineBetweenAFixedButtonAndAStretchingList) {
  const int32_t t = layout_tree(300, 200, {{QE_BTEXT, 10, -50, 40, 20},
                                           {QE_V_LINE, 60, -190, 0, 180, 0, 0x1},
                                           {QE_L_BOX, 70, -190, 200, 180, 0x40000}});
  obj_rec* line = piece(t, 1);
  EXPECT_TRUE(spans_vline(piece(t, 0), line));
  EXPECT_TRUE(spans_vline(piece(t, 2), line));
  EXPECT_FALSE(spans_hline(piece(t, 0), line));
  int32_t mw = 0, mh = 0;
  ASSERT_EQ(min_obj_size(piece(t, 2), &mw, &mh), 0);
  int32_t lo = 0, hi = 0;
  splitter_range(line, &lo, &hi);
  EXPECT_EQ(lo, 50 + 2);             // the button's right edge
  EXPECT_EQ(hi, 270 - mw - 2);       // the list at its minimum width
}

TEST_F(Splitters, OwnersThatScroll) {
  const int32_t t = layout_tree(300, 200, {{QE_REGISTER, 10, -190, 280, 180}, {QE_BTEXT, 20, -60, 40, 20}});
  obj_rec* reg = piece(t, 0);
  obj_rec* button = piece(t, 1);
  button->refer_to_obj = reg->name;
  EXPECT_FALSE(in_vscroll_register(head(t), button));
  reg->v_length = 30;
  EXPECT_TRUE(in_vscroll_register(head(t), button));
  EXPECT_FALSE(in_hscroll_register(head(t), button));
  button->refer_to_obj = 9999;  // a broken chain
  error_word = -1;
  EXPECT_FALSE(in_vscroll_register(head(t), button));
  EXPECT_NE(error_word, -1);
}

// Read from inside a keyboard resize, which the reading ends.
obj_rec* g_list = nullptr;
obj_rec* g_line = nullptr;
int g_spans_while_sizing = -1;

TEST_F(Splitters, ALineInsideAnObjectIsNotBesideItWhileAResizeRuns) {
  const int32_t t = layout_tree(300, 200, {{QE_L_BOX, 10, -190, 200, 180}, {QE_V_LINE, 60, -190, 0, 180, 0, 0x1}});
  g_list = piece(t, 0), g_line = piece(t, 1);
  set_state_flag(61);
  EXPECT_TRUE(spans_vline(g_list, g_line));
  main_loop_hooks().animate = [] {
    g_spans_while_sizing = spans_vline(g_list, g_line) ? 1 : 0;
    unget_input_record(kKeyEscape);
  };
  pointer_position() = {0, 0};
  int32_t x = 0, y = 0, w = 0, h = 0;
  (void)size_box(0x80000004u, 100, 100, 50, 40, 0, 0, &x, &y, &w, &h, 0, nullptr);
  main_loop_hooks().animate = nullptr;
  EXPECT_EQ(g_spans_while_sizing, 0);
  EXPECT_TRUE(spans_vline(g_list, g_line));
  clear_state_flag(61);
}

}  // namespace
