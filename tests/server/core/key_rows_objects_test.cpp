// Keys on the focused window's active object, on the display in memory: the
// lines of lists and combo boxes, register pages and their hotkeys, keys
// handed to the objects' event procedures, icon and text lists, Return, the
// change key, and what a tree being opened resets.
#include "server/core/key_rows_objects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "server/core/core_tables.h"
#include "server/core/focus_rules.h"
#include "server/core/key_dispatch.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/object_redraw.h"
#include "tests/server/protocol_lines.h"
#include "server/win32/display_open.h"
#include "server/win32/menu_objects.h"
#include "tests/server/core/key_form_fixture.h"
#include "library/events/events.h"

namespace qe {
namespace {

constexpr int32_t kKey = -26;
constexpr int32_t kLeft = 0x800008, kUp = 0x80000B, kRight = 0x80000C, kDown = 0x800016;
constexpr int32_t kWheelUp = 0x800017, kWheelDown = 0x800018;

class KeyRows : public test::KeyForm {
 protected:
  void SetUp() override {
    test::KeyForm::SetUp();
    open_display("rows");
    // In drawing order, as a form opens: the dispatch sorts it too.
    sort_on_open_ = true;
    reset_pressing_standins();
    form_open_calls().clear();
    // The window stack starts each pass with fresh registers; these rows skip it.
    event_position() = EventPosition{};
  }
  void TearDown() override {
    pointer_state().mode = kPointerMouse;
    test::KeyForm::TearDown();
  }
  void focus(int32_t k) { activate_object(record(), obj(k)); }
  // The list procedure's calls with a key; focusing a list calls it to show its focus.
  static std::vector<PressingCall> key_calls() {
    std::vector<PressingCall> out;
    for (const PressingCall& c : pressing_calls_named("TextListEventProc"))
      if (c.args.size() == 3 && c.args[2] != 0) out.push_back(c);
    return out;
  }
  // Entries of a choice object: values and texts, and the current one.
  void entries(int32_t k, std::vector<int32_t> values, std::vector<std::u16string> texts, int16_t current) {
    RscGlobals& g = rsc();
    const int32_t count = g.state_entry_count, more = int32_t(values.size());
    ASSERT_TRUE(grow_table(g.entry_texts, count, count + more));
    ASSERT_TRUE(grow_table(g.state_entries, count, count + more));
    state_desc& d = g.state_descs[obj(k)->structur];
    d.first = int16_t(count);
    d.count = int16_t(more);
    d.current = current;
    for (int32_t i = 0; i < more; ++i) {
      g.state_entries[count + i] = values[size_t(i)];
      g.entry_texts[count + i] = size_t(i) < texts.size() ? mem_wcsdup(texts[size_t(i)].c_str()) : nullptr;
    }
    g.state_entry_count = int16_t(count + more);
    save_rsc_globals();
  }
  int32_t current_entry(int32_t k) { return rsc().state_descs[obj(k)->structur].current; }
};

TEST_F(KeyRows, UpAndDownSelectTheLinesOfListsAndComboBoxes) {
  struct Case {
    const char* what;
    int16_t type;
    int16_t current;
    std::vector<int32_t> keys;  // queued together
    int32_t line;               // the current line after, and the event's source_pos
  } cases[] = {
      {"UP on the first line", QE_P_BOX, 0, {kUp}, 0},
      {"DOWN", QE_P_BOX, 0, {kDown}, 1},
      {"DOWN on the last line", QE_SELECTION_BOX, 2, {kDown}, 2},
      {"notches waiting move one line", QE_P_BOX, 0, {kWheelDown, kWheelDown, kWheelUp}, 1},
      {"wheel up", QE_SELECTION_BOX, 2, {kWheelUp}, 1},
      {"combo box", QE_COMBO_BOX, 0, {kDown}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open({{QE_BTEXT, 10, 50}, {c.type, 10, 100}});
    entries(1, {10, 20, 30}, {u"one", u"two", u"three"}, c.current);
    focus(1);
    obj(1)->stat = 0;
    reset_pressing_standins();
    for (int32_t k : c.keys) write_input_record(k, 5, 5);
    window_stack_keys(0, 0);
    EXPECT_EQ(peek_input_code(), -1);
    const auto got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].object, obj(1)->name);
    EXPECT_EQ(got[0].key, c.keys[0]);
    EXPECT_EQ(got[0].source_pos, c.line);
    EXPECT_EQ(current_entry(1), c.line);
    EXPECT_EQ(record()->active_input, obj(1));  // the focus stays
    const bool combo = c.type == QE_COMBO_BOX;
    // A combo box takes the new line as its value.
    if (combo) {
      const char16_t* value = etext_value(obj(1));
      EXPECT_EQ(std::u16string(value ? value : u"(none)"), u"two");
    }
    EXPECT_EQ((obj(1)->stat & 0x80) != 0, combo);
    window_stack().pop_back();
  }
}

TEST_F(KeyRows, LeftAndRightLeaveAListBoxByPlace) {
  open({{QE_P_BOX, 10, 100}, {QE_BTEXT, 150, 100}});
  entries(0, {1, 2}, {}, 0);
  focus(0);
  EXPECT_TRUE(press({kRight}).empty());
  EXPECT_EQ(record()->active_input, obj(1));
  EXPECT_EQ(current_entry(0), 0);
}

TEST_F(KeyRows, ArrowsStepOverRegisterPagesThatCannotBeSelected) {
  struct Case {
    const char* what;
    uint32_t attr;  // 0x4: the tabs stand one above another
    int16_t current;
    int32_t key;
    int32_t page;  // -1: no page change, nothing posted
  } cases[] = {
      {"right over a disabled page", 0, 1, kRight, 3},
      {"left from the first page", 0, 0, kLeft, -1},
      {"left over a hidden page", 0, 3, kLeft, 1},
      {"right from the last page", 0, 3, kRight, -1},
      {"wheel on tabs one above another", 0x4, 0, kWheelDown, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open({{QE_REGISTER, 10, 100}});
    obj(0)->attr = c.attr;
    entries(0, {0, 1, 0x1002, 3}, {}, 0);
    if (c.current == 3) rsc().state_entries[rsc().state_descs[obj(0)->structur].first + 2] = 0x2002;
    rsc().state_descs[obj(0)->structur].current = c.current;
    focus(0);
    const auto got = press({c.key});
    EXPECT_EQ(peek_input_code(), -1);
    if (c.page < 0) {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(current_entry(0), c.current);
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].object, obj(0)->name);
      EXPECT_EQ(got[0].key, c.key);
      EXPECT_EQ(got[0].source_pos, c.page);
      EXPECT_EQ(current_entry(0), c.page);
    }
    window_stack().pop_back();
  }
}

TEST_F(KeyRows, TheWheelOnSideBySideTabsIsNoPageKey) {
  open({{QE_REGISTER, 10, 100}});
  entries(0, {0, 1}, {}, 0);
  focus(0);
  const auto got = press({kWheelDown});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, kKey);
  EXPECT_EQ(current_entry(0), 0);
}

TEST_F(KeyRows, AScrolledRegisterScrollsWithTheKeysNoOtherRowTakes) {
  open({{QE_REGISTER, 10, 100}, {QE_BTEXT, 10, 10}, {QE_BTEXT, 10, 200}});
  entries(0, {0, 1}, {}, 0);
  for (int32_t v_length : {100, 0}) {
    SCOPED_TRACE(v_length);
    obj(0)->v_length = v_length;
    // Scrolled, the register keeps the focus; else one of the arrows moves it.
    bool kept = true;
    for (int32_t key : {kUp, kDown}) {
      focus(0);
      (void)press({key});
      EXPECT_EQ(peek_input_code(), -1);
      kept = kept && record()->active_input == obj(0);
    }
    EXPECT_EQ(kept, v_length != 0);
  }
}

TEST_F(KeyRows, RegisterPagesGetHotkeysAndAltSelectsThePage) {
  open({{QE_REGISTER, 10, 100}, {QE_BTEXT, 10, 200, u"Go"}}, [&] {
    entries(0, {0, 1, 2}, {u"General", u"Graphics", u"Gallery"}, 0);
  });
  EXPECT_EQ(register_page_hotkey(obj(0), 0), 'G');
  EXPECT_EQ(register_page_hotkey(obj(0), 1), 'r');
  EXPECT_EQ(register_page_hotkey(obj(0), 2), 'a');
  EXPECT_EQ(obj(1)->hotkey, 'o');  // the pages came first
  EXPECT_EQ(is_hotkey_used(obj(1), 'A'), 1);
  // The page values stay in the low half.
  EXPECT_EQ(rsc().state_entries[rsc().state_descs[obj(0)->structur].first + 2] & 0xFFFF, 2);

  focus(1);
  const auto got = press({0x10000 + 'R'});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, obj(0)->name);
  EXPECT_EQ(got[0].key, 0x10031);
  EXPECT_EQ(got[0].source_pos, 1);
  EXPECT_EQ(record()->active_input, obj(0));
  EXPECT_EQ(current_entry(0), 1);

  // A register that keeps its own hotkeys keeps its pages' too.
  obj(0)->handle |= 0x20000000;
  int32_t& first_page = rsc().state_entries[rsc().state_descs[obj(0)->structur].first];
  first_page = (first_page & 0xFFFF) | 'x' << 16;
  assign_hotkeys(tree_);
  EXPECT_EQ(register_page_hotkey(obj(0), 0), 'x');
  obj(0)->handle &= ~0x20000000u;
  assign_hotkeys(tree_);
  EXPECT_EQ(register_page_hotkey(obj(0), 0), 'G');
  // A window without hotkeys clears the pages as well.
  tree_->handle |= 0x20000000;
  assign_hotkeys(tree_);
  EXPECT_EQ(register_page_hotkey(obj(0), 1), 0);
}

TEST_F(KeyRows, NavigationKeysGoToTheEventProceduresOfSlidersSpinControlsAndViews) {
  struct Case {
    const char* what;
    int16_t type;
    int16_t elements;
    int32_t key;
    const char* procedure;  // null: the key goes on (an arrow moves the focus)
    int32_t handed;
  } cases[] = {
      {"slider UP", QE_SLIDER_BOX, 0, kUp, "SliderEventProc", kUp},
      {"slider PAGEDOWN", QE_SLIDER_BOX, 0, 0x8000B3, "SliderEventProc", 0x8000B3},
      {"slider wheel as UP", QE_SLIDER_BOX, 0, kWheelUp, "SliderEventProc", kUp},
      {"graphic box scrolling up and down", QE_G_BOX, 0x100, kUp, "VectorGraphicEventProc", 0},
      {"graphic box scrolling sideways", QE_G_BOX, 0x800, kUp, nullptr, 0},
      {"graphic box scrolling sideways, LEFT", QE_G_BOX, 0x800, kLeft, "VectorGraphicEventProc", 0},
      {"spin control wheel", QE_SPIN_CONTROL, 0, kWheelDown, "edit_field_click", 0},
      {"register Space without scrolling", QE_REGISTER, 0, ' ', nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open({{c.type, 100, 100}, {QE_BTEXT, 100, 200}, {QE_BTEXT, 10, 100}, {QE_BTEXT, 10, 200}});
    obj(0)->elements = c.elements;
    focus(0);
    reset_pressing_standins();
    (void)press({c.key});
    EXPECT_EQ(peek_input_code(), -1);
    if (!c.procedure) {
      for (const char* name : {"SliderEventProc", "VectorGraphicEventProc", "layout_register"})
        EXPECT_TRUE(pressing_calls_named(name).empty());
      window_stack().pop_back();
      continue;
    }
    const auto calls = pressing_calls_named(c.procedure);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, obj(0)->name);
    if (c.handed) {
      ASSERT_GE(calls[0].args.size(), 3u);
      EXPECT_EQ(calls[0].args[2], c.handed);
    }
    EXPECT_EQ(record()->active_input, obj(0));
    window_stack().pop_back();
  }
}

TEST_F(KeyRows, TheWheelOnAGraphicBoxThatDoesNotScrollFocusesTheLargestObjectOfItsPage) {
  open({{QE_REGISTER, 10, 10}, {QE_G_BOX, 10, 100}, {QE_BTEXT, 100, 100}, {QE_P_BOX, 10, 150},
        {QE_BTEXT, 200, 150}, {QE_G_BOX, 300, 10}});
  set_state_flag(246);  // every object counts as shown: no register layout here
  for (int32_t k = 1; k <= 4; ++k) {
    obj(k)->refer_to_obj = int16_t(obj(0)->name);
    obj(k)->refer_to_nr = 0;
  }
  obj(3)->height = 60;                       // the largest on page 0
  obj(4)->height = 90, obj(4)->refer_to_nr = 1;  // larger, on another page
  focus(1);
  EXPECT_TRUE(press({kWheelDown}).empty());
  EXPECT_EQ(record()->active_input, obj(3));
  EXPECT_EQ(peek_input_code(), -1);
  // On no owner the wheel is a key for the task.
  focus(5);
  const auto got = press({kWheelDown});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, kKey);
  EXPECT_EQ(record()->active_input, obj(5));
}

TEST_F(KeyRows, AnIconListThatAnswersNothingLeavesTheKeyToTheLastRow) {
  open({{QE_I_BOX, 10, 100}, {QE_BTEXT, 10, 200}});
  obj(1)->handle |= 0x4;  // a default button Return would otherwise press
  // A single-selection list without a current item: Return selects nothing.
  obj(0)->handle |= 0x40;
  if (!ltext_of_object(obj(0))) obj(0)->structur = int16_t(alloc_ltext_rec());
  ASSERT_NE(ltext_of_object(obj(0)), nullptr);
  focus(0);
  pointer_state().mode = kPointerThird;
  auto asked = [](const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (test::is_event_line(line, "\x0c" "IconListEventProc()")) return true;
    return false;
  };
  test::ProtocolLines protocol;
  const auto got = press({13});
  ASSERT_TRUE(asked(test::event_proc_lines(protocol.lines())));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, kKey);
  EXPECT_EQ(got[0].key, 13);
  // Under the mouse procedure the list's procedure is not asked.
  pointer_state().mode = kPointerMouse;
  (void)press({kLeft});
  EXPECT_FALSE(asked(test::event_proc_lines(protocol.lines())));
}

TEST_F(KeyRows, ATextListInItsEditingModeGetsTheKeysFirst) {
  open({{QE_L_BOX, 10, 100}, {QE_BTEXT, 10, 200}});
  obj(0)->event_mode = 3;
  obj(0)->handle &= ~0x8u;
  focus(0);
  // The list takes both keys; DOWN moves it, the character it leaves goes to
  // the client as its key event, which is not the list's own.
  const auto keys = press({'a', kDown});
  auto calls = pressing_calls_named("TextListEventProc");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[2], 'a');
  EXPECT_EQ(peek_input_code(), -1);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].object, -26);
  EXPECT_EQ(keys[0].key, 'a');
  // Reporting, the list answers a key it left with its own event as well.
  obj(0)->handle |= 0x8;
  auto got = press({'b'});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].object, -26);
  EXPECT_EQ(got[1].object, obj(0)->name);
  obj(0)->handle &= ~0x8u;
  // Tab still moves the focus, unless the list asks for it.
  reset_pressing_standins();
  EXPECT_TRUE(press({9}).empty());
  EXPECT_EQ(record()->active_input, obj(1));
  focus(0);
  obj(0)->handle |= 0x400000;
  (void)press({9});
  EXPECT_EQ(record()->active_input, obj(0));
  EXPECT_EQ(key_calls().size(), 1u);
}

TEST_F(KeyRows, APlainTextListGetsOnlyTheKeysNoOtherRowTakes) {
  open({{QE_L_BOX, 10, 100}, {QE_BTEXT, 10, 200}});
  obj(0)->handle &= ~0x8u;
  focus(0);
  // An empty list answers a key like a button: its own event.
  const auto left = press({'a'});
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left[0].object, obj(0)->name);
  EXPECT_EQ(left[0].key, 'a');
  EXPECT_EQ(key_calls().size(), 1u);
  (void)press({9});
  EXPECT_EQ(record()->active_input, obj(1));
  EXPECT_EQ(key_calls().size(), 1u);
  // Space goes through the list's dispatch, which hands the key back to the
  // procedure; it is taken once.
  focus(0);
  (void)press({' '});
  EXPECT_EQ(key_calls().size(), 2u);
  EXPECT_EQ(peek_input_code(), -1);
}

TEST_F(KeyRows, ReturnOnATextListReportsItsCurrentLine) {
  open({{QE_L_BOX, 10, 100}, {QE_BTEXT, 10, 200}});
  obj(1)->handle |= 0x4;
  list_rec& l = rsc().lists[obj(0)->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(3 * long(sizeof(char16_t*))));
  for (int32_t i = 0; i < 3; ++i) l.lines[i] = mem_wcsdup(u"line");
  l.line_count = 3;
  l.current = 2;
  l.marks = static_cast<uint8_t*>(qe_calloc(1, 1));
  obj(0)->handle |= 0x8;
  obj(0)->event_mode = 2;
  focus(0);
  const auto got = press({13});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, obj(0)->name);
  EXPECT_EQ(got[0].source_pos, 2);
  EXPECT_EQ(l.marks[0], 0x4);  // the Return line is marked
  // The list shows its focus again; no key reaches it.
  const auto shown = pressing_calls_named("TextListEventProc");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args[2], 0);
  // Without the report bit the default button takes Return.
  obj(0)->handle &= ~0x8u;
  const auto again = press({13});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].object, obj(1)->name);
}

TEST_F(KeyRows, TheChangeKeyPostsTheActiveObjectsEvent) {
  open({{QE_BTEXT, 10, 100}});
  const auto got = press({0x8FFFFF});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, obj(0)->name);
  EXPECT_EQ(got[0].key, 0x8FFFFF);
  EXPECT_EQ(got[0].dest_name, 6);
  EXPECT_EQ(got[0].dest_rsc_tree, 4 << 16 | 5);
  EXPECT_EQ(got[0].dest_pid, server_area().entry(3)->pid);
  EXPECT_EQ(got[0].source_pos, -1);
}

TEST_F(KeyRows, ReturnPressesTheDefaultButtonForAnObjectThatTakesEveryKey) {
  open({{QE_BTEXT, 10, 100}, {QE_G_BOX, 10, 200}});
  obj(0)->handle |= 0x1 | 0x4 | 0x8;
  obj(0)->stat = 0;
  obj(1)->handle |= 0x4000000;
  focus(1);
  redraw_requests().clear();
  const auto got = press({13});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, obj(0)->name);
  EXPECT_EQ(got[0].key, 13);
  EXPECT_EQ(obj(0)->stat & 0x2, 0);  // drawn released again
  EXPECT_EQ(redraw_requests(), (std::vector<int32_t>{obj(0)->name, obj(0)->name}));
  // Without such a button the object takes Return as a key.
  obj(0)->handle &= ~0x8u;
  const auto key = press({13});
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(key[0].object, kKey);
}

TEST_F(KeyRows, ATreeThatTakesEveryKeyGetsNoInputMethodKeys) {
  open({{QE_BTEXT, 10, 100}});
  tree_->handle |= 0x4000000;
  // Only the input-method task gets these two; here they are dropped.
  EXPECT_TRUE(press({0x80003A, 0x8000BA}).empty());
  EXPECT_EQ(peek_input_code(), -1);
  const auto got = press({0x800001});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].object, kKey);
}

TEST_F(KeyRows, OpeningATreeResetsItsViewsAndMenus) {
  struct View {
    int16_t type;
    int8_t design;
    uint32_t attr;
    int8_t design_after;
    int16_t elements_after;
  } views[] = {
      {QE_L_BOX, 3, 0, 6, 0},       {QE_L_BOX, 5, 0, 5, 0xFC0},  {QE_G_BOX, 9, 0, 9, 0},
      {QE_I_BOX, 2, 0, 6, 0},       {QE_G_BOX, 2, 0x800, 2, 0xFC0},
  };
  open({{QE_L_BOX, 10, 10}, {QE_L_BOX, 10, 40}, {QE_G_BOX, 10, 70}, {QE_I_BOX, 10, 100},
        {QE_G_BOX, 10, 130}, {QE_MAIN_MENU, 10, 160}, {QE_ETEXT, 10, 190}},
       [&] {
         for (int32_t k = 0; k < 5; ++k) {
           obj(k)->design = views[k].design;
           obj(k)->attr |= views[k].attr;
           obj(k)->elements = 0xFC0;
         }
         obj(5)->v_length = 77;  // a popup of no bar: the window has none
         obj(6)->handle |= 0x400;
         tree_->h_step = 4;
         tree_->event_mode = 1;  // an editing mode keeps the stored focus index
       });
  for (int32_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(obj(k)->design, views[k].design_after);
    EXPECT_EQ(obj(k)->elements, views[k].elements_after);
  }
  EXPECT_EQ(obj(5)->v_length, 0) << "the title's stale popup is forgotten";
  EXPECT_EQ(record()->active_input, obj(6));
  EXPECT_EQ(tree_->h_step, 4);
  tree_->event_mode = 0;
  (void)prepare_tree_focus(tree_);
  EXPECT_EQ(tree_->h_step, -1);
}

}  // namespace
}  // namespace qe
