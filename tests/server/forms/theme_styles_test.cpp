// Theme style records and the values derived from them: caption heights,
// scaling, shading and insets, caption and frame colours, the frame-button
// helpers, and which records a design change overwrites.
#include "server/forms/theme_styles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/design_load.h"
#include "server/core/event_queue.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_ops.h"
#include "server/forms/system_tables.h"
#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"

using namespace qe;

namespace {

constexpr uint32_t kScaledWindow = 0x10000000;

// A tree of the given types between its window and end records.
std::vector<obj_rec> make_tree(std::vector<int16_t> types) {
  std::vector<obj_rec> t(types.size() + 2);
  t.front().typ = QE_FIRSTOBJECT;
  t.back().typ = QE_END_OF_TREE;
  for (size_t i = 0; i < types.size(); ++i) {
    t[i + 1].typ = types[i];
    t[i + 1].color = 0xff;
    t[i + 1].font_fcolor = 0xff;
  }
  t.front().color = 0xff;
  t.front().font_fcolor = 0xff;
  return t;
}

class ThemeStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    init_core_tables();
    reset_server_palette(32);
    for (int i = 0; i < kThemeStyles; ++i) *theme_style(i) = design_style{};
    design_state() = DesignState{};
    drawing_state() = DrawingState{};
    window_stack().clear();
    window_stack().push_back(window_rec{});
    server_state().scale = 0;
    for (int flag : {kFlagScaleOption, kFlagTouchSizes}) clear_state_flag(flag);
    event_sources().pointer_mode = nullptr;
    screen_state().width_1 = 639;
  }
  void TearDown() override {
    window_stack().clear();
    event_sources().pointer_mode = nullptr;
    clear_state_flag(kFlagScaleOption);
    server_state().scale = 0;
  }
  // Shows the tree in a window record with the given flags.
  void open(std::vector<obj_rec>& tree, uint32_t flags) {
    window_rec w;
    w.tree = tree.data();
    w.flags = flags;
    window_stack().push_back(w);
  }
  design_style& style(int i) { return *theme_style(i); }
};

TEST_F(ThemeStyles, CaptionHeightsAsATable) {
  struct Case {
    const char* name;
    uint32_t field;
    bool scaled;
    int32_t percent;
    int32_t height;
  } cases[] = {
      {"all low 16 bits set: no caption", 0x0000ffff, false, 0, -1},
      {"band bits beside no caption", 0x0035ffff, true, 150, -1},
      {"plain 20 pixels", 20, false, 150, 20},
      {"band bits do not count", 0x00320014, false, 0, 20},
      {"scaled window at 150 %", 20, true, 150, 30},
      {"scaled window without a percentage", 20, true, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style(3).word[32] = int32_t(c.field);
    server_state().scale = c.percent;
    std::vector<obj_rec> tree = make_tree({QE_MAIN_MENU, QE_TEXT});
    window_stack().resize(1);
    open(tree, c.scaled ? kScaledWindow : 0);
    EXPECT_EQ(style_caption_height(tree.data(), 3), c.height);
  }
  EXPECT_EQ(style_caption_height(nullptr, -1), -1);
  EXPECT_EQ(style_caption_height(nullptr, 10), -1);
}

TEST_F(ThemeStyles, ScaledWindowsAndScaledGroups) {
  std::vector<obj_rec> shown = make_tree({QE_MAIN_MENU, QE_SUB_MENU});
  open(shown, kScaledWindow);
  EXPECT_EQ(window_is_scaled(&shown[2]), 1);  // the object's window counts
  window_stack().back().flags = 0;
  EXPECT_EQ(window_is_scaled(shown.data()), 0);

  // Trees that are not open follow the option "scale" in touch input mode.
  std::vector<obj_rec> closed = make_tree({QE_MAIN_MENU});
  set_state_flag(kFlagScaleOption);
  EXPECT_EQ(window_is_scaled(closed.data()), 0);  // mouse input
  event_sources().pointer_mode = [] { return int32_t{2}; };
  EXPECT_EQ(window_is_scaled(closed.data()), 1);
  closed[1].width = closed[1].height = 5;
  EXPECT_EQ(window_is_scaled(closed.data()), 0);  // a menu with a size of its own
  clear_state_flag(kFlagScaleOption);
  closed[1].width = closed[1].height = 0;
  EXPECT_EQ(window_is_scaled(closed.data()), 0);
  EXPECT_EQ(window_is_scaled(nullptr), 0);

  struct Case {
    const char* name;
    std::vector<int16_t> types;
    int32_t menu_width;
    size_t asked;
    int32_t expected;
  } cases[] = {
      {"window with a sizeless main menu", {QE_TEXT, QE_MAIN_MENU}, 0, 0, 1},
      {"window with a sized main menu", {QE_MAIN_MENU}, 30, 0, 0},
      {"window without main menu", {QE_TEXT}, 0, 0, 0},
      {"sub-menu under a sizeless main menu", {QE_MAIN_MENU, QE_TEXT, QE_SUB_MENU}, 0, 3, 1},
      {"sub-menu under a sized main menu", {QE_MAIN_MENU, QE_SUB_MENU}, 30, 2, 0},
      {"sub-menu before any main menu", {QE_SUB_MENU, QE_MAIN_MENU}, 30, 1, 1},
      {"other objects never", {QE_MAIN_MENU, QE_TEXT}, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<obj_rec> t = make_tree(c.types);
    for (obj_rec& r : t)
      if (r.typ == QE_MAIN_MENU) r.width = r.height = c.menu_width;
    EXPECT_EQ(in_scaled_group(&t[c.asked]), c.expected);
  }
}

TEST_F(ThemeStyles, ScalePercent) {
  EXPECT_EQ(scale_percent(20), 20);
  server_state().scale = 150;
  EXPECT_EQ(scale_percent(20), 30);
  EXPECT_EQ(scale_percent(-7), -10);
}

TEST_F(ThemeStyles, ShadeModesAsATable) {
  struct Case {
    const char* name;
    uint32_t design_flags;
    int32_t kind, width;
    uint32_t band, flags;
    int32_t first_kind;
    int32_t mode;
  } cases[] = {
      {"flat menus of the design", kDesignFlatMenus, 4, 1, 0x10000, 0, 0, 0},
      {"band inset with kind 4", 0, 4, 1, 0x20000, 0, 0, 3},
      {"band inset with another kind", 0, 7, 1, 0x20000, kStyleFlat, 0, 0},
      {"ring frame, flat", 0, 7, 2, 0, kStyleFlat, 0, 1},
      {"ring frame, shaded", 0, 7, 2, 0, 0, 0, 0},
      {"ring frame with a high half", 0, 7, 0x20002, 0, kStyleFlat, 0, 2},
      {"other kinds", 0, 12, 2, 0, kStyleFlat, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design_state().effective_flags = int32_t(c.design_flags);
    style(2).word[0] = c.kind;
    style(2).word[1] = c.width;
    style(2).word[32] = int32_t(c.band | 20);
    style(2).word[28] = int32_t(c.flags);
    EXPECT_EQ(style_shade_mode(2), c.mode);
  }
  // Style 4 follows a ring frame of record 0.
  design_state().effective_flags = 0;
  style(0).word[0] = 7;
  style(4).word[0] = 12;
  style(4).word[28] = int32_t(kStyleFlat);
  EXPECT_EQ(style_shade_mode(4), 1);
  EXPECT_EQ(style_shade_mode(5), 2);
}

TEST_F(ThemeStyles, MenuInsetsTakeTheFirstRuleThatApplies) {
  frame_style* frames = core_tables().frame_styles;
  frames[1] = {12, 3, 5, 6};
  frames[14] = {13, 9, 7, 8};
  struct Case {
    const char* name;
    uint32_t second, design_flags;
    int32_t kind, width;
    uint32_t band, flags;
    int32_t menu_colour, line_width;
    int32_t written;
    frame_style out;
  } cases[] = {
      {"second flag word: frame style 14 whole", 0x800000, kDesignFlatMenus, 4, 1, 0, 0, 0, 3, 1, {13, 9, 7, 8}},
      {"flat menus: kind 8", 0, kDesignFlatMenus, 4, 1, 0, 0, 0, 3, 1, {8, 3, -1, -1}},
      {"band inset with kind 4: nothing", 0, 0, 4, 1, 0x10000, 0, 0, 3, 0, {-1, -1, -1, -1}},
      {"band inset: kind 8", 0, 0, 12, 1, 0x10000, 0, 0, 3, 1, {8, 3, -1, -1}},
      {"menu colour 24", 0, 0, 12, 1, 0, 0, 24, 3, 1, {0, 1, -1, -1}},
      {"frame style 1 whole", 0, 0, 12, 1, 0, 0, 8, 3, 1, {12, 3, 5, 6}},
      {"no line width", 0, 0, 7, 0x10001, 0, 0, 8, 0, 1, {2, 2, -1, -1}},
      {"flat ring frame", 0, 0, 7, 2, 0, kStyleFlat, 8, 3, 1, {0, 1, -1, -1}},
      {"shaded ring frame", 0, 0, 7, 2, 0, 0, 8, 3, 1, {8, 3, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design_state().settings.flags_b = int32_t(c.second);
    design_state().effective_flags = int32_t(c.design_flags);
    design_state().settings.menu_color = c.menu_colour;
    frames[1].width = c.line_width;
    style(0).word[0] = c.kind;
    style(0).word[1] = c.width;
    style(0).word[32] = int32_t(c.band | 20);
    style(0).word[28] = int32_t(c.flags);
    frame_style out{-1, -1, -1, -1};
    EXPECT_EQ(theme_frame_insets(&out), c.written);
    if (c.out.kind == 12) {
      EXPECT_EQ(out.width, c.line_width);
      out.width = 3;
    }
    EXPECT_EQ(out.kind, c.out.kind);
    EXPECT_EQ(out.width, c.out.width);
    EXPECT_EQ(out.color_1, c.out.color_1);
    EXPECT_EQ(out.color_2, c.out.color_2);
  }
  EXPECT_EQ(theme_frame_insets(nullptr), 0);
}

TEST_F(ThemeStyles, CaptionTextColoursAsATable) {
  struct Case {
    const char* name;
    uint32_t attr;
    uint8_t text, colour;
    int32_t active, state, expected;
  } cases[] = {
      {"plain window, active", 0, 0xff, 1, 4, 1, 4},
      {"plain window, inactive", 0, 0xff, 1, 4, 2, 9},
      {"plain window, state 5", 0, 0xff, 1, 4, 5, 0},
      {"own text colour", 0x1000, 12, 1, 0, 1, 12},
      {"colour byte unset", 0x1000, 0xff, 0xff, 0, 1, 0},
      {"dark colour, black caption text: white", 0x1000, 0xff, 1, 0, 1, 15},
      {"dark colour, white caption text: white", 0x1000, 0xff, 1, 15, 0, 15},
      {"light colour, white caption text: black", 0x1000, 0xff, 15, 15, 1, 0},
      {"dark colour, any other caption text kept", 0x1000, 0xff, 1, 4, 1, 4},
  };
  design_state().settings.inactive_caption_text_color = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design_state().settings.caption_text_color = c.active;
    std::vector<obj_rec> t = make_tree({});
    t[0].attr = c.attr;
    t[0].font_fcolor = c.text;
    t[0].color = c.colour;
    EXPECT_EQ(caption_text_color(t.data(), c.state), c.expected);
  }
  // A packed design colour is matched to the palette.
  design_state().settings.caption_text_color = pack_design_color({255, 255, 255});
  EXPECT_EQ(caption_text_color(nullptr, 1), 15);
}

TEST_F(ThemeStyles, FrameColoursAndTheirShades) {
  int32_t light = -1, dark = -1;
  // Own colours of the record: colour 10 has dark shade 2.
  style(3).word[28] = int32_t(kStyleOwnColours | kStyleOwnActiveFrame | kStyleOwnInactiveFrame);
  style(3).word[2] = 10 | 12 << 16;
  EXPECT_EQ(style_frame_color(nullptr, 1, nullptr, 3, &light, &dark), 10);
  EXPECT_EQ(dark, 2);
  int32_t expected_light = 0;
  shade_colors(10, &expected_light, nullptr);
  EXPECT_EQ(light, expected_light);
  EXPECT_EQ(style_frame_color(nullptr, 2, nullptr, 3, nullptr, &dark), 12);
  EXPECT_EQ(dark, 4);
  EXPECT_EQ(style_frame_color(nullptr, 4, nullptr, 3, nullptr, nullptr), 35);  // no rule: the 3-D base colour

  std::vector<obj_rec> t = make_tree({QE_TEXT});
  t[1].color = 6;
  style(9).word[28] = int32_t(kStyleOwnColours);
  EXPECT_EQ(style_frame_color(nullptr, 1, &t[1], 9, nullptr, nullptr), 6);
  t[1].attr = 0x400;
  t[1].v_pos = 11 << 8;
  EXPECT_EQ(style_frame_color(&t[1], 1, nullptr, 9, nullptr, &dark), 11);
  EXPECT_EQ(dark, 3);

  // Records without own colours take the design's border colours, unless flat or in states 4 and 5.
  design_state().settings.active_caption_color = 5;
  design_state().settings.inactive_caption_color = 7;
  EXPECT_EQ(style_frame_color(nullptr, 3, nullptr, 1, nullptr, nullptr), 5);
  EXPECT_EQ(style_frame_color(nullptr, 0, nullptr, 1, nullptr, nullptr), 7);
  EXPECT_EQ(style_frame_color(nullptr, 5, nullptr, 1, nullptr, nullptr), 35);
  style(1).word[28] = int32_t(0x80000100u);  // flat, but without the frame colour flags
  EXPECT_EQ(style_frame_color(nullptr, 3, nullptr, 1, nullptr, nullptr), 35);
}

TEST_F(ThemeStyles, CaptionFillsAndBoxCaptions) {
  std::vector<obj_rec> t = make_tree({QE_TEXT, QE_REGISTER});
  t[0].design = 2;
  style(2).word[28] = int32_t(kStyleOwnCaptionActive);
  style(2).word[6] = 9 | 10 << 16;
  EXPECT_EQ(style_text_color(t.data(), 1), 9);
  EXPECT_EQ(style_text_color(t.data(), 0), 35);  // no own inactive colour
  t[1].design = 7;
  style(7).word[28] = int32_t(kStyleOwnCaptionActive);
  EXPECT_EQ(style_text_color(&t[1], 1), 35);  // style 7 never takes its own
  drawing_state().base_colour = 15;
  EXPECT_EQ(style_text_color(&t[1], 1), 35);  // too light for an object
  t[1].design = 3;
  style(3).word[17] = 1;  // own backgrounds
  EXPECT_EQ(style_text_color(&t[1], 1), 35);
  style(3).word[4] = 14;  // a look of 14 keeps the light colour
  EXPECT_EQ(style_text_color(&t[1], 1), 15);

  // Box captions: the record's flags choose by the state's bit 0.
  drawing_state().base_colour = 35;
  style(4).word[26] = 6;
  style(4).word[30] = 11 | 13 << 16;
  t[2].design = 1;  // registers use record 4
  EXPECT_EQ(box_caption_color(&t[2], 1), 6);
  style(4).word[28] = int32_t(kStyleBoxCaptionActive);
  EXPECT_EQ(box_caption_color(&t[2], 3), 11);
  EXPECT_EQ(box_caption_color(&t[2], 2), 6);
  style(4).word[28] |= int32_t(kStyleBoxCaptionInactive);
  EXPECT_EQ(box_caption_color(&t[2], 4), 13);
  EXPECT_EQ(box_caption_color(&t[2], 5), 35);  // objects in state 5 take the base colour
  t[1].design = 200;
  EXPECT_EQ(box_caption_color(&t[1], 1), 11);  // outside 0..9: record 4 too
}

TEST_F(ThemeStyles, TransparentSymbols) {
  std::vector<obj_rec> t = make_tree({});
  t[0].design = 6;
  style(6).word[28] = int32_t(kStyleTransparentSymbols);
  EXPECT_EQ(style_symbols_transparent(t.data()), 1);
  style(6).word[5] = 2;
  EXPECT_EQ(style_symbols_transparent(t.data()), 0);
  style(6).word[5] = 0;
  style(6).word[13] = 1;
  EXPECT_EQ(style_symbols_transparent(t.data()), 0);
  style(6).word[13] = 0;
  t[0].attr = 0x1000;
  EXPECT_EQ(style_symbols_transparent(t.data()), 0);
}

TEST_F(ThemeStyles, ShadeTableFollowsTheFixedShadeList) {
  uint8_t row[9] = {};
  make_shade_colors(35, row);
  fill_shade_table(35);
  const uint8_t list[16] = {2, 3, 3, 3, 3, 3, 3, 4, 6, 4, 4, 6, 4, 4, 6, 7};
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(shade_table()[i], row[list[i]]) << i;
}

TEST_F(ThemeStyles, FrameSymbolInsetByScreenWidth) {
  screen_state().width_1 = 319;
  for (int32_t style = 0; style < kThemeStyles; ++style) {
    frame_symbol_inset(style);
    EXPECT_EQ(current_frame_symbol_inset(), 2) << style;
  }
  screen_state().width_1 = 639;
  EXPECT_EQ(frame_symbol_inset(5), 2);  // the previous inset
  EXPECT_EQ(current_frame_symbol_inset(), 4);
  for (int32_t style : {6, 7, 8, 9}) {
    frame_symbol_inset(style);
    EXPECT_EQ(current_frame_symbol_inset(), 0) << style;
  }
}

TEST_F(ThemeStyles, FrameButtonMasksAsATable) {
  struct Case {
    int16_t elements;
    uint32_t attr;
    int32_t style, mask;
  } cases[] = {
      {0x2, 0, 3, 10},      {0x2, 0, 5, 14},      {0x2004, 0, 3, 11}, {0x6, 0, 5, 14},
      {0x2002, 0, 4, 15},   {0x2, 0, 4, 14},      {0x2, 0, 0, 2},     {0x6, 0, 0, 10},
      {0x2, 0x40, 5, 14},   {0x2, 0x40, 0, 15},   {0x2, 0x40, 3, 15}, {0, 0, 10, 10},
  };
  for (const Case& c : cases) {
    std::vector<obj_rec> t = make_tree({});
    t[0].elements = c.elements;
    t[0].attr = c.attr;
    EXPECT_EQ(frame_button_mask(t.data(), c.style), c.mask) << c.elements << " style " << c.style;
    EXPECT_EQ(current_frame_button_mask(), c.mask);
  }
  EXPECT_EQ(frame_button_mask(nullptr, 3), current_frame_button_mask());
}

TEST_F(ThemeStyles, WindowEventModeAndTaskFrameStyle) {
  std::vector<obj_rec> t = make_tree({QE_TEXT});
  t[0].event_mode = 3;
  set_window_event_mode(t.data());
  EXPECT_EQ(window_event_mode, 3);
  window_event_mode_override = true;
  set_window_event_mode(t.data());
  EXPECT_EQ(window_event_mode, 0);
  window_event_mode_override = false;
  open(t, 0);
  EXPECT_EQ(task_frame_style(&t[1]), nullptr);  // no task carries a frame style yet
  EXPECT_EQ(task_frame_style(nullptr), nullptr);
}

// A design change overwrites records 0..6 and 8; 7 and 9 keep what a client set.
TEST_F(ThemeStyles, DesignChangeKeepsRecordsSevenAndNine) {
  ASSERT_EQ(load_design_file(""), 0);
  design_style marker;
  for (int32_t& w : marker.word) w = 0x5a5a5a5a;
  for (int32_t i = 0; i < kThemeStyles; ++i)
    ASSERT_EQ(set_boxen_design(i, &marker, int32_t(sizeof marker), kThemeStyleTable), 0);
  apply_design_colors();
  for (int32_t i = 0; i < kThemeStyles; ++i) {
    const bool kept = std::memcmp(theme_style(i), &marker, sizeof marker) == 0;
    EXPECT_EQ(kept, i == 7 || i == 9) << "record " << i;
  }
}

// Touch sizes: while the touch task is connected and flag 201 is set, captions
// are at least the touch minimum.
class TouchCaptions : public test::ObjectModel {};

TEST_F(TouchCaptions, RaisedToTheTouchMinimumWhileTheTouchTaskRuns) {
  init_core_tables();
  design_style& s = *theme_style(2);
  s = design_style{};
  touch_caption_minimum() = 28;
  s.word[32] = 20;
  EXPECT_EQ(style_caption_height(nullptr, 2), 20);
  set_state_flag(kFlagTouchSizes);
  EXPECT_EQ(style_caption_height(nullptr, 2), 20);  // no touch task
  task_entry* e = server_area().entry(7);  // a client becomes the touch task
  std::memset(e->name, 0, sizeof e->name);
  for (size_t k = 0; k < 7; ++k) e->name[k] = qe_wchar("ReDidur"[k]);
  EXPECT_EQ(style_caption_height(nullptr, 2), 28);
  s.word[32] = 30;
  EXPECT_EQ(style_caption_height(nullptr, 2), 30);
  clear_state_flag(kFlagTouchSizes);
  s.word[32] = 20;
  EXPECT_EQ(style_caption_height(nullptr, 2), 20);
  touch_caption_minimum() = 0;
}

}  // namespace
