// Presses on icon lists and icon buttons in this process: clicks, modifiers,
// the Shift range, double clicks, the rubber band, drops and bad input.
#include "server/forms/icon_events.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "server/core/memory.h"
#include "server/core/standin_recording.h"
#include "server/forms/frame_events.h"
#include "server/forms/icon_select.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/icon_draw.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/icons/icon_lists.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/press_fixture.h"
#include "tests/server/held_keys.h"
#include "tests/server/protocol_lines.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t kList = 5, kButton = 6;
constexpr int32_t L = kButtonCodeLeft, R = kButtonCodeRight;
constexpr int32_t kItems = 8, kColumns = 4, kPitch = 60;
constexpr uint32_t kMulti = 0x9 | kIconMultiple;  // selectable, reports

class IconListPress : public Pressing {
 protected:
  void TearDown() override {
    hold_select_modifier(1);
    clear_state_flag(162);
    clear_state_flag(163);
    standin_recording() = false;
    Pressing::TearDown();
  }
  // A list of 8 items in rows of 4: images of 32 x 32 with a label below.
  ltext_rec* icon_list(uint32_t handle = kMulti) {
    if (!window({{QE_I_BOX, kList, {10, -190, 260, 180}, handle}})) return nullptr;
    event_position() = EventPosition{};
    drop_destination() = DropDestination{};
    obj_rec* o = obj(kList);
    if (!ltext_of_object(o)) o->structur = int16_t(alloc_ltext_rec());
    ltext_rec* l = ltext_of_object(o);
    if (!l) return nullptr;
    l->line_count = l->rect_count = kItems;
    l->image_rects = static_cast<int32_t*>(mem_alloc(kItems * 16));
    l->label_rects = static_cast<int32_t*>(mem_alloc(kItems * 16));
    for (int32_t i = 0; i < kItems; ++i) {
      const int32_t x = (i % kColumns) * kPitch, y = -(i / kColumns) * kPitch;
      const int32_t image[4] = {x + 10, y - 40, 32, 32}, label[4] = {x, y - 58, 52, 16};
      std::memcpy(l->image_rects + i * 4, image, sizeof image);
      std::memcpy(l->label_rects + i * 4, label, sizeof label);
    }
    return l;
  }
  ltext_rec* record() { return ltext_of_object(obj(kList)); }
  // The list as made, for the next case of a table.
  ltext_rec* fresh(uint32_t handle = kMulti) {
    ltext_rec* l = record() ? record() : icon_list(handle);
    if (!l) return nullptr;
    obj(kList)->handle = handle;
    if (l->marks) std::memset(l->marks, 0, kItems / 8 + 1);
    l->word[kIconCurrent] = l->word[kIconRangeAnchor] = -1;
    checked_free(l->drag_marks);
    l->drag_marks = nullptr;
    hold_select_modifier(1);
    pointer_state().mode = kPointerMouse;
    event_position() = EventPosition{};
    drop_destination() = DropDestination{};
    return l;
  }
  // The screen point of the list's item origin: the top-left corner of its
  // work area, inside the frame.
  std::pair<int32_t, int32_t> origin() {
    const QeRect a = list_work_area(obj(kList));
    return {sx(a.x), sy(a.y + a.h)};
  }
  // The screen point in the middle of an item's image.
  std::pair<int32_t, int32_t> item(int32_t i) {
    const QeRect r = icon_item_rect(*record(), i, 0);
    auto [x, y] = origin();
    return {x + r.x + 16, y + r.y + 16};
  }
  void select(std::initializer_list<int32_t> items) {
    for (int32_t i : items) (void)icon_item_mark(*record(), i, true);
  }
  std::vector<int32_t> selected() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kItems; ++i)
      if (icon_item_marked(*record(), i)) out.push_back(i);
    return out;
  }
  // The list laid out as its drawing lays it out. Without labels every cell
  // keeps a ring around its image that a redraw of the item fills.
  ltext_rec* laid_out() {
    ltext_rec* l = icon_list();
    if (!l) return nullptr;
    obj_rec* o = obj(kList);
    o->v_step = o->h_step = 1;
    area_rec a;
    std::memset(&a, -1, sizeof a);
    if (calc_obj_work_area(o, &a, -1, -1) != 0 || layout_icon_list(o, &a) <= 0) return nullptr;
    return l;
  }
  // Window rectangle of item i's cell as the drawer places it.
  QeRect cell(int32_t i) {
    const QeRect a = list_work_area(obj(kList)), c = icon_rect(record()->cell_rects, *record(), i);
    return {a.x + c.x, a.y + a.h + c.y, c.w, c.h};
  }
  // The screen pixel at screen point (x, y).
  static uint32_t pixel(int32_t x, int32_t y) {
    screen_state().display->flush();
    uint8_t* b = read_screen_pixels(x, y, 1, 1, nullptr, 32);
    const uint32_t p = b ? *reinterpret_cast<uint32_t*>(b) & 0xFFFFFF : 0;
    mem_free(b);
    return p;
  }
  // The screen pixel in the ring left of item i's image.
  uint32_t ring(int32_t i) {
    const QeRect c = cell(i);
    return pixel(sx(c.x + 1), sy(c.y + c.h / 2));
  }
  // Covers every cell in a colour no item is drawn in.
  void paint_cells() {
    draw_env* env = alloc_env();
    ASSERT_EQ(select_window_area(head(tree_), 0), 0);
    for (int32_t i = 0; i < kItems; ++i) fill_area_rec(cell(i), kMarker);
    free_env(env);
    marker_ = ring(0);
  }
  // The items whose cell lost the paint.
  std::vector<int32_t> redrawn() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kItems; ++i)
      if (ring(i) != marker_) out.push_back(i);
    return out;
  }
  static constexpr int32_t kMarker = 5;
  uint32_t marker_ = 0;
  // The band over the list, in list coordinates.
  void band(int32_t x, int32_t y, int32_t w, int32_t h) {
    auto [ox, oy] = origin();
    new_window_rect = {ox + x, oy + y, w, h};
  }
  int32_t click(int32_t i, int32_t code = L) {
    auto [x, y] = item(i);
    script({{10, x, y, 0}});
    return press(x, y, code);
  }
};

TEST_F(IconListPress, BadInputAndAbortedPressesAnswer) {
  struct Case {
    const char* what;
    uint32_t handle;
    bool record;
    int flag;
    int32_t result;
  };
  const Case cases[] = {
      {"neither single nor multiple", 0x1, true, 0, 0},
      {"no list record", kMulti, false, 0, -1},
      {"aborted by 162", kMulti, true, 162, -1},
      {"aborted by 163", kMulti, true, 163, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fresh(c.handle));
    auto [x, y] = item(2);
    const int16_t structur = obj(kList)->structur;
    if (!c.record) obj(kList)->structur = -1;
    if (c.flag) set_state_flag(c.flag);
    script({{10, x, y, 0}});
    pointer_position() = {x, y};
    pointer_button_word() = kButtonLeft;
    pointer_state().button_code = L;
    EXPECT_EQ(IconListEventProc(obj(kList), x, y), c.result);
    if (c.flag) clear_state_flag(c.flag);
    obj(kList)->structur = structur;
    if (c.record && !c.flag) {
      EXPECT_TRUE(selected().empty());
    }
  }
}

TEST_F(IconListPress, AClickReportsTheItemAndSelectsByTheModifier) {
  struct Case {
    const char* what;
    int32_t modifier, code;
    std::vector<int32_t> after;
  };
  // Items 1 and 3 are selected before; the click goes to item 3 or 4.
  const Case cases[] = {
      {"plain: the only selected item", 1, L, {4}},
      {"Shift adds it", 2, L, {1, 3, 4}},
      {"Ctrl adds an unselected item", 3, L, {1, 3, 4}},
      {"right button: current, selection kept", 2, R, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fresh());
    select({1, 3});
    hold_select_modifier(c.modifier);
    EXPECT_EQ(click(4, c.code), kList);
    EXPECT_EQ(selected(), c.after);
    EXPECT_EQ(record()->word[kIconCurrent], 4);
    EXPECT_EQ(event_position().line, 4);
    EXPECT_EQ(event_position().doubleclick, 0);
  }
}

TEST_F(IconListPress, CtrlClickOnASelectedItemDeselectsIt) {
  ASSERT_TRUE(icon_list());
  select({1, 3});
  hold_select_modifier(3);
  EXPECT_EQ(click(3), kList);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1}));
}

TEST_F(IconListPress, ARightClickOnAnUnselectedItemMakesItCurrentOnly) {
  ASSERT_TRUE(icon_list());
  EXPECT_EQ(click(6, R), kList);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(record()->word[kIconCurrent], 6);
}

TEST_F(IconListPress, ASingleSelectionListMovesItsSelection) {
  ASSERT_TRUE(icon_list(0x9 | kIconSingle));
  EXPECT_EQ(click(2), kList);
  EXPECT_EQ(click(5), kList);
  EXPECT_EQ(selected(), (std::vector<int32_t>{5}));
}

TEST_F(IconListPress, TwoClicksInTheDoubleClickTimeMarkTheItem) {
  ASSERT_TRUE(icon_list());
  auto [x, y] = item(2);
  script({{10, x, y, 0}, {40, x, y, L}, {60, x, y, 0}});
  EXPECT_EQ(press(x, y), kList);
  EXPECT_EQ(event_position().line, 2);
  EXPECT_EQ(uint32_t(event_position().doubleclick), 0x80000002u);
  // Without double clicks the second press is a click of its own.
  obj(kList)->handle |= kIconNoDoubleClick;
  event_position() = EventPosition{};
  script({{10, x, y, 0}, {40, x, y, L}, {60, x, y, 0}});
  EXPECT_EQ(press(x, y), kList);
  EXPECT_EQ(event_position().doubleclick, 0);
}

TEST_F(IconListPress, AShiftPressAloneAnswersHighlightAndForgetsTheAnchor) {
  ASSERT_TRUE(icon_list());
  record()->word[kIconRangeAnchor] = 3;
  ASSERT_TRUE(write_input_record(0x40000, 0, 0));
  EXPECT_EQ(IconListEventProc(obj(kList), 0, 0), kIconListHighlight);
  EXPECT_EQ(record()->word[kIconRangeAnchor], -1);
  EXPECT_EQ(peek_input_code(), -1) << "the Shift record is consumed";
}

TEST_F(IconListPress, TheShiftRangeRunsFromTheAnchorToTheCurrentItem) {
  struct Case {
    int32_t anchor, current;
    std::vector<int32_t> after;
  };
  const Case cases[] = {{2, 5, {2, 3, 4, 5}}, {6, 1, {1, 2, 3, 4, 5, 6}}, {50, 5, {5, 6, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    ASSERT_TRUE(fresh());
    select({0, 7});
    pointer_state().mode = kPointerThird;
    record()->word[kIconRangeAnchor] = c.anchor;
    record()->word[kIconCurrent] = c.current;
    EXPECT_EQ(IconListEventProc(obj(kList), 0, 0), kList);
    EXPECT_EQ(selected(), c.after);
  }
}

TEST_F(IconListPress, TheProcedureWritesItsProtocolLines) {
  ASSERT_TRUE(icon_list());
  ProtocolLines protocol;
  EXPECT_EQ(click(1), kList);
  const std::vector<std::string> trace = event_proc_lines(protocol.lines());
  bool entry = false, exit = false;
  for (const std::string& line : trace) {
    entry = entry || is_event_line(line, "\x0c" "IconListEventProc()");
    exit = exit || is_event_line(line, "\x9d" "IconListEventProc() = 5");
  }
  EXPECT_TRUE(entry && exit);
}

// The rubber band against the selection as the band started.
TEST_F(IconListPress, TheRubberBandSelectsByTheModifier) {
  struct Case {
    const char* what;
    int32_t modifier;
    std::vector<int32_t> before;
    std::vector<int32_t> after;
  };
  // The band covers items 0 and 1 only; item 5 lies outside it.
  const Case cases[] = {
      {"plain: only what it touches", 1, {5}, {0, 1}},
      {"Shift keeps the rest", 2, {5}, {0, 1, 5}},
      {"Ctrl inverts what it touches", 3, {1, 5}, {0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fresh());
    for (int32_t i : c.before) select({i});
    ltext_rec* l = record();
    l->drag_marks = static_cast<uint8_t*>(mem_alloc(2));
    std::memcpy(l->drag_marks, l->marks, 2);
    hold_select_modifier(c.modifier);
    band(0, -30, 100, 20);
    icon_list_rubber_select(obj(kList));
    EXPECT_EQ(selected(), c.after);
  }
}

TEST_F(IconListPress, WithCtrlAnItemTheBandLeavesKeepsItsState) {
  ASSERT_TRUE(icon_list());
  select({1});
  ltext_rec* l = record();
  l->drag_marks = static_cast<uint8_t*>(mem_alloc(2));
  std::memcpy(l->drag_marks, l->marks, 2);
  hold_select_modifier(3);
  band(0, -30, 100, 20);
  icon_list_rubber_select(obj(kList));
  EXPECT_EQ(selected(), (std::vector<int32_t>{0}));
  band(0, -30, 40, 20);  // item 1 is left
  icon_list_rubber_select(obj(kList));
  EXPECT_EQ(selected(), (std::vector<int32_t>{0}));
}

TEST_F(IconListPress, OnlyItemsWhoseBitChangedAreRedrawn) {
  ltext_rec* l = laid_out();
  ASSERT_TRUE(l);
  select({0, 5, 6});
  hold_select_modifier(1);
  paint_cells();
  ASSERT_TRUE(redrawn().empty());
  // The band runs through the middle of the images of items 0 and 1 only.
  const QeRect a = icon_item_rect(*l, 0, 0), b = icon_item_rect(*l, 1, 0);
  ASSERT_EQ(a.y, b.y);
  band(a.x + 2, a.y + a.h / 2, b.x + 2 - a.x, 2);
  icon_list_rubber_select(obj(kList));
  EXPECT_EQ(selected(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(redrawn(), (std::vector<int32_t>{1, 5, 6}));
  paint_cells();
  EXPECT_EQ(update_icon_list_selection(obj(kList), -1), 0);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(redrawn(), (std::vector<int32_t>{0, 1}));
}

TEST_F(IconListPress, UpdatingTheSelectionKeepsOnlyTheNewCurrentItem) {
  ASSERT_TRUE(icon_list());
  select({0, 2, 4});
  EXPECT_EQ(update_icon_list_selection(obj(kList), 2), 0);
  EXPECT_EQ(selected(), (std::vector<int32_t>{2}));
  EXPECT_EQ(record()->word[kIconCurrent], 2);
  // Single selection lists are left alone.
  obj(kList)->handle = 0x1 | kIconSingle;
  select({4});
  EXPECT_EQ(update_icon_list_selection(obj(kList), -1), 0);
  EXPECT_EQ(selected(), (std::vector<int32_t>{2, 4}));
}

// Presses and the drawer place items from one corner, inside the list's
// frame: the first pixel row and column of an image are the item's.
TEST_F(IconListPress, TheFirstPixelsOfAnItemBelongToItOnScreenAndToAPress) {
  ltext_rec* l = laid_out();
  ASSERT_TRUE(l);
  ASSERT_GT(list_work_area(obj(kList)).x, obj(kList)->x) << "the list has a frame";
  auto [ox, oy] = origin();
  const QeRect img = icon_item_rect(*l, 1, 0);
  const int32_t left = ox + img.x, top = oy + img.y + img.h - 1;
  const struct {
    const char* what;
    int32_t x, y, line;
  } cases[] = {
      {"the first row and column", left, top, 1},
      {"the last row and column", left + img.w - 1, top - img.h + 1, 1},
      {"one left of it", left - 1, top, -1},
      {"one above it", left, top + 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fresh());
    script({{10, c.x, c.y, 0}});
    EXPECT_EQ(press(c.x, c.y), kList);
    EXPECT_EQ(event_position().line, c.line);
  }
  // The drawer fills item 1's cell from its first pixel on, and nothing left of or above it.
  const QeRect r = cell(1);
  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(head(tree_), 0), 0);
  fill_area_rec({r.x - 4, r.y, r.w + 4, r.h + 4}, kMarker);
  free_env(env);
  const uint32_t painted = pixel(sx(r.x), sy(r.y + r.h - 1));
  draw_icon_list_item(obj(kList), 1, 12, kIconItemNormal);
  EXPECT_NE(pixel(sx(r.x), sy(r.y + r.h - 1)), painted);
  EXPECT_EQ(pixel(sx(r.x - 1), sy(r.y + r.h - 1)), painted);
  EXPECT_EQ(pixel(sx(r.x), sy(r.y + r.h)), painted);
}

TEST_F(IconListPress, APressOnTheEmptyAreaClearsTheSelection) {
  ASSERT_TRUE(icon_list());
  select({1, 2});
  const obj_rec* o = obj(kList);
  const int32_t x = sx(o->x + 250), y = sy(o->y + 5);
  script({{10, x, y, 0}});
  EXPECT_EQ(press(x, y), kList);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(event_position().line, -1);
}

TEST_F(IconListPress, ABandDraggedFromTheEmptyAreaSelectsWhatItCrosses) {
  ltext_rec* l = laid_out();
  ASSERT_TRUE(l);
  ASSERT_GT(l->word[kIconRows], 1);
  select({6});
  const obj_rec* o = obj(kList);
  // From the free space right of the last item up and left to item 1's image.
  const QeRect last = icon_rect(l->cell_rects, *l, kItems - 1), to = icon_item_rect(*l, 1, 0);
  const int32_t from_x = last.x + last.w + 10, from_y = last.y + last.h / 2;
  const int32_t to_x = to.x + to.w / 2, to_y = to.y + to.h / 2;
  ASSERT_LT(from_x, o->width);
  const QeRect crossed{std::min(from_x, to_x), std::min(from_y, to_y), std::abs(to_x - from_x),
                       std::abs(to_y - from_y)};
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < kItems; ++i) {
    const QeRect r = icon_item_rect(*l, i, 0);
    if (r.x < crossed.x + crossed.w && crossed.x < r.x + r.w && r.y < crossed.y + crossed.h && crossed.y < r.y + r.h)
      expected.push_back(i);
  }
  ASSERT_GE(expected.size(), 2u);
  auto [ox, oy] = origin();
  const int32_t x = ox + from_x, y = oy + from_y, x2 = ox + to_x, y2 = oy + to_y;
  script({{10, x - 5, y + 5, L}, {30, x2, y2, L}, {60, x2, y2, 0}});
  EXPECT_EQ(press(x, y), kList);
  EXPECT_EQ(selected(), expected);
  EXPECT_EQ(record()->drag_marks, nullptr);
}

TEST_F(IconListPress, ADraggedItemDroppedOnTheBackgroundNamesTheRoot) {
  ASSERT_TRUE(icon_list(kMulti | kIconDragDrop));
  auto [x, y] = item(1);
  const int32_t far_x = screen_state().width_1 - 5, far_y = 5;
  script({{10, x + 40, y, L}, {30, far_x, far_y, L}, {60, far_x, far_y, 0}});
  EXPECT_EQ(press(x, y), kList);
  EXPECT_EQ(event_position().line, 1);
  EXPECT_EQ(drop_destination().name, -40);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1}));
}

TEST_F(IconListPress, AnItemDroppedOnAnotherFormNamesItsWindowAndObject) {
  ASSERT_TRUE(icon_list(kMulti | kIconDragDrop));
  auto [x, y] = item(2);
  const int32_t list_tree = tree_;
  // A second form right of the first with a button at its top left.
  const int32_t t = window_tree(500, 100, 200, 150, 0);
  ASSERT_EQ(obj_insert(t, QE_BTEXT, 0, 7, nullptr, -1, -1), 7);
  obj_rec* b = find_obj(t, 7);
  b->x = 10, b->y = -60, b->width = 100, b->height = 50;
  const int32_t id = open(t);
  screen_state().display->show(platform::WindowId(id), platform::ShowCommand::Show);
  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(find_obj(t, -1), 1), 0);
  const int32_t dx = drawing_state().origin_x + 30, dy = drawing_state().origin_y - 30;
  free_env(env);
  tree_ = list_tree;
  script({{10, x + 40, y, L}, {30, dx, dy, L}, {60, dx, dy, 0}});
  EXPECT_EQ(press(x, y), kList);
  const DropDestination& d = drop_destination();
  const window_rec* w = find_window_by_handle(id);
  ASSERT_TRUE(w);
  EXPECT_EQ(d.rsc, w->resource);
  EXPECT_EQ(d.tree, w->task);
  EXPECT_EQ(d.name, t);
  EXPECT_EQ(d.h, 7);
  EXPECT_EQ(event_position().line, 2);
}

// Arrow keys move the current item through the grid and report the change.
TEST_F(IconListPress, AnArrowKeyMovesTheCurrentItemOfAFocusedList) {
  ASSERT_TRUE(laid_out());
  const int32_t columns = record()->word[kIconColumns];
  ASSERT_GT(columns, 1);
  ASSERT_LT(columns, kItems);
  struct Case {
    int32_t key, from, to;
  };
  const Case cases[] = {
      {kKeyRight, 1, 2}, {kKeyLeft, 1, 0}, {kKeyDown, 1, 1 + columns}, {kKeyUp, 1 + columns, 1}, {kKeyLeft, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.from);
    ASSERT_TRUE(fresh(0x9 | kIconSingle));
    ASSERT_GE(set_icon_list_current(obj(kList), c.from), 0);
    ASSERT_TRUE(write_input_record(c.key, 0, 0));
    const int32_t result = IconListEventProc(obj(kList), 0, 0);
    EXPECT_EQ(peek_input_code(), -1) << "the key is consumed";
    EXPECT_EQ(icon_list_current(obj(kList)), c.to);
    EXPECT_EQ(result, c.to == c.from ? -1 : kList);
  }
}

// Keys through the view: space, Return, page keys, other keys and a Shift
// arrow from an anchor, on the list as its drawing lays it out.
TEST_F(IconListPress, KeysActOnTheCurrentItem) {
  ASSERT_TRUE(laid_out());
  const int32_t columns = record()->word[kIconColumns];
  ASSERT_LT(columns, kItems);
  struct Case {
    const char* what;
    uint32_t handle;
    int32_t key, anchor, result, current;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"space toggles on a multiple-selection list", kMulti, ' ', -1, kList, 1, {1, 3}},
      {"space does nothing on a single-selection list", 0x9 | kIconSingle, ' ', -1, -1, 1, {3}},
      {"Return clicks the current item", kMulti, 13, -1, kList, 1, {1}},
      {"page down moves a page, at most to the last item", 0x9 | kIconSingle, kKeyPageDown, -1, kList, kItems - 1,
       {kItems - 1}},
      {"another key is the task's", kMulti, 'a', -1, -1, 1, {3}},
      {"Shift and an arrow select from the anchor", kMulti, kKeyRight | 0x40000, 4, kList, 2, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fresh(c.handle));
    select({3});
    ASSERT_EQ(set_icon_list_current(obj(kList), 1), 1);
    pointer_state().mode = kPointerThird;
    record()->word[kIconRangeAnchor] = c.anchor;
    (void)take_events();
    ASSERT_TRUE(write_input_record(c.key, 0, 0));
    EXPECT_EQ(IconListEventProc(obj(kList), 0, 0), c.result);
    EXPECT_EQ(icon_list_current(obj(kList)), c.current);
    EXPECT_EQ(selected(), c.after);
    const std::vector<int32_t> posted = codes(take_events());
    EXPECT_EQ(std::count(posted.begin(), posted.end(), -26), c.key == 'a' ? 1 : 0);
  }
}

// A frame arrow scrolls the view by about an item; the current item stays.
TEST_F(IconListPress, TheFrameArrowsScrollTheViewByARow) {
  ltext_rec* l = icon_list(0x9 | kIconSingle);
  ASSERT_TRUE(l);
  obj(kList)->height = 60;  // a row and a half
  (void)draw_icon_list(obj(kList), nullptr, nullptr, kIconDrawAll, 0);
  ASSERT_NE(obj(kList)->elements & 0x80, 0) << "a down arrow";
  ASSERT_GT(obj(kList)->v_length, 0);
  ASSERT_EQ(set_icon_list_current(obj(kList), 0), 0);
  area_rec a;
  std::memset(&a, -1, sizeof a);
  ASSERT_EQ(calc_obj_work_area(obj(kList), &a, 0, 0), 0);
  const QeRect down = a.rect[kAreaDown];
  ASSERT_TRUE(area_present(down));
  const int32_t x = sx(down.x + down.w / 2), y = sy(down.y + down.h / 2);
  script({{10, x, y, 0}});
  pointer_position() = {x, y};
  pointer_button_word() = kButtonLeft;
  pointer_state().button_code = L;
  EXPECT_EQ(IconListEventProc(obj(kList), x, y), -1);
  EXPECT_EQ(obj(kList)->v_pos, std::min(record()->word[kIconPitchY] - 1, obj(kList)->v_length));
  EXPECT_EQ(icon_list_current(obj(kList)), 0);
}

TEST_F(IconListPress, SlidingOffAnIconButtonGivesNoEventAndDrawsItNormal) {
  ASSERT_TRUE(window({{QE_BICON, kButton, {20, -80, 60, 60}, 0x9}}));
  std::vector<int32_t> states;
  icon_call_observer = [&](const IconCall& c) { states.push_back(c.pressed); };
  auto [x, y] = on(kButton, 10, 10);
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int32_t result;
  };
  const Case cases[] = {
      {"slid off while held", {{10, x, y, L}, {20, x + 200, y, L}, {30, x + 200, y, 0}}, -1},
      {"released over it", {{10, x, y, 0}}, kButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    states.clear();
    script(c.steps);
    pointer_position() = {x, y};
    pointer_button_word() = kButtonLeft;
    EXPECT_EQ(IconButtonEventProc(obj(kButton), ox_, oy_), c.result);
    EXPECT_EQ(states, (std::vector<int32_t>{1, 0}));
  }
  icon_call_observer = nullptr;
}

}  // namespace
