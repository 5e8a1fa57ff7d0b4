// A display in memory with the hidden server window, a form window and a
// plain window on the stack, both of one running task, for the window
// procedure's tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include "library/core/fifo.h"
#include "server/core/api_area_server.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {

class WindowProcTest : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    run_task_as(kTask);  // a running task
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[0].name = 5;
    tree_[1].typ = QE_END_OF_TREE;
    form_ = add_window(40, tree_);
    plain_ = add_window(200, nullptr);
    void*& fifo = delayed_redraw_fifo();
    if (!fifo) fifo = qe_fifo_create(8000);
    qe_fifo_init(fifo, 8000);
  }
  void TearDown() override {
    qe_fifo_init(delayed_redraw_fifo(), 8000);
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    ObjectModel::TearDown();
  }
  platform::WindowId add_window(int32_t at, obj_rec* tree) {
    const platform::WindowId id = s.display->create_window(platform::Rect::from_xywh(at, at, 120, 90), platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::ShowNoActivate);
    window_rec w;
    w.window = int32_t(id);
    w.task = kTask;
    w.tree = tree;
    window_stack().push_back(w);
    return id;
  }
  void send(platform::EventType type, platform::WindowId window) {
    platform::Event e;
    e.type = type;
    e.window = window;
    if (type == platform::EventType::Paint) e.rect = platform::Rect::from_xywh(0, 0, 10, 10);
    window_proc().on_event(e);
  }
  int32_t queued_events() const { return server_area().module(kTask)->events.fifo.used / 48; }
  long queued_redraws() const { return qe_fifo_info(delayed_redraw_fifo()) / 8; }

  static constexpr int32_t kTask = 1;
  ScreenState& s = screen_state();
  obj_rec tree_[2]{};
  platform::WindowId form_ = 0, plain_ = 0;
};

// A shown, not activated window over `tree` (a window head named `number`
// and its end record), on top of the window stack for `task`.
inline platform::WindowId stack_plain_window(obj_rec* tree, int16_t number, int32_t task,
                                             const platform::Rect& rect) {
  const platform::WindowId id = screen_state().display->create_window(rect, platform::WindowKind::Normal);
  screen_state().display->show(id, platform::ShowCommand::ShowNoActivate);
  tree[0].typ = QE_FIRSTOBJECT;
  tree[0].name = number;
  tree[1].typ = QE_END_OF_TREE;
  window_rec w;
  w.window = int32_t(id);
  w.task = task;
  w.tree = tree;
  window_stack().push_back(w);
  return id;
}

}  // namespace qe::test
