// The window procedure: paints, closes, frame state changes and the trace.
#include <gtest/gtest.h>

#include "library/core/fifo.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/window_proc.h"
#include "server/core/window_stack_op.h"
#include "server/win32/windows.h"
#include "tests/server/win32/window_proc_fixture.h"

namespace qe {
namespace {

using platform::Event;
using platform::EventType;
using platform::Rect;
using test::WindowProcTest;

TEST_F(WindowProcTest, CloseRequestPostsOneCloseToTheTask) {
  send(EventType::CloseRequest, form_);
  EXPECT_EQ(queued_events(), 1);
  // A window not on the stack changes nothing.
  const platform::WindowId stranger = s.display->create_window(Rect::from_xywh(0, 0, 20, 20), platform::WindowKind::Normal);
  send(EventType::CloseRequest, stranger);
  EXPECT_EQ(window_stack_op(4, 99), -1);
  EXPECT_EQ(window_stack_op(4, 0), -1);
  EXPECT_EQ(queued_events(), 1);
  EXPECT_EQ(window_records().closing, 0u);
}

TEST_F(WindowProcTest, PaintOfAPlainWindowQueuesADelayedRedraw) {
  send(EventType::Paint, plain_);
  EXPECT_EQ(queued_redraws(), 1);
  send(EventType::Paint, plain_);
  EXPECT_EQ(queued_redraws(), 1);  // still one record
  // A destroyed window's paint is ignored.
  s.display->destroy_window(plain_);
  qe_fifo_init(delayed_redraw_fifo(), 8000);
  send(EventType::Paint, plain_);
  EXPECT_EQ(queued_redraws(), 0);
}

TEST_F(WindowProcTest, PaintFitsTheFormRecordToItsWindow) {
  send(EventType::Paint, form_);
  const window_rec& w = *find_window_by_handle(int32_t(form_));
  const Rect client = *s.display->client_rect(form_);
  EXPECT_EQ(w.x, client.left);
  EXPECT_EQ(w.y, s.height_1 + 1 - client.bottom);
  EXPECT_EQ(w.w, int32_t(client.width()));
  EXPECT_EQ(w.h, int32_t(client.height()));
  EXPECT_EQ(tree_[0].x, w.x);
  EXPECT_EQ(tree_[0].height, w.h);
  EXPECT_TRUE(tree_[0].attr & 0x20);
  EXPECT_EQ(queued_redraws(), 0);  // a form is redrawn at once
}

TEST_F(WindowProcTest, NoPaintWhileAFormsWindowOpens) {
  window_records().opening_tree = tree_;
  send(EventType::Paint, plain_);
  send(EventType::Paint, form_);
  window_records().opening_tree = nullptr;
  EXPECT_EQ(queued_redraws(), 0);
  EXPECT_NE(tree_[0].attr & 0x20, 0x20u);  // the form record was not fitted
  // The paint comes again afterwards.
  send(EventType::Paint, plain_);
  EXPECT_EQ(queued_redraws(), 1);
}

TEST_F(WindowProcTest, StateChangesFollowTheFrame) {
  window_stack()[1].focus_state = 1;
  s.display->show(form_, platform::ShowCommand::Maximize);
  Event e;
  e.type = EventType::StateChanged;
  e.window = form_;
  e.maximized = true;
  window_proc().on_event(e);
  EXPECT_TRUE(tree_[0].attr & 0x40);
  EXPECT_EQ(queued_events(), 1);
  e.maximized = false;
  e.minimized = true;
  window_proc().on_event(e);
  EXPECT_EQ(window_stack()[1].display_state, 2);
  EXPECT_EQ(queued_events(), 2);
}

// The user moved or resized the window: the display's Configure.
void user_changed(platform::WindowId window, const Rect& client) {
  screen_state().display->set_geometry(window, client);
  Event e;
  e.type = EventType::Configure;
  e.window = window;
  e.rect = client;
  e.by_user = true;
  window_proc().on_event(e);
}

TEST_F(WindowProcTest, AFormMovesByTheUserOnlyWhenItsHandleAllows) {
  send(EventType::Paint, form_);  // the record fits the window
  const Rect home = *s.display->client_rect(form_);
  const Rect away = Rect::from_xywh(home.left + 50, home.top + 30, int32_t(home.width()), int32_t(home.height()));
  user_changed(form_, away);
  EXPECT_EQ(*s.display->client_rect(form_), home);
  tree_[0].handle |= 0x200;
  user_changed(form_, away);
  EXPECT_EQ(*s.display->client_rect(form_), away);
  const window_rec& w = *find_window_by_handle(int32_t(form_));
  EXPECT_EQ(w.x, away.left);
  EXPECT_EQ(tree_[0].x, away.left);
  EXPECT_EQ(w.y, s.height_1 + 1 - away.bottom);
}

TEST_F(WindowProcTest, AUserResizeEndsWithASizeEventWhenTheHandleAsks) {
  send(EventType::Paint, form_);
  const Rect home = *s.display->client_rect(form_);
  const Rect bigger = Rect::from_xywh(home.left, home.top, int32_t(home.width()) + 40, int32_t(home.height()) + 20);
  for (uint32_t handle : {0u, 0x40000u}) {
    tree_[0].handle = handle;
    user_changed(form_, home);  // outside a size loop: no event
    const int32_t before = queued_events();
    Event loop;
    loop.type = EventType::SizeMove;
    loop.window = form_;
    loop.gained = true;
    window_proc().on_event(loop);
    user_changed(form_, bigger);
    const window_rec& w = *find_window_by_handle(int32_t(form_));
    EXPECT_EQ(w.w, int32_t(s.display->client_rect(form_)->width()));
    EXPECT_EQ(tree_[0].height, w.h);
    loop.gained = false;
    window_proc().on_event(loop);
    EXPECT_EQ(queued_events(), before + (handle ? 1 : 0)) << std::hex << handle;
  }
}

TEST(WindowProcTrace, WhatShowAllPrints) {
  ScreenState& s = screen_state();
  s.show_all = true;
  EXPECT_TRUE(trace_message(kWmPaint, 0x10, 0, 0));
  EXPECT_FALSE(trace_message(kRequestPending, 0x10, 0, 1));
  EXPECT_FALSE(trace_message(kWmGetText, 0x10, 0, 0));
  EXPECT_FALSE(trace_message(kWmNcHitTest, 0x10, 0, 0));
  set_state_flag(190);
  EXPECT_TRUE(trace_message(kWmNcHitTest, 0x10, 0, 0));
  clear_state_flag(190);
  s.proto_all = true;  // built, not printed
  EXPECT_FALSE(trace_message(kWmPaint, 0x10, 0, 0));
  s.proto_all = s.show_all = false;
  EXPECT_FALSE(trace_message(kWmPaint, 0x10, 0, 0));
}

TEST(WindowProcTrace, MessageNames) {
  struct Case {
    uint32_t message;
    uint64_t wparam;
    const char* name;
  } cases[] = {
      {15, 0, "WM_PAINT"},
      {16, 0, "WM_CLOSE"},
      {0x11, 0, "msg = 0x11"},
      {9999, 0, "msg = 0x270f"},
      {274, 0xF032, "WM_SYSCOMMAND(MAXIMIZE)"},
      {274, 0xF200, "WM_SYSCOMMAND(Unknown command)"},
      {642, 5, "WM_IME_NOTIFY: IMN_OPENCANDIDATE"},
      {642, 20, "WM_IME_NOTIFY: 0x14 dont know"},
      {648, 1, "WM_IME_REQUEST: IMR_COMPOSITIONWINDOW"},
      {646, 0x41, "WM_IME_CHAR: code = 0x41"},
      {146, 0, "WM_UAHDRAWMENUITEM"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_name(c.message, c.wparam), c.name);
  const std::string line = trace_line(15, 0x1234, 0, 0);
  EXPECT_EQ(line.rfind("WM_PAINT: hWnd=0x1234, x=0, y=0, w=0, h=0, DC=0x", 0), 0u) << line;
  EXPECT_NE(line.find(", wParam=0x0, lParam=0x0, F=0x0, C=0x0"), std::string::npos) << line;
}

}  // namespace
}  // namespace qe
