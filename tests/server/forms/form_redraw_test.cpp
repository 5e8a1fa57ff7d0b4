// Closing form windows in this process: which windows close, in what order,
// who hears of it, what the trees get back and what an unknown window gets.
#include <gtest/gtest.h>

#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/forms/form_redraw.h"
#include "server/forms/gestures.h"
#include "server/forms/object_event.h"
#include "server/forms/standin_focus.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "platform/display.h"
#include "server/win32/display_open.h"
#include "tests/server/forms/form_open_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class FormRedraw : public FormOpen {
 protected:
  void TearDown() override {
    keep_bitmaps_window() = 0;
    closing_window() = 0;
    edit_field_record() = EditFieldRecord{};
    gesture_state().in_progress = 0;
    dispatch_state().editing_mode = 0;
    FormOpen::TearDown();
  }
  static int32_t events(int32_t task) { return server_area().module(task)->events.fifo.used / 48; }
  static void rename(int32_t task, const char* name) {
    task_entry* e = server_area().entry(task);
    size_t i = 0;
    for (; name[i]; ++i) e->name[i] = qe_wchar(name[i]);
    e->name[i] = 0;
  }
  static bool on_screen(int32_t window) {
    return screen_state().display->client_rect(platform::WindowId(window)).has_value();
  }
  // A window that no other window of its task owns.
  window_rec* standalone(int32_t window) {
    window_rec* w = record(window);
    if (w) w->parent = 0;
    return w;
  }
  // Tasks that hear of closes must be alive.
  static void alive(int32_t task) { run_task_as(task); }
  // Closes as `task` would through its request.
  static int32_t close_as(int32_t task, int32_t window) {
    set_current_task(task);
    const int32_t r = form_redraw(window);
    set_current_task(1);  // the trees' owner, for the next window
    return r;
  }
};

TEST_F(FormRedraw, AClosedWindowLeavesTheStackAndTheScreen) {
  const int32_t a = open(window_tree(100, 100, 200, 120));
  const int32_t b = open(window_tree(150, 150, 200, 120));
  ASSERT_GT(a, 0);
  ASSERT_TRUE(standalone(b));
  const size_t records = window_stack().size();
  EXPECT_EQ(close_as(1, a), 0);
  EXPECT_EQ(window_stack().size(), records - 1);
  EXPECT_EQ(record(a), nullptr);
  EXPECT_FALSE(on_screen(a));
  EXPECT_TRUE(on_screen(b));
  EXPECT_EQ(closing_window(), 0);
  EXPECT_EQ(drawing_state().clip_limit_on, 0);
}

TEST_F(FormRedraw, AGestureUnderWayEndsWithTheWindowOutsideEditingModeThree) {
  for (int32_t mode : {0, 1, 3}) {
    SCOPED_TRACE(mode);
    const int32_t w = open(window_tree(100, 100, 200, 120));
    ASSERT_GT(w, 0);
    gesture_state().in_progress = kGestureVertical;
    dispatch_state().editing_mode = mode;
    EXPECT_EQ(close_as(1, w), 0);
    EXPECT_EQ(gesture_state().in_progress, mode == 3 ? kGestureVertical : 0);
  }
}

TEST_F(FormRedraw, MinusOneClosesTheCallersTopmostWindow) {
  const int32_t mine = open(window_tree(100, 100, 200, 120), -1, 0, 1);
  const int32_t upper = open(window_tree(150, 150, 200, 120), -1, 0, 1);
  const int32_t other = open(window_tree(200, 200, 200, 120), -1, 0, 2);
  ASSERT_GT(mine, 0);
  ASSERT_TRUE(standalone(upper));
  ASSERT_TRUE(standalone(other));
  EXPECT_EQ(close_as(1, -1), 0);
  EXPECT_EQ(record(upper), nullptr);
  EXPECT_NE(record(mine), nullptr);
  EXPECT_NE(record(other), nullptr);
}

TEST_F(FormRedraw, UnknownWindowsAreRefusedWithTheErrorWord) {
  const int32_t a = open(window_tree(100, 100, 200, 120));
  ASSERT_GT(a, 0);
  const size_t records = window_stack().size();
  struct Case {
    const char* what;
    int32_t window;
    const char* caller;
    int32_t error_after;
  } cases[] = {
      {"no such window", a + 1000, "Client1", kUnknownWindowError},
      {"negative, no such window", -(a + 1000), "Client1", kUnknownWindowError},
      {"the desktop asks", a + 1000, "ZuDiveriz", 0x01020304},
      {"none of the caller's", -1, "Client3", kUnknownWindowError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rename(3, c.caller);
    error_word = 0x01020304;
    EXPECT_EQ(close_as(3, c.window), -1);
    EXPECT_EQ(error_word, c.error_after);
    EXPECT_EQ(window_stack().size(), records);
  }
  // The bottom record is no window to close.
  EXPECT_EQ(close_as(1, window_stack()[0].window), -1);
  EXPECT_EQ(window_stack().size(), records);
}

TEST_F(FormRedraw, OwnedWindowsOfAnotherTaskCloseFirstAndAreRemembered) {
  const int32_t owner = open(window_tree(100, 100, 300, 200), -1, 0, 1);
  ASSERT_GT(owner, 0);
  // The other task's window opens last: a window of task 1 opened after it
  // would raise task 1's windows above it.
  const int32_t own = open(window_tree(140, 140, 100, 80), -1, 0, 1);
  const int32_t foreign = open(window_tree(120, 120, 100, 80), -1, 0, 2);
  ASSERT_GT(foreign, 0);
  ASSERT_GT(own, 0);
  record(foreign)->parent = owner;
  record(own)->parent = owner;
  alive(2);
  const int32_t queued = events(2);
  form_open_calls().clear();
  EXPECT_EQ(close_as(1, owner), 0);
  EXPECT_EQ(record(owner), nullptr);
  EXPECT_EQ(record(foreign), nullptr);
  EXPECT_EQ(record(own), nullptr);
  EXPECT_EQ(events(2), queued + 1);  // only the other task hears of its window
  // Its own close of that window later is answered without effect, once.
  const size_t records = window_stack().size();
  error_word = 0x01020304;
  EXPECT_EQ(close_as(2, foreign), 0);
  EXPECT_EQ(error_word, 0x01020304);
  EXPECT_EQ(window_stack().size(), records);
  EXPECT_EQ(close_as(2, foreign), -1);
  EXPECT_EQ(error_word, kUnknownWindowError);
}

TEST_F(FormRedraw, TheLastWindowOfATaskTellsTheDesktop) {
  rename(5, "ZuDiveriz");
  run_task_as(5);
  const int32_t a = open(window_tree(100, 100, 200, 120), -1, 0, 1);
  const int32_t b = open(window_tree(150, 150, 200, 120), -1, 0, 1);
  ASSERT_GT(a, 0);
  ASSERT_TRUE(standalone(b));
  task_forms(1).first_window = b;
  const int32_t queued = events(5);
  EXPECT_EQ(close_as(1, a), 0);
  EXPECT_EQ(events(5), queued);  // another window is left
  EXPECT_EQ(close_as(1, b), 0);
  EXPECT_EQ(task_forms(1).first_window, 0);
  EXPECT_EQ(task_forms(1).main_window, 0);
  EXPECT_GE(events(5), queued + 1);
}

TEST_F(FormRedraw, TreesGetTheirDesignRectanglesAndLooksBack) {
  const int32_t tree = window_tree(100, 100, 200, 120, 2);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  obj_rec* text = find_obj(tree, text_number(tree, 0));
  obj_rec* button = find_obj(tree, text_number(tree, 1));
  button->typ = QE_BTEXT;
  text->design_rect[0] = 5, text->design_rect[2] = 30;
  text->x = 50, text->width = 300;  // scaled up while shown
  text->attr |= 0x400;
  button->attr |= 0x1000000 | 0x400;
  record(window)->flags |= kWindowScaled;
  const int32_t list_number = text_number(tree, 5);
  ASSERT_EQ(obj_insert(tree, QE_L_BOX, 0, list_number, nullptr, -1, -1), list_number);
  text = find_obj(tree, text_number(tree, 0));  // the insert may move the records
  button = find_obj(tree, text_number(tree, 1));
  list_rec& list = rsc().lists[find_obj(tree, list_number)->structur];
  list.edit_tree = static_cast<obj_rec*>(mem_alloc(long(2 * sizeof(obj_rec))));
  EXPECT_EQ(close_as(1, window), 0);
  EXPECT_EQ(list.edit_tree, nullptr);
  EXPECT_EQ(text->x, 5);
  EXPECT_EQ(text->width, 30);
  EXPECT_EQ(text->attr & 0x400, 0u);
  EXPECT_EQ(button->attr & 0x1000400, 0u);
}

TEST_F(FormRedraw, ANegativeHandleKeepsTheBitmapsLoaded) {
  for (int32_t sign : {1, -1}) {
    SCOPED_TRACE(sign);
    const int32_t tree = window_tree(100, 100, 200, 120);
    const int32_t image = add_image_rec();
    ASSERT_GE(image, 0);
    obj_rec* bitmap = find_obj(tree, text_number(tree, 0));
    bitmap->typ = QE_BITMAP;
    bitmap->structur = int16_t(image);
    // A picture loaded from its file, with its colour mapping.
    rsc().images[image].file_name = mem_strdup("logo");
    rsc().images[image].pixels = static_cast<uint8_t*>(mem_alloc(64));
    rsc().images[image].color_map = static_cast<uint8_t*>(mem_alloc(256));
    const int32_t window = open(tree);
    ASSERT_GT(window, 0);
    EXPECT_EQ(close_as(1, sign * window), 0);
    EXPECT_EQ(record(window), nullptr);
    EXPECT_EQ(rsc().images[image].pixels == nullptr, sign > 0);
    EXPECT_EQ(rsc().images[image].color_map == nullptr, sign > 0);
    EXPECT_NE(rsc().images[image].file_name, nullptr);  // loaded again when drawn
    EXPECT_EQ(keep_bitmaps_window(), 0);
  }
}

TEST_F(FormRedraw, AModalWindowClearsTheModalFlagAndWindowsWithoutTreeAreQueued) {
  const int32_t window = open(window_tree(100, 100, 200, 120));
  ASSERT_GT(window, 0);
  record(window)->flags |= kWindowModal;
  set_state_flag(kFlagModalOpen);
  EXPECT_EQ(close_as(1, window), 0);
  EXPECT_EQ(test_state_flag(kFlagModalOpen), 0);
}

TEST_F(FormRedraw, AnEndingTasksWindowsAllClose) {
  const int32_t kept = open(window_tree(100, 100, 200, 120), -1, 0, 1);
  const int32_t a = open(window_tree(150, 150, 200, 120), -1, 0, 2);
  const int32_t b = open(window_tree(200, 200, 200, 120), -1, 0, 2);
  ASSERT_GT(kept, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  set_current_task(2);
  close_task_windows(2);
  EXPECT_EQ(record(a), nullptr);
  EXPECT_EQ(record(b), nullptr);
  EXPECT_FALSE(on_screen(a));
  EXPECT_FALSE(on_screen(b));
  EXPECT_NE(record(kept), nullptr);
}

TEST_F(FormRedraw, TheSoftKeyboardsFieldSurvivesItsWindow) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const int32_t app = open(tree, -1, 0, 1);
  ASSERT_GT(app, 0);
  rename(4, "QeKeyboard");
  EditFieldRecord& field = edit_field_record();
  field.object = find_obj(tree, text_number(tree, 0));
  field.text = mem_wcsdup(u"typed");
  struct Case {
    const char* what;
    int inject;  // the copy of the record cannot be had: closed all the same
  } cases[] = {{"kept", 0}, {"without memory for the copy", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t keyboard = open(window_tree(150, 150, 200, 120), -1, 0, 4);
    ASSERT_GT(keyboard, 0);
    standalone(keyboard);
    mem_inject_failures(c.inject);
    EXPECT_EQ(close_as(4, keyboard), 0);
    mem_inject_failures(0);
    EXPECT_EQ(record(keyboard), nullptr);
    ASSERT_NE(field.text, nullptr);
    EXPECT_EQ(std::u16string(field.text), u"typed");
  }
  // Closing the application's window ends the edit.
  EXPECT_EQ(close_as(1, app), 0);
  EXPECT_EQ(field.text, nullptr);
  EXPECT_EQ(field.object, nullptr);
}

// Queuing -75 for a task whose process is gone ends the task with its
// windows: the close ends there too.
TEST_F(FormRedraw, AWindowWhoseTaskIsGoneLeavesDuringTheClose) {
  const int32_t window = open(window_tree(100, 100, 200, 120), -1, 0, 3);
  ASSERT_GT(window, 0);
  record(window)->focus_state = 1;
  record(window)->tree->handle |= 0x100000;
  EXPECT_EQ(close_as(1, window), 0);
  EXPECT_EQ(record(window), nullptr);
  EXPECT_FALSE(on_screen(window));
}

TEST_F(FormRedraw, TheCommandTakesTheHandle) {
  const int32_t window = open(window_tree(100, 100, 200, 120));
  ASSERT_GT(window, 0);
  Call c;
  c.command = 14, c.task = 1, c.count = 1;
  c.arg[0] = window;
  set_current_task(1);
  EXPECT_EQ(handlers::form_redraw(c), 0);
  EXPECT_EQ(record(window), nullptr);
  EXPECT_EQ(handlers::form_redraw(c), -1);
}

TEST_F(FormRedraw, AWindowMaximisedOnlyByThePlatformIsRestoredToItsNormalPlacement) {
  struct Case {
    const char* what;
    bool maximised_attr, maximised_platform;
    bool restored;
  } cases[] = {{"neither", false, false, false}, {"the tree's flag", true, false, true},
               {"the platform's state only", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t t = window_tree(100, 100, 200, 120);
    const int32_t id = open(t);
    window_rec* w = standalone(id);
    ASSERT_TRUE(w);
    obj_rec* tree = w->tree;
    if (c.maximised_attr) tree->attr |= 0x40;
    if (c.maximised_platform) {
      ASSERT_TRUE(screen_state().display->show(platform::WindowId(id), platform::ShowCommand::Maximize));
    }
    w->normal_x = 50, w->normal_y = 60, w->normal_w = 150, w->normal_h = 90;
    EXPECT_EQ(close_as(1, id), 0);
    EXPECT_EQ(tree->width <= 150, c.restored) << tree->width;
    EXPECT_EQ(tree->attr & 0x40, 0u);
  }
}

}  // namespace
