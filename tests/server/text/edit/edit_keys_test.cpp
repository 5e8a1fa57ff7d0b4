// Editing keys of a focused field on the display in memory: the selection
// with Shift and what deletes or replaces it, the clipboard keys, a word
// chosen by a double click, keys replayed after a text's first, combo boxes
// stepping through their entries and the walk through a window's fields.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "server/core/api_area_server.h"
#include "server/core/key_dispatch.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_recording.h"
#include "server/win32/display_open.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/edit/edit_step.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t kBackspace = 8, kTab = 9, kDelete = 127, kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;
constexpr int32_t kShiftDelete = 0x4007F, kCtrlInsert = 0x2001C;
constexpr int32_t kPos1 = 0x800001, kLeft = 0x800008, kUp = 0x80000B, kDown = 0x800016, kPageUp = 0x800089;
constexpr int32_t kShiftPos1 = 0x840001, kShiftPos2 = 0x840002, kShiftLeft = 0x840008, kShiftRight = 0x84000C;
constexpr uint32_t kEditable = 0x1, kNoSelection = 0x20;

class EditKeys : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    tree_ = layout_tree(300, 120, {{QE_ETEXT, 10, -40, 120, 24, 0, kEditable},
                                   {QE_ETEXT, 150, -40, 120, 24, 0, kEditable},
                                   {QE_BTEXT, 10, -90, 80, 24, 0, 0x1},
                                   {QE_COMBO_BOX, 150, -90, 120, 24, 0, kEditable}});
    for (int k : {0, 1}) set_texts(piece(tree_, k), u"hello world", std::u16string(16, u'_'));
    id_ = open(tree_);
    ASSERT_GT(id_, 0);
    window_ = record(id_);
    ASSERT_TRUE(window_);
    window_->focus_state = 1;
    standin_recording() = true;
    reset_pressing_standins();
  }
  void TearDown() override {
    standin_recording() = false;
    edit_clear_selection();
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    LayoutTest::TearDown();
  }
  static void set_texts(obj_rec* f, const std::u16string& value, const std::u16string& templ,
                        const std::u16string& classes = std::u16string(16, u'x')) {
    const int32_t i = obj_etext_index(f);
    ASSERT_GE(i, 0);
    char16_t** tables[3] = {rsc().etext_values, rsc().etext_templates, rsc().etext_classes};
    const std::u16string* texts[3] = {&value, &templ, &classes};
    for (int k = 0; k < 3; ++k) {
      checked_free(tables[k][i]);
      tables[k][i] = mem_wcsdup(texts[k]->c_str());
    }
  }
  obj_rec* field(int k = 0) { return piece(tree_, k); }
  std::u16string value(int k = 0) { return field_value(field(k)); }
  // The field focused with its cursor at the end, nothing selected.
  void enter(uint32_t handle = kEditable) {
    field()->handle = handle;
    activate_object(window_, field());
    ASSERT_EQ(window_->active_input, field());
    field()->stat &= 0x7f;
    edit_clear_selection();
    (void)etext_commit(field(), 0);
  }
  // Each key queued and dispatched through the window stack.
  void press(const std::vector<int32_t>& keys) {
    for (int32_t k : keys) {
      ASSERT_TRUE(write_input_record(k, 0, 0));
      (void)window_stack_keys(0, 0);
    }
  }
  static std::pair<int32_t, int32_t> selection() {
    int32_t s = 0, e = 0;
    edit_selection(nullptr, &s, &e);
    return {s, e};
  }
  // The display's clipboard holds "world" after a copy; the cases start it empty.
  static size_t copies() {
    platform::Display* d = screen_state().display.get();
    const auto text = d ? d->clipboard_text(platform::kClipboardTimeoutMs) : std::nullopt;
    return text && *text == u"world" ? 1 : 0;
  }
  static void clear_clipboard() {
    if (platform::Display* d = screen_state().display.get()) (void)d->clipboard_set_text(u"");
  }

  int32_t tree_ = -1, id_ = 0;
  window_rec* window_ = nullptr;
};

TEST_F(EditKeys, ShiftWithTheCursorKeysSelectsFromWhereItStarted) {
  struct Case {
    const char* what;
    std::vector<int32_t> keys;
    std::pair<int32_t, int32_t> selected;
    int32_t cursor;
  } cases[] = {
      {"two clusters left", {kShiftLeft, kShiftLeft}, {9, 11}, 9},
      {"back right shrinks it", {kShiftLeft, kShiftLeft, kShiftRight}, {10, 11}, 10},
      {"to the start", {kShiftPos1}, {0, 11}, 0},
      {"from the start to the end", {kPos1, kShiftPos2}, {0, 11}, 11},
      {"a plain move drops it", {kShiftLeft, kLeft}, {-1, -1}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter();
    press(c.keys);
    EXPECT_EQ(selection(), c.selected);
    EXPECT_EQ(field()->v_pos, c.cursor);
    EXPECT_EQ(value(), u"hello world");
  }
}

TEST_F(EditKeys, WhatDeletesOrReplacesTheSelection) {
  struct Case {
    const char* what;
    int32_t key;
    std::u16string value;
    int32_t cursor;
  } cases[] = {
      {"Backspace takes the selection only", kBackspace, u"hello ", 6},
      {"so does Delete", kDelete, u"hello ", 6},
      {"a character replaces it", 'X', u"hello X", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_texts(field(), u"hello world", std::u16string(16, u'_'));
    enter();
    press({kShiftLeft, kShiftLeft, kShiftLeft, kShiftLeft, kShiftLeft});  // "world"
    ASSERT_EQ(selection(), std::make_pair(6, 11));
    press({c.key});
    EXPECT_EQ(value(), c.value);
    EXPECT_EQ(field()->v_pos, c.cursor);
    EXPECT_EQ(selection(), std::make_pair(-1, -1));
  }
}

TEST_F(EditKeys, ClipboardKeysCopyTheSelectionAndOnlySomeDeleteIt) {
  struct Case {
    int32_t key;
    uint32_t attr;
    size_t copied;
    std::u16string value;
  } cases[] = {
      {kCtrlC, 0, 1, u"hello world"},     {kCtrlInsert, 0, 1, u"hello world"},
      {kCtrlX, 0, 1, u"hello world"},     // an edit field's Ctrl+X keeps the value
      {kShiftDelete, 0, 1, u"hello "},    {kCtrlV, 0, 0, u"hello "},
      {kCtrlC, 0x400, 0, u"hello world"},  // a password stays in its field
      {kShiftDelete, 0x400, 0, u"hello "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key << " attr " << c.attr);
    set_texts(field(), u"hello world", std::u16string(16, u'_'));
    field()->attr = c.attr;
    enter();
    reset_pressing_standins();
    clear_clipboard();
    edit_clear_selection();
    press({kShiftLeft, kShiftLeft, kShiftLeft, kShiftLeft, kShiftLeft});
    ASSERT_EQ(selection(), std::make_pair(6, 11));
    press({c.key});
    EXPECT_EQ(copies(), c.copied);
    EXPECT_EQ(value(), c.value);
  }
  // Nothing selected: nothing copied.
  enter();
  clear_clipboard();
  press({kCtrlC});
  EXPECT_EQ(copies(), 0u);
}

TEST_F(EditKeys, ShiftKeysEndAFieldThatTakesNoSelection) {
  enter(kEditable | kNoSelection);
  EXPECT_EQ(etext_process_input(field(), 0), 0);
  edit_input().key = kShiftLeft;
  EXPECT_EQ(etext_process_input(field(), 1), kShiftLeft);
  edit_input().key = 0;
  EXPECT_EQ(selection(), std::make_pair(-1, -1));
}

TEST(EditWord, ADoubleClickChoosesTheWordAroundTheCursor) {
  struct Case {
    std::u16string value;
    int32_t cursor, start, end;
  } cases[] = {
      {u"one two three", 5, 4, 8},        // up to just after the next space
      {u"one two three", 0, 0, 4},
      {u"one two three", 10, 8, 13},      // the last word has no space after it
      {u"one two three", 13, 0, 13},      // at the end: everything
      {u"a\u3000b\u00a0c", 2, 2, 4},      // ideographic and no-break spaces part words
      {u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t s = -1, e = -1;
    word_around(c.value, c.cursor, &s, &e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(c.start, c.end)) << c.cursor;
  }
}

TEST_F(EditKeys, KeysQueuedAfterATextsFirstAreTypedBehindItDrawnOnce) {
  set_texts(field(), u"", std::u16string(16, u'_'));
  enter();
  queue_replay_keys(u"bc");
  press({'a'});
  EXPECT_EQ(value(), u"abc");
  EXPECT_EQ(field()->v_pos, 3);
  EXPECT_FALSE(edit_field_drawing_locked());
  EXPECT_EQ(take_replay_key(), -1) << "the text is used up";
}

TEST_F(EditKeys, TabWalksTheWindowsFieldsWithTheKeysAlreadyQueued) {
  set_texts(field(1), u"", std::u16string(16, u'_'));
  enter();
  for (int32_t k : {kTab, int32_t('x'), int32_t('y')}) ASSERT_TRUE(write_input_record(k, 0, 0));
  EXPECT_EQ(etext_navigate(field()), field()->name);
  EXPECT_EQ(value(1), u"xy");
  EXPECT_EQ(value(0), u"hello world");
  EXPECT_EQ(peek_input_code(), -1);
  // A walk already under way is not entered again.
  set_state_flag(65);
  EXPECT_EQ(etext_navigate(field()), -1);
  clear_state_flag(65);
}

TEST_F(EditKeys, ComboBoxArrowsStepThroughTheEntries) {
  obj_rec* combo = piece(tree_, 3);
  RscGlobals& g = rsc();
  const char16_t* texts[] = {u"one", u"two", u"three"};
  const int32_t first = g.state_entry_count;
  ASSERT_TRUE(grow_table(g.entry_texts, first, first + 3) && grow_table(g.state_entries, first, first + 3));
  ASSERT_GE(combo->structur, 0);
  state_desc& d = g.state_descs[combo->structur];
  d.first = int16_t(first), d.count = 3, d.current = 0;
  for (int32_t i = 0; i < 3; ++i) g.state_entries[first + i] = i, g.entry_texts[first + i] = mem_wcsdup(texts[i]);
  g.state_entry_count = int16_t(first + 3);
  save_rsc_globals();
  struct Case {
    const char16_t* from;
    int32_t key;
    std::u16string to;
  } cases[] = {{u"two", kDown, u"three"},  {u"three", kDown, u"three"}, {u"two", kUp, u"one"},
               {u"three", kPageUp, u"one"}, {u"none of them", kDown, u"one"}};
  for (const Case& c : cases) {
    set_texts(combo, c.from, std::u16string(16, u'_'));
    EXPECT_EQ(etext_end_with_key(combo, c.key), 0);
    EXPECT_EQ(field_value(combo), c.to) << std::hex << c.key;
  }
}

TEST_F(EditKeys, AReadOnlyFieldConsumesTheKeyAndStaysAsItIs) {
  enter();
  field()->attr |= 0x100;
  press({'z', kBackspace});
  EXPECT_EQ(value(), u"hello world");
}

}  // namespace
