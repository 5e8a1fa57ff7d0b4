// Registers on the display in memory: the tab layout (padding, hidden pages,
// tabs below, clamped scrolling), the tabs and frame drawn, and RIGHT on a
// focused register showing the next page.
#include "server/render/registers/register_layout.h"

#include <gtest/gtest.h>

#include "library/core/fifo.h"

#include <string>
#include <vector>

#include "server/core/focus_rules.h"
#include "server/core/key_dispatch.h"
#include "server/core/pointer_input.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/objects/tree_ops.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_draw.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/win32/fon_file.h"

using namespace qe;
using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

constexpr int32_t kRegisterNumber = 900;
constexpr int32_t kRight = 0x80000C;

class Register : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    core_tables().frame_styles[0] = {0, 2, 0, 0};  // flat frames, 2 wide
    tree_ = window_tree(100, 100, 300, 200, 0);
    ASSERT_GE(tree_, 0);
    // Page objects follow their register in the tree.
    for (int32_t n : {kRegisterNumber, kRegisterNumber + 1, kRegisterNumber + 2})
      ASSERT_EQ(obj_insert(tree_, n == kRegisterNumber ? QE_REGISTER : QE_TEXT, 0, n, nullptr, -1, -1), n);
    reg()->x = 10, reg()->y = -190, reg()->width = 280, reg()->height = 180;
    reg()->color = 4;
    reg()->handle |= 0x1;
    reg()->attr = 0;
    reg()->refer_to_obj = reg()->refer_to_nr = -1;
  }
  obj_rec* reg() { return find_obj(tree_, kRegisterNumber); }
  obj_rec* text(int k) { return find_obj(tree_, kRegisterNumber + 1 + k); }
  // The register's pages: state entries (page code and state bits) and texts.
  void pages(std::vector<int32_t> states, std::vector<std::u16string> texts, int16_t current) {
    RscGlobals& g = rsc();
    const int32_t count = g.state_entry_count, more = int32_t(states.size());
    ASSERT_TRUE(grow_table(g.entry_texts, count, count + more));
    ASSERT_TRUE(grow_table(g.state_entries, count, count + more));
    state_desc& d = g.state_descs[reg()->structur];
    d.first = int16_t(count), d.count = int16_t(more), d.current = current;
    for (int32_t i = 0; i < more; ++i) {
      g.state_entries[count + i] = states[size_t(i)];
      g.entry_texts[count + i] = size_t(i) < texts.size() ? mem_wcsdup(texts[size_t(i)].c_str()) : nullptr;
    }
    g.state_entry_count = int16_t(count + more);
    save_rsc_globals();
  }
  int32_t current() { return rsc().state_descs[reg()->structur].current; }
  // Puts text k on page `code` of the register, filled in `colour`.
  void on_page(int k, int32_t code, int32_t colour) {
    obj_rec* t = text(k);
    t->refer_to_obj = kRegisterNumber, t->refer_to_nr = int16_t(code);
    t->x = 100, t->y = -120, t->width = 40, t->height = 20;
    t->color = uint8_t(colour);
    t->handle = 0, t->attr = 0;
  }
  const register_layout& laid_out() {
    layout_register(reg());
    const register_layout* l = register_layout_of(reg());
    EXPECT_TRUE(l);
    static const register_layout none{};
    return l ? *l : none;
  }
  static uint32_t screen(int32_t x, int32_t y) {
    screen_state().display->flush();
    uint8_t* b = read_screen_pixels(x, y, 1, 1, nullptr, 32);
    const uint32_t p = b ? *reinterpret_cast<uint32_t*>(b) & 0xFFFFFF : 0;
    mem_free(b);
    return p;
  }
  static uint32_t rgb(int32_t c) { return palette_entry(c) & 0xFFFFFF; }
  int32_t tree_ = -1;
};

TEST_F(Register, PaddingShrinksBeforeTabsAreCut) {
  pages({0, 1, 2, 3, 4}, {u"Alpha", u"Bravo", u"Charlie", u"Delta", u"Echo"}, 0);
  // Wide enough for padding 5: each tab is its text, two frame widths and 10.
  const register_layout& wide = laid_out();
  ASSERT_EQ(wide.tab_count, 5);
  std::vector<int32_t> text_w;
  int32_t sum = 0;
  for (int32_t i = 0; i < 5; ++i) text_w.push_back(wide.tabs[i].w - 2 * 2 - 10), sum += text_w.back();
  struct Case {
    const char* what;
    int32_t width;
    int32_t padding;  // -1: the row is cut at the register's width
  } cases[] = {
      {"padding 3", sum + 5 * (4 + 6) + 4, 3},
      {"padding 1", sum + 5 * (4 + 2) + 4, 1},
      {"cut", sum + 5 * 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg()->width = c.width;
    const register_layout& l = laid_out();
    ASSERT_EQ(l.tab_count, 5);
    int32_t x = l.frame_rect.x + 2;
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(l.tabs[i].x, x);
      if (c.padding > 0) {
        EXPECT_EQ(l.tabs[i].w, text_w[size_t(i)] + 4 + 2 * c.padding);
      }
      x += l.tabs[i].w;
    }
    EXPECT_LE(x, l.frame_rect.x + c.width - 2);  // never past the frame
    if (c.padding < 0) {
      EXPECT_LT(l.tabs[4].w, text_w[4] + 4 + 2);
    }
  }
}

TEST_F(Register, AHiddenCurrentPageGivesWayBelowThenAbove) {
  struct Case {
    const char* what;
    std::vector<int32_t> states;
    int16_t current, expected;
  } cases[] = {
      {"the page below", {0, 1, 0x2002, 3}, 2, 1},
      {"the nearest below", {0, 0x2001, 0x2002, 3}, 2, 0},
      {"above when all below are hidden", {0x2000, 0x2001, 2, 3}, 1, 2},
      {"a shown page stays", {0, 1, 2}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pages(c.states, {u"a", u"b", u"c", u"d"}, c.current);
    const register_layout& l = laid_out();
    EXPECT_EQ(current(), c.expected);
    for (int32_t i = 0; i < l.tab_count; ++i) EXPECT_FALSE(*get_state_entry(reg(), l.tabs[i].page) & 0x2000);
  }
}

TEST_F(Register, TabRowAboveOrBelowAndWithoutPages) {
  pages({0, 1}, {u"One", u"Two"}, 0);
  const register_layout& above = laid_out();
  const int32_t bottom = above.origin_y + reg()->y, top = bottom + reg()->height;
  ASSERT_EQ(above.tab_count, 2);
  EXPECT_EQ(above.frame_rect.y, bottom);
  EXPECT_EQ(above.tabs[0].y, above.frame_rect.y + above.frame_rect.h);  // on the frame
  EXPECT_LE(above.tabs[0].y + above.tabs[0].h, top);
  reg()->attr = kRegisterBottom;
  const register_layout& below = laid_out();
  EXPECT_EQ(below.tabs[0].y, bottom + 3);
  EXPECT_EQ(below.frame_rect.y + below.frame_rect.h, top);
  EXPECT_GT(below.page_rect.y, below.tabs[0].y + below.tabs[0].h - 1);

  pages({}, {}, 0);
  reg()->attr = 0;
  const register_layout& none = laid_out();
  ASSERT_EQ(none.tab_count, 1);
  EXPECT_EQ(none.tabs[0].w, 32);
}

TEST_F(Register, AScrollPositionBeyondTheVirtualSizeIsClampedAndThePageShiftedBack) {
  pages({0}, {u"Page"}, 0);
  on_page(0, 0, 5);
  reg()->v_length = 400;
  const int32_t y0 = text(0)->y;
  const register_layout& l = laid_out();
  set_register_offset(reg(), -1, 300);
  ASSERT_EQ(reg()->v_pos, 300);
  ASSERT_NE(text(0)->y, y0);
  // The page shrinks below the view: the position and the objects go back.
  reg()->v_length = l.view_rect.h - 10;
  (void)laid_out();
  EXPECT_EQ(reg()->v_pos, 0);
  EXPECT_EQ(text(0)->y, y0);
  // Shrunk to 50 beyond the view, the position stops there.
  reg()->v_length = l.view_rect.h + 50;
  set_register_offset(reg(), -1, 200);
  (void)laid_out();
  EXPECT_EQ(reg()->v_pos, 50);
}

TEST_F(Register, AFailedLayoutAllocationLeavesTheAreasWithoutRegisterData) {
  pages({0}, {u"Page"}, 0);
  error_word = 0;
  mem_inject_failures(1, 1);  // the area record is made, the layout record is not
  area_rec* a = register_tab_rects(reg());
  mem_inject_failures(0);
  ASSERT_TRUE(a);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(register_layout_of(reg()), nullptr);
  EXPECT_EQ(a->rect[kAreaClient].w, -1);
  mem_free(a);
  mem_inject_failures(1);
  draw_register(reg(), 0, -1);  // gives up rather than read a missing layout
  mem_inject_failures(0);
  EXPECT_EQ(register_layout_of(reg()), nullptr);
}

TEST_F(Register, FlatTabsAndFrameShowTheCurrentPage) {
  pages({0, 1}, {u"One", u"Two"}, 0);
  ASSERT_GT(open(tree_), 0);
  const register_layout* l = register_layout_of(reg());
  ASSERT_TRUE(l);
  ASSERT_EQ(l->tab_count, 2);
  const register_tab cur = l->tabs[0], other = l->tabs[1];
  const QeRect fr = l->frame_rect;
  int32_t light = 4, dark = 4, pen_light = 4, pen = 4;
  shade_colors(4, &light, &dark);
  shade_colors(light, &pen_light, &pen);
  const int32_t frame_top = fr.y + fr.h - 1;
  struct Spot {
    const char* what;
    int32_t x, y;
    int32_t colour;
  } spots[] = {
      {"page inside", fr.x + fr.w / 2, fr.y + fr.h / 2, 4},
      {"frame's left edge", fr.x, fr.y + fr.h / 2, pen},
      {"frame's top beside the tabs", fr.x + fr.w - 3, frame_top, pen},
      {"frame opened under the current tab", cur.x + cur.w / 2, frame_top, 4},
      {"frame closed under another tab", other.x + other.w / 2, frame_top, pen},
      {"current tab's outer accent", cur.x + cur.w / 2, cur.y + cur.h - 1, 87},
      {"current tab's inner accent", cur.x + cur.w / 2, cur.y + cur.h - 2, 28},
      {"other tab's inside", other.x + 3, other.y + 3, light},
      {"other tab's edge", other.x + other.w - 1, other.y + other.h / 2, pen},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(screen(s.x, s.y), rgb(s.colour));
  }
}

TEST_F(Register, ACurrentPageBeyondItsTabsDrawsTheFirstTab) {
  // Page 1 has no text and so no tab; page 7 does not exist.
  for (int16_t page : {int16_t(1), int16_t(7)}) {
    SCOPED_TRACE(page);
    pages({0, 1}, {u"One"}, page);
    ASSERT_GT(open(tree_), 0);
    const register_layout* l = register_layout_of(reg());
    ASSERT_TRUE(l);
    ASSERT_EQ(l->tab_count, 1);
    const register_tab t = l->tabs[0];
    EXPECT_EQ(screen(t.x + t.w / 2, t.y + t.h - 1), rgb(87));
    window_stack().pop_back();
  }
}

TEST_F(Register, RightOnAFocusedRegisterShowsTheNextEnabledPage) {
  pages({0, 0x1001, 2}, {u"One", u"Off", u"Three"}, 0);
  on_page(0, 0, 5);
  on_page(1, 2, 6);
  const int32_t window = open(tree_);
  ASSERT_GT(window, 0);
  window_rec* w = record(window);
  ASSERT_TRUE(w);
  const register_layout* l = register_layout_of(reg());
  ASSERT_TRUE(l);
  // The texts' place on the screen, through the origin the register was laid out in.
  const int32_t x = l->origin_x + 120, y = l->origin_y - 110;
  EXPECT_EQ(screen(x, y), rgb(5));
  qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
  run_task_as(1);  // the page event goes to a live task
  activate_object(w, reg());
  ASSERT_TRUE(write_input_record(kRight, 5, 5));
  ASSERT_TRUE(screen_state().display->set_focus(platform::WindowId(window)));
  (void)window_stack_keys(0, 0);
  EXPECT_EQ(current(), 2);  // the disabled page is passed over
  EXPECT_EQ(screen(x, y), rgb(6));
}

}  // namespace
