// Themed boxes and window frames drawn into a window of the memory display:
// golden pictures of border rings, the neutral look of state 4, server-drawn
// frames, windows drawn through their own buffer (a test surface stands in for
// the window buffer) and the frame buttons as the recorded icon calls show them.
#include "server/forms/style_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/design_load.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/frame_ops.h"
#include "server/forms/system_tables.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_frames.h"
#include "server/render/display_rec.h"
#include "server/render/icon_draw.h"
#include "tests/server/render/window_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t kFrameColour = 12, kBoxColour = 10;

int32_t rgb_of_index(int32_t i) {
  const auto& e = server_palette().entries[size_t(i)];
  return packed(e[2], e[1], e[0]);
}

class StyleBox : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    init_core_tables();
    for (int i = 0; i < kThemeStyles; ++i) {
      *theme_style(i) = design_style{};
      theme_style(i)->word[32] = 16;  // caption height
    }
    design_state() = DesignState{};
    design_state().settings.active_caption_color = kFrameColour;
    design_state().settings.inactive_caption_color = kFrameColour;
    window_stack().clear();
    window_stack().push_back(window_rec{});
    icon_call_observer = [this](const IconCall& c) { icons_.push_back(c); };
  }
  void TearDown() override {
    icon_call_observer = nullptr;
    for (window_rec& w : window_stack()) mem_free(w.buffer_surface);
    window_stack().clear();
    for (int f : {kFlagFrameButtonsOwnBuffer, kFlagFullCaptions}) clear_state_flag(f);
    pressed_frame_object = nullptr;
    pressed_frame_part = 0;
    WindowTest::TearDown();
  }

  // A tree of one window and one object of `type`, shown in the test window.
  void make_window(uint32_t attr, int16_t elements, uint8_t design, bool buffered, int32_t focus) {
    tree_.assign(3, obj_rec{});
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[1].typ = QE_G_BOX;
    tree_[2].typ = QE_END_OF_TREE;
    obj_rec& t = tree_[0];
    t.x = 10, t.y = 10, t.width = 170, t.height = 120;
    t.attr = attr, t.elements = elements, t.design = design, t.color = 15, t.font_fcolor = 0xff, t.text = -1;
    ASSERT_EQ(calc_window_areas(&t, &areas_), 0);
    window_rec w;
    w.tree = tree_.data();
    w.area_record = &areas_;
    w.window = int32_t(window_);
    w.focus_state = focus;
    if (buffered) w.buffer_surface = create_display(8, 8, 32);
    window_stack().push_back(w);
    // A server-drawn frame keeps only scroll parts in its areas: caption and
    // buttons are laid out here as the window code gives them to its buffer.
    if (buffered) {
      const QeRect inner = areas_.rect[kAreaInner];
      areas_.rect[kAreaCaption] = {inner.x, inner.y + inner.h - 16, inner.w, 16};
      areas_.rect[kAreaClient].h = inner.h - 16;
      int32_t right = inner.x + inner.w;
      for (auto [bit, index] : {std::pair{0x2, kAreaClose}, {0x4, kAreaMaximise}, {0x2000, kAreaMinimise}})
        if (elements & bit) right -= 16, areas_.rect[index] = {right, inner.y + inner.h - 16, 16, 16};
    }
  }

  // The window's pixels of a rectangle, one character per pixel, top row first:
  // '.' white, '#' the frame colour, 'o' the box colour, 'k' black, '?' others.
  std::string picture(const QeRect& r) {
    std::string s;
    for (int32_t y = r.y + r.h - 1; y >= r.y; --y) {
      for (int32_t x = r.x; x < r.x + r.w; ++x) {
        const int32_t p = pixel(x, y);
        s += p == white_ ? '.' : p == rgb_of_index(kFrameColour) ? '#' : p == rgb_of_index(kBoxColour) ? 'o'
                                                                 : p == packed(0, 0, 0)             ? 'k'
                                                                                                    : '?';
      }
      s += '\n';
    }
    return s;
  }

  // An object box with rectangle 1 at (2, 2) 16 x 14 and rectangle 2 inset by 6.
  area_rec box_areas() {
    area_rec a;
    clear_area_rec(&a);
    a.rect[kAreaOuter] = a.rect[kAreaObject] = {2, 2, 16, 14};
    a.rect[kAreaInner] = a.rect[kAreaClient] = {8, 8, 4, 2};
    return a;
  }

  std::vector<obj_rec> tree_;
  area_rec areas_{};
  std::vector<IconCall> icons_;
};

TEST_F(StyleBox, BorderWidthWithAHighHalfAsGoldenPictures) {
  make_window(0, 0, 1, false, 1);
  struct Case {
    int32_t width;
    const char* golden;
  } cases[] = {
      // High half 2, low half 5: the sunken text-box rings in the shades,
      // then one-pixel rings at insets 3, 4 and 5 over them around the inner
      // rectangle, which the box colour fills.
      {0x00020005,
       "....................\n"
       "....................\n"
       "..????????????????..\n"
       "..????????????????..\n"
       "..????????????????..\n"
       "..???##########???..\n"
       "..???##########???..\n"
       "..???##########???..\n"
       "..???###oooo###???..\n"
       "..???###oooo###???..\n"
       "..???##########???..\n"
       "..???##########???..\n"
       "..???##########???..\n"
       "..????????????????..\n"
       "..????????????????..\n"
       "..????????????????..\n"
       "....................\n"
       "....................\n"},
      // High half 5, low half 2: insets 0, 1 and 2, then the outer ring and
      // inset 2 once more in the neutral pen.
      {0x00050002,
       "....................\n"
       "....................\n"
       "..kkkkkkkkkkkkkkkk..\n"
       "..k##############k..\n"
       "..k#kkkkkkkkkkkk#k..\n"
       "..k#k..........k#k..\n"
       "..k#k..........k#k..\n"
       "..k#k..........k#k..\n"
       "..k#k...oooo...k#k..\n"
       "..k#k...oooo...k#k..\n"
       "..k#k..........k#k..\n"
       "..k#k..........k#k..\n"
       "..k#k..........k#k..\n"
       "..k#kkkkkkkkkkkk#k..\n"
       "..k##############k..\n"
       "..kkkkkkkkkkkkkkkk..\n"
       "....................\n"
       "....................\n"},
  };
  // The record travels as command 114 sets it and shows at the next drawing.
  design_style s{};
  s.word[0] = 2;
  s.word[5] = 1;  // a caption edge: not flat
  s.word[32] = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    s.word[1] = c.width;
    ASSERT_EQ(set_boxen_design(1, &s, int32_t(sizeof s), kThemeStyleTable), 0);
    fill_area(0, 0, kW, kH, white_);
    area_rec a = box_areas();
    draw_style_box(&tree_[1], 0, nullptr, 0, 0, kBoxColour, 1, &a, 0, 0, 0, 0, 1);
    EXPECT_EQ(picture({0, 0, 20, 18}), c.golden);
  }
}

TEST_F(StyleBox, StateFourDrawsAsStateFiveInTheObjectsOwnColour) {
  make_window(0, 0, 3, false, 1);
  design_style& s = *theme_style(3);
  s.word[0] = 1;  // line rings
  s.word[1] = 2;
  s.word[5] = 1;
  tree_[1].elements = 0x2006;
  auto draw = [&](int32_t colour, int32_t state) {
    fill_area(0, 0, kW, kH, white_);
    icons_.clear();
    area_rec a;
    tree_[1].x = 30, tree_[1].y = 30, tree_[1].width = 80, tree_[1].height = 60;
    calc_window_areas(&tree_[1], &a);
    draw_style_box(&tree_[1], 0, nullptr, 0, 0, colour, 3, &a, 0, 0, 0, 0, state);
    std::string p = picture({20, 20, 100, 80});
    for (const IconCall& c : icons_) p += std::to_string(c.colour) + ",";
    return p;
  };
  const std::string neutral = draw(kOwnColour, 5);
  EXPECT_NE(neutral.find_first_not_of(".\n"), std::string::npos);
  EXPECT_EQ(draw(kBoxColour, 4), neutral);
  EXPECT_EQ(draw(-2, 5), neutral);
  EXPECT_NE(draw(kBoxColour, 5), neutral);
}

TEST_F(StyleBox, ServerDrawnWindowFrameHasNoCaptionButPaintsTheBackground) {
  make_window(0x800, 0x2016, 0, false, 1);
  set_state_flag(kFlagFrameButtonsOwnBuffer);
  const QeRect client = areas_.rect[kAreaClient];
  EXPECT_EQ(draw_object_frame(0, nullptr, tree_.data(), nullptr, -1), 0);
  EXPECT_TRUE(icons_.empty());
  EXPECT_EQ(pixel(client.x + 5, client.y + 5), rgb_of_index(15));
  tree_[0].color = 11;
  EXPECT_EQ(draw_object_frame(0, nullptr, tree_.data(), nullptr, -1), 0);
  EXPECT_EQ(pixel(client.x + 5, client.y + 5), rgb_of_index(11));
  EXPECT_EQ(pixel(client.x + client.w / 2, client.y + client.h - 1), rgb_of_index(11));
}

TEST_F(StyleBox, BufferedWindowCaptionStripByInactiveBandColour) {
  design_style& s = *theme_style(2);
  s.word[28] = int32_t(kStyleTransparentSymbols);
  s.word[30] = 9 << 16;  // inactive caption band colour
  set_state_flag(kFlagFrameButtonsOwnBuffer);
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t focus;
    int32_t strip;
  } cases[] = {
      {"inactive, no own band colour", kStyleTransparentSymbols, 0, 15},
      {"inactive with flag 0x8000", kStyleTransparentSymbols | kStyleOwnCaptionInactive, 0, 9},
      {"active, no own band colour", kStyleTransparentSymbols, 1, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.word[28] = int32_t(c.flags);
    for (window_rec& w : window_stack()) mem_free(w.buffer_surface), w.buffer_surface = nullptr;
    window_stack().resize(1);
    make_window(0x800, 0x10, 2, true, c.focus);
    fill_area(0, 0, kW, kH, 5);
    EXPECT_EQ(draw_object_frame(0, nullptr, tree_.data(), nullptr, -1) & kFrameCaptionWanted, kFrameCaptionWanted);
    const QeRect cap = areas_.rect[kAreaCaption];
    ASSERT_GT(cap.h, 2);
    EXPECT_EQ(pixel(cap.x + cap.w / 2, cap.y + cap.h / 2), rgb_of_index(c.strip));
  }
}

TEST_F(StyleBox, FrameButtonsInDrawingOrder) {
  set_state_flag(kFlagFrameButtonsOwnBuffer);
  struct Case {
    const char* name;
    uint32_t attr;
    std::vector<int> slots;  // -1: the task icon
  } cases[] = {
      {"normal window", 0x1000, {-1, 3, 5, 4}},
      {"maximised window shows restore", 0x1040, {-1, 3, 5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (window_rec& w : window_stack()) mem_free(w.buffer_surface), w.buffer_surface = nullptr;
    window_stack().resize(1);
    make_window(c.attr, 0x2006, 2, true, 1);
    icons_.clear();
    draw_object_frame(0, nullptr, tree_.data(), nullptr, -1);
    ASSERT_EQ(icons_.size(), c.slots.size());
    const int areas[] = {-1, kAreaClose, kAreaMinimise, kAreaMaximise};
    const QeRect& cap = areas_.rect[kAreaCaption];
    EXPECT_EQ(icons_[0].rect.x, areas_.rect[kAreaInner].x);  // the task icon at the caption's left end
    EXPECT_EQ(icons_[0].rect.y + icons_[0].rect.h / 2, cap.y + cap.h / 2);
    for (size_t i = 0; i < icons_.size(); ++i) {
      if (c.slots[i] < 0) continue;
      EXPECT_EQ(icons_[i].icon, image_slots()[c.slots[i]].buffer) << i;
      const QeRect& r = areas_.rect[areas[i]];
      EXPECT_EQ(icons_[i].rect.x, r.x) << i;
      EXPECT_EQ(icons_[i].rect.w, r.w) << i;
    }
  }
}

TEST_F(StyleBox, RedrawStatesDrawButtonsOnlyForOwnSymbolColoursOrFlatStyles) {
  make_window(0, 0, 3, false, 1);
  tree_[1].elements = 0x2006;
  tree_[1].x = 30, tree_[1].y = 30, tree_[1].width = 80, tree_[1].height = 60;
  design_style& s = *theme_style(3);
  s.word[0] = 1;
  s.word[1] = 1;
  s.word[5] = 1;
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t state;
    size_t icons;
  } cases[] = {
      {"state 2, plain record", 0, 2, 0},
      {"state 3, plain record", 0, 3, 0},
      {"state 2, own symbol colours", kStyleOwnColours | kStyleSymbolsInactive, 2, 3},
      {"state 3, flat record", 0x80000100u, 3, 3},
      {"state 1, plain record", 0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.word[28] = int32_t(c.flags);
    area_rec a;
    calc_window_areas(&tree_[1], &a);
    fill_area(0, 0, kW, kH, white_);
    icons_.clear();
    draw_style_box(&tree_[1], 0, nullptr, 0, 0, kBoxColour, 3, &a, 0, 0, 0, 0, c.state);
    EXPECT_EQ(icons_.size(), c.icons);
    // The border-kind frame is drawn in every state.
    EXPECT_NE(pixel(30, 45), white_);
  }
}

TEST_F(StyleBox, SymbolFramesOfKind14DrawWithWhiteAsServerColour270) {
  make_window(0, 0, 3, false, 1);
  tree_[1].elements = 0x2006;
  tree_[1].x = 30, tree_[1].y = 30, tree_[1].width = 80, tree_[1].height = 60;
  design_style& s = *theme_style(3);
  s.word[0] = 1, s.word[1] = 1, s.word[5] = 1;
  int32_t* const colour_270 = system_colour_slot(270);
  ASSERT_NE(colour_270, nullptr);
  std::vector<int32_t> seen;
  icon_call_observer = [&](const IconCall&) { seen.push_back(*colour_270); };
  for (int32_t kind : {14, 12}) {
    SCOPED_TRACE(kind);
    s.word[8] = kind;  // the symbol frame
    *colour_270 = 40;
    seen.clear();
    area_rec a;
    calc_window_areas(&tree_[1], &a);
    draw_style_box(&tree_[1], 0, nullptr, 0, 0, kBoxColour, 3, &a, 0, 0, 0, 0, 1);
    ASSERT_EQ(seen.size(), 3u);
    for (int32_t v : seen) EXPECT_EQ(v, kind == 14 ? 15 : 40);
    EXPECT_EQ(*colour_270, 40) << "put back after the drawing";
    EXPECT_FALSE(test_state_flag(104));
  }
}

TEST_F(StyleBox, BadInputDrawsNothing) {
  make_window(0, 0x2006, 0, false, 1);
  tree_[1].elements = 0x2006;
  area_rec a = box_areas();
  for (int32_t style : {-1, 10, 255}) {
    draw_style_box(&tree_[1], 0, nullptr, 0, 0, kBoxColour, style, &a, 0, 0, 0, 0, 1);
    EXPECT_EQ(drawn_in(0, 0, 40, 40), 0) << style;
  }
  draw_style_box(&tree_[1], 0, nullptr, 0, 0, kBoxColour, 1, nullptr, 0, 0, 0, 0, 1);
  draw_style_box(nullptr, 0, nullptr, 0, 0, kBoxColour, 1, &a, 0, 0, 0, 0, 1);
  EXPECT_EQ(drawn_in(0, 0, 40, 40), 0);
  // An area record that was never computed: every part absent.
  area_rec none;
  clear_area_rec(&none);
  tree_[1].elements = int16_t(0x3fd6);
  for (int32_t state = 0; state <= 5; ++state)
    draw_style_box(&tree_[1], 0, nullptr, 0, 0, kBoxColour, 1, &none, 0, 0, 0, 0, state);
  EXPECT_EQ(drawn_in(0, 0, kW, kH), 0);
  EXPECT_TRUE(icons_.empty());

  // Symbols need an open window with an area record, and a style record.
  std::vector<obj_rec> closed(2);
  closed[0].typ = QE_FIRSTOBJECT, closed[1].typ = QE_END_OF_TREE;
  draw_style_symbol(theme_style(0), kSymbolClose, 1, 1, closed.data(), nullptr);
  window_stack().back().area_record = nullptr;
  draw_style_symbol(theme_style(0), kSymbolClose, 1, 1, tree_.data(), nullptr);
  design_style stray{};
  draw_style_symbol(&stray, kSymbolClose, 1, 1, tree_.data(), &areas_);
  draw_style_symbol(theme_style(0), 3, 1, 1, tree_.data(), &areas_);
  EXPECT_TRUE(icons_.empty());
  window_stack().back().area_record = &areas_;
  draw_style_symbol(theme_style(0), kSymbolClose, 1, 1, tree_.data(), nullptr);
  EXPECT_EQ(icons_.size(), 1u);
}

TEST_F(StyleBox, PressedFramePartIsDrawnPressed) {
  make_window(0, 0x6c0, 0, false, 1);
  for (int32_t part : {0, kPartUp}) {
    pressed_frame_object = part ? tree_.data() : nullptr;
    pressed_frame_part = part;
    icons_.clear();
    draw_style_symbol(theme_style(0), kSymbolUp, 1, 1, tree_.data(), &areas_);
    draw_style_symbol(theme_style(0), kSymbolDown, 1, 1, tree_.data(), &areas_);
    ASSERT_EQ(icons_.size(), 2u);
    EXPECT_EQ(icons_[0].pressed, part ? 1 : 0);
    EXPECT_EQ(icons_[1].pressed, 0);
  }
}

TEST_F(StyleBox, MenuBandByShadingMode) {
  make_window(0, 0, 3, false, 1);
  area_rec a;
  clear_area_rec(&a);
  a.rect[kAreaMenu] = {4, 6, 12, 4};
  design_style& s = *theme_style(3);
  s.word[31] = kBoxColour;
  struct Case {
    const char* name;
    int32_t kind, width;
    uint32_t band, flags;
    const char* golden;
  } cases[] = {
      {"mode 2: filled, two lines below", 12, 2, 0, 0,
       "....................\n"
       "....oooooooooooo....\n"
       "....oooooooooooo....\n"
       "....oooooooooooo....\n"
       "....oooooooooooo....\n"
       "....????????????....\n"
       "....????????????....\n"
       "....................\n"},
      {"mode 1: an outline one pixel taller", 7, 2, 0, kStyleFlat,
       "....................\n"
       "....oooooooooooo....\n"
       "....o..........o....\n"
       "....o..........o....\n"
       "....o..........o....\n"
       "....oooooooooooo....\n"
       "....................\n"
       "....................\n"},
      {"no caption: nothing", 12, 2, 0xffff, 0,
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.word[0] = c.kind;
    s.word[1] = c.width;
    s.word[28] = int32_t(c.flags);
    s.word[32] = int32_t(c.band == 0xffff ? 0xffff : 16);
    fill_area(0, 0, kW, kH, white_);
    draw_style_frame(0, &s, tree_.data(), &a);
    EXPECT_EQ(picture({0, 3, 20, 8}), c.golden);
  }
}

}  // namespace
}  // namespace qe::test
