// The window, box, button, text and switch-box dialogs. The codes they share
// are checked as plain functions; the dialogs themselves run in a driver
// process on the display in memory over the editor's own forms, their
// events queued to the driver's own task in the order a user would give them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/box_dialog.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/button_dialog.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/switch_box_dialog.h"
#include "editors/treeed/dialogs/text_dialog.h"
#include "editors/treeed/dialogs/text_format_dialog.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/value_colour_dialog.h"
#include "editors/treeed/dialogs/window_dialog.h"
#include "editors/treeed/treeed_merge.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/objects/choices.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using qe::Object;
using namespace qe::treeed::test;

namespace {

// ---- Codes the dialogs read and write ----

TEST(DesignCode, DecodesKindAndVariant) {
  struct Case {
    int32_t code, kind, variant;
  } cases[] = {
      {0x00, -1, -1},  // bit 7 clear: no design
      {0xFF, -1, -1},
      {0x85, 0, 5},
      {0x9F, 1, -1},   // variant 0xF: open
      {0xF3, -1, 3},   // kind bits 0x70: open
      {0x1A1, 10, 1},  // bit 8 is the kind's bit 3
      {0xE2, 6, 2},
  };
  for (const Case& c : cases) {
    int32_t kind = 0, variant = 0;
    decode_design(c.code, &kind, &variant);
    EXPECT_EQ(kind, c.kind) << std::hex << c.code;
    EXPECT_EQ(variant, c.variant) << std::hex << c.code;
    if (c.kind >= 0 && c.variant >= 0) EXPECT_EQ(compose_design(c.kind, c.variant, 0), c.code);
  }
}

TEST(DesignCode, KindListPositionsByObjectType) {
  struct Case {
    int32_t kind;
    int type, position;
  } cases[] = {
      {-1, 2, 0}, {2, 2, 1}, {5, 2, 2}, {0, 2, 3}, {9, 2, 7},
      {6, 2, 0},   // the ninth entry only for arrow boxes
      {6, 28, 8},
      {7, 2, 0},   // not offered
      {1, 24, 1}, {4, 24, 2}, {11, 24, 9}, {5, 24, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(design_kind_position(c.kind, c.type), c.position) << c.kind << " on type " << c.type;
}

TEST(BoxStyle, PositionsAndCodes) {
  EXPECT_EQ(box_style_code(2), 0x31);
  EXPECT_EQ(box_style_position(0x31), 2);
  EXPECT_EQ(box_style_code(12), 0x13);
  EXPECT_EQ(box_style_position(0x13), 12);
  EXPECT_EQ(box_style_position(0x44), 0);  // not offered
  EXPECT_EQ(box_style_code(13), 0);
  EXPECT_EQ(box_style_code(-1), 0);
}

Object button_with(uint32_t attr, int32_t design) {
  Object o{};
  o.typ = 2;
  o.attr = attr;
  set_design_code(o, design);
  std::memset(&o.v_length, 0x77, 16);
  return o;
}

StateBlock plain_block(uint8_t back, uint8_t text, uint8_t active) {
  StateBlock b;
  b.fill(255);
  b[0] = back, b[1] = text, b[8] = active;
  return b;
}

TEST(StateColours, PlainColoursLeaveNoBlock) {
  Object o = button_with(0x800000, compose_design(2, 1, 0));
  store_state_colours(o, plain_block(3, 5, 7));
  EXPECT_EQ(o.attr & 0x800000, 0u);
  EXPECT_EQ(o.color, 3);
  EXPECT_EQ(o.font_fcolor, 5);
  EXPECT_EQ(o.active_color, 7);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&o.v_length);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 255) << "byte " << 48 + i;
  EXPECT_EQ(read_state_colours(o), plain_block(3, 5, 7));
}

TEST(StateColours, AnyOtherByteKeepsTheBlock) {
  struct Case {
    int32_t design;
    int byte;
    uint8_t value, stored;
    bool block;
  } cases[] = {
      {compose_design(2, 1, 0), 4, 9, 9, true},      // a second state's background
      {compose_design(2, 1, 0), 3, 0x0F, 255, false},  // an unset style byte outside kind 9
      {compose_design(9, 1, 0), 3, 0x0F, 0x0F, true},  // kind 9 keeps it
      {compose_design(9, 1, 0), 4, 255, 255, true},    // kind 9 always has a block
  };
  for (const Case& c : cases) {
    Object o = button_with(0, c.design);
    StateBlock b = plain_block(1, 2, 3);
    b[static_cast<size_t>(c.byte)] = c.value;
    store_state_colours(o, b);
    EXPECT_EQ((o.attr & 0x800000) != 0, c.block) << "byte " << c.byte;
    if (c.block) EXPECT_EQ(reinterpret_cast<const uint8_t*>(&o.v_length)[c.byte], c.stored) << "byte " << c.byte;
  }
}

TEST(TextObject, AlignmentAndFrameAsRead) {
  EXPECT_EQ(text_alignment_switch(0x2 | 0x40), 621);  // 0x2 comes first
  EXPECT_EQ(text_alignment_switch(0x40), 623);
  EXPECT_EQ(text_alignment_switch(0x200 | 0x10000000), 627);
  EXPECT_EQ(text_alignment_switch(0), 628);
  EXPECT_EQ(text_alignment_bit(624), 0x8000000u);
  EXPECT_EQ(text_alignment_bit(628), 0u);
  EXPECT_EQ(text_frame_position(0x1000, 0), 3);
  EXPECT_EQ(text_frame_position(0, 0), 1);
  EXPECT_EQ(text_frame_position(0, 12), 2);
  EXPECT_EQ(text_frame_position(0, 13), 0);
  EXPECT_EQ(text_frame_position(0, 7), 0);
}

// The share "no toggle" puts back starts at 50 whatever the dialog opened
// with, then follows the selector.
TEST(ValueColourState, NoToggleRestoresTheRememberedShare) {
  struct Case {
    int32_t opened;
    std::vector<int32_t> steps;  // -1 switch on, -2 switch off, else a selector position
    int32_t percentage;
  } cases[] = {
      {255, {-2}, 50},
      {30, {-1, -2}, 50},
      {30, {70, -1, -2}, 70},
      {30, {70}, 70},
      {255, {-2, 20, -1}, 255},
      {30, {150}, 100},  // beyond the selector
  };
  for (const Case& c : cases) {
    ValueColours v;
    v.percentage = c.opened;
    for (int32_t s : c.steps) {
      if (s == -1) v.set_no_toggle(true);
      else if (s == -2) v.set_no_toggle(false);
      else v.take_position(s);
    }
    EXPECT_EQ(v.percentage, c.percentage) << "opened with " << c.opened;
  }
}

// ---- On a server ----

constexpr int kEdited = 12;

// The fields that differ, for the log of a failed step.
void log_difference(const Object& a, const Object& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof(Object); ++i)
    if (x[i] != y[i]) std::fprintf(stderr, "byte %zu: %02x -> %02x\n", i, x[i], y[i]);
}

struct GridCase {
  int kind;
  int32_t value;
  // The record before: attr, ext_data[4], [5], [7], position, design, ext_data[3].
  uint32_t attr;
  uint8_t e4, e5, e7;
  int8_t position;
  uint8_t design, e3;
  // After.
  uint32_t attr_after;
  uint8_t e4_after, e5_after, e7_after;
  int8_t position_after;
  uint8_t design_after, e3_after;
  int result;
};

const GridCase kGridCases[] = {
    // kind value | attr e4 e5 e7 pos design e3 | after ... | result
    {1, 20, 0, 0xFF, 0, 0, 0, 0, 0, 0x1000, 20, 1, 0, 0, 0, 0, 0},
    {1, 0xFF, 0, 20, 1, 0, 0, 0, 0, 0x1000, 0xFF, 0, 0, 0, 0, 0, 0},
    {2, 1, 0x800, 10, 0, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 0, 0, 0},
    {2, 0, 0, 10, 0, 0, 0, 0, 0, 0x1800, 10, 1, 0, 0, 0, 0, 0},
    {3, 1, 0, 10, 0, 0, 0, 0, 0, 0x1000, 10, 5, 0, 0, 0, 0, 0},
    {3, 0, 0, 10, 5, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 0, 0, 0},
    {4, 0, 0, 10, 0, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 0, 0, 0},
    {5, 0, 0x1000, 10, 7, 0, 0, 0, 0, 0, 10, 6, 0, 0, 0, 0, 0},  // grid off: no final step
    {6, 3, 0, 10, 0, 0x05, 0, 0, 0, 0x1000, 10, 1, 0x35, 0, 0, 0, 0},
    {6, -1, 0, 10, 0, 0x05, 0, 0, 0, 0x1000, 10, 1, 0xF5, 0, 0, 0, 0},
    {7, 4, 0, 10, 0, 0x50, 0, 0, 0, 0x1000, 10, 1, 0x54, 0, 0, 0, 0},
    {7, -1, 0, 10, 0, 0x50, 0, 0, 0, 0x1000, 10, 1, 0x5F, 0, 0, 0, 0},
    {8, 3, 0, 10, 0, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 3, 0, 0},
    {8, -1, 0, 10, 0, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 15, 0, 0},
    {9, 0, 0, 0xFF, 0, 0x12, 0, 0, 0, 0x1000, 100, 5, 0xFF, 0, 0, 0, 0},  // the grid's first settings
    {9, 0, 0, 30, 1, 0x12, 0, 0, 0, 0, 30, 1, 0x12, 0, 0, 0, 0},           // already on: nothing
    {10, 579, 0, 10, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 2, 0},             // no grid: no final step
    {10, 739, 0x1000, 10, 0, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 0, 18, 0},
    {10, 738, 0x1000, 10, 0, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 0, 17, 0},
    {10, 578, 0x1000, 10, 0, 0, 0, 0, 0, 0x1000, 10, 1, 0, 0, 0, 1, 0},
    {11, 10, 0, 10, 1, 0, 10, 0, 0, 0x1000, 10, 1, 0, 10, 0, 0, 0},  // same distance, unchanged
    {11, 16, 0, 10, 1, 0, 10, 0, 0, 0x1000, 10, 3, 0, 16, 0, 0, 1},  // decoupled, changed
};

QE_CHILD(grid_driver) {
  if (!start_driver("grid_driver")) return 100;
  if (!open_editor("grid")) return 101;
  const int tree = editor().tree;
  int row = 0;
  for (const GridCase& c : kGridCases) {
    Object w = get(-1);
    w.attr = (w.attr & ~0x1800u) | c.attr;
    w.ext_data[4] = c.e4, w.ext_data[5] = c.e5, w.ext_data[7] = c.e7, w.position = c.position;
    w.design = c.design, w.ext_data[3] = c.e3;
    put(-1, w);
    const int r = window_grid_setting(tree, c.value, c.kind);
    const Object a = get(-1);
    if (r != c.result || (a.attr & 0x1800) != c.attr_after || a.ext_data[4] != c.e4_after ||
        a.ext_data[5] != c.e5_after || a.ext_data[7] != c.e7_after || a.position != c.position_after ||
        a.design != c.design_after || a.ext_data[3] != c.e3_after)
      return row + 1;
    ++row;
  }
  qe_deinit_appl();
  return 0;
}

// Switch boxes: a preview clears an unknown handling bit; Cancel puts it
// back, OK keeps the toggle as 0x1800 and drops the bit.
QE_CHILD(switch_box_driver) {
  if (!start_driver("switch_box_driver")) return 100;
  if (!open_editor("switchbox")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(22, kEdited) == kEdited, 102);
  Object o = get(kEdited);
  o.handle = 0x1 | 0x40 | 0x800;
  o.color = 4;
  put(kEdited, o);
  const Object before = get(kEdited);
  queue({370, -2});
  CHECK_OR(treeed_switch_box_dialog(tree, kEdited) == 0, 1);
  const Object cancelled = get(kEdited);
  CHECK_OR(std::memcmp(&before, &cancelled, sizeof before) == 0, 2);
  queue({370, -3});
  CHECK_OR(treeed_switch_box_dialog(tree, kEdited) == 1, 3);
  const Object kept = get(kEdited);
  CHECK_OR(kept.handle == (0x1u | 0x1800u), 4);
  CHECK_OR(kept.color == 4 && !(kept.attr & 0x100), 5);
  // An arrow box keeps its design through the lists.
  CHECK_OR(insert(28, kEdited + 1) == kEdited + 1, 6);
  Object arrow = get(kEdited + 1);
  set_design_code(arrow, compose_design(6, 3, 0));
  arrow.handle = 0x10 | 0x1000;
  put(kEdited + 1, arrow);
  queue({-3});
  CHECK_OR(treeed_switch_box_dialog(tree, kEdited + 1) == 1, 7);
  const Object a = get(kEdited + 1);
  CHECK_OR(design_code(a) == compose_design(6, 3, 0), 8);
  CHECK_OR(a.handle == (0x10u | 0x1000u), 9);
  qe_deinit_appl();
  return 0;
}

// Text objects: Cancel after a preview restores the alignment; OK takes the
// alignment read first and keeps a frame of position 3.
QE_CHILD(text_driver) {
  if (!start_driver("text_driver")) return 100;
  if (!open_editor("text")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(1, kEdited) == kEdited, 102);
  qe__rs_change(editor().work);
  qe_set_text_unformatedW(tree, kEdited, u"Level 100%", -1);
  Object o = get(kEdited);
  o.attr |= 0x2 | 0x40 | 0x1000;
  o.design = 13;
  put(kEdited, o);
  const Object before = get(kEdited);
  queue({335, -2});
  CHECK_OR(treeed_text_dialog(tree, kEdited) == 0, 1);
  const Object cancelled = get(kEdited);
  CHECK_OR(cancelled.attr == before.attr && cancelled.design == before.design, 2);
  queue({335, -3});
  CHECK_OR(treeed_text_dialog(tree, kEdited) == 1, 3);
  const Object kept = get(kEdited);
  CHECK_OR((kept.attr & (0x2 | 0x40)) == 0x2, 4);
  CHECK_OR((kept.attr & 0x1000) && kept.design == 13, 5);
  CHECK_OR(!(kept.attr & 0x100), 6);
  std::vector<char16_t> text(4096, 0);
  qe__rs_change(editor().work);
  qe_get_textW(tree, kEdited, text.data(), -1);
  CHECK_OR(std::u16string(text.data()) == u"Level 100%", 7);
  qe_deinit_appl();
  return 0;
}

// Buttons: plain state colours drop the block, a toggle is stored as
// 0x1800, a standard button loses its hotkey bit, a switch's design.
QE_CHILD(button_driver) {
  if (!start_driver("button_driver")) return 100;
  if (!open_editor("button")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(2, kEdited) == kEdited, 102);
  Object o = get(kEdited);
  o.attr |= 0x800000;
  o.handle = 0x1 | 0x800;
  std::memset(&o.v_length, 255, 16);
  reinterpret_cast<uint8_t*>(&o.v_length)[0] = 3;
  reinterpret_cast<uint8_t*>(&o.v_length)[1] = 5;
  reinterpret_cast<uint8_t*>(&o.v_length)[8] = 7;
  o.color = 3, o.font_fcolor = 5, o.active_color = 7;
  put(kEdited, o);
  queue({-3});
  CHECK_OR(button_properties_dialog(tree, kEdited) == 1, 1);
  const Object b = get(kEdited);
  CHECK_OR(!(b.attr & 0x800000), 2);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&b.v_length);
  for (int i = 0; i < 16; ++i) CHECK_OR(bytes[i] == 255, 3);
  CHECK_OR(b.color == 3 && b.font_fcolor == 5 && b.active_color == 7, 4);
  CHECK_OR((b.handle & 0x1800) == 0x1800 && (b.handle & 0x1), 5);

  // Cancel after a preview puts the record back.
  const Object before = get(kEdited);
  queue({708, -2});
  CHECK_OR(button_properties_dialog(tree, kEdited) == 0, 6);
  Object after = get(kEdited);
  // The help text may come back under another index.
  after.help = before.help;
  log_difference(before, after);
  CHECK_OR(std::memcmp(&before, &after, sizeof before) == 0, 7);

  // A standard button keeps its text and has no valid hotkey afterwards.
  CHECK_OR(insert(14, -3) == -3, 8);
  Object ok = get(-3);
  ok.handle |= 0x20000000;
  ok.hotkey = 'o';
  put(-3, ok);
  std::vector<char16_t> text(4096, 0);
  qe__rs_change(editor().work);
  qe_get_textW(tree, -3, text.data(), -1);
  const std::u16string ok_text = text.data();
  queue({-3});
  CHECK_OR(button_properties_dialog(tree, -3) == 1, 9);
  CHECK_OR(!(get(-3).handle & 0x20000000), 10);
  qe__rs_change(editor().work);
  std::fill(text.begin(), text.end(), 0);
  qe_get_textW(tree, -3, text.data(), -1);
  CHECK_OR(std::u16string(text.data()) == ok_text, 11);

  // A switch knows only designs -1, 0 and 12.
  for (int design : {7, 0, 12}) {
    CHECK_OR(insert(5, kEdited + 1) == kEdited + 1, 12);
    Object s = get(kEdited + 1);
    s.design = static_cast<uint8_t>(design);
    put(kEdited + 1, s);
    queue({-3});
    CHECK_OR(button_properties_dialog(tree, kEdited + 1) == 1, 13);
    const uint8_t stored = get(kEdited + 1).design;
    CHECK_OR(stored == (design == 7 ? 0xFF : design), 14);
    qe__rs_change(editor().work);
    qe_obj_delete(tree, kEdited + 1);
  }
  qe_deinit_appl();
  return 0;
}

// Boxes: a group box of kind 5 without bit 8 is stored as kind 6; the style
// code and a transparent background stay.
QE_CHILD(box_driver) {
  if (!start_driver("box_driver")) return 100;
  if (!open_editor("box")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(24, kEdited) == kEdited, 102);
  Object o = get(kEdited);
  o.design = 0xD2;
  o.ext_data[7] = 0;
  o.ext_data[3] = 0x31;
  o.color = 254;
  put(kEdited, o);
  queue({-3});
  CHECK_OR(box_properties_dialog(tree, kEdited) == 1, 1);
  const Object b = get(kEdited);
  int32_t kind = 0, variant = 0;
  decode_design(design_code(b), &kind, &variant);
  CHECK_OR(kind == 6 && variant == 2, 2);
  CHECK_OR(b.color == 254, 3);
  // The style of kind 11 (position 9) stays; others are reset.
  CHECK_OR(b.ext_data[3] == 0, 4);
  Object two = b;
  set_design_code(two, compose_design(11, 1, 4));
  two.ext_data[3] = 0x31;
  put(kEdited, two);
  queue({-3});
  CHECK_OR(box_properties_dialog(tree, kEdited) == 1, 5);
  CHECK_OR(get(kEdited).ext_data[3] == 0x31, 6);

  // A caption from a pool entry of 1,500 characters: OK without an edit
  // leaves the entry whole and the box linked to it.
  qe__rs_change(editor().work);
  constexpr int kEntry = 5;
  CHECK_OR(qe_obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, kEntry, reinterpret_cast<intptr_t>("TXT_LONG"), -1, -1) >= 0, 7);
  const std::u16string long_text(1500, u'a');
  qe_set_text_unformatedW(QE_TEXT_POOL, kEntry, long_text.c_str(), -1);
  qe_set_text_from(tree, kEdited, editor().work, QE_TEXT_POOL, kEntry);
  CHECK_OR(get(kEdited).attr & 0x200000, 8);

  queue({-3});
  CHECK_OR(box_properties_dialog(tree, kEdited) == 1, 9);
  std::vector<char16_t> text(1 << 17, 0);
  qe__rs_change(editor().work);
  qe_get_textW(QE_TEXT_POOL, kEntry, text.data(), -1);
  if (std::u16string(text.data()) != long_text)
    std::fprintf(stderr, "pool text of %zu units\n", std::u16string(text.data()).size());
  CHECK_OR(std::u16string(text.data()) == long_text, 10);
  const Object linked = get(kEdited);
  CHECK_OR((linked.attr & 0x200000) && linked.text == kEntry, 11);
  qe_deinit_appl();
  return 0;
}

// The window: with no title bar chosen, OK leaves no title bar, boxes or
// caption and forgets the kept title; the designer's close comes back.
QE_CHILD(window_driver) {
  if (!start_driver("window_driver")) return 100;
  if (!open_editor("window")) return 101;
  Editor& ed = editor();
  const int tree = ed.tree;
  qe__rs_change(ed.work);
  qe_set_captionA(tree, -1, "Pump");
  Object w = get(-1);
  w.attr |= 0x800;
  w.elements = static_cast<int16_t>(w.elements | 0x2 | 0x4 | 0x10);
  put(-1, w);
  ed.saved.handle_40000 = true;
  ed.saved.elements_10 = true;
  queue({-3});
  CHECK_OR(window_properties_dialog(tree) != 0, 1);
  const Object a = get(-1);
  log_difference(w, a);
  CHECK_OR((a.elements & (0x2 | 0x4 | 0x10 | 0x2000)) == 0, 2);
  CHECK_OR(!ed.saved.handle_40000 && !ed.saved.elements_10, 3);
  CHECK_OR(!(a.handle & 0x40000) && (a.attr & 0x800), 4);
  char caption[1024] = {};
  qe__rs_change(ed.work);
  qe_get_captionA(tree, -1, caption);
  CHECK_OR(caption[0] == 0, 5);

  // Cancel after a grid change puts the window back.
  const Object before = get(-1);
  queue({704, -2});
  CHECK_OR(window_properties_dialog(tree) == 0, 6);
  const Object after = get(-1);
  CHECK_OR(std::memcmp(&before, &after, sizeof before) == 0, 7);

  queue({30002});
  CHECK_OR(window_properties_dialog(tree) == 0, 8);
  int code = -1;
  for (int k = 0; k < 100 && (code = qe_event()) != 30002; ++k) {
  }
  CHECK_OR(code == 30002, 9);
  qe_deinit_appl();
  return 0;
}

// Steps for an open dialog, run from a timer: a step runs only once the
// dialog's copy is up and no event waits, with the copy current; a bound
// ends a dialog that never opens with Cancel.
std::vector<std::function<void(int tree)>> g_steps;
size_t g_next_step = 0;
int g_step_rounds = 0;

int run_dialog_step(Qe_event*, intptr_t, void*, int32_t) {
  const int copy = dialog_controls().resource;
  if (copy < 0 || qe_test_event(-1) != 0 || g_next_step >= g_steps.size()) {
    if (++g_step_rounds < 3000) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), -2);
    return 0;
  }
  const int before = qe_rs_name();
  qe__rs_change(copy);
  g_steps[g_next_step++](dialog_controls().tree);
  if (before >= 0) qe__rs_change(before);
  if (g_next_step < g_steps.size()) qe_timer(-1, 100, 0);
  return 0;
}

void retry_step() { --g_next_step; }

// An event of the dialog's own control: it names the dialog's copy as its
// resource, as a click does.
void send_from_dialog(int tree, int code) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = code, ev.rsc = dialog_controls().resource, ev.tree = tree;
  ev.flags = 0, ev.doubleclick = 0, ev.from = qe_getpid();
  qe_send_task_event_ext(qe_getpid(), &ev);
}

std::vector<std::string> window_loop_lines(hmi_project* p, int tree) {
  std::vector<std::string> lines;
  for (int32_t w = 0; p && w < p->window_count; ++w)
    if (p->windows[w].window_id == tree)
      for (int32_t k = 0; k < p->windows[w].loop_count; ++k)
        lines.push_back(qe::hmied::hmi_action_line(p->windows[w].loop[k]));
  return lines;
}

// The window's loop list with a project read from "-xml=": its first action
// deleted in the dialog, Cancel gives the list back and OK keeps the
// deletion, in the project and in the file written at keep.
QE_CHILD(window_lists_driver) {
  if (!start_driver("window_lists_driver")) return 100;
  if (!open_editor("windowlists")) return 101;
  Editor& ed = editor();
  const int tree = ed.tree;
  const std::string path = std::string(argv[0]) + "/Lists.xml";
  const std::string project =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Sarvint9:HMI name=\"Lists\" version=\"1.000\">\n"
      "<names>\n<window name=\"Main\" id=\"0\">\n</window>\n</names>\n<program>\n"
      "<window name=\"Main\">\n<loop>\n<action cmd=\"EXIT\"/>\n"
      "<action cmd=\"SELECT_LANGUAGE\" lang=\"de\"/>\n</loop>\n</window>\n"
      "</program>\n</Sarvint9:HMI>\n";
  ed.opt.xml = path;
  ed.opt.has_xml = true;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_dialog_step, 0, nullptr, 0) >= 0, 105);

  size_t during = 0;
  const struct {
    int end, result;
    size_t lines;
  } cases[] = {{-2, 0, 2}, {-3, 1, 1}};
  int row = 0;
  for (const auto& c : cases) {
    ++row;
    // Read afresh: keeping hands the window's record over to the file.
    CHECK_OR(qe::test::write_file(path, project), row * 10);
    qe__rs_change(ed.work);
    reload_project(ed);
    const std::vector<std::string> kept = window_loop_lines(ed.project, tree);
    CHECK_OR(kept.size() == 2, row * 10 + 9);
    g_steps = {[](int t) {
                 qe_set_pos(t, 974, 1);  // the loop list
                 send_from_dialog(t, 974);
               },
               [](int t) {
                 // Its actions are listed once 974 is taken; till then the step waits.
                 if (qe_set_pos(t, 983, 0) < 0 || qe_get_pos(t, 983) != 0) return retry_step();
                 send_from_dialog(t, 980);
               },
               [&, end = c.end](int) {
                 during = window_loop_lines(ed.project, tree).size();
                 qe_send_task_event(qe_getpid(), end);
               }};
    g_next_step = 0, g_step_rounds = 0;
    qe_timer(-1, 100, 0);
    const int r = window_properties_dialog(tree);
    CHECK_OR(during == 1, row * 10 + 1);
    CHECK_OR((r != 0) == (c.result != 0), row * 10 + 2);
    const std::vector<std::string> now = window_loop_lines(ed.project, tree);
    CHECK_OR(now.size() == c.lines, row * 10 + 3);
    CHECK_OR(c.lines != 2 || now == kept, row * 10 + 4);
    CHECK_OR(c.lines != 1 || now[0] == kept[1], row * 10 + 5);
    // Kept: the file is written from the project.
    qe__rs_change(ed.work);
    CHECK_OR(merge_into_project_file(ed.project, tree) == 1, row * 10 + 6);
    std::vector<qe_wchar> wide(path.begin(), path.end());
    wide.push_back(0);
    qe__rs_change(ed.work);
    hmi_project* file = XML_ReadFileW(wide.data());
    CHECK_OR(file, row * 10 + 7);
    const std::vector<std::string> written = window_loop_lines(file, tree);
    XML_FreeStruct(file);
    CHECK_OR(written == now, row * 10 + 8);
  }
  qe_deinit_appl();
  return 0;
}

// The value colour dialog over a property dialog's control: only OK after a
// change writes the values back; the copy is released whatever the end.
QE_CHILD(value_colour_driver) {
  if (!start_driver("value_colour_driver")) return 100;
  if (!open_editor("valuecolour")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(2, kEdited) == kEdited, 102);
  // 879 arrives with the switch as the dialog shows it: off for a share,
  // which puts the remembered 50 back.
  struct Step {
    std::vector<int> codes;
    int result;
    int32_t toggle;
  } const steps[] = {{{878}, 0, 40},      {{883}, 0, 40}, {{875, 878}, 0, 40}, {{-8}, 0, 40},
                     {{879, 878}, 1, 50}, {{879, 883}, 0, 40}};
  int row = 0;
  for (const Step& s : steps) {
    ++row;
    int32_t low = 3, high = 0x12345600, toggle = 40;
    qe__rs_change(editor().work);
    const int before = qe_rs_name();
    for (int c : s.codes) qe_send_task_event(qe_getpid(), c);
    CHECK_OR(value_colour_dialog(tree, kEdited, &low, &high, &toggle) == s.result, row * 10 + 1);
    CHECK_OR(low == 3 && high == 0x12345600 && toggle == s.toggle, row * 10 + 2);
    CHECK_OR(qe_rs_name() == before, row * 10 + 3);
  }

  // The low swatch answered with the palette's cell of colour 12 (row 2,
  // column 5): only OK hands it back.
  auto pick_twelve = [] {
    Qe_event ev;
    std::memset(&ev, 0xff, sizeof ev);
    ev.object = 701, ev.cursor_x1 = 5, ev.cursor_y1 = 2, ev.doubleclick = 0, ev.flags = 0;
    ev.from = qe_getpid();
    qe_send_task_event_ext(qe_getpid(), &ev);
  };
  struct Pick {
    int end, result;
    int32_t low;
  } const picks[] = {{878, 1, 12}, {883, 0, 3}};
  row = 0;
  for (const Pick& p : picks) {
    ++row;
    int32_t low = 3, high = 0x12345600, toggle = 40;
    qe_send_task_event(qe_getpid(), 874);
    pick_twelve();
    qe_send_task_event(qe_getpid(), p.end);
    CHECK_OR(value_colour_dialog(tree, kEdited, &low, &high, &toggle) == p.result, 80 + row * 5);
    CHECK_OR(low == p.low && high == 0x12345600 && toggle == 40, 81 + row * 5);
  }
  qe_deinit_appl();
  return 0;
}

int g_format_copy = -1;

// The variable chooser as a user answers it: once its list is filled, the
// string variable's line is chosen and Enter pressed. A timer brings the
// callback round until then.
std::string g_chosen_name;
int g_chooser_rounds = 0;

int answer_chooser(Qe_event*, intptr_t, void*, int32_t) {
  const Editor& ed = editor();
  const int current = qe_rs_name();
  const bool other = current >= 0 && current != ed.work && current != ed.editor_forms &&
                     current != ed.designer_forms && current != g_format_copy;
  hmi_project* p = qe::hmied::hmi_editor_project();
  const int lines = other ? qe_get_length(qe::hmied::kChooserTree, 806) : 0;
  int line = -1;
  for (int l = 0; p && l < lines && line < 0; ++l)
    if (const data_node* n = qe::hmied::hmi_tree_line_node(p, l); n && n->type == HMI_STRING) line = l;
  if (line < 0) {
    if (++g_chooser_rounds < 3000) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), 886);  // the chooser's Cancel: the test fails, nothing hangs
    return 0;
  }
  g_chosen_name = qe::hmied::hmi_tree_line_node(p, line)->name;
  qe_set_pos(qe::hmied::kChooserTree, 806, line);
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.rsc = 255, ev.tree = -1, ev.object = -26, ev.button = 13, ev.doubleclick = 0, ev.flags = 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(qe_getpid(), &ev);
  return 0;
}

// 890 on an integer value: the from variable chosen is a string, so the
// description says so and the format becomes "$(s)".
QE_CHILD(format_from_driver) {
  if (!start_driver("format_from_driver")) return 100;
  if (!open_editor("fromvariable")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(1, kEdited) == kEdited, 102);
  const std::string path = std::string(argv[0]) + "/Counter.xml";
  CHECK_OR(qe::test::write_file(path,
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Sarvint9:HMI name=\"Counter\" version=\"1.000\">\n"
                                "<model name=\"Variables\" class=\"Local\">\n<data>\n<memory name=\"Plant\">\n"
                                "<variable name=\"Count\" type=\"sint16\" value=\"0\"/>\n"
                                "<variable name=\"Label\" type=\"string\" value=\"x\"/>\n"
                                "</memory>\n</data>\n</model>\n</Sarvint9:HMI>\n"),
           103);
  qe::hmied::HmiEditorState& s = qe::hmied::hmi_editor();
  s.forms = editor().designer_forms;
  s.resource = editor().work;
  s.path.assign(path.begin(), path.end());
  qe::hmied::hmi_editor_replace_project(nullptr);
  hmi_project* p = qe::hmied::hmi_editor_project();
  CHECK_OR(p, 104);
  data_node* a = qe::hmied::hmi_bind_variable(p, s.resource, tree, kEdited, nullptr, "Plant.Count", nullptr);
  CHECK_OR(a, 105);
  a->code = HMI_TEXT, a->type = HMI_SINT16;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, answer_chooser, 0, nullptr, 0) >= 0, 106);

  constexpr int kT = kTextFormatTree;
  TextFormatDialog d;
  CHECK_OR(d.open(tree, kEdited, a), 1);
  g_format_copy = d.copy;
  CHECK_OR(!switch_on(kT, 909) && d.format() == u"$(x)", 2);
  set_switch_on(kT, 890, true);
  qe_timer(-1, 100, 0);
  CHECK_OR(d.event(890, 0) == 0, 3);
  CHECK_OR(!g_chosen_name.empty() && switch_on(kT, 890), 4);
  CHECK_OR(d.action->from && g_chosen_name == d.action->from, 5);
  CHECK_OR(switch_on(kT, 909) && d.format() == u"$(s)", 6);
  // Off again: no from variable, the value's own type.
  set_switch_on(kT, 890, false);
  CHECK_OR(d.event(890, 0) == 0, 7);
  CHECK_OR(!(d.action->from && *d.action->from) && !switch_on(kT, 909), 8);
  d.close();
  qe_deinit_appl();
  return 0;
}

// The text format dialog on a TEXT action without a project: opening
// positions, the placeholder selector, the unit switch and what OK stores.
QE_CHILD(text_format_driver) {
  if (!start_driver("text_format_driver")) return 100;
  if (!open_editor("textformat")) return 101;
  qe::hmied::hmi_editor().forms = editor().designer_forms;
  const int tree = editor().tree;
  CHECK_OR(insert(1, kEdited) == kEdited, 102);
  constexpr int kT = kTextFormatTree;
  data_node a{};
  a.type = HMI_DOUBLE, a.code = 1;
  {
    TextFormatDialog d;
    CHECK_OR(d.open(tree, kEdited, &a), 1);
    CHECK_OR(qe_get_pos(kT, 958) == 9 && d.format() == u"$(f)", 2);
    CHECK_OR(!switch_on(kT, 964) && !switch_on(kT, 890), 3);
    qe_set_pos(kT, 958, 0);
    CHECK_OR(d.event(958, 0) == 0 && d.format().empty(), 4);
    qe_set_pos(kT, 958, 28);
    CHECK_OR(d.event(958, 0) == 0 && d.format() == u"$(#xx)", 5);
    d.set_format(u"Temp $(f.x) \u00B0C");
    CHECK_OR(d.event(-26, 13) == 1, 6);
    CHECK_OR(a.attributes && std::strcmp(a.attributes, "Temp $(f.x) \xC2\xB0" "C") == 0, 7);
    d.close();
  }
  {
    qe::hmied::set_heap_text(&a.attributes, "$(f.xx) $(UNIT)");
    TextFormatDialog d;
    CHECK_OR(d.open(tree, kEdited, &a), 10);
    CHECK_OR(qe_get_pos(kT, 958) == 11 && switch_on(kT, 964), 11);
    set_switch_on(kT, 964, false);
    CHECK_OR(d.event(964, 0) == 0 && d.format() == u"$(f.xx) ", 12);
    CHECK_OR(d.event(-26, 27) == -1, 13);
    CHECK_OR(std::strcmp(a.attributes, "$(f.xx) $(UNIT)") == 0, 14);
    d.close();
  }
  {
    // A text longer than the field is cut to it.
    qe::hmied::set_heap_text(&a.attributes, std::string(5000, 'a').c_str());
    TextFormatDialog d;
    CHECK_OR(d.open(tree, kEdited, &a), 20);
    CHECK_OR(d.format().size() == kFormatLength, 21);
    CHECK_OR(d.event(797, 0) == 1 && std::strlen(a.attributes) == kFormatLength, 22);
    d.close();
  }
  {
    // A string variable without format keeps an empty one; the modal run ends on the queued OK.
    data_node s{};
    s.type = HMI_STRING, s.code = 1;
    qe::hmied::set_heap_text(&s.attributes, "");
    queue({797});
    const int before = qe_rs_name();
    CHECK_OR(text_format_dialog(tree, kEdited, &s) == 1, 30);
    CHECK_OR(qe_rs_name() == before, 31);
    CHECK_OR(s.attributes && std::strcmp(s.attributes, "$(s)") == 0, 32);
    queue({796});
    qe::hmied::set_heap_text(&s.attributes, "x $(s)");
    CHECK_OR(text_format_dialog(tree, kEdited, &s) == 0 && std::strcmp(s.attributes, "x $(s)") == 0, 33);
    qe::hmied::set_heap_text(&s.attributes, nullptr);
  }
  qe::hmied::set_heap_text(&a.attributes, nullptr);
  qe_deinit_appl();
  return 0;
}

// A name another object already has: OK shows message 29 and the dialog
// stays open until its answer and the Cancel after it.
QE_CHILD(used_name_driver) {
  if (!start_driver("used_name_driver")) return 100;
  if (!open_editor("names")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(22, kEdited) == kEdited && insert(22, kEdited + 1) == kEdited + 1, 102);
  qe__rs_change(editor().work);
  CHECK_OR(qe_set_name(tree, kEdited, "PUMP") >= 0 && qe_set_name(tree, kEdited + 1, "PUMP") >= 0, 103);
  Object o = get(kEdited);
  o.handle = 0x1 | 0x800;
  put(kEdited, o);
  const Object before = get(kEdited);
  // OK twice would keep the changes if the name went through.
  queue({381, -3, QE_OK_BOX, -2});
  CHECK_OR(treeed_switch_box_dialog(tree, kEdited) == 0, 1);
  Object after = get(kEdited);
  after.help = before.help;
  log_difference(before, after);
  CHECK_OR(std::memcmp(&before, &after, sizeof before) == 0, 2);
  // A free name passes.
  qe__rs_change(editor().work);
  CHECK_OR(qe_set_name(tree, kEdited + 1, "VALVE") >= 0, 3);
  queue({-3});
  CHECK_OR(treeed_switch_box_dialog(tree, kEdited) == 1, 4);
  qe_deinit_appl();
  return 0;
}

// A register page greyed and given back: only its own kind bit changes,
// the page codes and the page shown stay.
QE_CHILD(register_page_driver) {
  if (!start_driver("register_page_driver")) return 100;
  if (!open_editor("pages")) return 101;
  qe__rs_change(editor().editor_forms);
  constexpr int kBoxTree = 17, kBoxPages = 100;
  auto pages = [&](std::vector<int32_t>& values, std::vector<int32_t>& kinds) {
    int32_t* v = nullptr;
    int32_t* k = nullptr;
    int count = 0, pos = -1;
    qe_get_registerW(kBoxTree, kBoxPages, nullptr, &v, &k, nullptr, &count, &pos);
    values.assign(v, v + (v ? count : 0));
    kinds.assign(k, k + (k ? count : 0));
    qe_free(v);
    qe_free(k);
    return pos;
  };
  std::vector<int32_t> values, kinds, v2, k2;
  CHECK_OR(pages(values, kinds) == 0 && kinds.size() >= 3, 1);
  qe_set_pos(kBoxTree, kBoxPages, 1);
  enable_register_page(kBoxTree, kBoxPages, 2, false);
  CHECK_OR(pages(v2, k2) == 1 && v2 == values, 2);
  for (size_t i = 0; i < k2.size(); ++i) CHECK_OR(k2[i] == (i == 2 ? (kinds[i] | 1) : kinds[i]), 3);
  enable_register_page(kBoxTree, kBoxPages, 2, true);
  CHECK_OR(pages(v2, k2) == 1 && v2 == values && k2 == kinds, 4);
  // Pages the register does not have are left alone.
  enable_register_page(kBoxTree, kBoxPages, 99, false);
  CHECK_OR(pages(v2, k2) == 1 && k2 == kinds, 5);
  qe_deinit_appl();
  return 0;
}

class PropertyDialogs : public ::testing::TestWithParam<const char*> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(PropertyDialogs, DriverHolds) {
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam(), {dir_.path()}), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PropertyDialogs,
                         ::testing::Values("grid_driver", "switch_box_driver", "text_driver", "button_driver",
                                           "box_driver", "format_from_driver", "window_driver", "value_colour_driver",
                                           "text_format_driver", "register_page_driver",
                                           "used_name_driver", "window_lists_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
