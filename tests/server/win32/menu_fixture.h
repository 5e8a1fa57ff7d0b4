// A form window with a menu bar on the display in memory: titles File (10)
// and Edit (11), Open (12) under File, Cut (13) under Edit.
#pragma once
#include <gtest/gtest.h>

#include "platform/menu.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "server/win32/menu_objects.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {

class MenuForm : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    run_task_as(kTask);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
    ASSERT_GE(make_rsc("menus", kTask), 0);
    tree_ = make_tree({QE_MAIN_MENU, QE_MAIN_MENU}, 10);
    ASSERT_EQ(obj_insert(tree_, QE_SUB_MENU, 0, 12, nullptr, 0, -1), 12);
    ASSERT_EQ(obj_insert(tree_, QE_SUB_MENU, 0, 13, nullptr, 1, -1), 13);
    struct Item {
      int32_t number, group, position;
      const char16_t* text;
    } items[] = {{10, 0, 0, u"File"}, {11, 0, 1, u"Edit"}, {12, 0, 0, u"Open"}, {13, 1, 0, u"Cut"}};
    for (const Item& i : items) {
      obj_rec* o = obj(i.number);
      o->handle = 1;
      o->group = int8_t(i.group);
      o->position = int8_t(i.position);
      o->text = int16_t(add_text(i.text));
    }
  }
  void TearDown() override {
    window_records().opening_tree = nullptr;
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    ObjectModel::TearDown();
  }
  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  obj_rec* head() { return find_obj(tree_, -1); }
  platform::MenuHost& menus() { return s.display->menus(); }

  // The form's window with the bar OpenWindow gives it.
  bool attach_form() {
    w_ = s.display->create_window(kClient, platform::WindowKind::Normal);
    s.display->show(w_, platform::ShowCommand::Show);
    window_rec w;
    w.window = int32_t(w_);
    w.task = kTask;
    w.tree = head();
    window_stack().push_back(w);
    window_records().opening_tree = head();
    const bool attached = attach_menu_bar(w_);
    window_records().opening_tree = nullptr;
    return attached;
  }
  void pump() {
    s.display->deliver_events(window_proc());
    s.display->flush();
  }
  platform::Point title_centre(uint32_t position) {
    const platform::Rect r = *menus().bar_item_rect(w_, position);
    return {int32_t(r.left + r.width() / 2), int32_t(r.top + r.height() / 2)};
  }

  static constexpr int32_t kTask = 1;
  static constexpr platform::Rect kClient = platform::Rect::from_xywh(100, 100, 300, 200);
  ScreenState& s = screen_state();
  int32_t tree_ = -1;
  platform::WindowId w_ = 0;
};

}  // namespace qe::test
