// Focus rules on trees of the object model: the initial focus of a form,
// Tab and the arrow keys, hotkeys, the default button and the focus window.
#include "server/core/focus_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/special_keys.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

constexpr int16_t kButton = 2, kEditText = 3, kText = 1;

struct Place {
  int16_t type;
  int32_t x, y, w, h;
  const char16_t* text = nullptr;
};

class FocusRules : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    ASSERT_GE(make_rsc("focus"), 0);
  }
  // A window whose objects lie where `places` puts them, enabled and shown.
  // The objects are numbered on through the resource; obj(t, k) is the k-th.
  int32_t next_ = 0;
  obj_rec* tree(std::initializer_list<Place> places) {
    obj_rec* made = nullptr;
    build(places, &made);
    return made;
  }
  void build(std::initializer_list<Place> places, obj_rec** made) {
    std::vector<int16_t> types;
    for (const Place& p : places) types.push_back(p.type);
    int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    for (const Place& p : places) {
      const int32_t n = next_++;
      ASSERT_EQ(obj_insert(t, p.type, 0, n, nullptr, -1, -1), n);
      obj_rec* o = find_obj(t, n);
      o->x = p.x, o->y = p.y, o->width = p.w, o->height = p.h;
      o->handle |= 0x1;
      o->attr &= ~0x100u;
      o->refer_to_obj = o->refer_to_nr = -1;
      if (p.text) set_obj_text(o, p.text);
    }
    obj_rec* head = find_obj(t, -1);
    head->width = 400, head->height = 300;
    *made = tree_head(head);
  }
  static obj_rec* obj(obj_rec* t, int32_t k) { return t + 1 + k; }
  static int32_t index_of(obj_rec*, int32_t k) { return k + 1; }
};

TEST_F(FocusRules, AFormOpensWithItsFieldUnlessAnObjectAsksForTheFocus) {
  obj_rec* t = tree({{kButton, 10, 10, 80, 20}, {kText, 10, 40, 80, 20}, {kEditText, 10, 70, 80, 20}});
  obj_rec* focus = prepare_tree_focus(t);
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus, obj(t, 2));
  EXPECT_TRUE(focus->handle & 0x400);
  EXPECT_EQ(find_focus_candidate(t + 1), focus);

  obj_rec* u = tree({{kButton, 10, 10, 80, 20}, {kText, 10, 40, 80, 20}, {kEditText, 10, 70, 80, 20}});
  obj_rec* button = obj(u, 0);
  button->handle |= 0x400;
  EXPECT_EQ(prepare_tree_focus(u), button);
  // No default button in the tree: the focused button acts as one.
  EXPECT_TRUE(button->handle & 0x1000000);
  EXPECT_EQ(find_default_button(u), button);
}

TEST_F(FocusRules, ObjectsThatCannotTakeTheFocus) {
  obj_rec* t = tree({{kButton, 10, 10, 80, 20}, {kText, 10, 40, 80, 20}, {kButton, 10, 70, 0, 20},
                     {kButton, 10, 100, 80, 20}, {kButton, 10, 130, 80, 20}, {kButton, 10, 160, 80, 20}});
  obj(t, 3)->handle &= ~0x1u;       // disabled
  obj(t, 4)->handle |= 0x800000;    // refuses the focus
  obj(t, 5)->handle &= ~0x1u;
  obj(t, 5)->elements = 1;          // elements make it selectable after all
  const bool expected[] = {true, false, false, false, false, true};
  for (int32_t n = 0; n < 6; ++n) EXPECT_EQ(obj_is_selectable(obj(t, n)), expected[n]) << n;
  EXPECT_FALSE(obj_is_selectable(t));  // the window record
}

TEST_F(FocusRules, TabWrapsAndArrowsGoByPlace) {
  // 0 at the left, 1 and 2 right of it at the same distance, 3 below 0.
  obj_rec* t = tree({{kButton, 10, 100, 50, 20}, {kButton, 100, 100, 50, 20}, {kButton, 100, 105, 50, 20},
                     {kButton, 10, 40, 50, 20}});
  struct Case {
    int32_t from, direction, to;
  } cases[] = {
      {3, kFocusNext, 0},  {0, kFocusPrevious, 3}, {0, kFocusNext, 1}, {0, kFocusRight, 1},
      {1, kFocusLeft, 0},  {0, kFocusDown, 3},     {3, kFocusUp, 0},   {1, kFocusUp, -1},
      {2, kFocusFirst, 0}, {0, kFocusLast, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " dir " << c.direction);
    const int32_t found = find_neighbour_obj(t, index_of(t, c.from), c.direction);
    EXPECT_EQ(found < 0 ? -1 : found - 1, c.to);
  }
  // From the window record the search runs as Tab.
  EXPECT_EQ(find_neighbour_obj(t, 0, kFocusLeft), index_of(t, 0));
  EXPECT_EQ(find_neighbour_obj(t, 99, kFocusNext), -1);
}

TEST_F(FocusRules, HotkeysTakeFirstLettersOfWordsFirst) {
  struct Case {
    std::vector<std::u16string> texts;
    std::u16string keys;
  } cases[] = {
      {{u"Open", u"Options"}, u"Op"},
      {{u"a\\nb", u"ab", u"x"}, u"abx"},      // the n of the pair never
      {{u"Save as", u"Save"}, u"Sa"},         // the second word's first letter before any other
      {{u"1 Copy", u"#x"}, u"1x"},            // a word not starting alphanumeric ends the first pass
  };
  for (const Case& c : cases) {
    std::vector<Place> places;
    for (size_t i = 0; i < c.texts.size(); ++i) places.push_back({kButton, 10, int32_t(10 + 30 * i), 80, 20});
    obj_rec* t = nullptr;
    switch (places.size()) {
      case 2: t = tree({places[0], places[1]}); break;
      default: t = tree({places[0], places[1], places[2]}); break;
    }
    for (size_t i = 0; i < c.texts.size(); ++i) set_obj_text(obj(t, int32_t(i)), c.texts[i].c_str());
    EXPECT_EQ(assign_hotkeys(t), 0);
    std::u16string got;
    for (size_t i = 0; i < c.texts.size(); ++i) got += char16_t(obj(t, int32_t(i))->hotkey);
    EXPECT_EQ(got, c.keys);
  }
}

TEST_F(FocusRules, AFieldTakesItsHotkeyFromItsLabel) {
  obj_rec* t = tree({{kText, 10, 10, 60, 20, u"Name"}, {kEditText, 75, 10, 100, 20}, {kButton, 10, 50, 80, 20, u"Next"}});
  assign_hotkeys(t);
  EXPECT_EQ(obj(t, 1)->hotkey, 'N');
  EXPECT_EQ(obj(t, 0)->hotkey, 'N');
  EXPECT_EQ(obj(t, 2)->hotkey, 'e');
  EXPECT_EQ(is_hotkey_used(obj(t, 2), 'n'), 1);
  // A window that wants none: all cleared.
  t->handle |= 0x20000000;
  assign_hotkeys(t);
  EXPECT_EQ(obj(t, 1)->hotkey, 0);
  EXPECT_EQ(obj(t, 2)->hotkey, 0);
}

TEST_F(FocusRules, ASwitchStateIsSelectedAndReported) {
  obj_rec* t = tree({{QE_SWITCH, 10, 10, 80, 20}});
  obj_rec* sw = obj(t, 0);
  // A state table of its own, for the test's length.
  RscGlobals& g = rsc();
  state_desc table[1] = {{0, 3, 0, -1}};
  struct Keep {
    RscGlobals& g;
    state_desc* descs = g.state_descs;
    decltype(g.state_desc_count) count = g.state_desc_count;
    ~Keep() { g.state_descs = descs, g.state_desc_count = count; }
  } keep{g};
  g.state_descs = table;
  g.state_desc_count = 1;
  sw->structur = 0;
  auto events = [] { return server_area().module(1)->events.fifo.used / 48; };
  const int32_t before = events();
  EXPECT_EQ(set_switch_state(sw, 1), 1);
  EXPECT_EQ(table[0].current, 1);
  EXPECT_EQ(events(), before + 1);
  // The current one again: nothing changes.
  EXPECT_EQ(set_switch_state(sw, -1), 0);
  EXPECT_EQ(table[0].current, 1);
  EXPECT_EQ(pointer_state().last_code, 0);  // reset by the posting
  EXPECT_EQ(set_switch_state(nullptr, 1), 0);
  sw->structur = -1;
}

TEST_F(FocusRules, KeyClasses) {
  EXPECT_TRUE(is_pointer_key(0x800089));
  EXPECT_FALSE(is_pointer_key(0x840001));
  EXPECT_TRUE(is_shift_navigation(0x840001));
  EXPECT_TRUE(is_shift_navigation(0x40000));
  EXPECT_EQ(key_direction_class(0x80000B), 1);
  EXPECT_EQ(key_direction_class(0x8000B3), 2);
  EXPECT_TRUE(is_alt_character(0x10078));
  EXPECT_FALSE(is_alt_character(0x10020));
  EXPECT_FALSE(is_alt_character(0x30078));
  EXPECT_TRUE(is_tab_key(29));
  EXPECT_TRUE(is_space_char(0x303F));
}

TEST_F(FocusRules, AnObjectsTextIsReadAsAPoint) {
  obj_rec* t = tree({{kText, 0, 0, 50, 20, u""}});
  obj_rec* o = obj(t, 0);
  struct Case {
    const char16_t* text;
    int32_t x, y;
  } cases[] = {
      {u"12,34", 12, 34}, {u"-7.5", -7, 5},     {u"+3", 3, 0},   {u"8;9", 8, 0},
      {u"abc", 0, 0},     {u"", 0, 0},          {u"1,x", 1, 0},  {u"5-3,2", 5, 2},
      {u"99999999999,1", INT32_MAX, 1},         {u"-99999999999", INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    set_obj_text(o, c.text);
    event_position() = EventPosition{};
    EXPECT_EQ(read_obj_text_point(o), c.x);
    EXPECT_EQ(event_position().x1, c.x);
    EXPECT_EQ(event_position().y1, c.y);
  }
  EXPECT_EQ(read_obj_text_point(nullptr), 0);
}

TEST_F(FocusRules, FunctionKeyProgramsComeFromTheirVariables) {
  ::unsetenv("QE_F7");
  EXPECT_EQ(start_function_key_program(0x400007), 0x400007);
  ::setenv("QE_F7", "", 1);
  EXPECT_EQ(start_function_key_program(0x400007), 0x400007);  // empty: nothing started
  ::unsetenv("QE_F7");
  EXPECT_EQ(start_function_key_program('a'), 'a');
  EXPECT_EQ(start_function_key_program(0x410007), 0x410007);  // Alt+F7 has no variable
}

}  // namespace
}  // namespace qe
