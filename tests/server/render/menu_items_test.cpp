// Menu items and bar entries drawn by the menu client into an item canvas of
// their own, read back pixel by pixel.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gfx.h"
#include "platform/menu.h"
#include "server/core/design_colors.h"
#include "server/core/standin_server.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/menu_items.h"
#include "server/render/server_palette.h"
#include "server/render/shadow_displays.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/menu_objects.h"
#include "server/win32/text_metrics.h"
#include "server/win32/windows.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

using platform::Rect;
namespace is = platform::item_state;

// Title File (10) and its items 12 and 13 on a form window with a bar.
class MenuItems : public test::ObjectModel {
 protected:
  static constexpr int32_t kTask = 1, kItemW = 160, kItemH = 24;
  void SetUp() override {
    ObjectModel::SetUp();
    run_task_as(kTask);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_display(3, const_cast<char**>(args)), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(screen_state().server_window);
    ASSERT_GE(make_rsc("menus", kTask), 0);
    tree_ = make_tree({QE_MAIN_MENU}, 10);
    ASSERT_EQ(obj_insert(tree_, QE_SUB_MENU, 0, 12, nullptr, 0, -1), 12);
    ASSERT_EQ(obj_insert(tree_, QE_SUB_MENU, 0, 13, nullptr, 0, -1), 13);
    set(10, u"File");
    set(12, u"Open\tCtrl+O");
    set(13, u"Save");
    obj(13)->position = 1;
    w_ = screen_state().display->create_window(Rect::from_xywh(100, 100, 300, 200), platform::WindowKind::Normal);
    window_rec w;
    w.window = int32_t(w_);
    w.task = kTask;
    w.tree = find_obj(tree_, -1);
    window_stack().push_back(w);
    window_records().opening_tree = w.tree;
    ASSERT_TRUE(attach_menu_bar(w_));
    window_records().opening_tree = nullptr;
    // A design of grey menus with dark blue selections.
    design_header& d = design_state().settings;
    saved_ = d;
    d.menu_color = rgb_to_index(212, 208, 200);
    d.menu_text_color = rgb_to_index(0, 0, 0);
    d.menu_select_back_color = rgb_to_index(10, 36, 106);
    d.menu_select_text_color = rgb_to_index(255, 255, 255);
    d.menu_select_color = rgb_to_index(10, 36, 106);
    surface_ = platform::Surface::create(platform::PixelFormat::Xrgb8888, {kItemW, kItemH});
    ASSERT_TRUE(surface_);
  }
  void TearDown() override {
    design_looks() = DesignLooks{};
    design_state().settings = saved_;
    surface_.reset();
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    ObjectModel::TearDown();
  }
  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  void set(int32_t n, const char16_t* text) {
    obj(n)->handle = 1;
    obj(n)->text = int16_t(add_text(text));
  }
  // The item drawn over a surface of a known colour.
  void draw(int32_t id, uint32_t states) {
    platform::Canvas canvas(*surface_);
    canvas.fill_rect(surface_->bounds(), platform::Rgb{1, 2, 3});
    const bool title = obj(id)->typ == QE_MAIN_MENU;
    const platform::MenuId menu = title ? screen_state().display->menus().bar_of(w_)
                                        : platform::MenuId(obj(10)->v_length);
    menu_client().draw_item(w_, menu, uint32_t(id), canvas, surface_->bounds(), states);
  }
  platform::Rgb at(int32_t x, int32_t y) const { return surface_->decode(surface_->pixel({x, y})); }
  static int32_t dark_shade(int32_t index) {
    int32_t light = index, dark = index;
    shade_colors(index, &light, &dark);
    return dark;
  }
  static platform::Rgb rgb(int32_t index) {
    const auto& e = server_palette().entries[size_t(index)];
    return {e[2], e[1], e[0]};
  }
  // Columns [x0, x1) holding a pixel of `c`.
  int columns_with(const platform::Rgb& c, int32_t x0, int32_t x1, int32_t y0 = 0, int32_t y1 = kItemH) const {
    int n = 0;
    for (int32_t x = x0; x < x1; ++x) {
      bool hit = false;
      for (int32_t y = y0; y < y1 && !hit; ++y) hit = at(x, y) == c;
      n += hit;
    }
    return n;
  }
  // Columns [x0, x1) with a pixel other than `c` in rows [y0, y1).
  int columns_off(const platform::Rgb& c, int32_t x0, int32_t x1, int32_t y0 = 0, int32_t y1 = kItemH) const {
    int n = 0;
    for (int32_t x = x0; x < x1; ++x) {
      bool hit = false;
      for (int32_t y = y0; y < y1 && !hit; ++y) hit = at(x, y) != c;
      n += hit;
    }
    return n;
  }
  int32_t menu_text_width(const char16_t* text) {
    const auto& d = design_state().settings;
    set_font(d.menu_font_height, d.menu_font_type);
    return text_width(text);
  }

  int32_t tree_ = -1;
  design_header saved_{};
  platform::WindowId w_ = 0;
  std::unique_ptr<platform::Surface> surface_;
};

TEST_F(MenuItems, AnItemWithoutTextDrawsNothingUnlessItIsASeparator) {
  set(13, u"");
  obj(13)->x = 0, obj(13)->y = 0, obj(13)->width = kItemW, obj(13)->height = kItemH;
  EXPECT_EQ(draw_menu_item(obj(13), 0), 0);
  draw(13, 0);
  EXPECT_EQ(columns_with({1, 2, 3}, 0, kItemW), kItemW);  // untouched
  obj(13)->attr |= kMenuSeparator;
  draw(13, 0);
  EXPECT_EQ(columns_with({1, 2, 3}, 0, kItemW), 0);
  obj(13)->attr |= kMenuHidden;
  EXPECT_EQ(draw_menu_item(obj(13), 0), 0);
}

TEST_F(MenuItems, HotkeyUnderlinesTheFirstMatchAndTheAcceleratorStandsAfterTheTab) {
  const platform::Rgb back = rgb(menu_colours().back);
  obj(12)->hotkey = 0;
  draw(12, 0);
  // The label begins after the icon column; the accelerator lies right of the label and its gap.
  int32_t first = -1;
  for (int32_t x = 0; x < kItemW && first < 0; ++x)
    if (columns_off(back, x, x + 1)) first = x;
  ASSERT_GE(first, 20);
  const int32_t open = menu_text_width(u"Open"), o = menu_text_width(u"O");
  EXPECT_GT(columns_off(back, first + open + 8, kItemW), 0);  // Ctrl+O
  EXPECT_EQ(columns_off(back, first + open + 1, first + open + 8), 0);
  std::vector<int> plain(kItemH);
  for (int32_t y = 0; y < kItemH; ++y) plain[size_t(y)] = columns_off(back, first, first + open, y, y + 1);

  obj(12)->hotkey = 'o';
  draw(12, 0);
  // A row under the label that is new: the underline, under the O of Open only.
  int32_t underline = -1;
  for (int32_t y = kItemH - 1; y >= 0 && underline < 0; --y)
    if (columns_off(back, first, first + open, y, y + 1) > plain[size_t(y)] + 2) underline = y;
  ASSERT_GE(underline, 0);
  EXPECT_GE(columns_off(back, first, first + o + 1, underline, underline + 1), o - 2);
  EXPECT_EQ(columns_off(back, first + o + 2, first + open, underline, underline + 1), 0);
}

TEST_F(MenuItems, HighlightedFlatItemOnALightSelectionHasBlackText) {
  design_looks().menu_flags = kMenuFlatLook;
  const int32_t light = rgb_to_index(230, 240, 255);
  design_state().settings.menu_select_back_color = light;
  draw(13, is::kSelected);
  EXPECT_EQ(at(kItemW / 2, 2), rgb(light));
  EXPECT_GT(columns_with({0, 0, 0}, 0, kItemW, 1, kItemH - 1), 4);  // the stems of the letters
  EXPECT_EQ(columns_with(rgb(menu_colours().select_text), 0, kItemW, 1, kItemH - 1), 0);
  // Not highlighted: the menu's own text colour on the menu colour.
  draw(13, 0);
  EXPECT_EQ(at(kItemW - 3, kItemH / 2), rgb(menu_colours().back));
}

TEST_F(MenuItems, PressedEntryHasASoftShadowAndLeavesCopyModeOpaque) {
  // Through a 32-bit display, where drawing mode 4 blends.
  int32_t rect[4] = {0, 0, kItemW, kItemH};
  shadow_display_entry* e = CreateShadowDisplay(rect, rect, 0);
  ASSERT_NE(e, nullptr);
  const display_rec* d = cur_shadow_display;
  auto at_display = [d](int32_t x, int32_t y) {
    const uint8_t* p = d->pixels + d->rows[y] + int64_t(x) * 4;
    return platform::Rgb{p[2], p[1], p[0]};
  };
  obj_rec* title = obj(10);
  title->x = 0, title->y = 0, title->width = kItemW, title->height = kItemH;
  draw_item_text(title, kItemPressed);
  const int32_t r = kItemW - 1, y = kItemH / 2;
  const platform::Rgb line = at_display(r - 2, y), soft = at_display(r - 1, y), softer = at_display(r, y);
  const platform::Rgb menu = rgb(menu_colours().menu);
  EXPECT_EQ(line, rgb(dark_shade(menu_colours().bar)));
  // 75 % and 50 % of the shadow line over the menu colour.
  auto part = [&](const platform::Rgb& c) { return double(c.r - menu.r) / double(line.r - menu.r); };
  ASSERT_NE(line.r, menu.r);
  EXPECT_NEAR(part(soft), 0.75, 0.02);
  EXPECT_NEAR(part(softer), 0.5, 0.02);
  EXPECT_EQ(server_draw_mode, 0);
  EXPECT_EQ(set_draw_alpha(0), 0);
  // Normal: the menu colour, no shadow.
  draw_item_text(title, kItemNormal);
  EXPECT_EQ(at_display(r, y), menu);
  EXPECT_EQ(at_display(r - 2, y), menu);
  DestroyShadowDisplay(e);
}

}  // namespace
}  // namespace qe
