// The window procedure's activation, focus, timer, destruction and palette
// rows, the events it leaves pending, the close's retries, the hit test and
// the class icons.
#include <gtest/gtest.h>

#include "server/core/pointer_hover.h"
#include "server/core/tasks.h"
#include "server/core/window_stack_op.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/area_rec.h"
#include "server/win32/class_icons.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/touch_tables.h"
#include "server/win32/window_activation.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/window_hit_test.h"
#include "server/win32/window_order.h"
#include "server/win32/window_proc_rows.h"
#include "server/win32/window_style.h"
#include "tests/server/win32/window_proc_fixture.h"

namespace qe {
namespace {

using platform::Event;
using platform::EventType;
using platform::Rect;
using test::WindowProcTest;

class WindowProcRows : public WindowProcTest {
 protected:
  void SetUp() override {
    WindowProcTest::SetUp();
    form_open_calls().clear();
    window_proc_state() = {};
  }
  void TearDown() override {
    window_proc_state() = {};
    form_open_calls().clear();
    WindowProcTest::TearDown();
  }
  // The display's activation changes first, as it does before its event.
  void activate(platform::WindowId w, bool gained, bool by_user, platform::WindowId other = 0) {
    if (gained) s.display->activate(w);
    else if (s.display->active() == w) s.display->activate(w == form_ ? plain_ : form_);
    Event e;
    e.type = EventType::Activate;
    e.window = w;
    e.gained = gained;
    e.by_user = by_user;
    e.other = other;
    window_proc().on_event(e);
  }
  void lose_focus(platform::WindowId w, platform::WindowId to) {
    Event e;
    e.type = EventType::Focus;
    e.window = w;
    e.other = to;
    window_proc().on_event(e);
  }
  window_rec& rec(platform::WindowId w) { return *find_window_by_handle(int32_t(w)); }
};

TEST_F(WindowProcRows, APlainWindowsActivationIsPendingUntilTheNextEvent) {
  activate(plain_, true, false);
  EXPECT_EQ(window_proc_state().pending_activation, 2);
  // Its idle timer runs out: the next event ends the pending activation, and
  // the timer is killed.
  Event t;
  t.type = EventType::Timer;
  t.window = plain_;
  t.timer = 1;
  window_proc().on_event(t);
  EXPECT_EQ(window_proc_state().pending_activation, -1);
  EXPECT_FALSE(s.loop->kill_timer(plain_, 1));
  EXPECT_EQ(queued_events(), 0);
}

TEST_F(WindowProcRows, AFormsActivationReachesItsTaskOnce) {
  set_state_flag(60);
  tree_[0].handle = 0x100000;  // the client wants -75
  activate(form_, true, true);
  EXPECT_EQ(rec(form_).focus_state, 1);
  EXPECT_EQ(queued_events(), 1);
  activate(form_, false, false);
  EXPECT_EQ(rec(form_).focus_state, 0);
  EXPECT_EQ(queued_events(), 2);
  clear_state_flag(60);
}

TEST_F(WindowProcRows, StaleActivationsAreLeftAlone) {
  // The display activated the form after the plain window: the plain
  // window's activation, delivered late, changes nothing.
  s.display->activate(plain_);
  s.display->activate(form_);
  Event e;
  e.type = EventType::Activate;
  e.window = plain_;
  e.gained = true;
  window_proc().on_event(e);
  EXPECT_EQ(window_proc_state().pending_activation, -1);
  EXPECT_EQ(s.display->active(), form_);
}

TEST_F(WindowProcRows, IgnoredActivations) {
  // Under state flag 15, for hidden windows and while a window is opened.
  set_state_flag(15);
  activate(plain_, true, false);
  clear_state_flag(15);
  s.display->show(plain_, platform::ShowCommand::Hide);
  activate(plain_, true, false);
  s.display->show(plain_, platform::ShowCommand::ShowNoActivate);
  window_records().opening_tree = tree_;
  activate(plain_, true, false);
  window_records().opening_tree = nullptr;
  EXPECT_EQ(window_proc_state().pending_activation, -1);
  // A window not on the stack changes nothing.
  const platform::WindowId stranger = s.display->create_window(Rect::from_xywh(0, 0, 20, 20), platform::WindowKind::Normal);
  s.display->show(stranger, platform::ShowCommand::Show);
  activate(stranger, true, true);
  EXPECT_EQ(window_proc_state().pending_activation, -1);
  EXPECT_EQ(queued_events(), 0);
}

TEST_F(WindowProcRows, APendingSizeGoesToTheFirstWindowOfTheStackAnEventComesFor) {
  window_proc_state().pending_size = true;
  const platform::WindowId stranger = s.display->create_window(Rect::from_xywh(0, 0, 20, 20), platform::WindowKind::Normal);
  send(EventType::Timer, stranger);
  EXPECT_TRUE(window_proc_state().pending_size);
  EXPECT_EQ(queued_events(), 0);
  send(EventType::Timer, form_);
  EXPECT_FALSE(window_proc_state().pending_size);
  EXPECT_EQ(queued_events(), 1);
  send(EventType::Timer, form_);
  EXPECT_EQ(queued_events(), 1);
}

TEST_F(WindowProcRows, APopupThatLosesTheFocusClosesOnce) {
  rec(plain_).flags |= kWindowPopup;
  lose_focus(plain_, form_);
  EXPECT_EQ(queued_events(), 1);
  EXPECT_FALSE(rec(plain_).flags & kWindowPopup);
  lose_focus(plain_, form_);
  EXPECT_EQ(queued_events(), 1);
  // Nothing while a popup keeps the capture.
  rec(plain_).flags |= kWindowPopup;
  window_proc_state().popup_capture = plain_;
  lose_focus(plain_, form_);
  EXPECT_EQ(queued_events(), 1);
  window_proc_state().popup_capture = 0;
  // A popup that has an attached child stays.
  const platform::WindowId child = add_window(300, tree_);
  rec(child).parent = int32_t(plain_);
  lose_focus(plain_, form_);
  EXPECT_EQ(queued_events(), 1);
  EXPECT_TRUE(rec(plain_).flags & kWindowPopup);
}

TEST_F(WindowProcRows, AModalWindowAboveTakesTheFocusBack) {
  // The stack: server, form, plain; plain is modal above the form.
  rec(plain_).flags |= kWindowModal;
  lose_focus(form_, 0);
  EXPECT_EQ(calls_named("refocus_modal_window").size(), 1u);
  // Not when the focus goes to that window, nor for a window that allows it.
  lose_focus(form_, plain_);
  rec(plain_).flags |= 0x10000;
  lose_focus(form_, 0);
  EXPECT_EQ(calls_named("refocus_modal_window").size(), 1u);
}

TEST_F(WindowProcRows, ADestroyedWindowLosesItsTouchContact) {
  reset_touch_state();
  touch_enter(7, int32_t(form_), 10, 10);
  touch_enter(8, int32_t(plain_), 20, 20);
  send(EventType::Destroyed, form_);
  EXPECT_EQ(touch_index(7), -1);
  EXPECT_NE(touch_index(8), -1);
  reset_touch_state();
}

TEST_F(WindowProcRows, CloseRetriesThroughTheTaskAndTheFrameWindow) {
  const platform::WindowId task_window =
      s.display->create_window(Rect::from_xywh(0, 0, 20, 20), platform::WindowKind::Normal);
  server_area().entry(kTask)->wake_window = int32_t(task_window);
  rec(plain_).task = 3;  // the form is the task's top window
  send(EventType::CloseRequest, task_window);
  EXPECT_EQ(queued_events(), 1);
  server_area().entry(kTask)->wake_window = 0;

  const platform::WindowId frame = s.display->create_window(Rect::from_xywh(0, 0, 20, 20), platform::WindowKind::Normal);
  WindowRecords& r = window_records();
  r.records[r.count] = window_dc_rec{};
  r.records[r.count].window = form_;
  r.records[r.count].owner = frame;
  ++r.count;
  send(EventType::CloseRequest, frame);
  EXPECT_EQ(queued_events(), 2);
  --r.count;
  // A window that none of them leads to: nothing.
  send(EventType::CloseRequest, frame);
  EXPECT_EQ(queued_events(), 2);
}

TEST_F(WindowProcRows, FrameActivationAnswers) {
  // A window not on the stack and a window without tree are let through.
  const platform::WindowId stranger = s.display->create_window(Rect::from_xywh(0, 0, 20, 20), platform::WindowKind::Normal);
  EXPECT_EQ(frame_activation(stranger, true, 0), 1);
  EXPECT_EQ(frame_activation(plain_, true, 0), 1);
  EXPECT_EQ(frame_activation(form_, true, 0), 1);
  EXPECT_EQ(frame_activation(form_, false, 0), kHtDefault);
  // While a popup keeps the capture the frame stays active, and a pointer
  // over no server window asks for a refocus.
  window_proc_state().popup_capture = plain_;
  clear_state_flag(162);
  EXPECT_EQ(frame_activation(form_, false, 0), 0);
  EXPECT_TRUE(test_state_flag(162));
  clear_state_flag(162);
  window_proc_state().popup_capture = 0;
  set_state_flag(61);  // a rubber band is drawn
  EXPECT_EQ(frame_activation(form_, true, 0), 0);
  clear_state_flag(61);
}

// The soft keyboard runs as the window's task with the keyboard's name,
// started by the server; its window object asks to be the soft keyboard.
TEST_F(WindowProcRows, WhileTheSoftKeyboardRunsNoFrameLosesItsActivation) {
  EXPECT_EQ(frame_activation(form_, false, 0), kHtDefault);
  task_entry* e = server_area().entry(kTask);
  const std::u16string name = u"QeKeyboard";
  std::copy(name.begin(), name.end(), e->name);
  e->name[name.size()] = 0;
  soft_keyboard_pid() = e->pid;
  tree_[0].attr |= 0x100000;
  EXPECT_EQ(frame_activation(form_, false, 0), 0);
  EXPECT_EQ(frame_activation(form_, true, 0), 1);
  // A window the keyboard opened over another is not activated by a press.
  EXPECT_EQ(mouse_activation(form_, 1), kMouseActivate);
  rec(form_).parent = int32_t(plain_);
  EXPECT_EQ(mouse_activation(form_, 1), kMouseNoActivate);
  rec(form_).parent = 0;
  tree_[0].attr &= ~0x100000u;
  soft_keyboard_pid() = 0;
}

// A shown tooltip goes when a frame's activation changes, but not while a
// window is closed or a form's window opens.
TEST_F(WindowProcRows, AFramesActivationTakesTheTooltipDown) {
  char16_t text[] = u"help";
  char16_t* help[] = {text};
  RscGlobals& g = rsc();
  char16_t** const texts = g.help_texts;
  const int32_t count = g.help_count;
  g.help_texts = help;
  g.help_count = 1;
  tree_[0].help = 0;
  struct Case {
    const char* name;
    bool closing, opening, active, hidden;
  };
  const Case cases[] = {
      {"losing", false, false, false, true},
      {"gaining", false, false, true, true},
      {"while a window closes", true, false, true, false},
      {"while a form's window opens", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tooltip_track(&tree_[0], 1);
    ASSERT_NE(tooltip_record(), nullptr);
    tooltip_record()->shown = true;
    window_records().closing = c.closing ? plain_ : 0;
    window_records().opening_tree = c.opening ? tree_ : nullptr;
    frame_activation(form_, c.active, 0);
    window_records().closing = 0;
    window_records().opening_tree = nullptr;
    ASSERT_NE(tooltip_record(), nullptr);
    EXPECT_EQ(!tooltip_record()->shown, c.hidden);
    show_tooltip(0);
  }
  tooltip_track(nullptr, 0);
  g.help_texts = texts;
  g.help_count = count;
}

TEST_F(WindowProcRows, PaletteChangesOfOthersRedrawThePlainWindows) {
  s.display->validate(plain_);
  s.display->validate(form_);
  // On a display without system palette nothing happens.
  send(EventType::PaletteChanged, 0);
  EXPECT_EQ(*s.display->update_rect(plain_), Rect{});
  s.palette_display = true;
  send(EventType::PaletteChanged, form_);  // the server's own: nothing
  EXPECT_EQ(*s.display->update_rect(plain_), Rect{});
  send(EventType::PaletteChanged, 0);
  EXPECT_FALSE(s.display->update_rect(plain_)->empty());
  EXPECT_TRUE(s.display->update_rect(form_)->empty());
  s.palette_display = false;
  EXPECT_EQ(query_new_palette(form_), 0);
  rec(plain_).flags |= kWindowModal;  // the top window is modal
  EXPECT_EQ(query_new_palette(form_), kHtDefault);
}

TEST_F(WindowProcRows, HitTestFromTheAreaRecord) {
  // A 120 x 90 window at (40, 40) on the screen, 480 rows high: server y of
  // its bottom row is 480 - 130 = 350.
  area_rec areas;
  clear_area_rec(&areas);
  areas.rect[kAreaObject] = {40, 350, 120, 90};
  areas.rect[kAreaCaption] = {40, 420, 120, 20};
  areas.rect[kAreaClose] = {140, 422, 16, 16};
  areas.rect[kAreaClient] = {40, 350, 120, 70};
  rec(form_).area_record = &areas;
  struct Case {
    int32_t x, y;  // screen
    uint32_t handle;
    int32_t code;
  } cases[] = {
      {60, 45, 0, kHtCaption},        {60, 45, 0x40000, kHtDefault}, {145, 45, 0, kHtSysMenu},
      {60, 100, 0, kHtClient},        {60, 100, 0x200, kHtClient},   {10, 10, 0, kHtNowhere},
  };
  for (const Case& c : cases) {
    tree_[0].handle = c.handle;
    EXPECT_EQ(nc_hit_test(form_, {c.x, c.y}), c.code) << c.x << "," << c.y << " 0x" << std::hex << c.handle;
  }
  EXPECT_EQ(nc_hit_test(plain_, {210, 210}), kHtDefault);  // no tree
  rec(form_).area_record = nullptr;
  EXPECT_EQ(nc_hit_test(form_, {60, 45}), kHtDefault);
}

TEST_F(WindowProcRows, AFrameRedrawAsksThePlatformForOnePixel) {
  s.display->validate(plain_);
  redraw_window_frame(plain_);
  EXPECT_EQ(*s.display->update_rect(plain_), Rect::from_xywh(0, 0, 1, 1));
  redraw_window_frame(0x7777);  // an unknown window: nothing
}

TEST_F(WindowProcRows, FlatMenusNeedMoreThanFifteenBits) {
  const int32_t bits = s.bits, flat = s.flat_menus;
  s.flat_menus = 1;
  s.bits = 32;
  EXPECT_EQ(flat_menus_active(), 1);
  s.bits = 8;
  EXPECT_EQ(flat_menus_active(), 0);
  s.bits = 32;
  s.flat_menus = 0;  // the design's option off
  EXPECT_EQ(flat_menus_active(), 0);
  s.bits = bits, s.flat_menus = flat;
}

TEST_F(WindowProcRows, ChangedSettingsReadTheScreenAgain) {
  const int32_t bits = s.bits;
  s.bits = 16;  // the depth the server knew
  s.monitors.clear();
  settings_changed();
  EXPECT_EQ(s.bits, bits);
  EXPECT_EQ(s.monitors.size(), 1u);
  EXPECT_EQ(window_proc_state().flat_menus, flat_menus_active());
}

TEST_F(WindowProcRows, AScreenChangeFromTheDisplayReadsTheMonitorsAgain) {
  ASSERT_TRUE(s.display->in_memory());
  const platform::Size size = s.display->screen().size;
  const Rect left = Rect::from_xywh(0, 0, size.w / 2, size.h), right = Rect::from_xywh(size.w / 2, 0, size.w - size.w / 2, size.h);
  platform::MemoryConfig two;
  two.monitors = {{left, left}, {right, Rect::from_xywh(right.left, 0, right.width(), size.h - 40)}};
  ASSERT_TRUE(s.display->reconfigure_memory(two));
  s.display->deliver_events(window_proc());
  ASSERT_EQ(s.monitors.size(), 2u);
  EXPECT_EQ(s.monitors[1], right);
  ASSERT_EQ(s.work_areas.size(), 2u);
  EXPECT_EQ(s.work_areas[1].height(), size.h - 40);
  ASSERT_TRUE(s.display->reconfigure_memory(platform::MemoryConfig{}));
  s.display->deliver_events(window_proc());
  EXPECT_EQ(s.monitors.size(), 1u);
}

TEST(ClassIcons, ListedIconsGoWhenNoWindowShowsThem) {
  const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
  ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
  platform::Display& d = *screen_state().display;
  const platform::WindowId a = d.create_window(Rect::from_xywh(0, 0, 20, 20), platform::WindowKind::Normal);
  window_stack().clear();
  window_rec w;
  w.window = int32_t(a);
  window_stack().push_back(w);
  const int32_t icons = gdi_counters().icons;
  const IconHandle one = create_icon(platform::Surface::create(platform::PixelFormat::Argb8888, {32, 32}));
  const IconHandle two = create_icon(platform::Surface::create(platform::PixelFormat::Argb8888, {32, 32}));
  EXPECT_EQ(gdi_counters().icons, icons + 2);
  EXPECT_EQ(set_class_icon(a, one), 0u);
  EXPECT_EQ(d.icon_size(a), (platform::Size{32, 32}));  // the manager shows it
  EXPECT_EQ(set_class_icon(a, one), one);  // listed once
  EXPECT_EQ(set_class_icon(kListOnly, two), 0u);
  EXPECT_EQ(class_icon_list().size(), 2u);
  EXPECT_EQ(set_class_icon(0x7777, two), 0u);  // an unknown window: reported
  set_class_icon(0, 0);
  EXPECT_EQ(class_icon_list(), std::vector<IconHandle>{one});
  EXPECT_EQ(gdi_counters().icons, icons + 1);
  window_stack().clear();
  d.destroy_window(a);
  set_class_icon(0, 0);
  EXPECT_TRUE(class_icon_list().empty());
  EXPECT_EQ(gdi_counters().icons, icons);
  EXPECT_FALSE(destroy_icon(one));
  EXPECT_EQ(close_display(), 1);
}

TEST_F(WindowProcRows, ShowingHidingAndMeasuring) {
  EXPECT_EQ(hide_window_wait(form_), 0);
  EXPECT_FALSE(s.display->visible(form_));
  show_without_activation(form_);
  EXPECT_TRUE(s.display->visible(form_));
  EXPECT_NE(s.display->active(), form_);
  EXPECT_EQ(show_or_minimize(form_, 2), 1);
  EXPECT_TRUE(s.display->state(form_)->minimized);
  EXPECT_EQ(show_or_minimize(form_, 1), 1);
  EXPECT_FALSE(s.display->visible(form_));
  const auto st = s.display->state(plain_);
  EXPECT_EQ(frame_border_width(plain_), int32_t(st->outer.width() - st->client.width()) / 2);
  EXPECT_EQ(frame_border_width(0x7777), -1);
  Rect r;
  EXPECT_TRUE(client_rect_of_window(plain_, &r));
  EXPECT_EQ(r, st->client);
  EXPECT_FALSE(client_rect_of_window(0x7777, &r));
}

TEST_F(WindowProcRows, ALinkedTasksWindowNamesTheLinksDisplay) {
  constexpr int32_t kLink = 2;
  task_entry* link = server_area().entry(kLink);
  link->pid = getpid();
  std::snprintf(link->display, sizeof link->display, "%s", "panel7");
  server_area().entry(kTask)->link_owner = kLink;
  const std::u16string long_title(300, u't');
  set_window_text(form_, long_title.c_str());
  EXPECT_EQ(s.display->title(form_), long_title.substr(0, 250) + u" @ panel7");
  // A window attached to a server window, and a link gone: the title alone.
  rec(form_).parent = int32_t(plain_);
  set_window_text(form_, u"main");
  EXPECT_EQ(s.display->title(form_), u"main");
  rec(form_).parent = 0;
  link->pid = -1;
  set_window_text(form_, u"main");
  EXPECT_EQ(s.display->title(form_), u"main");
  server_area().entry(kTask)->link_owner = -1;
}

TEST_F(WindowProcRows, TheProtocolTakesTheLinesWhileItsWindowMessageBitIsOn) {
  s.show_all = s.proto_all = false;
  task_entry* e0 = server_area().entry(0);
  EXPECT_FALSE(trace_message(kWmPaint, form_, 0, 0));
  e0->proto_mask = 0x200;
  EXPECT_FALSE(trace_message(kWmPaint, form_, 0, 0));  // the protocol is off
  e0->proto_on = 1;
  EXPECT_TRUE(trace_message(kWmPaint, form_, 0, 0));
  EXPECT_FALSE(trace_message(kRequestPending, form_, 0, 1));
  e0->proto_mask = 0;
  EXPECT_FALSE(trace_message(kWmPaint, form_, 0, 0));
  e0->proto_on = 0;
}

}  // namespace
}  // namespace qe
