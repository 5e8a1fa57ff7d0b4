// Combo boxes and spin controls worked through their buttons: the drop-down
// list and its keys, the held spin button's repeats, presses elsewhere.
#include "server/text/edit/combo_spin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/core_tables.h"
#include "server/forms/frame_events.h"
#include "server/forms/pointer_track.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object_fonts.h"
#include "server/objects/values/param_objects.h"
#include "server/text/lists/list_model.h"
#include "tests/server/forms/frame_fixture.h"
#include "tests/server/task_events.h"

namespace qe::test {
namespace {

constexpr int32_t kCombo = 20, kSpin = 21;
constexpr int32_t kAltUp = 0x81000B;

class ComboSpin : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    standin_recording() = false;  // the buttons worked, not the dispatcher's double
    run_task_as(1);               // a live task, which events may reach
    for (int d : {2, 8}) {
      core_tables().text_styles[d] = control_style{};
      core_tables().text_styles[d].word[18] = 20;  // button width
    }
    tree_ = window_tree(100, 100, 300, 200, 0);
    ASSERT_GE(tree_, 0);
    for (auto [type, n, y] : {std::tuple{QE_COMBO_BOX, kCombo, -60}, {QE_SPIN_CONTROL, kSpin, -120}}) {
      ASSERT_EQ(obj_insert(tree_, int16_t(type), 0, n, nullptr, -1, -1), n);
      obj_rec* o = obj(n);
      o->x = 20, o->y = y, o->width = 120, o->height = 30;
    }
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    // The press arrives in the field's window, as the dispatcher sets it up.
    const obj_rec* head = find_obj(tree_, -1);
    drawing_state().origin_x = head->x;
    drawing_state().origin_y = head->y + head->height;
  }
  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }

  void entries(int32_t count, int32_t current) {
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < count; ++i) texts.push_back(u"entry " + std::u16string(1, char16_t(u'a' + i)));
    std::vector<const char16_t*> p;
    std::vector<int32_t> values;
    for (const auto& t : texts) p.push_back(t.c_str()), values.push_back(int32_t(values.size()));
    ASSERT_EQ(set_para_obj(obj(kCombo), p.data(), values.data(), count, current, 0), 0);
  }
  int32_t combo_index() { return rsc().state_descs[obj(kCombo)->structur].current; }

  spin_rec* spin(int32_t count, int32_t index) {
    obj_rec* o = obj(kSpin);
    if (!o->ext_rec) {
      o->ext_rec = qe_alloc(sizeof(spin_rec));
      std::memset(o->ext_rec, 0, sizeof(spin_rec));
    }
    auto* s = static_cast<spin_rec*>(o->ext_rec);
    s->value[0] = count, s->value[1] = index;
    return s;
  }
  // The events for task 1 since the last call: {code, index}.
  static std::vector<std::pair<int32_t, int32_t>> take_events() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const raw_event& e : task_events(1, Events::Take)) out.emplace_back(int16_t(e.w[0] & 0xffff), int16_t(e.w[8] & 0xffff));
    return out;
  }
  static void key(int32_t code) { ASSERT_TRUE(write_input_record(code, -1, -1)); }

  int32_t tree_ = -1, window_ = 0;
};

// What the open drop-down showed, seen while it waited for input.
struct Shown {
  int32_t rows = 0, first = -1, lines = 0, current = -1;
  std::u16string text;  // of the current line
  bool seen = false;
};
Shown shown;
std::vector<int32_t> queued;

void look_then_type() {
  if (shown.seen) return;
  const window_rec& top = window_stack().back();
  obj_rec* list = top.tree ? top.tree + 1 : nullptr;
  if (!list || list->typ != QE_L_BOX) return;
  shown.seen = true;
  shown.first = list->v_pos;
  if (const list_rec* l = text_list_of(list))
    shown.rows = l->visible_rows, shown.lines = l->line_count, shown.current = l->current;
  if (const char16_t* t = list_get_line(list, shown.current)) shown.text = t;
  for (int32_t k : queued) (void)write_input_record(k, -1, -1);
}

TEST_F(ComboSpin, TheDropDownShowsTenRowsAndReportsOnlyANewEntry) {
  struct Case {
    const char* what;
    int32_t current;
    std::vector<int32_t> keys;
    int32_t result;  // 1: the combo's number
    int32_t index;
    int32_t first;   // the first row shown
  } cases[] = {
      {"Return on the shown entry", 3, {kKeyReturn}, -1, 3, 0},
      {"DOWN, then Return", 3, {kKeyDown, kKeyReturn}, 1, 4, 0},
      {"RIGHT and Space", 3, {kKeyRight, ' '}, 1, 4, 0},
      {"UP and LEFT, then Tab", 3, {kKeyUp, kKeyLeft, 9}, 1, 1, 0},
      {"DOWN, then ESC", 3, {kKeyDown, kKeyEscape}, -1, 3, 0},
      {"DOWN, then Alt+UP", 3, {kKeyDown, kAltUp}, -1, 3, 0},
      {"a late entry keeps eight rows above it", 12, {kKeyDown, kKeyReturn}, 1, 13, 4},
      {"the last entry", 14, {kKeyDown, kKeyReturn}, -1, 14, 5},
  };
  obj(kCombo)->design = 2;
  const size_t windows = window_stack().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    entries(15, c.current);
    shown = Shown{};
    queued = c.keys;
    main_loop_hooks().poll_input = [] {
      look_then_type();
      return 0;
    };
    const int32_t r = edit_field_click(obj(kCombo), 0, 0, kAltUp);
    EXPECT_TRUE(shown.seen);
    EXPECT_EQ(shown.rows, 10);
    EXPECT_EQ(shown.lines, 15);
    EXPECT_EQ(shown.current, c.current);
    EXPECT_EQ(shown.text, u"entry " + std::u16string(1, char16_t(u'a' + c.current)));
    EXPECT_EQ(shown.first, c.first);
    EXPECT_EQ(r, c.result == 1 ? kCombo : -1);
    EXPECT_EQ(combo_index(), c.index);
    // The list's window and resource are gone.
    EXPECT_EQ(window_stack().size(), windows);
    EXPECT_EQ(peek_input_code(), -1);
  }
}

TEST_F(ComboSpin, AShortListShowsItsEntriesAndAPressOutsideLeavesIt) {
  obj(kCombo)->design = 2;
  entries(4, 1);
  shown = Shown{};
  queued = {kKeyDown};
  main_loop_hooks().poll_input = [] {
    look_then_type();
    if (shown.seen && peek_input_code() == -1) (void)write_input_record(kButtonCodeLeft, 5, 5);
    return 0;
  };
  EXPECT_EQ(edit_field_click(obj(kCombo), 0, 0, kAltUp), -1);
  EXPECT_EQ(shown.rows, 4);
  EXPECT_EQ(combo_index(), 1);
}

TEST_F(ComboSpin, AComboWithoutEntriesOpensNothing) {
  obj(kCombo)->design = 2;
  entries(0, -1);
  EXPECT_EQ(edit_field_click(obj(kCombo), 0, 0, kAltUp), -1);
}

TEST_F(ComboSpin, KeysStepASpinControlWithinItsRangeAndReportWhenAsked) {
  spin_rec* s = spin(5, 3);
  obj(kSpin)->handle |= 0x8;
  key(kKeyUp);  // queued behind the handed key: taken in the same turn
  EXPECT_EQ(edit_field_click(obj(kSpin), 0, 0, kKeyUp), kSpin);
  EXPECT_EQ(s->value[1], 4) << "stops at the last index";
  const auto events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::pair(kSpin, 4));
  // Without bit 3 the index moves silently.
  obj(kSpin)->handle &= ~0x8u;
  EXPECT_EQ(edit_field_click(obj(kSpin), 0, 0, kKeyDown), -1);
  EXPECT_EQ(s->value[1], 3);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ComboSpin, APressOutsideTheFieldBelongsToAnotherObject) {
  spin(5, 3);
  const obj_rec* o = obj(kSpin);
  const int32_t x = drawing_state().origin_x + o->x - 10, y = drawing_state().origin_y + o->y + 5;
  EXPECT_EQ(edit_field_click(obj(kSpin), x, y), kPressElsewhere);
}

// The up button held: steps seen in order through the waits' polls; only
// lower bounds of time count.
TEST_F(ComboSpin, AHeldUpButtonRepeatsAfterTheFirstDelayThenFaster) {
  spin_rec* s = spin(100, 10);
  obj(kSpin)->design = 8;  // up and down buttons one above the other
  obj(kSpin)->handle |= 0x8;
  int32_t box[16] = {};
  const obj_rec* o = obj(kSpin);
  ASSERT_GE(get_text_box(o, o->x, o->y, o->width, o->height, 0, 0, 8, box), 0);
  const int32_t x = drawing_state().origin_x + box[0] + box[2] / 2;
  const int32_t y = drawing_state().origin_y + box[1] + box[3] / 2;
  static spin_rec* held;
  static std::vector<std::pair<int32_t, uint32_t>> seen;  // index, first seen
  static std::pair<int32_t, int32_t> where;
  held = s, seen.clear(), where = {x, y};
  held_at(x, y);
  main_loop_hooks().poll_input = [] {
    if (seen.empty() || seen.back().first != held->value[1]) seen.emplace_back(held->value[1], qe_get_ticks());
    if (held->value[1] == 14 && pointer_button_word()) {
      (void)write_pointer_record(screen_state().pointer_fifo, {0, where.first, where.second});
    }
    return 0;
  };
  EXPECT_EQ(edit_field_click(obj(kSpin), x, y), kSpin);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0].first, 11) << "the first step comes with the press";
  for (size_t k = 1; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k].first, seen[k - 1].first + 1);
    EXPECT_GE(seen[k].second - seen[k - 1].second, k == 1 ? kFirstRepeatMs - 5 : kNextRepeatMs - 5);
  }
  EXPECT_EQ(s->value[1], 14);
  EXPECT_EQ(take_events().size(), 4u);
}

}  // namespace
}  // namespace qe::test
