// Object styles, fonts, zoom and colour values in-process: the design tables
// and the palette set by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/handlers.h"
#include "server/core/window_stack.h"
#include "server/objects/object_fonts.h"
#include "server/objects/window_areas.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kList = 0, kMenu, kText, kRegister, kLine, kBitmap, kGroup };

class ObjectStyles : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    init_core_tables();
    std::memset(core_tables().design_styles, 0, kDesignStyleCount * sizeof(design_style));
    std::memset(core_tables().text_styles, 0, kTextStyleCount * sizeof(control_style));
    saved_ = design_state().settings;
    design_header& d = design_state().settings;
    d.flags_a = 0;
    d.list_font_height = 14, d.list_font_type = 0x10;
    d.menu_font_height = 11, d.menu_font_type = 0x20;
    d.font_height = 12, d.font_type = 0x08;
    make_rsc("styles");
    tree_ = make_tree({QE_L_BOX, 15, QE_TEXT, QE_REGISTER, 23, QE_BITMAP, 24});
  }
  void TearDown() override {
    design_state().settings = saved_;
    ObjectModel::TearDown();
  }
  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  int32_t* words(int k) { return reinterpret_cast<int32_t*>(server_area().arguments(1) + 4 * k); }
  int32_t slot(int k) {
    char* p = server_area().arguments(1) + 4 * k;
    return QE_PSEUDO_BASE + static_cast<int32_t>(p - server_area().base());
  }
  int32_t run(int32_t (*handler)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = static_cast<int32_t>(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    error_word = -1;
    return handler(c);
  }

  int32_t tree_ = -1;
  design_header saved_{};
};

TEST_F(ObjectStyles, DesignAndFrameStyles) {
  design_style* table = core_tables().design_styles;
  obj(kText)->design = 3;
  EXPECT_EQ(get_obj_style(obj(kRegister)), &table[4]);
  EXPECT_EQ(get_obj_style(obj(kText)), &table[3]);
  obj(kText)->design = 12;
  EXPECT_EQ(get_obj_style(obj(kText)), nullptr);
  EXPECT_EQ(get_frame_style(nullptr, 5), &core_tables().frame_styles[5]);
  EXPECT_EQ(get_frame_style(nullptr, 20), nullptr);

  // Style 4 is flat as entry 0 is; style 9 only by its flags.
  table[0].word[0] = 2, table[0].word[1] = 3, table[0].word[5] = 0;
  EXPECT_TRUE(style_flat_flags(4));
  table[0].word[1] = 2;
  EXPECT_FALSE(style_flat_flags(4));
  table[9].word[0] = 2, table[9].word[1] = 3;
  EXPECT_FALSE(style_flat_flags(9));
  table[9].word[28] = int32_t(0x80000000u);
  EXPECT_FALSE(style_flat_flags(9));
  table[9].word[28] = int32_t(0x80000100u);
  EXPECT_TRUE(style_flat_flags(9));
}

TEST_F(ObjectStyles, TextBoxesByKind) {
  for (int k = 0; k < kTextStyleCount; ++k) {
    control_style& s = core_tables().text_styles[k];
    s.word[0] = 1, s.word[1] = 1;    // frame line
    s.word[10] = 0, s.word[11] = 1;  // line of kind 0: e = 1
    s.word[14] = 1, s.word[15] = 1;
    s.word[18] = 12;                 // button width
  }
  struct Case {
    int kind;
    std::vector<int32_t> words;  // 16 words; 99 = left as the caller had it
  };
  const Case cases[] = {
      {0, {0, 0, 13, 20, 87, 0, 13, 20, 12, 0, 76, 20, 99, 99, 99, 99}},
      {2, {-1, -1, -1, -1, 87, 0, 13, 20, 0, 0, 88, 20, 99, 99, 99, 99}},
      {5, {-1, -1, -1, -1, 87, 0, 13, 20, 0, 0, 88, 20, 99, 99, 99, 99}},
      {8, {87, 0, 13, 10, 87, 10, 13, 10, 0, 0, 88, 20, 99, 99, 99, 99}},
      {1, {0, 0, 13, 20, 87, 0, 13, 20, 12, 8, 78, 12, 12, 0, 78, 8}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> out(16, 99);
    EXPECT_EQ(get_text_box(nullptr, 0, 0, 100, 20, 0, 0, c.kind, out.data()), 0) << c.kind;
    EXPECT_EQ(out, c.words) << c.kind;
  }
  // With bit 8 of the design flag word boxes shrink: by word 15, or by 2 for word 14 = 4 (result 2).
  design_state().settings.flags_a = 0x100;
  std::vector<int32_t> out(16, 99);
  EXPECT_EQ(get_text_box(nullptr, 0, 0, 100, 20, 0, 0, 2, out.data()), 0);
  EXPECT_EQ(std::vector<int32_t>(out.begin() + 8, out.begin() + 12), (std::vector<int32_t>{1, 1, 86, 18}));
  core_tables().text_styles[2].word[14] = 4;
  EXPECT_EQ(get_text_box(nullptr, 0, 0, 100, 20, 0, 0, 2, out.data()), 2);
  EXPECT_EQ(std::vector<int32_t>(out.begin() + 8, out.begin() + 12), (std::vector<int32_t>{2, 2, 84, 16}));
  EXPECT_EQ(get_text_box(nullptr, 0, 0, 100, 20, 0, 0, 10, out.data()), -1);
}

TEST_F(ObjectStyles, FontsOfObjects) {
  auto font_of = [&](int32_t n) {
    EXPECT_NE(run(handlers::get_obj_font, {tree_, n, slot(2), slot(3)}), -1);
    return std::vector<int32_t>{words(2)[0], words(3)[0]};
  };
  obj(kList)->font_height = 0, obj(kList)->font_type = 0xFF;
  EXPECT_EQ(font_of(kList), (std::vector<int32_t>{14, 0x10}));
  obj(kList)->font_type = 0xFA;  // type default with the style bits 2
  EXPECT_EQ(font_of(kList), (std::vector<int32_t>{14, 0x10 | 2}));
  // A menu takes the menu font, never zoomed.
  obj(kMenu)->font_height = 0xFF, obj(kMenu)->font_type = 0xFF;
  obj(kMenu)->zoom = 20000;
  EXPECT_EQ(font_of(kMenu), (std::vector<int32_t>{11, 0x20}));
  obj(kText)->font_height = 6, obj(kText)->font_type = 5;
  EXPECT_EQ(font_of(kText), (std::vector<int32_t>{8, 5}));
  EXPECT_EQ(run(handlers::get_obj_font, {tree_, kText, slot(2), slot(3)}), 8);

  // Sizes: modulo 256, the object's zoom, the limit.
  EXPECT_EQ(scale_font_size(nullptr, obj(kText), 300), 44);
  obj(kText)->zoom = 20000;
  EXPECT_EQ(scale_font_size(nullptr, obj(kText), 12), 24);
  EXPECT_EQ(scale_font_size(nullptr, obj(kText), 200), 254);
  obj(kText)->zoom = 0;

  // A line has no font: nothing is selected.
  font_state().height = 17;
  font_state().type = 3;
  EXPECT_EQ(select_obj_font(obj(kLine), -1, -1), 0);
  EXPECT_EQ(font_state().height, 17);
  EXPECT_EQ(font_state().type, 3);
}

TEST_F(ObjectStyles, ZoomOfBitmapsAndObjects) {
  obj_rec* b = obj(kBitmap);
  b->v_pos = 0x00000000;
  EXPECT_DOUBLE_EQ(get_obj_zoom_x(b), 1.0);
  EXPECT_EQ((b->v_pos >> 16) & 0xFF, 1);
  b->v_pos = int32_t(0x03020000u);
  EXPECT_DOUBLE_EQ(get_obj_zoom_x(b), 2.0);
  EXPECT_DOUBLE_EQ(get_obj_zoom_y(b), 3.0);
  // A zoomed window: factor 1 reads as the size over the design size.
  obj_rec* head = find_obj(tree_, -1);
  head->attr |= 0x8000C000u;
  head->design_rect[3] = head->height / 2;
  b->v_pos = int32_t(0x01010000u);
  b->design_rect[2] = 40, b->design_rect[3] = 30;
  b->width = 80, b->height = 30;
  EXPECT_EQ(obj_zoom_active(nullptr, b), 1);
  EXPECT_DOUBLE_EQ(get_obj_zoom_x(b), 2.0);
  EXPECT_DOUBLE_EQ(get_obj_zoom_y(b), 1.0);
  head->attr &= ~0x8000C000u;
  EXPECT_EQ(obj_zoom_active(nullptr, b), 0);
}

TEST_F(ObjectStyles, ColourValuesAndWindowStates) {
  reset_server_palette(32);
  set_palette_entry(200, 11, 22, 33);
  const int32_t packed = 11 | 22 << 8 | 33 << 16;
  EXPECT_EQ(run(handlers::get_color, {-3, packed}), 200);
  EXPECT_EQ(run(handlers::get_color, {-3, 200}), 200);
  int32_t light = -1, dark = -1;
  shade_colors(200, &light, &dark);
  EXPECT_EQ(run(handlers::get_color, {-4, 200}), light);
  EXPECT_EQ(run(handlers::get_color, {-5, packed}), dark);
  *system_colour_slot(256) = 0x123456;
  EXPECT_EQ(run(handlers::get_color, {-2, 256}), 0x123456);
  EXPECT_EQ(run(handlers::get_color, {-2, 299}), 0);
  // The window style's frame colours, its own when its flags say so.
  design_state().settings.active_caption_color = 41;
  design_state().settings.inactive_caption_color = 42;
  design_style& window = core_tables().design_styles[0];
  window.word[2] = 0x00C80096;  // inactive 200, active 150
  EXPECT_EQ(run(handlers::get_color, {-2, 261}), 41);
  window.word[28] = int32_t(0x80000400u);
  EXPECT_EQ(run(handlers::get_color, {-2, 261}), 150);
  EXPECT_EQ(run(handlers::get_color, {-2, 262}), 42);
  window.word[28] = int32_t(0x80000800u);
  EXPECT_EQ(run(handlers::get_color, {-2, 262}), 200);
  *system_colour_slot(256) = 0;
  screen_state().bits = 24;
  EXPECT_EQ(run(handlers::get_color, {-1, -1}), 24);

  // A window without object tree tells its focus state; one with a tree, or none, refuses.
  window_rec w;
  w.window = -140;
  w.focus_state = 2;
  window_stack().push_back({});
  window_stack().push_back(w);
  w.window = -141;
  w.tree = find_obj(tree_, -1);
  window_stack().push_back(w);
  EXPECT_EQ(run(handlers::get_state, {-140, 0}), 2);
  EXPECT_EQ(run(handlers::get_state, {-141, 0}), -1);
  EXPECT_EQ(error_word, 0x07168203);
  EXPECT_EQ(run(handlers::get_state, {-142, 0}), -1);
  EXPECT_EQ(error_word, 0x07168203);
  // In a scaled window a description shows the design rectangle.
  obj_rec* t = obj(kText);
  t->x = 20, t->y = 30, t->width = 40, t->height = 50;
  t->design_rect[0] = 10, t->design_rect[1] = 15, t->design_rect[2] = 20, t->design_rect[3] = 25;
  window_stack().back().flags |= kWindowScaled;
  find_obj(tree_, -1)->attr |= 0x4000;
  ASSERT_EQ(run(handlers::get_obj_desc, {tree_, kText, slot(4)}), 1);
  const auto* d = reinterpret_cast<const Object*>(words(4));
  EXPECT_EQ(std::vector<int32_t>({d->x, d->y, d->width, d->height}), (std::vector<int32_t>{10, 15, 20, 25}));
  window_stack().back().flags &= ~kWindowScaled;
  ASSERT_EQ(run(handlers::get_obj_desc, {tree_, kText, slot(4)}), 1);
  EXPECT_EQ(d->x, 20);
}

TEST_F(ObjectStyles, CaptionOfATasksFirstWindow) {
  obj_rec* head = find_obj(tree_, -1);
  set_obj_text(head, u"Mixer");
  save_rsc_globals();
  window_rec w;
  w.window = -150;
  w.tree = head;
  w.task = 1;
  w.resource = current_rsc();
  window_stack().push_back({});
  window_stack().push_back(w);
  set_current_task(2);
  EXPECT_EQ(run(handlers::get_caption, {-5, 1, slot(3)}), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(words(3))), u"Mixer");
  EXPECT_EQ(current_task(), 2);
  EXPECT_EQ(run(handlers::get_caption, {-5, 3, slot(3)}), 0);
}

}  // namespace
}  // namespace qe::test
