// The redraw layer on the memory display: a changed object redrawn over the
// union of its old and new place, what lies below a transparent object
// painted again, the objects above counted or drawn, the background behind
// an object, hover and mark frames in object drawing, and redraw_obj.
#include <gtest/gtest.h>

#include <array>

#include "server/core/request_loop.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/draw_background.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/redraw_state.h"
#include "server/render/shadow_displays.h"
#include "server/render/standin_object_draw.h"
#include "server/render/translucent_objects.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/render/object_shot.h"
#include "tests/server/win32/fon_file.h"

using namespace qe;
using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

class RedrawLayer : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    tree_ = window_tree(100, 100, 200, 120, 3);
    ASSERT_GT(open(tree_), 0);
    for (int k = 0; k < 3; ++k) {
      obj_rec* o = text(k);
      ASSERT_TRUE(o);
      o->design = 12;
      o->attr &= ~0x1000u;
      o->text = -1;
    }
    place(0, {10, -40, 60, 20}, 4);
    place(1, {150, -100, 20, 10}, 5);
    place(2, {150, -60, 20, 10}, 6);
    object_draw_calls().clear();
    form_open_calls().clear();
    redraw_state() = RedrawState{};
  }
  void TearDown() override {
    redraw_state() = RedrawState{};
    redrawn_object() = nullptr;
    FormOpen::TearDown();
  }
  obj_rec* text(int k) { return find_obj(tree_, text_number(tree_, k)); }
  void place(int k, QeRect r, uint8_t colour) {
    obj_rec* o = text(k);
    o->x = r.x, o->y = r.y, o->width = r.w, o->height = r.h, o->color = colour;
  }
  void draw_all() {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(obj_draw(text(k), head(tree_)), 0);
  }
  // Where the window's client area starts on the screen.
  QeRect screen_rect(const obj_rec* o) {
    (void)select_window_area(head(tree_), 0);
    const DrawingState& ds = drawing_state();
    return {o->x + ds.origin_x, o->y + ds.origin_y, o->width, o->height};
  }
  Shot shot() const { return Shot::take(90, 90, 220, 140); }
  int32_t tree_ = -1;
};

TEST_F(RedrawLayer, AMovedTextIsRedrawnOverTheUnionOfItsOldAndNewPlace) {
  draw_all();
  const QeRect before = shot().box(4);
  ASSERT_EQ(before.w, 56);
  const QeRect old = object_rect(text(0));
  text(0)->x += 30;  // overlaps where it was
  EXPECT_EQ(redraw_changed_object(text(0), &old), 0);
  const QeRect after = shot().box(4);
  EXPECT_EQ(after.x, before.x + 30);
  EXPECT_EQ(after.w, 56);  // nothing of the old place is left
  EXPECT_EQ(after.h, before.h);
}

TEST_F(RedrawLayer, BelowATransparentTextComeTheBackgroundAndTheObjectsBelowNotThoseAbove) {
  place(1, {40, -50, 80, 40}, 9);  // the text in the middle, over the first
  place(2, {60, -40, 20, 10}, 5);  // above it, inside its area
  draw_all();
  ASSERT_GT(shot().count(9), 0);
  ASSERT_GT(shot().count(5), 0);
  text(1)->attr |= 0x1000;  // transparent now: its old look must go
  const QeRect area = screen_rect(text(1));
  (void)redraw_below(nullptr, area.x, text(1), area.y, area.w, area.h);
  const Shot s = shot();
  EXPECT_EQ(s.count(9), 0);
  EXPECT_EQ(s.count(5), 0);  // the object above is not drawn
  const QeRect first = s.box(4);
  EXPECT_EQ(first.w, 56);  // the text below is whole again
}

TEST_F(RedrawLayer, ObjectsAboveAreCountedToTheFirstOrDrawn) {
  place(1, {20, -35, 20, 10}, 5);
  place(2, {40, -35, 20, 10}, 6);
  EXPECT_EQ(refresh_objs_above(nullptr, text(0), 0), 1);
  EXPECT_EQ(shot().count(5), 0);
  EXPECT_EQ(refresh_objs_above(nullptr, text(0), 1), 2);
  EXPECT_GT(shot().count(5), 0);
  EXPECT_GT(shot().count(6), 0);
  EXPECT_EQ(refresh_objs_above(nullptr, text(2), 0), 0);
}

TEST_F(RedrawLayer, AGraphicBoxRefreshDrawsTheObjectsAboveIt) {
  place(1, {20, -35, 20, 10}, 5);  // above the box, over it
  obj_rec* box = text(0);
  box->typ = QE_G_BOX;
  EXPECT_EQ(refresh_gbox(box, nullptr, 0, 0), 1);
  EXPECT_GT(shot().count(5), 0);
  box->attr |= 0x2000000;  // kept from automatic refreshes
  EXPECT_EQ(refresh_gbox(box, nullptr, 0, 0), 0);
  box->attr &= ~0x2000000u;
  box->typ = QE_TEXT;
  EXPECT_EQ(refresh_gbox(box, nullptr, 0, 0), 0);
}

TEST_F(RedrawLayer, TheBackgroundBehindAnObjectLeavesTheObjectOut) {
  draw_all();
  const int32_t inside = shot().count(4);
  ASSERT_GT(inside, 0);
  redrawn_object() = text(0);
  EXPECT_EQ(DrawBackground(text(0), kBackgroundArea), 0);  // never behind the object being redrawn
  EXPECT_EQ(shot().count(4), inside);
  redrawn_object() = nullptr;

  // Rounded corners: squares of at least 8 show what lies behind.
  EXPECT_EQ(DrawBackground(text(0), kBackgroundForced | kBackgroundCorners8), 1);
  const int32_t cornered = shot().count(4);
  EXPECT_LT(cornered, inside);
  EXPECT_GT(cornered, inside / 2);
  EXPECT_EQ(DrawBackground(text(0), kBackgroundForced | kBackgroundArea), 1);
  EXPECT_EQ(shot().count(4), 0);
  EXPECT_EQ(text(0)->attr & 0x100u, 0u);  // shown again afterwards
}

TEST_F(RedrawLayer, TheHoverRedrawObjectIsTrackedInsteadOfDrawn) {
  redraw_state().hover_redraw_object = text(0);
  EXPECT_EQ(obj_draw(text(0), head(tree_)), 0);
  EXPECT_EQ(shot().count(4), 0);
  EXPECT_EQ(redraw_state().hover_redraw_object, nullptr);
  EXPECT_EQ(obj_draw(text(0), head(tree_)), 0);  // next time it is drawn
  EXPECT_GT(shot().count(4), 0);
}

TEST_F(RedrawLayer, MarkFramesAreDrawnAgainForEarlierMarkedObjectsThatOverlap) {
  place(1, {30, -35, 20, 10}, 5);
  for (int k = 0; k < 3; ++k) text(k)->stat |= 0x10;
  ASSERT_EQ(obj_draw(text(1), head(tree_)), 0);
  std::vector<int32_t> framed;
  for (const ObjectDrawCall& c : object_draw_calls())
    if (c.name == "draw_mark_frame") framed.push_back(c.object);
  EXPECT_EQ(framed, (std::vector<int32_t>{text(1)->name, text(0)->name}));
}

TEST_F(RedrawLayer, UnderFlag87TheMarkGoesOnceTheObjectIsDrawnWhole) {
  text(0)->stat |= 0x10;
  set_state_flag(87);
  EXPECT_EQ(obj_draw(text(0), head(tree_)), 0);
  clear_state_flag(87);
  EXPECT_EQ(text(0)->stat & 0x10, 0);
}

TEST_F(RedrawLayer, RedrawObjDrawsShownObjectsAndRefusesSubMenusAndHiddenOnes) {
  EXPECT_EQ(redraw_obj(text(0)), 1);
  EXPECT_EQ(shot().box(4).w, 56);
  text(1)->attr |= 0x100;
  EXPECT_EQ(redraw_visible_obj(text(1)), 0);
  EXPECT_EQ(shot().count(5), 0);
  text(1)->attr &= ~0x100u;
  text(1)->attr |= 0x2000000;  // kept from automatic redraws
  EXPECT_EQ(redraw_visible_elements(text(1), -1, -1), 0);
  text(1)->attr &= ~0x2000000u;
  EXPECT_EQ(redraw_visible_obj(text(1)), 1);
  EXPECT_GT(shot().count(5), 0);
  text(2)->typ = QE_SUB_MENU;
  EXPECT_EQ(redraw_obj(text(2)), 0);
}

TEST_F(RedrawLayer, ATransparentObjectIsRedrawnPieceByPiece) {
  text(1)->attr |= 0x1000;
  text(1)->font_fcolor = 2;
  set_obj_text(text(1), u"Hi");
  place(1, {10, -40, 60, 20}, 0xFF);
  EXPECT_EQ(redraw_obj(text(1)), 1);
  EXPECT_FALSE(redraw_state().refresh_list.empty());
  EXPECT_GT(shot().ink(), 0);
}

TEST_F(RedrawLayer, ATranslucentTextIsBlendedOntoWhatLiesBehindIt) {
  place(0, {10, -40, 60, 20}, 2);  // pure green below
  place(1, {20, -35, 30, 10}, 4);
  text(1)->design = 0x80;  // no frame: only its fill
  ASSERT_EQ(obj_draw(text(1), head(tree_)), 0);
  ASSERT_GT(shot().count(4), 0);
  ASSERT_EQ(obj_draw(text(0), head(tree_)), 0);
  ASSERT_EQ(shot().count(4), 0);
  text(1)->ext_data[5] |= 1, text(1)->ext_data[4] = 128;  // half transparent
  ASSERT_EQ(obj_draw(text(1), head(tree_)), 0);
  const Shot s = shot();
  EXPECT_EQ(s.count(4), 0);  // never its own colour plainly
  const QeRect r = screen_rect(text(1));
  const Shot inside = Shot::take(r.x + 10, r.y + 4, 1, 1);
  const uint32_t p = inside.px[0] & 0xFFFFFF, green = Shot::rgb(2), own = Shot::rgb(4);
  EXPECT_NE(p, green);
  EXPECT_NE(p, own);
  for (int shift : {0, 8, 16}) {  // each channel between the two
    const int a = int(green >> shift & 0xFF), b = int(own >> shift & 0xFF), c = int(p >> shift & 0xFF);
    EXPECT_GE(c, std::min(a, b) - 1) << shift;
    EXPECT_LE(c, std::max(a, b) + 1) << shift;
  }
}

TEST_F(RedrawLayer, IconsGoToTheIconDrawerAsAGridOrPlainly) {
  std::array<uint8_t, 766> icon{};
  init_icon_image(icon.data());  // a 32 x 32, 16-colour icon, all opaque
  std::fill(icon.begin() + 126, icon.begin() + 638, uint8_t(0x22));
  RscGlobals& g = rsc();
  icon_entry* const old_icons = g.icons;
  const int16_t old_count = g.icon_count;
  icon_entry entry{32, 32, 766, icon.data()};
  g.icons = &entry, g.icon_count = 1;
  obj_rec* o = text(0);
  o->typ = QE_ICON;
  o->structur = 0;
  o->x = 10, o->y = -100, o->width = 10, o->height = 10;
  o->color = 5;
  EXPECT_EQ(obj_draw(o, head(tree_)), 0);
  EXPECT_TRUE(object_draw_calls().empty());
  // The icon's pixels are all colour 2 and opaque: one icon, not on the object's colour.
  const QeRect one = shot().box(2);
  EXPECT_EQ(one.w, 32);
  EXPECT_EQ(one.h, 32);
  EXPECT_EQ(shot().count(5), 0);

  o->v_pos = 2 << 16 | 3 << 24 | 6 << 8;  // 2 columns, 3 rows, frame colour 6
  o->attr |= 0x400 | 0x8;
  EXPECT_EQ(obj_draw(o, head(tree_)), 0);
  EXPECT_TRUE(object_draw_calls().empty());
  // Zoomed 2 x 3; attr 0x8 asks for the pressed look, one pixel right and down.
  const QeRect grid = shot().box(2);
  EXPECT_EQ(grid.w, 64);
  EXPECT_EQ(grid.h, 96);
  EXPECT_EQ(o->width, 64);
  EXPECT_EQ(o->height, 96);
  const QeRect frame = shot().box(6);  // the frame round the grid
  EXPECT_EQ(frame.w, 65);
  EXPECT_EQ(frame.h, 97);

  object_draw_calls().clear();
  icon[6] = 48;  // not an icon: drawn plainly in the object's rectangle
  EXPECT_EQ(obj_draw(o, head(tree_)), 0);
  ASSERT_EQ(object_draw_calls().size(), 1u);
  EXPECT_EQ(object_draw_calls()[0].name, "draw_plain_image");
  g.icons = old_icons, g.icon_count = old_count;
}

// Inside a shadow display the object is drawn into a duplicate of the
// display's buffer, which is blended back: its colour never lands plainly.
TEST_F(RedrawLayer, InsideAShadowDisplayATranslucentTextIsBlendedIntoIt) {
  place(0, {10, -40, 60, 20}, 2);
  place(1, {20, -35, 30, 10}, 4);
  text(1)->design = 0x80;
  const QeRect area = screen_rect(text(0));
  int32_t rect[4] = {area.x, area.y, area.w, area.h};
  shadow_display_entry* e = CreateShadowDisplay(rect, nullptr, kShadowClear);
  ASSERT_NE(e, nullptr);
  const display_rec* d = e->display;
  auto count = [&](uint32_t rgb) {
    int n = 0;
    for (int32_t i = 0; i + 3 < d->pixels_size; i += 4) {
      const uint8_t* p = d->pixels + i;
      n += (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) == rgb;
    }
    return n;
  };
  const uint32_t green = Shot::rgb(2), own = Shot::rgb(4);
  ASSERT_EQ(obj_draw(text(0), head(tree_)), 0);
  const int behind = count(green);
  ASSERT_GT(behind, 0);
  text(1)->ext_data[5] |= 1, text(1)->ext_data[4] = 128;
  ASSERT_EQ(obj_draw(text(1), head(tree_)), 0);
  EXPECT_EQ(count(own), 0);
  EXPECT_LT(count(green), behind);  // part of it is covered, half-way
  DestroyShadowDisplay(e);
}

TEST(TranslucentCopies, AlphaBytesAreScaledAndTheirLowestBitCleared) {
  struct Case {
    uint8_t alpha;
    int32_t object_alpha;
    uint8_t result;
  } cases[] = {{255, 128, 126}, {200, 128, 98}, {1, 128, 0}, {0, 128, 0}, {255, 0, 254}, {255, 255, 0}, {99, 0, 98}};
  for (const Case& c : cases) {
    uint8_t px[4] = {11, 22, 33, c.alpha};
    scale_copy_alpha(px, 1, c.object_alpha);
    EXPECT_EQ(px[3], c.result) << int(c.alpha) << " at " << c.object_alpha;
    EXPECT_EQ(px[0], 11);  // the colours stay
    EXPECT_EQ(px[2], 33);
  }
}

}  // namespace
