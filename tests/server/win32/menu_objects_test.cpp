// Menu bars of a form's menu objects on the display in memory: the bar built
// from the tree, mnemonics, changes that follow the objects, and choices
// made with injected clicks and keys reaching the window's task.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/menu.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "server/core/design_colors.h"
#include "server/text/font_cache.h"
#include "server/win32/keyboard.h"
#include "server/win32/menu_objects.h"
#include "server/win32/popup_menu.h"
#include "server/win32/text_metrics.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"
#include "tests/server/win32/menu_fixture.h"
#include "tests/server/task_events.h"

namespace qe {
namespace {

using platform::Injector;
using platform::MenuId;
using platform::kNoMenu;

class MenuObjects : public test::MenuForm {
 protected:
  bool open_form() { return attach_form(); }
  MenuId bar() { return menus().bar_of(w_); }
  void click(platform::Point p) {
    Injector in(*s.display);
    in.move(p);
    in.button(platform::MouseButton::Left, true);
    in.button(platform::MouseButton::Left, false);
  }
  // The event codes queued for the task since the last call.
  std::vector<int32_t> codes() {
    std::vector<int32_t> out;
    for (const raw_event& e : test::task_events(kTask, test::Events::Take)) out.push_back(int16_t(e.w[0] & 0xFFFF));
    return out;
  }
};

TEST_F(MenuObjects, BarHoldsTheTitlesInTreeOrderWithMnemonics) {
  ASSERT_TRUE(open_form());
  ASSERT_NE(bar(), kNoMenu);
  EXPECT_EQ(menus().count(bar()), 2u);
  EXPECT_EQ(obj(10)->hotkey, 'F');
  EXPECT_EQ(obj(11)->hotkey, 'E');
  EXPECT_EQ(menu_item_text(obj(10), nullptr), u"&File");
  EXPECT_EQ(menus().count(MenuId(obj(10)->v_length)), 1u);
  EXPECT_EQ(menus().count(MenuId(obj(11)->v_length)), 1u);
  // The client area stays where OpenWindow put it; the bar lies above it.
  EXPECT_EQ(s.display->state(w_)->client, kClient);
  EXPECT_LT(menus().bar_item_rect(w_, 0)->bottom, kClient.top + 1);
}

TEST_F(MenuObjects, TextsAndMnemonicChoices) {
  struct Case {
    const char16_t* text;
    uint8_t taken;  // another title's mnemonic
    const char16_t* shown;
  } cases[] = {
      {u"File", 0, u"&File"},
      {u"File", 'f', u"F&ile"},        // the next free character
      {u"\x03" u"Bold", 0, u"&Bold"},   // the alternative-style mark goes
      {u"\x10" u"Tab", 0, u"&Tab"},     // leading inline codes go
      {u"", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    obj(10)->hotkey = 0;
    obj(11)->hotkey = c.taken;
    EXPECT_EQ(menu_item_text(obj(10), c.text), c.shown);
  }
  // The window may switch the choice off; a mnemonic given stays.
  head()->handle |= kMenuNoMnemonics;
  obj(10)->hotkey = 0;
  EXPECT_EQ(menu_item_text(obj(10), u"File"), u"File");
  EXPECT_EQ(obj(10)->hotkey, 0);
  obj(10)->hotkey = 'l';
  EXPECT_EQ(menu_item_text(obj(10), u"File"), u"Fi&le");
  EXPECT_EQ(menu_item_text(nullptr, u"Plain"), u"Plain");
}

TEST_F(MenuObjects, NoBarForAWindowWithoutOne) {
  head()->attr |= kWindowNoMenuBar;
  EXPECT_FALSE(open_form());
  EXPECT_EQ(bar(), kNoMenu);
  EXPECT_EQ(s.display->state(w_)->client, kClient);
}

TEST_F(MenuObjects, ClickOnATitleThenAnItemPostsTheItemsNumber) {
  ASSERT_TRUE(open_form());
  pump();
  (void)codes();
  click(title_centre(0));
  ASSERT_TRUE(menus().tracking());
  const platform::Rect bar_entry = *menus().bar_item_rect(w_, 0);
  click({bar_entry.left + 10, bar_entry.bottom + 10});  // the first item, Open
  EXPECT_FALSE(menus().tracking());
  pump();
  EXPECT_EQ(codes(), std::vector<int32_t>{12});
}

TEST_F(MenuObjects, TitleWithoutItemsHoldsItselfInAWindowWithHandleZero) {
  obj(13)->attr |= kMenuHidden;
  head()->handle = 0;
  ASSERT_TRUE(open_form());
  EXPECT_EQ(menus().count(MenuId(obj(11)->v_length)), 1u);
  pump();
  (void)codes();
  click(title_centre(1));
  ASSERT_TRUE(menus().tracking());
  const platform::Rect bar_entry = *menus().bar_item_rect(w_, 1);
  click({bar_entry.left + 10, bar_entry.bottom + 10});
  pump();
  EXPECT_EQ(codes(), std::vector<int32_t>{11});
  // Not when the window's handle word is set.
  head()->handle = 1;
  EXPECT_EQ(update_menu_bar(obj(11)), 1);
  EXPECT_EQ(menus().count(MenuId(obj(11)->v_length)), 0u);
}

TEST_F(MenuObjects, MnemonicKeysOpenTitlesAndStrayCharactersReachTheKeyRing) {
  ASSERT_TRUE(open_form());
  pump();
  Injector in(*s.display);
  auto alt = [&](uint32_t vk, const char16_t* text) {
    in.key(platform::vk::kMenu, 0x38, true);
    in.key(vk, 0, true);
    in.text(text);
    in.key(vk, 0, false);
    in.key(platform::vk::kMenu, 0x38, false);
  };
  int32_t ring[64];
  alt('E', u"e");
  ASSERT_TRUE(menus().tracking());
  in.text(u"c");  // Cut
  EXPECT_FALSE(menus().tracking());
  pump();
  EXPECT_EQ(codes(), std::vector<int32_t>{13});

  alt('E', u"e");
  ASSERT_TRUE(menus().tracking());
  pump();
  (void)drain_key_ring(ring);
  in.text(u"z");
  EXPECT_FALSE(menus().tracking());
  pump();
  ASSERT_EQ(drain_key_ring(ring), 1);
  EXPECT_EQ(ring[0], QE_ALT | 'z');  // once, though the text came to the window too
}

TEST_F(MenuObjects, ChangesFollowTheObjects) {
  ASSERT_TRUE(open_form());
  // A hidden title takes no place on the bar of later ones.
  obj(10)->attr |= kMenuHidden;
  EXPECT_EQ(change_menu_item(obj(10)), 1);
  EXPECT_EQ(menus().count(bar()), 1u);
  EXPECT_EQ(menu_object_at_point(&window_stack().back(), title_centre(0).x, s.height_1 - title_centre(0).y),
            obj(11));
  EXPECT_EQ(update_menu_bar(obj(10)), 0);  // hidden: ignored
  obj(10)->attr &= ~kMenuHidden;
  EXPECT_EQ(insert_menu_item(obj(10)), 1);
  EXPECT_EQ(menus().count(bar()), 2u);
  obj(11)->position = 5;  // beyond the bar
  EXPECT_EQ(update_menu_bar(obj(11)), 0);
  obj(11)->position = 1;

  // The last title going takes the bar; the client area stays on the screen.
  const platform::Rect outer = s.display->state(w_)->outer;
  obj(10)->attr |= kMenuHidden;
  EXPECT_EQ(change_menu_item(obj(10)), 1);
  EXPECT_EQ(change_menu_item(obj(11)), 1);
  EXPECT_EQ(bar(), kNoMenu);
  EXPECT_EQ(s.display->state(w_)->client, kClient);
  EXPECT_GT(s.display->state(w_)->outer.top, outer.top);
  EXPECT_EQ(update_menu_bar(obj(11)), 0);  // no bar: nothing to change
}

TEST_F(MenuObjects, ItemsMeasureTheirTextsInTheMenuFont) {
  ASSERT_TRUE(open_form());
  const auto& d = design_state().settings;
  set_font(d.menu_font_height, d.menu_font_type);
  const int32_t file = text_width(u"File"), open = text_width(u"Open");
  platform::MenuClient& c = menu_client();
  const platform::Size title = c.measure_item(w_, bar(), 10, true);
  EXPECT_EQ(title.w, file + 4);
  EXPECT_GE(title.h, 20);
  EXPECT_EQ(c.measure_item(w_, MenuId(obj(10)->v_length), 12, false).w, open + 20 + 8);
  obj(12)->attr |= kMenuSeparator;
  EXPECT_EQ(c.measure_item(w_, MenuId(obj(10)->v_length), 12, false), (platform::Size{0, 6}));
  obj(12)->attr &= ~kMenuSeparator;
  obj(12)->text = int16_t(add_text(u""));
  EXPECT_EQ(c.measure_item(w_, MenuId(obj(10)->v_length), 12, false).h, 6);
  EXPECT_EQ(c.measure_item(w_, bar(), 99, true), (platform::Size{0, 0}));  // no such object
}

TEST_F(MenuObjects, NoMenuOpensWhileATitleIsDraggedAndTheDepthCountsOpenMenus) {
  ASSERT_TRUE(open_form());
  struct Case {
    const char* what;
    bool dragging;
    platform::WindowId capture;  // a popup window holding the capture
    bool opens, refocus;
  } cases[] = {
      {"plain", false, 0, true, false},
      {"a popup holds the capture", false, 77, true, true},
      {"a title is dragged", true, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu_loop_depth() = 0;
    clear_state_flag(162);
    menu_drag_running() = c.dragging;
    window_proc_state().popup_capture = c.capture;
    // What the platform asks when Alt+E opens the menu.
    Injector in(*s.display);
    in.key(platform::vk::kMenu, 0x38, true);
    in.key('E', 0, true);
    in.text(u"e");
    in.key('E', 0, false);
    in.key(platform::vk::kMenu, 0x38, false);
    EXPECT_EQ(menus().tracking(), c.opens);
    EXPECT_EQ(menu_loop_depth(), c.opens ? 1 : 0);
    EXPECT_EQ(test_state_flag(162) != 0, c.refocus);
    window_proc_state().popup_capture = 0;
    for (int k = 0; k < 2; ++k) {  // the open title, then the bar
      in.key(platform::vk::kEscape, 0, true);
      in.key(platform::vk::kEscape, 0, false);
    }
    pump();
    EXPECT_FALSE(menus().tracking());
    EXPECT_EQ(menu_loop_depth(), 0);
  }
  menu_drag_running() = false;
  clear_state_flag(162);
  EXPECT_TRUE(menu_loop(false));
  EXPECT_EQ(menu_loop_depth(), 0) << "an extra leave does not count below none";
}

TEST_F(MenuObjects, AnOpeningTreeKeepsOnlyThePopupsOfItsBar) {
  ASSERT_TRUE(open_form());
  const int32_t live = obj(10)->v_length;
  ASSERT_NE(live, 0);
  reset_menu_state(obj(10));
  EXPECT_EQ(obj(10)->v_length, live) << "the bar's popup stays, or mnemonics miss the open title";
  obj(11)->attr |= kMenuHidden;  // a hidden title has no popup on the bar
  obj(11)->v_length = live;
  reset_menu_state(obj(11));
  EXPECT_EQ(obj(11)->v_length, 0);
  obj(12)->v_length = 5;  // items keep theirs: it is no popup
  reset_menu_state(obj(12));
  EXPECT_EQ(obj(12)->v_length, 5);
}

TEST_F(MenuObjects, APopupOfFreeEntriesTakesNoTitlesMnemonic) {
  ASSERT_TRUE(open_form());
  platform::MenuCharAnswer answer;
  std::vector<PopupCopy> seen;
  popup_hooks().track = [&](const std::vector<PopupCopy>& items) {
    seen = items;
    answer = menu_client().menu_char(w_, held_popup(), u'e');  // Edit's mnemonic
    return 4;
  };
  popup_entry entries[] = {{u"Copy", 0, 1, 3}, {u"Paste", 0, 1, 4}};
  EXPECT_EQ(popup_menu(entries, 2, 10, 10, 0, 0), 4);
  popup_hooks().track = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, u"Paste");
  EXPECT_EQ(answer.action, platform::MenuCharAction::Close);
  EXPECT_EQ(held_popup(), kNoMenu) << "taken down before the answer";
}

TEST_F(MenuObjects, ObjectsOfWindowsOffTheStackAreIgnored) {
  EXPECT_EQ(insert_menu_item(obj(10)), 0);
  EXPECT_EQ(change_menu_item(obj(10)), 0);
  EXPECT_EQ(update_menu_bar(obj(10)), 0);
  EXPECT_EQ(insert_menu_item(nullptr), 0);
}

}  // namespace
}  // namespace qe
