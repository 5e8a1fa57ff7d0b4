// Frame-button icons from a loaded "...UserDefinedSymbols" resource for
// styles 7 and 9, the design's icons for the others.
#include <gtest/gtest.h>

#include <vector>

#include "library/core/heap.h"
#include "server/core/core_tables.h"
#include "server/core/design_load.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/render/server_palette.h"
#include "server/render/icon_draw.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/windows.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

class UserSymbols : public ObjectModel {
 protected:
  void SetUp() override { set_up(false); }
  // `behind_another`: the symbols are not the first resource loaded.
  void set_up(bool behind_another) {
    ObjectModel::SetUp();
    init_core_tables();
    for (int i = 0; i < kThemeStyles; ++i) *theme_style(i) = design_style{};
    if (behind_another) ASSERT_GE(make_rsc("panel"), 0);
    ASSERT_GE(make_rsc("PlantUserDefinedSymbols"), 0);
    add_pool_entry(QE_ICON_POOL, 3, nullptr);
    pool_entry& e = rsc().icon_pool[rsc().icon_pool_count - 1];
    icon_ = static_cast<uint8_t*>(qe_alloc(768));
    e.data = icon_;
    save_rsc_globals();
    other_ = make_rsc("plant");
    ASSERT_GE(other_, 0);
  }
  uint8_t* icon_ = nullptr;
  int32_t other_ = -1;
};

TEST_F(UserSymbols, StylesSevenAndNineTakeThePoolIcon) {
  struct Case {
    int32_t style, slot;
    const void* icon;
  } cases[] = {
      {7, 3, icon_},
      {9, 3, icon_},
      {2, 3, image_slots()[3].buffer},
      {7, 4, image_slots()[4].buffer},  // no pool entry of that id
  };
  for (const Case& c : cases) EXPECT_EQ(symbol_icon(c.style, c.slot), c.icon) << c.style << " " << c.slot;
  EXPECT_EQ(current_rsc(), other_);
}

class UserSymbolsLoadedLater : public UserSymbols {
 protected:
  void SetUp() override { set_up(true); }
};

TEST_F(UserSymbolsLoadedLater, StillTakeThePoolIcon) {
  EXPECT_EQ(symbol_icon(7, 3), icon_);
  EXPECT_EQ(current_rsc(), other_);
}

TEST_F(UserSymbols, CloseButtonShowsIt) {
  const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
  ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
  const platform::WindowId window = OpenWindow(0, 0, 200, 150, 0, kModeNormal, nullptr, 0);
  ASSERT_EQ(select_window_dc(window), 1);
  std::vector<obj_rec> tree(2);
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1].typ = QE_END_OF_TREE;
  area_rec a;
  clear_area_rec(&a);
  a.rect[kAreaClose] = {150, 120, 16, 16};
  std::vector<const void*> shown;
  icon_call_observer = [&](const IconCall& c) { shown.push_back(c.icon); };
  for (int32_t style : {7, 2}) {
    tree[0].design = uint8_t(style);
    draw_style_symbol(theme_style(style), kSymbolClose, 1, 1, tree.data(), &a);
  }
  icon_call_observer = nullptr;
  close_display();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], icon_);
  EXPECT_EQ(shown[1], image_slots()[3].buffer);
}

}  // namespace
}  // namespace qe::test
