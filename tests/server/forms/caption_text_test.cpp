// Window captions drawn into a window of the memory display: the caption's
// text shows in the caption text colour, in a face whose characters are all
// 8 pixels wide and 12 high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_frames.h"
#include "server/render/text_boxes.h"
#include "server/text/font_cache.h"
#include "server/win32/windows_fonts.h"
#include "tests/server/render/window_fixture.h"
#include "tests/server/win32/fon_file.h"

namespace qe::test {
namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

int32_t rgb_of_index(int32_t i) {
  const auto& e = server_palette().entries[size_t(i)];
  return packed(e[2], e[1], e[0]);
}

class CaptionText : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    init_core_tables();
    clear_font_cache_for_tests();
    server_state().language = 7;
    font_entry* e = create_gdi_font(12, 0, nullptr);
    ASSERT_NE(e, nullptr);
    add_cached_font(e);
    select_font_entry(e, 12, 0);
    for (int i = 0; i < kThemeStyles; ++i) {
      *theme_style(i) = design_style{};
      theme_style(i)->word[32] = 18;  // caption height
    }
    design_state() = DesignState{};
    design_state().settings.caption_font_height = 12;
    design_state().settings.caption_font_type = 0;
    design_state().settings.caption_text_color = 0;
    design_state().settings.active_caption_color = 12;
    window_stack().clear();
    window_stack().push_back(window_rec{});
    tree_.assign(2, obj_rec{});
    obj_rec& t = tree_[0];
    t.typ = QE_FIRSTOBJECT;
    t.x = 10, t.y = 10, t.width = 170, t.height = 120;
    t.elements = 0x10, t.design = 2, t.color = 15, t.font_fcolor = 0xff, t.text = -1;
    tree_[1].typ = QE_END_OF_TREE;
    ASSERT_EQ(calc_window_areas(&t, &areas_), 0);
    window_rec w;
    w.tree = tree_.data();
    w.area_record = &areas_;
    w.window = int32_t(window_);
    w.focus_state = 1;
    window_stack().push_back(w);
  }
  void TearDown() override {
    window_stack().clear();
    clear_font_cache_for_tests();
    server_state().language = -1;
    WindowTest::TearDown();
  }
  // Pixels of the caption in the caption text colour.
  int text_pixels() {
    const QeRect c = areas_.rect[kAreaCaption];
    const int32_t ink = rgb_of_index(caption_text_color(tree_.data(), 1));
    int n = 0;
    for (int32_t y = c.y; y < c.y + c.h; ++y)
      for (int32_t x = c.x; x < c.x + c.w; ++x) n += pixel(x, y) == ink;
    return n;
  }
  std::vector<obj_rec> tree_;
  area_rec areas_{};
};

TEST_F(CaptionText, CaptionTextShowsInTheCaptionTextColour) {
  const QeRect c = areas_.rect[kAreaCaption];
  ASSERT_GT(c.w, 40);
  ASSERT_GE(c.h, 12);
  ASSERT_NE(rgb_of_index(caption_text_color(tree_.data(), 1)), rgb_of_index(style_text_color(tree_.data(), 1)));
  struct Case {
    const char* name;
    int32_t look_kind, look_width;
  } cases[] = {
      {"plain look", 0, 0},
      {"framed look", 2, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    design_style& s = *theme_style(2);
    s.word[4] = k.look_kind, s.word[5] = k.look_width;
    fill_area(0, 0, kW, kH, white_);
    draw_caption(tree_.data(), &areas_, 2, 1, 0, nullptr);
    EXPECT_EQ(text_pixels(), 0);
    // The caption is filled in its fill colour around the text.
    EXPECT_EQ(pixel(c.x + c.w - 3, c.y + c.h / 2), rgb_of_index(style_text_color(tree_.data(), 1)));
    draw_caption(tree_.data(), &areas_, 2, 1, 0, u"AB");
    const int two = text_pixels();
    EXPECT_GT(two, 0);
    draw_caption(tree_.data(), &areas_, 2, 1, 0, u"ABAB");
    EXPECT_EQ(text_pixels(), 2 * two);
  }
}

TEST_F(CaptionText, CaptionsOfOtherObjectsTakeTheObjectsFont) {
  font_entry* big = create_gdi_font(24, 0, nullptr);
  ASSERT_NE(big, nullptr);
  add_cached_font(big);
  std::vector<obj_rec> box(3, obj_rec{});
  box[0] = tree_[0];
  box[2].typ = QE_END_OF_TREE;
  obj_rec& o = box[1];
  o.typ = QE_G_BOX;
  o.font_type = 0;
  o.color = 15;
  drawing_state().text_colour = 0;
  const QeRect c = areas_.rect[kAreaCaption];
  auto ink = [&](int32_t height) {
    o.font_height = uint8_t(height);
    fill_area(0, 0, kW, kH, white_);
    draw_caption(&o, &areas_, 2, 1, 0, u"AB");
    int rows = 0;
    for (int32_t y = c.y; y < c.y + c.h + 8; ++y) {
      bool any = false;
      for (int32_t x = c.x; x < c.x + c.w; ++x) any = any || pixel(x, y) == rgb_of_index(0);
      rows += any;
    }
    return rows;
  };
  const int small = ink(12), large = ink(24);
  EXPECT_GT(small, 0);
  EXPECT_GT(large, small) << "the object's larger face";
  EXPECT_EQ(font_state().height, 12) << "the font is put back";
}

TEST_F(CaptionText, AlignmentFlagsPlaceTheCaptionText) {
  const QeRect c = areas_.rect[kAreaCaption];
  const int32_t ink = rgb_of_index(caption_text_color(tree_.data(), 1));
  // The leftmost column with ink.
  auto first_column = [&] {
    for (int32_t x = c.x; x < c.x + c.w; ++x)
      for (int32_t y = c.y; y < c.y + c.h; ++y)
        if (pixel(x, y) == ink) return x - c.x;
    return -1;
  };
  draw_caption(tree_.data(), &areas_, 2, 1, 0, u"AB");
  const int32_t left = first_column();
  draw_caption(tree_.data(), &areas_, 2, 1, uint32_t(kAlignCentre), u"AB");
  const int32_t centred = first_column();
  draw_caption(tree_.data(), &areas_, 2, 1, uint32_t(kAlignRight), u"AB");
  const int32_t right = first_column();
  ASSERT_GE(left, 0);
  EXPECT_LT(left, 8);
  EXPECT_GT(centred, left + 20);
  EXPECT_GT(right, centred + 20);
  EXPECT_LE(right, c.w - 16);
}

}  // namespace
}  // namespace qe::test
