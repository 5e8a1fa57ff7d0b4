// Objects drawn into an open window on the memory display and read back from
// the screen: the text body and its auto-size, transparent texts, the types
// without a body, the edit-mode marks and the silent refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "server/core/memory.h"
#include <vector>

#include "server/core/request_loop.h"
#include "server/objects/trees.h"
#include "server/objects/trees.h"
#include "server/core/standin_recording.h"
#include "server/objects/standin_object_changes.h"
#include "library/objects/objects.h"
#include "server/core/standin_server.h"
#include "server/render/object_draw.h"
#include "server/render/button_draw.h"
#include "server/render/icon_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/standin_object_draw.h"
#include "server/render/server_palette.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/render/object_shot.h"
#include "tests/server/protocol_lines.h"
#include "tests/server/win32/fon_file.h"

using namespace qe;
using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

class ObjectDraw : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    tree_ = window_tree(100, 100, 200, 120);
    ASSERT_GT(window_ = open(tree_), 0);
    text_ = find_obj(tree_, text_number(tree_, 0));
    ASSERT_TRUE(text_);
    text_->x = 10, text_->y = -40, text_->width = 60, text_->height = 20;
    text_->design = 12;
    text_->attr &= ~0x1000u;  // opaque unless a test says otherwise
  }
  Shot shot() const { return Shot::take(90, 90, 220, 140); }
  int32_t tree_ = -1, window_ = 0;
  obj_rec* text_ = nullptr;
};

TEST_F(ObjectDraw, AnOpaqueTextFillsExactlyItsBoxAndItsInkStaysInside) {
  text_->color = 4;
  text_->font_fcolor = 2;
  set_obj_text(text_, u"Hello");
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  const Shot s = shot();
  const QeRect back = s.box(4), ink = s.box_of(Shot::green);
  EXPECT_EQ(back.w, 60 - 4);  // inside the sunken ring and its inner frame
  EXPECT_EQ(back.h, 20 - 4);
  ASSERT_GT(s.ink(), 0);
  EXPECT_GE(ink.x, back.x);
  EXPECT_GE(ink.y, back.y);
  EXPECT_LE(ink.x + ink.w, back.x + back.w);
  EXPECT_LE(ink.y + ink.h, back.y + back.h);
}

TEST_F(ObjectDraw, ATransparentTextDrawsOnlyItsLetters) {
  const Shot before = shot();
  text_->color = 4;
  text_->attr |= 0x1000;
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_TRUE(shot() == before);  // no text: nothing at all
  EXPECT_EQ(text_->color, 0xFF);

  text_->font_fcolor = 2;
  set_obj_text(text_, u"Hello");
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  const Shot after = shot();
  EXPECT_EQ(after.count(4), 0);
  EXPECT_GT(after.ink(), 0);
}

TEST_F(ObjectDraw, ATextWithoutFrameNumberSizesItselfToItsFont) {
  text_->design = 0xFF;
  text_->text = -1;
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_GT(text_->width, 0);
  EXPECT_EQ(text_->width % 10, 0);  // ten character cells
  EXPECT_GT(text_->height, 4);
  const int32_t empty_width = text_->width, height = text_->height;

  set_obj_text(text_, u"Hello, world, and more");
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_EQ(text_->height, height);
  EXPECT_NE(text_->width, empty_width);
}

TEST_F(ObjectDraw, TypesWithoutBodyAsATable) {
  struct Case {
    int16_t type;
    int32_t result;
  } cases[] = {{4, -1}, {11, -1}, {QE_HELP_BOX, -1}, {QE_SUB_MENU, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const Shot before = shot();
    text_->typ = c.type;
    error_word = 0;
    EXPECT_EQ(obj_draw(text_, head(tree_)), c.result);
    EXPECT_EQ(error_word, c.result < 0 ? kErrUndrawableType : 0);
    EXPECT_TRUE(shot() == before);
  }
}

TEST_F(ObjectDraw, EditModeMarksCornersOrADottedOutline) {
  head(tree_)->event_mode = 1;
  text_->attr |= 0x1000;  // transparent: only the marks show
  text_->x = 20, text_->y = -60, text_->width = 40, text_->height = 40;
  Shot before = shot();
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  Shot after = shot();
  int changed = 0;
  for (size_t i = 0; i < after.px.size(); ++i) changed += after.px[i] != before.px[i];
  EXPECT_EQ(changed, 4 * 7);  // an L of 4 + 4 pixels in each corner

  text_->x = 80, text_->width = 6, text_->height = 20;
  before = shot();
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  after = shot();
  std::vector<size_t> hits;
  for (size_t i = 0; i < after.px.size(); ++i)
    if (after.px[i] != before.px[i]) hits.push_back(i);
  ASSERT_FALSE(hits.empty());
  int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  for (size_t i : hits) {
    const int32_t c = int32_t(i) % after.w, r = int32_t(i) / after.w;
    x0 = std::min(x0, c), y0 = std::min(y0, r), x1 = std::max(x1, c), y1 = std::max(y1, r);
  }
  EXPECT_EQ(x1 - x0 + 1, 6);
  EXPECT_LE(y1 - y0 + 1, 20);
  EXPECT_GE(y1 - y0 + 1, 19);
  for (size_t i : hits) {  // only the outline, every other pixel
    const int32_t c = int32_t(i) % after.w, r = int32_t(i) / after.w;
    EXPECT_TRUE(c == x0 || c == x1 || r == y0 || r == y1);
  }
  EXPECT_LT(hits.size(), size_t(2 * (6 + 20) - 4));
}

TEST_F(ObjectDraw, ObjectsNotShownAreSilentlySkipped) {
  const Shot before = shot();
  text_->color = 4;
  text_->attr |= 0x100;  // invisible
  EXPECT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_TRUE(shot() == before);
  text_->attr &= ~0x100u;

  const int32_t closed = window_tree(300, 300, 50, 50);
  obj_rec* lone = find_obj(closed, text_number(closed, 0));
  ASSERT_TRUE(lone);
  lone->color = 4;
  EXPECT_EQ(obj_draw(lone, head(closed)), 0);
  EXPECT_TRUE(shot() == before);
}

TEST_F(ObjectDraw, ABadWindowRecordIsReplacedByTheObjectsWindow) {
  text_->color = 4;
  const int32_t other = window_tree(300, 300, 50, 50);
  obj_rec* const wrong[] = {reinterpret_cast<obj_rec*>(intptr_t(-5)), nullptr, head(other)};
  for (obj_rec* window : wrong) {
    text_->color = text_->color == 4 ? 5 : 4;
    ASSERT_EQ(obj_draw(text_, window), 0);
    EXPECT_GT(shot().count(text_->color), 0);
  }
}

}  // namespace

namespace {

class ObjectRedraw : public ObjectDraw {
 protected:
  int32_t number() const { return text_number(tree_, 0); }
};

TEST_F(ObjectRedraw, UnknownObjectsAnswerMinusOneWithTheirErrorWords) {
  error_word = 0;
  EXPECT_EQ(_obj_draw(tree_, 9999), -1);
  EXPECT_EQ(error_word, kErrDrawNoObject);
  error_word = 0;
  EXPECT_EQ(obj_refresh(tree_, 9999, -1, -1), -1);
  EXPECT_EQ(error_word, kErrRefreshNoObject);
}

TEST_F(ObjectRedraw, SubMenusAndWindowRecordsAnswerOneAndDrawNothing) {
  text_->color = 4;
  const Shot before = shot();
  EXPECT_EQ(_obj_draw(tree_, -1), 1);
  EXPECT_TRUE(shot() == before);
  text_->typ = QE_SUB_MENU;
  EXPECT_EQ(_obj_draw(tree_, number()), 1);
  EXPECT_TRUE(shot() == before);
}

TEST_F(ObjectRedraw, RefreshDrawsTheWholeObjectOnlyForTheWholeRange) {
  text_->color = 4;
  EXPECT_EQ(obj_refresh(tree_, number(), 5, -1), 0);
  EXPECT_EQ(shot().count(4), 0);
  text_->attr |= 0x100;  // invisible
  EXPECT_EQ(obj_refresh(tree_, number(), -1, -1), 0);
  EXPECT_EQ(shot().count(4), 0);
  text_->attr &= ~0x100u;
  EXPECT_EQ(obj_refresh(tree_, number(), -1, -1), 1);
  EXPECT_EQ(shot().box(4).w, 56);
}

TEST_F(ObjectRedraw, AClosedWindowIsNotRefreshed) {
  const int32_t closed = window_tree(300, 300, 50, 50);
  find_obj(closed, text_number(closed, 0))->color = 4;
  const Shot before = shot();
  EXPECT_EQ(obj_refresh(closed, text_number(closed, 0), -1, -1), 0);
  EXPECT_EQ(_obj_draw(closed, text_number(closed, 0)), 0);
  EXPECT_TRUE(shot() == before);
}

TEST_F(ObjectRedraw, AnObjectAboveThatOverlapsIsDrawnAgain) {
  const int32_t above = text_number(tree_, 1);
  ASSERT_EQ(obj_insert(tree_, QE_TEXT, number(), above, nullptr, -1, -1), above);
  text_ = find_obj(tree_, number());  // the insert may move records
  obj_rec* top = find_obj(tree_, above);
  ASSERT_TRUE(text_ && top);
  text_->color = 4;
  top->x = 20, top->y = -35, top->width = 20, top->height = 10, top->design = 12, top->color = 5;
  top->attr &= ~0x1000u;
  EXPECT_EQ(_obj_draw(tree_, number()), 1);
  const Shot s = shot();
  EXPECT_EQ(s.box(5).w, 20 - 4);
  EXPECT_GT(s.count(4), 0);
}

TEST_F(ObjectRedraw, RedrawRequestsOfChangesReachTheScreen) {
  text_->color = 4;
  obj_draws_asked = 0;
  _obj_draw(text_);
  EXPECT_EQ(obj_draws_asked, 1);
  EXPECT_GT(shot().count(4), 0);
}

TEST_F(ObjectRedraw, ATransparentTextIsDrawnOverWhatLiesBehindIt) {
  text_->attr |= 0x1000;
  text_->font_fcolor = 2;
  set_obj_text(text_, u"Hello");
  EXPECT_EQ(_obj_draw(tree_, number()), 1);
  EXPECT_GT(shot().ink(), 0);
}

}  // namespace

namespace {

class ObjectScroll : public ObjectDraw {
 protected:
  int32_t number() const { return text_number(tree_, 0); }
};

TEST_F(ObjectScroll, TypesThatDoNotScrollAnswerMinusOne) {
  text_->typ = QE_BTEXT;
  error_word = 0;
  EXPECT_EQ(obj_scroll(tree_, number(), 0, 1, 1), -1);
  EXPECT_EQ(error_word, kErrScrollType);
  EXPECT_EQ(obj_scroll(tree_, 9999, 0, 1, 1), -1);
}

TEST_F(ObjectScroll, ListPositionsAreBoundedAndUnchangedOnesDrawNothing) {
  text_->typ = QE_L_BOX;
  text_->v_length = 10, text_->h_length = 4;
  text_->v_pos = 3, text_->h_pos = 1;
  obj_draws_asked = 0;
  standin_recording() = true;
  object_change_calls().clear();
  EXPECT_EQ(obj_scroll(tree_, number(), 0, -1, -1), 0);
  EXPECT_EQ(obj_scroll(tree_, number(), 0, 3, 1), 0);
  EXPECT_EQ(obj_draws_asked, 0);
  EXPECT_TRUE(object_change_calls().empty());

  EXPECT_EQ(obj_scroll(tree_, number(), 0, 50, -9), 0);  // both change: stored and drawn
  EXPECT_EQ(text_->v_pos, 10);
  EXPECT_EQ(text_->h_pos, 0);
  EXPECT_EQ(obj_draws_asked, 1);

  EXPECT_EQ(obj_scroll(tree_, number(), 1, -4, 0), 0);  // one changes: the contents scroll
  EXPECT_EQ(text_->v_pos, 6);  // the contents scroll
  EXPECT_EQ(obj_draws_asked, 1);
  standin_recording() = false;
}

// A graphic box moves its view's origin to the positions: the stored whole
// picture and view size stay, and the zoom is kept (the type's top bit).
TEST_F(ObjectScroll, AGraphicBoxMovesItsViewsOrigin) {
  constexpr int32_t kBox = 950;
  ASSERT_EQ(obj_insert(tree_, QE_G_BOX, 0, kBox, nullptr, -1, -1), kBox);
  obj_rec* box = find_obj(tree_, kBox);
  ASSERT_TRUE(box && box->structur >= 0 && box->structur < rsc().gbox_count);
  int32_t* stored = rsc().gboxes[box->structur].stored;
  const int32_t view[] = {0x1002, 0, -1000, 2000, 1000, 100, -500, 400, 300};
  std::copy(std::begin(view), std::end(view), stored);
  stored[23] = 0x400001;  // 32-bit raster, draw new
  box->attr |= 0x800;      // no frame: the work area is the box
  box->width = 200, box->height = 100;
  struct Case {
    int32_t mode, v, h, x, y;
  } cases[] = {
      {0, 7, 9, 9, 7},          // both, absolute
      {1, 7, 9, 109, -493},     // both, relative
      {2, 7, 9, 100, 7},        // vertical only
      {4 | 1, 7, 9, 109, -500}, // horizontal only, relative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::copy(std::begin(view), std::end(view), stored);
    set_state_flag(214);
    ProtocolLines protocol;
    EXPECT_EQ(obj_scroll(tree_, kBox, c.mode, c.v, c.h), 0);
    clear_state_flag(214);
    const auto lines = protocol.lines();
    auto call = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("\fset_g_view(", 0) == 0; });
    ASSERT_NE(call, lines.end());
    char want[120];
    std::snprintf(want, sizeof want, "\fset_g_view(%d,-1,typ=0x80401002,0,-1000,2000,1000,%d,%d,400,300)", kBox, c.x,
                  c.y);
    EXPECT_EQ(call->substr(0, call->find(" zoom=")), want);
  }
}

TEST_F(ObjectScroll, EditTextsTakeTheirPositionsAndRedrawWhenShownAutomatically) {
  text_->typ = QE_ETEXT;
  obj_draws_asked = 0;
  EXPECT_EQ(obj_scroll(tree_, number(), 0, 2, 5), 0);
  EXPECT_EQ(text_->v_pos, 2);
  EXPECT_EQ(text_->h_pos, 5);
  EXPECT_EQ(obj_draws_asked, 1);
  text_->attr |= 0x2000000;  // no automatic refresh
  EXPECT_EQ(obj_scroll(tree_, number(), 1, 1, 1), 0);
  EXPECT_EQ(text_->v_pos, 3);
  EXPECT_EQ(obj_draws_asked, 1);
}

}  // namespace

namespace {

TEST_F(ObjectDraw, APagesRegistersAreDrawnAfterItsOtherObjects) {
  const int32_t reg = 900, a = 901, b = 902, other_page = 903;
  for (int32_t n : {reg, a, b, other_page}) ASSERT_EQ(obj_insert(tree_, QE_TEXT, 0, n, nullptr, -1, -1), n);
  auto place = [&](int32_t n, int16_t type, int16_t owner, int16_t page) {
    obj_rec* o = find_obj(tree_, n);
    o->typ = type, o->refer_to_obj = owner, o->refer_to_nr = page;
    o->x = 10, o->y = -60, o->width = 20, o->height = 10;
  };
  place(reg, QE_REGISTER, 5, 1);  // a register on the page, before the texts in the tree
  place(a, QE_TEXT, 5, 1);
  place(b, QE_H_LINE, 5, 1);
  place(other_page, QE_TEXT, 5, 2);
  find_obj(tree_, b)->height = 0;
  std::vector<int32_t> order;
  auto note = [&](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
    order.push_back(o->name);
    return 0;
  };
  for (int16_t t : {QE_TEXT, QE_REGISTER, QE_H_LINE}) set_object_drawer(t, note);
  set_state_flag(246);  // every object counts as visible: no register record is needed
  draw_obj_typs(head(tree_), 5, 1);
  draw_obj_typs(head(tree_), 5, 1);  // marked now: nothing again
  clear_state_flag(246);
  for (int16_t t : {QE_TEXT, QE_REGISTER, QE_H_LINE}) set_object_drawer(t, {});
  EXPECT_EQ(order, (std::vector<int32_t>{a, b, reg}));
  EXPECT_EQ(find_obj(tree_, b)->height, 1);
}

}  // namespace

namespace {

TEST_F(ObjectDraw, DialogueButtonsTakeTheirSymbolUnderTheMenuFlags) {
  text_->typ = QE_CANCEL_BOX;
  text_->attr = 0;
  struct Case {
    int32_t menu_flags;
    int16_t window_kind;
    bool symbol;
  } cases[] = {{0x2, 0, true}, {0x1, 0, false}, {0x1, 2, true}, {0x2, 2, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu_flags * 10 + c.window_kind);
    design_looks().menu_flags = c.menu_flags;
    head(tree_)->structur = c.window_kind;
    text_->attr &= ~0x3u;
    std::vector<IconCall> icons;
    icon_call_observer = [&](const IconCall& call) { icons.push_back(call); };
    ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
    icon_call_observer = nullptr;
    EXPECT_EQ((text_->attr & 0x1) != 0, c.symbol);
    // A symbol is drawn as an image; a text button draws no icon.
    ASSERT_EQ(icons.size(), c.symbol ? 1u : 0u);
    if (c.symbol) {
      EXPECT_EQ(icons[0].icon, &system_symbols[14][3]);
    }
  }
  design_looks().menu_flags = 0;
  head(tree_)->structur = 0;
}

TEST_F(ObjectDraw, InADialogueWindowTheFocusedSymbolButtonIsTheDefault) {
  text_->typ = QE_OK_BOX;
  design_looks().menu_flags = 0x1;
  head(tree_)->structur = 2;
  text_->handle = QE_SELECTABLE;
  window_rec* w = record(window_);
  w->active_input = text_;
  w->focus_state = 1;
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_NE(text_->handle & QE_DEFAULT, 0u);
  EXPECT_NE(text_->handle & QE_KEYBOARD_FOCUS, 0u);
  w->active_input = nullptr;  // the focus bit follows the window's input object
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_EQ(text_->handle & QE_KEYBOARD_FOCUS, 0u);
  EXPECT_EQ(text_->handle & QE_DEFAULT, 0u);
  w->active_input = text_;
  w->focus_state = 0;  // an unfocused window shows no focus
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_EQ(text_->handle & QE_KEYBOARD_FOCUS, 0u);
  w->active_input = nullptr;
  design_looks().menu_flags = 0;
  head(tree_)->structur = 0;
}

}  // namespace

namespace {

TEST_F(ObjectDraw, AMarkedTransparentObjectIsTintedAndOutlined) {
  text_->attr |= 0x1000;
  text_->stat |= 0x10;
  text_->handle &= ~uint32_t(QE_SELECTABLE);
  const Shot before = shot();
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  EXPECT_TRUE(shot() == before);  // without state flag 191 nothing shows

  set_state_flag(191);
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  clear_state_flag(191);
  const Shot after = shot();
  const QeRect outline = after.box(71);
  EXPECT_EQ(outline.w, 60);
  EXPECT_EQ(outline.h, 20);
  int tinted = 0;  // inside the outline: translucent, neither the old pixels nor a plain colour
  for (size_t i = 0; i < after.px.size(); ++i) tinted += after.px[i] != before.px[i];
  EXPECT_GT(tinted, 2 * (60 + 20));
  EXPECT_NE(text_->handle & QE_SELECTABLE, 0u);
}

}  // namespace

namespace {

TEST_F(ObjectDraw, LinesAreDrawnByTheLineDrawer) {
  const Shot before = shot();
  text_->typ = QE_H_LINE;
  text_->attr &= ~0x100u;
  text_->handle |= QE_SELECTABLE;
  text_->design = 1;  // one plain row
  text_->height = 1;
  text_->color = 4;
  ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
  const Shot after = shot();
  EXPECT_FALSE(after == before);
}

}  // namespace

namespace {

TEST_F(ObjectDraw, AServerFramedWindowCountsAsShown) {
  head(tree_)->attr |= 0x800;  // the server draws its frame: still a visible window
  text_->color = 4;
  EXPECT_EQ(_obj_draw(tree_, text_number(tree_, 0)), 1);
  EXPECT_GT(shot().count(4), 0);
  head(tree_)->attr &= ~0x800u;
}

}  // namespace

namespace {

// A text of another resource at the same index must not take the place of
// the object's own: the hover redraws an object of one window while the
// resource of another is current.
TEST_F(ObjectDraw, AnObjectIsDrawnFromItsOwnResource) {
  text_->color = 4;
  text_->font_fcolor = 2;
  set_obj_text(text_, u"Il");
  obj_rec* const window = head(tree_);
  ASSERT_EQ(obj_draw(text_, window), 0);
  const int alone = shot().ink();
  ASSERT_GT(alone, 0);

  const int32_t other = make_rsc("other", 2);
  ASSERT_GE(other, 0);
  const int32_t tree = window_tree(500, 100, 200, 120);
  obj_rec* foreign = find_obj(tree, text_number(tree, 0));
  ASSERT_TRUE(foreign);
  set_obj_text(foreign, u"WWWWWWWW");
  ASSERT_EQ(foreign->text, text_->text);  // the same index in each resource
  ASSERT_EQ(obj_draw(text_, window), 0);
  EXPECT_EQ(shot().ink(), alone);
  EXPECT_EQ(current_rsc(), other);  // the caller's resource is current again
}

// Icon buttons and the buttons drawn as a system symbol draw through the icon
// drawer with their image and their selection: a selected one shows its
// label in white on its dark colour, others keep the current text colour.
TEST_F(ObjectDraw, IconAndSymbolButtonsDrawTheirImageWithTheirSelection) {
  std::array<uint8_t, 766> icon{};
  icon[2] = 1, icon[4] = 1, icon[6] = 32, icon[7] = 32, icon[8] = 16;  // 32 x 32, 16 colours
  icon[126] = 0x10;  // not all black
  RscGlobals& g = rsc();
  icon_entry* const old_icons = g.icons;
  const int32_t old_count = g.icon_count;
  icon_entry entry{32, 32, 766, icon.data()};
  g.icons = &entry, g.icon_count = 1;
  struct Case {
    int16_t type;
    uint8_t stat;
    const void* image;
    bool white_label;
  } cases[] = {
      {QE_BICON, 0, icon.data(), false},
      {QE_BICON, 0x1, icon.data(), true},
      {QE_LEFT_BOX, 0, &system_symbols[6][3], false},
      {QE_LEFT_BOX, 0x1, &system_symbols[6][3], true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << int(c.stat));
    text_->typ = c.type;
    text_->stat = c.stat;
    text_->handle = QE_SELECTABLE;
    text_->structur = 0;
    text_->color = 1;  // dark
    text_->font_fcolor = 2;
    set_obj_text(text_, u"Pump");
    std::vector<IconCall> icons;
    std::vector<int32_t> labels;
    icon_call_observer = [&](const IconCall& call) {
      icons.push_back(call);
      labels.push_back(drawing_state().text_colour);
    };
    ASSERT_EQ(obj_draw(text_, head(tree_)), 0);
    icon_call_observer = nullptr;
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].icon, c.image);
    EXPECT_EQ(labels[0] == 15, c.white_label);
    if (c.type == QE_BICON) {
      EXPECT_EQ(icons[0].label, static_cast<const void*>(get_obj_text_ptr(text_)));
    }
  }
  g.icons = old_icons, g.icon_count = old_count;
}

}  // namespace
