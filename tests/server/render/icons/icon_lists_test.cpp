// Icon lists in a window of the memory display: the grid in both flows with
// and without labels and zoomed, the current item, scrolling an item into
// view, drawing only what meets the clip, item colours and hits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <cstring>
#include <vector>

#include "server/core/design_load.h"
#include "server/forms/gestures.h"
#include "server/forms/pressed_objects.h"
#include "server/forms/view_scroll.h"
#include "server/render/pictures/object_images.h"
#include "server/render/hit_object.h"
#include "server/render/object_redraw.h"
#include "server/render/standin_hit_lists.h"
#include "tests/server/render/icons/icon_list_window.h"
#include "tests/server/render/pictures/picture_fixtures.h"
#include "server/web/web_state.h"
#include "server/win32/draw_targets.h"

namespace qe::test {
namespace {

class IconLists : public IconListWindow {};

TEST_F(IconLists, Layout) {
  struct Case {
    const char* what;
    uint32_t attr;
    int32_t zoom, count, height;
    const char16_t* label;
    std::function<void(IconLists&)> check;
  } cases[] = {
      {"without labels: pitch x S + 8, empty labels", QE_SHRINK_ICON, 0, 4, 200, nullptr,
       [](IconLists& t) {
         EXPECT_EQ(t.rec().word[kIconPitchX], 24);
         EXPECT_EQ(t.image(0).w, 16);
         for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(t.label(i).w | t.label(i).h, 0) << i;
       }},
      {"column flow: 7 items in 3 rows fill columns of 3, 3 and 1", QE_HORIZONTAL_SLIDER, 0, 7, 3 * 44 + 5, nullptr,
       [](IconLists& t) {
         EXPECT_EQ(t.rec().word[kIconPitchY], 44);
         EXPECT_EQ(t.rec().word[kIconRows], 3);
         EXPECT_EQ(t.rec().word[kIconColumns], 3);
         for (int32_t i : {1, 2}) EXPECT_EQ(t.cell(i).x, t.cell(0).x) << i;
         for (int32_t i : {4, 5}) EXPECT_EQ(t.cell(i).x, t.cell(3).x) << i;
         EXPECT_GT(t.cell(3).x, t.cell(0).x);
         EXPECT_GT(t.cell(6).x, t.cell(3).x);
         EXPECT_EQ(t.cell(6).y, t.cell(0).y) << "a new column starts at the top";
         EXPECT_EQ(t.cell(2).y, -3 * 44);
       }},
      {"row flow: as many columns as fit, the next row below", 0, 0, 7, 200, nullptr,
       [](IconLists& t) {
         EXPECT_EQ(t.rec().word[kIconPitchX], 48);  // 1.5 S
         EXPECT_EQ(t.rec().word[kIconColumns], 5);  // 260 / 48
         EXPECT_EQ(t.rec().word[kIconRows], 2);
         EXPECT_EQ(t.cell(5).x, 0);
         EXPECT_EQ(t.cell(5).y, -2 * 44);
         EXPECT_EQ(t.rec().word[kIconContentHeight], 2 * 44);
       }},
      {"zoom 20000 below labels: S 64, gap 8", 0, 20000, 2, 200, nullptr,
       [](IconLists& t) {
         EXPECT_EQ(t.image(0).w, 64);
         EXPECT_EQ(t.rec().word[kIconPitchY], 64 + 3 * 8);
       }},
      {"zoom 20000 beside small images: row height at least 36", QE_SHRINK_ICON | QE_ICONPLACEMENT_LEFT, 20000, 2,
       200, nullptr,
       [](IconLists& t) {
         EXPECT_EQ(t.image(0).w, 32);
         EXPECT_EQ(t.rec().word[kIconPitchY], 36);
       }},
      {"unzoomed beside large images: row height at least 36", QE_ICONPLACEMENT_LEFT, 0, 2, 200, nullptr,
       [](IconLists& t) { EXPECT_EQ(t.rec().word[kIconPitchY], 40); }},  // 32 + 2 g
      {"labels below: centred under the image, 4 pixels apart", 0, 0, 3, 200, u"ab",
       [](IconLists& t) {
         for (int32_t i = 0; i < 3; ++i) {
           const QeRect img = t.image(i), lab = t.label(i);
           EXPECT_GT(lab.w, 0);
           EXPECT_EQ(lab.y + lab.h, img.y - 4) << i;
           EXPECT_LE(std::abs((lab.x + lab.w / 2) - (img.x + img.w / 2)), 1) << i;
           EXPECT_GE(lab.y, t.cell(i).y) << "inside its cell";
         }
       }},
      {"labels right: the label right of the image", QE_ICONPLACEMENT_LEFT, 0, 2, 200, u"ab",
       [](IconLists& t) { EXPECT_EQ(t.label(1).x, t.image(1).x + 32 + 4); }},
      {"labels left: the image at the cell's right edge", QE_ICONPLACEMENT_RIGHT, 0, 2, 200, u"ab",
       [](IconLists& t) {
         EXPECT_EQ(t.image(0).x + t.image(0).w, t.cell(0).x + t.cell(0).w);
         EXPECT_EQ(t.label(0).x + t.label(0).w, t.image(0).x - 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    free_ltext_rec(list()->structur);
    ASSERT_GE(list()->structur = int16_t(alloc_ltext_rec()), 0);
    list()->attr = c.attr;
    list()->zoom = c.zoom;
    list()->height = c.height;
    items(c.count, c.label);
    EXPECT_EQ(layout_icon_list(list()), rec().word[kIconPitchX]);
    ASSERT_EQ(rec().rect_count, c.count);
    c.check(*this);
  }
}

TEST_F(IconLists, AListMarkedMinusTwoIsNotLaidOut) {
  items(3);
  rec().word[kIconCurrent] = -2;
  EXPECT_EQ(layout_icon_list(list()), 0);
  EXPECT_EQ(rec().rect_count, 0);
  EXPECT_EQ(draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0), 0);
}

TEST_F(IconLists, CurrentItemIsClampedAndKeptAsGridPlace) {
  items(12);
  (void)layout_icon_list(list());  // 5 columns
  const struct {
    int32_t asked, item, column, row;
  } cases[] = {{-5, 0, 0, 0}, {12 + 3, 11, 1, 2}, {7, 7, 2, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(set_icon_list_current(list(), c.asked), c.item) << c.asked;
    EXPECT_EQ(rec().word[kIconCurrentColumn], c.column) << c.asked;
    EXPECT_EQ(rec().word[kIconCurrentRow], c.row) << c.asked;
    EXPECT_EQ(icon_list_current(list()), c.item) << c.asked;
  }
  rec().word[kIconCurrentColumn] = -1;
  EXPECT_EQ(icon_list_current(list()), 7) << "without a grid place the stored item";
}

TEST_F(IconLists, ScrollingAnItemIntoView) {
  items(30);  // 6 rows of 44 in a view of 200
  (void)layout_icon_list(list());
  int32_t h = 0, v = 0;
  EXPECT_EQ(icon_list_scroll_to(list(), 0, nullptr, &h, &v), -1);
  EXPECT_EQ(icon_list_scroll_to(list(), 9, nullptr, &h, &v), -1);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(icon_list_scroll_to(list(), 29, nullptr, &h, &v), QE_WINDOW_UP);
  EXPECT_GT(v, 260 - 200) << "the lowest image's bottom comes into view";
  EXPECT_EQ(icon_list_scroll_to(list(), 29, nullptr, &h, &v), -1);
  EXPECT_EQ(icon_list_scroll_to(list(), 0, nullptr, &h, &v), QE_WINDOW_DOWN);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(icon_list_scroll_to(list(), 30, nullptr, &h, &v), -1) << "beyond the items";
}

TEST_F(IconLists, ColumnFlowScrollsSideways) {
  list()->attr = QE_HORIZONTAL_SLIDER;
  items(40);
  (void)layout_icon_list(list());
  int32_t h = 0, v = 0;
  EXPECT_EQ(icon_list_scroll_to(list(), 39, nullptr, &h, &v), QE_WINDOW_RIGHT);
  EXPECT_GT(h, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(icon_list_scroll_to(list(), 0, nullptr, &h, &v), QE_WINDOW_LEFT);
  EXPECT_EQ(h, 0);
}

TEST_F(IconLists, AnEmptyListDrawsFrameAndBackgroundOnly) {
  paint(area());
  EXPECT_EQ(draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0), 0);
  const QeRect a = area();
  for (int32_t x : {a.x + 1, a.x + a.w / 2, a.x + a.w - 2})
    for (int32_t y : {a.y + 1, a.y + a.h / 2, a.y + a.h - 2}) EXPECT_EQ(at(x, y), rgb(kBackground)) << x << "," << y;
}

TEST_F(IconLists, OnlyItemsWhoseCellsMeetTheClipAreDrawn) {
  items(1000);
  EXPECT_LT(draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0), 100);
  EXPECT_NE(list()->elements & QE_VSLIDE, 0) << "automatic bars";
  EXPECT_GT(list()->v_length, 0);
  const QeRect c0 = shown(cell(0)), c1 = shown(cell(1));
  const int32_t columns = rec().word[kIconColumns];
  const struct {
    QeRect clip;
    int32_t drawn;
  } cases[] = {
      {{c0.x + 1, c0.y + 1, 2, 2}, 1},
      {{c1.x - 1, c0.y + 1, 2, 2}, 2},
      {{area().x, c0.y + 1, area().w, 1}, columns},
      {{area().x - 50, area().y - 50, 10, 10}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(draw_icon_list(list(), nullptr, &c.clip, kIconDrawLaidOut, 0), c.drawn);
  EXPECT_EQ(draw_icon_list(list(), nullptr, nullptr, 3, 2), 2) << "a range of items";
  EXPECT_EQ(draw_icon_list(list(), nullptr, nullptr, 999, 5), 0) << "out of view";
}

TEST_F(IconLists, RedrawingAnItemRangeDrawsOnlyThoseItems) {
  items(10);
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  paint(area());
  EXPECT_EQ(redraw_obj(list(), 3, 2), 1);
  for (int32_t i = 0; i < 10; ++i) {
    const QeRect c = shown(cell(i));
    EXPECT_EQ(at(c.x + 1, c.y + c.h - 2) != rgb(kMarker), i == 3 || i == 4) << i;
  }
}

// With a browser watching, a cell drawn during the list's own event (or
// under flag 132) goes through an off-screen copy: it still reaches the
// screen, and nothing of the copy stays behind.
TEST_F(IconLists, ACellDrawnOffScreenReachesTheScreen) {
  items(4);
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  const struct {
    const char* what;
    bool web, flag, handled;
  } cases[] = {
      {"flag 132", true, true, false},
      {"the list's event", true, false, true},
      {"no browser", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    web_state().display_on = c.web;
    if (c.flag) set_state_flag(132);
    handled_object() = c.handled ? list() : nullptr;
    const QeRect r = shown(cell(1));
    paint(r);
    draw_icon_list_item(list(), 1, -1, kIconItemSelected);
    EXPECT_NE(at(r.x + 1, r.y + r.h - 2), rgb(kMarker));
    EXPECT_EQ(drawing_to_shadow(), 0);
    EXPECT_EQ(test_state_flag(135), 0);
    clear_state_flag(132);
    handled_object() = nullptr;
    web_state().display_on = false;
  }
}

// Frames that leave a gap before the work area: the list fills it.
TEST_F(IconLists, EveryPixelOfTheListIsDrawnWhateverItsFrame) {
  items(300, u"ab");  // with a scroll bar
  const QeRect r{list()->x, list()->y, list()->width, list()->height};
  for (uint8_t design : {0, 1, 2}) {
    list()->design = design;
    paint(r);
    (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
    int32_t left = 0;
    for (int32_t y = r.y; y < r.y + r.h; ++y)
      for (int32_t x = r.x; x < r.x + r.w; ++x) left += at(x, y) == rgb(kMarker);
    EXPECT_EQ(left, 0) << int(design);
  }
}

TEST_F(IconLists, SelectedDrawnOnlyInSelectionMode) {
  list()->handle = QE_MULTIPLE;
  items(10);
  rec().marks[0] = 0x05;  // items 0 and 2
  EXPECT_EQ(draw_icon_list(list(), nullptr, nullptr, kIconDrawSelected, 0), 2);
}

TEST_F(IconLists, ItemColoursByState) {
  items(4);
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  const int32_t selected = label_color_for(server_palette().shade_dark[kBackground]);
  const struct {
    const char* what;
    uint32_t handle;
    int32_t hot, state, colour;
  } cases[] = {
      {"normal", 0, -1, kIconItemNormal, kBackground},
      {"selected", 0, -1, kIconItemSelected, selected},
      {"current", 0, -1, kIconItemCurrent, selected},
      {"hot", 0, 1, kIconItemNormal, selected},
      {"hot and selected", 0, 1, kIconItemSelected, server_palette().shade_dark[size_t(selected)]},
      {"focused and selected", 0x400, -1, kIconItemSelected, kIconFocusSelected},
      {"focused, hot and selected", 0x400, 1, kIconItemSelected, kIconFocusHot},
  };
  for (const auto& c : cases) {
    list()->handle = c.handle;
    rec().word[kIconHot] = c.hot;
    const QeRect r = shown(cell(1));
    paint(r);
    draw_icon_list_item(list(), 1, -1, c.state);
    EXPECT_EQ(at(r.x + 1, r.y + r.h - 2), rgb(c.colour)) << c.what;
  }
}

TEST_F(IconLists, ItemDrawingRefusesOtherObjectsAndItems) {
  items(3);
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  obj_rec* text = find_obj(tree_, text_number(tree_, 0));
  ASSERT_TRUE(text);
  const QeRect r = shown(cell(0));
  paint(r);
  draw_icon_list_item(text, 0, -1, kIconItemSelected);
  draw_icon_list_item(list(), 3, -1, kIconItemSelected);
  draw_icon_list_item(list(), -1, -1, kIconItemSelected);
  EXPECT_EQ(at(r.x + 1, r.y + r.h - 2), rgb(kMarker));
  // Items added after the layout have no rectangles yet.
  free_ltext_rec(list()->structur);
  ASSERT_GE(list()->structur = int16_t(alloc_ltext_rec()), 0);
  items(3);
  (void)layout_icon_list(list());
  rec().line_count = 2;  // as if an item went
  draw_icon_list_item(list(), 2, -1, kIconItemSelected);
  EXPECT_EQ(at(r.x + 1, r.y + r.h - 2), rgb(kMarker));
  rec().line_count = 3;
}

TEST_F(IconLists, ImagesAreConvertedOnceAndDroppedWithTheSize) {
  // Items whose image cannot be found show the question symbol.
  const std::vector<uint8_t> icon = icon_fixture([](int32_t x, int32_t) { return x % 16; });
  std::memcpy(icon_slot_image(QE_SYMBOL_QUESTION), icon.data(), icon.size());
  items(3);
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  ASSERT_EQ(rec().cached_count, 3);
  void* first = rec().cached_images[0];
  ASSERT_TRUE(first);
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  EXPECT_EQ(rec().cached_images[0], first);
  list()->attr = QE_SHRINK_ICON;
  (void)layout_icon_list(list());
  EXPECT_EQ(rec().cached_count, 0);
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  EXPECT_EQ(rec().cached_count, 3);
  free_ltext_rec(list()->structur);  // the images go with the record
  EXPECT_EQ(rec().cached_images, nullptr);
}

TEST_F(IconLists, HitsOnItemsAndBetweenThem) {
  items(6, u"ab");
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  const QeRect img = shown(image(1)), lab = shown(label(4)), c = shown(cell(0));
  const struct {
    const char* what;
    int32_t x, y, element;
  } cases[] = {
      {"an image", img.x + img.w / 2, img.y + img.h / 2, 1},
      {"a label", lab.x + 1, lab.y + 1, 4},
      {"a cell's free corner", c.x + 1, c.y + c.h - 2, -1},
  };
  for (const auto& k : cases) {
    last_press_position() = {k.x, k.y};
    int32_t object = 0, element = 0;
    EXPECT_EQ(hit_object(record(window_), &object, &element, kHitAny), 1) << k.what;
    EXPECT_EQ(object, number_) << k.what;
    EXPECT_EQ(element, k.element) << k.what;
  }
}

TEST_F(IconLists, ScrollRangesFollowTheLaidOutContent) {
  list()->v_pos = 50, list()->h_pos = 3, list()->v_step = 7, list()->h_step = 7;
  clamp_list_view(list(), nullptr);
  EXPECT_EQ(list()->v_pos, 0) << "a list without items";
  EXPECT_EQ(list()->h_pos, 0);
  EXPECT_EQ(list()->v_step, 1);
  EXPECT_EQ(list()->h_step, 1);
  items(30);  // 6 rows of 44
  (void)layout_icon_list(list());
  list()->v_pos = 100000;
  clamp_list_view(list(), nullptr);
  EXPECT_EQ(list()->v_length, 6 * 44 + 8 - 200);
  EXPECT_EQ(list()->v_pos, list()->v_length);
  EXPECT_EQ(list()->h_length, 0);
  // Scrolling stops where the content ends.
  list()->v_pos = 0;
  (void)draw_icon_list(list(), nullptr, nullptr, kIconDrawAll, 0);
  ASSERT_GT(list()->v_length, 0);
  (void)ScrollWindow(0, nullptr, list(), 100000, 0);
  EXPECT_GT(list()->v_pos, 0);
  EXPECT_LE(list()->v_pos, list()->v_length) << "not beyond the content";
}

TEST_F(IconLists, PinchZoomDefaultFollowsTheItemSize) {
  items(2);
  const struct {
    uint32_t attr;
    int32_t size, kind;
  } cases[] = {{0, 48, kZoomLargeIcons}, {0, 32, kZoomSmallIcons}, {0, 0, kZoomSmallIcons}, {QE_SHRINK_ICON, 48, kZoomIconKind3}};
  for (const auto& c : cases) {
    list()->attr = c.attr;
    list()->h_step = 1;  // the scroll step says nothing about the items
    rec().word[kIconSize] = c.size;
    EXPECT_EQ(zoom_kind(list()), c.kind) << c.size;
  }
}

}  // namespace
}  // namespace qe::test
