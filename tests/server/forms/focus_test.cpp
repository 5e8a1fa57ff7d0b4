// The input object of a window in this process: when the focus moves and
// when it stays, the register page scrolled to the object, one list row in
// its marking, and the dots of the focus marking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/design_colors.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/forms/focus.h"
#include "server/render/draw2d.h"
#include "server/render/frames.h"
#include "server/forms/standin_focus.h"
#include "server/objects/standin_object_changes.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/render/object_shot.h"

using namespace qe;
using namespace qe::test;

namespace {

class Focus : public FormOpen {
 protected:
  void TearDown() override {
    focus_object_id() = 0;
    object_change_calls().clear();
    FormOpen::TearDown();
  }
  // An open, active window with two texts that may take the focus.
  window_rec* window() {
    tree_ = window_tree(100, 100, 300, 200, 2);
    for (int k = 0; k < 2; ++k) object(k)->handle |= 0x1;
    window_rec* w = record(open(tree_));
    if (w) w->focus_state = 1;
    return w;
  }
  obj_rec* object(int k) { return find_obj(tree_, text_number(tree_, k)); }
  static void rename(int32_t task, const char* name) {
    task_entry* e = server_area().entry(task);
    size_t i = 0;
    for (; name[i]; ++i) e->name[i] = qe_wchar(name[i]);
    e->name[i] = 0;
  }

  int32_t tree_ = -1;
};

TEST_F(Focus, TheFocusMovesFromOneObjectToTheNext) {
  window_rec* w = window();
  ASSERT_TRUE(w);
  w->active_input = nullptr;
  EXPECT_EQ(SetActiveInputObject(object(0), 1), 0);
  EXPECT_EQ(w->active_input, object(0));
  EXPECT_TRUE(object(0)->handle & 0x400);
  const int32_t packed = (w->resource & 0xff) << 24 | (tree_ & 0xff) << 16 | text_number(tree_, 0);
  EXPECT_EQ(focus_object_id(), packed);
  EXPECT_EQ(SetActiveInputObject(object(1), 0x101), 0);
  EXPECT_EQ(w->active_input, object(1));
  EXPECT_FALSE(object(0)->handle & 0x600);
  EXPECT_TRUE(object(1)->handle & 0x400);
  EXPECT_EQ(focus_busy(), 0);
  EXPECT_EQ(focus_pending_object(), nullptr);
}

TEST_F(Focus, GivingTheFocusToItsHolderDoesNothing) {
  window_rec* w = window();
  ASSERT_TRUE(w);
  ASSERT_EQ(SetActiveInputObject(object(0), 1), 0);
  focus_object_id() = 0;
  EXPECT_EQ(SetActiveInputObject(object(0), 1), 0);
  EXPECT_EQ(focus_object_id(), 0);
  EXPECT_EQ(w->active_input, object(0));
}

TEST_F(Focus, WhileTheSoftKeyboardTypesIntoAFieldTheFocusStays) {
  window_rec* w = window();
  ASSERT_TRUE(w);
  object(0)->typ = QE_ETEXT;
  w->active_input = object(0);
  rename(1, "QeKeyboard");
  set_current_task(1);
  EXPECT_EQ(SetActiveInputObject(object(1), 1), 0);
  EXPECT_EQ(w->active_input, object(0));
  EXPECT_FALSE(object(1)->handle & 0x400);
}

TEST_F(Focus, AFieldEnteredByAPressInsideIsDrawnAgainElseItsValueIsTaken) {
  struct Case {
    const char* what;
    uint32_t buttons;
    bool inside;
    size_t draws, commits;
  } cases[] = {
      {"button up", 0, true, 1, 1},
      {"pressed inside", 1, true, 2, 0},
      {"pressed outside", 1, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_rec* w = window();
    ASSERT_TRUE(w);
    w->active_input = nullptr;
    obj_rec* field = object(0);
    field->typ = QE_ETEXT;
    const QeRect client = static_cast<const area_rec*>(w->area_record)->rect[kAreaClient];
    pointer_position() = c.inside ? PointerPosition{client.x + field->x + 2, client.y + client.h + field->y + 2}
                                  : PointerPosition{};
    pointer_button_word() = c.buttons;
    form_open_calls().clear();
    EXPECT_EQ(SetActiveInputObject(field, 1), 0);
    pointer_button_word() = 0;
    pointer_position() = PointerPosition{};
    EXPECT_EQ(calls_named("draw_edit_field").size(), c.draws);
    EXPECT_EQ(calls_named("etext_commit").size(), c.commits);
    EXPECT_EQ(w->active_input, field);
  }
}

TEST_F(Focus, AFailedPreconditionChangesNothing) {
  struct Case {
    const char* what;
    void (*arrange)(window_rec*, obj_rec*);
    bool bad_pointer;
  } cases[] = {
      {"may not take the focus", [](window_rec*, obj_rec* o) { o->handle &= ~1u; }, false},
      {"state flag 147", [](window_rec*, obj_rec*) { set_state_flag(147); }, false},
      {"state flag 174", [](window_rec*, obj_rec*) { set_state_flag(174); }, false},
      {"window not active", [](window_rec* w, obj_rec*) { w->focus_state = 0; }, false},
      {"clip limit on the screen", [](window_rec*, obj_rec*) { drawing_state().clip_limit_on = 1; }, false},
      {"not a pointer", [](window_rec*, obj_rec*) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_rec* w = window();
    ASSERT_TRUE(w);
    w->active_input = nullptr;
    c.arrange(w, object(0));
    obj_rec* target = c.bad_pointer ? reinterpret_cast<obj_rec*>(intptr_t(40)) : object(0);
    EXPECT_EQ(SetActiveInputObject(target, 1), 0);
    EXPECT_EQ(w->active_input, nullptr);
    EXPECT_FALSE(object(0)->handle & 0x400);
    EXPECT_EQ(focus_object_id(), 0);
    for (int f : {147, 174}) clear_state_flag(f);
    drawing_state().clip_limit_on = 0;
  }
  EXPECT_EQ(SetActiveInputObject(head(tree_), 1), 0);  // a window record is no input object
  const int32_t closed = window_tree(100, 100, 200, 100);
  obj_rec* alone = find_obj(closed, text_number(closed, 0));
  alone->handle |= 1;
  EXPECT_EQ(SetActiveInputObject(alone, 1), 0);  // no window shows its tree
  EXPECT_FALSE(alone->handle & 0x400);
}

TEST_F(Focus, AnObjectOutsideItsRegisterPageIsScrolledIntoViewWithAMargin) {
  struct Case {
    const char* what;
    int32_t y, v_pos, expected;
  } cases[] = {
      {"below the page", -130, 0, 38},            // 30 below, 8 more
      {"above the page, far scrolled", -5, 100, 77},  // 15 above, 8 more
      {"above the page, near the start", -5, 50, 0},  // 27 snaps to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_rec* w = window();
    ASSERT_TRUE(w);
    obj_rec* page = object(1);
    page->typ = QE_REGISTER;
    page->handle |= 0x1000;
    page->x = 0, page->y = -100, page->width = 200, page->height = 90;
    page->v_length = 400, page->v_pos = c.v_pos, page->h_length = 0;
    obj_rec* o = object(0);
    o->refer_to_obj = int16_t(page->name);
    o->x = 10, o->y = c.y, o->width = 50, o->height = 10;
    (void)SetActiveInputObject(o, 1);
    EXPECT_EQ(page->v_pos, c.expected);  // the page scrolled there
    EXPECT_EQ(page->h_pos, 0);
  }
}

TEST_F(Focus, OneRowIsDrawnInTheMarkingAskedFor) {
  window_rec* w = window();
  ASSERT_TRUE(w);
  const int32_t list_number = text_number(tree_, 5);
  ASSERT_EQ(obj_insert(tree_, QE_L_BOX, 0, list_number, nullptr, -1, -1), list_number);
  w = record(w->window);
  obj_rec* list = find_obj(tree_, list_number);
  ASSERT_TRUE(list);
  // Enabled and shown: a list that can take the focus.
  list->handle |= 0x1;
  list->attr &= ~0x100u;
  list->x = 10, list->y = 10, list->width = 100, list->height = 60;
  list->refer_to_obj = -1;
  list_rec& l = rsc().lists[list->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(long(4 * sizeof(char16_t*))));
  for (int i = 0; i < 4; ++i) l.lines[i] = mem_wcsdup(u"row");
  l.line_count = 4;
  l.marks = static_cast<uint8_t*>(qe_calloc(1, 1));
  l.marks[0] = 1 << 2;  // row 2 marked
  list->event_mode = 2;
  struct Case {
    int32_t row, mode, drawn_marked;
  } cases[] = {{2, 0, 1}, {1, 0, 0}, {2, 5, 0}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " mode " << c.mode);
    set_object_focus(w, list_number, c.row, c.mode);
    // A multiple-selection list keeps the state a row is drawn in as its mark.
    EXPECT_EQ(l.marks[0] >> c.row & 1, c.drawn_marked);
  }
}

// The marking of a 10 x 4 rectangle: every second pixel of its outline.
TEST_F(Focus, TheMarkingPlotsEverySecondOutlinePixel) {
  std::vector<FocusPoint> dots;
  focus_dots({0, 0, 10, 4}, 1, &dots);
  std::set<std::pair<int32_t, int32_t>> lit;
  for (const FocusPoint& p : dots) lit.insert({p.x, p.y});
  EXPECT_EQ(lit.size(), dots.size());
  EXPECT_GE(dots.size(), 11u);
  EXPECT_LE(dots.size(), 12u);  // of 24 outline pixels
  // The walk ends beside where it began: only that pair may touch.
  lit.erase({dots.front().x, dots.front().y});
  for (const FocusPoint& p : dots) {
    if (&p == &dots.front()) continue;
    const bool outline = p.x == 0 || p.x == 9 || p.y == 0 || p.y == 3;
    EXPECT_TRUE(outline) << p.x << "," << p.y;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (dx || dy) {
          EXPECT_FALSE(lit.count({p.x + dx, p.y + dy})) << p.x << "," << p.y;
        }
  }
  // Two outlines for a focus width of 2, the second one pixel further in.
  std::vector<FocusPoint> two;
  focus_dots({0, 0, 10, 6}, 2, &two);
  EXPECT_TRUE(std::any_of(two.begin(), two.end(), [](const FocusPoint& p) { return p.x == 1 && p.y >= 1 && p.y <= 4; }) ||
              std::any_of(two.begin(), two.end(), [](const FocusPoint& p) { return p.y == 1 && p.x >= 1 && p.x <= 8; }));
}

// The marking drawn into an open window and read back through the server's
// screen copy: the cell's object drawing with frame style 3 (or 3 as its
// alternative style) gets rounded dotted outlines, any other a dotted
// rectangle, at the cell's place relative to the window's client area.
class FocusMarking : public Focus {
 protected:
  void TearDown() override {
    drawn_frame_styles() = DrawnFrameStyles{};
    Focus::TearDown();
  }
  // The screen box of 16 x 12 around the cell {10, -20, 12, 8} of the
  // client area, '#' where it has colour 4, top row first.
  std::vector<std::string> rows() {
    const DrawingState& s = drawing_state();
    const Shot shot = Shot::take(s.origin_x + 8, s.origin_y - 22, 16, 12);
    std::vector<std::string> out;
    for (int32_t r = shot.h - 1; r >= 0; --r) {
      std::string row;
      for (int32_t c = 0; c < shot.w; ++c)
        row += (shot.px[size_t(r * shot.w + c)] & 0xFFFFFF) == Shot::rgb(4) ? '#' : '.';
      out.push_back(row);
    }
    return out;
  }
  // The marking of the cell in colour 4, and the same place with the
  // outline drawn solid in the frame style the marking follows.
  void mark(int32_t frame, int32_t alternative, std::vector<std::string>* dotted, std::vector<std::string>* solid) {
    window_rec* w = window();
    ASSERT_TRUE(w);
    design_state().settings.focus_style = 1;
    drawn_frame_styles() = {frame, alternative};
    (void)select_window_area(w->tree, 0);
    draw_cell_focus(10, -20, 0, 12, 8, nullptr, 0, 0, 4);
    *dotted = rows();
    const int32_t style = frame ? frame : alternative;
    fill_area(8, -22, 16, 12, 15);
    draw_frame(10, -20, 12, 8, uint32_t(style >= 3 ? style : 0), 4, 4);
    *solid = rows();
  }
};

TEST_F(FocusMarking, FrameStyleThreeRoundsTheDottedOutline) {
  const std::vector<std::string> rounded = {
      "................",
      "................",
      ".....#.#.#.#....",
      "....#...........",
      "..#.........#...",
      "................",
      "..#..........#..",
      "...#.........#..",
      "...........#....",
      "....##.#.#......",
      "................",
      "................",
  };
  std::vector<std::string> dotted, solid;
  mark(3, 0, &dotted, &solid);
  EXPECT_EQ(dotted, rounded);
}

TEST_F(FocusMarking, TheMarkingDotsTheOutlineOfItsFrameStyle) {
  struct Case {
    const char* what;
    int32_t frame, alternative;
    bool rounded;
  } cases[] = {
      {"frame style 3", 3, 0, true},
      {"alternative style 4", 0, 4, true},
      {"frame style 2", 2, 5, false},
      {"no frame style", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> dotted, solid;
    mark(c.frame, c.alternative, &dotted, &solid);
    ASSERT_EQ(dotted.size(), 12u);
    int marked = 0, outline = 0;
    for (size_t r = 0; r < 12; ++r)
      for (size_t k = 0; k < 16; ++k) {
        outline += solid[r][k] == '#';
        if (dotted[r][k] != '#') continue;
        ++marked;
        EXPECT_EQ(solid[r][k], '#') << "off the outline at row " << r << ", column " << k;
      }
    // About every second pixel of the outline.
    EXPECT_GE(3 * marked, outline);
    EXPECT_LE(3 * marked, 2 * outline);
    // The cell's corners: cut off by a rounded outline; a rectangle's
    // marking starts at one.
    const bool corner = dotted[2][2] == '#' || dotted[9][2] == '#' || dotted[2][13] == '#' || dotted[9][13] == '#';
    EXPECT_EQ(corner, !c.rounded);
  }
}

}  // namespace
