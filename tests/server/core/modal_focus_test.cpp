// The focus going back to the topmost modal window.
#include "server/core/modal_focus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

class ModalFocus : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    run_task_as(kTask);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    form_open_calls().clear();
    for (obj_rec* t : {plain_, modal_}) {
      t[0].typ = QE_FIRSTOBJECT;
      t[1].typ = QE_END_OF_TREE;
    }
  }
  void TearDown() override {
    exclusive_window() = 0;
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  window_rec* add(obj_rec* tree, uint32_t flags) {
    ScreenState& s = screen_state();
    const platform::WindowId id =
        s.display->create_window(platform::Rect::from_xywh(20, 20, 120, 90), platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::ShowNoActivate);
    window_rec w;
    w.window = int32_t(id);
    w.task = kTask;
    w.tree = tree;
    w.flags = flags;
    window_stack().push_back(w);
    return &window_stack().back();
  }
  // Whether SetActiveWindow was asked to activate the window.
  static bool activated(int32_t window) {
    for (const FormOpenCall& c : form_open_calls())
      if (c.name == "SetActiveWindow" && c.args == std::vector<int64_t>{window, 1}) return true;
    return false;
  }
  int32_t events() const { return server_area().module(kTask)->events.fifo.used / 48; }

  static constexpr int32_t kTask = 1;
  obj_rec plain_[2]{}, modal_[2]{};
};

TEST_F(ModalFocus, TheModalWindowTakesTheFocusBackAndItsTaskHears) {
  const int32_t modal = add(modal_, kWindowModal)->window;
  add(plain_, 0);  // a plain window above it
  exclusive_window() = modal;
  set_state_flag(8);
  refocus_modal_window();
  EXPECT_EQ(events(), 1);
  EXPECT_EQ(exclusive_window(), 0);
  EXPECT_FALSE(test_state_flag(8));
  EXPECT_TRUE(activated(modal));
}

TEST_F(ModalFocus, NothingIsModalOrTheRefocusIsQuiet) {
  add(plain_, kWindowModal | kWindowNoRefocus);  // 0x44: no modal window
  set_state_flag(8);
  refocus_modal_window();
  EXPECT_EQ(events(), 0);
  EXPECT_FALSE(test_state_flag(8));

  const int32_t modal = add(modal_, kWindowModal)->window;
  set_state_flag(15);
  refocus_modal_window();  // quiet: activated without an event
  EXPECT_EQ(events(), 0);
  EXPECT_TRUE(activated(modal));
  exclusive_window() = modal;
  refocus_modal_window();  // flag 15 with an exclusive window: nothing at all
  EXPECT_EQ(exclusive_window(), modal);
}

}  // namespace
}  // namespace qe
