// Presses on a form in this process: a window on the memory display with
// objects at known places, pointer records and actions fed in order while the
// event procedures wait, the events the window's task receives and pictures
// of the window read back from the screen. Time is counted in turns of the
// waiting loop, so a loaded machine changes nothing a test sees.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_grab.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/pointer_trail.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/forms/button_event.h"
#include "server/forms/gestures.h"
#include "server/forms/object_event.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/standin_object_changes.h"
#include "server/win32/popup_menu.h"
#include "server/win32/touch_tables.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/task_events.h"
#include "tests/server/turn_clock.h"
// The event header after the server's: its macros would rename the object types.
#include "library/events/events.h"

namespace qe::test {

// One object of a test window: type, number, rectangle (window coordinates,
// y counted up from the window's top edge, so negative) and handle word.
struct Placed {
  int16_t type;
  int32_t number;
  QeRect r;
  uint32_t handle = 0x9;  // selectable, reports its events
};

// An event as the task's queue holds it.
struct Queued {
  int32_t code, key, dest_name, h, f;
  int32_t dest_object;  // the low half of word 4
};

// Nobody clicks in this process: a popup keeps its entries here and answers
// the choice a test set.
inline std::vector<PopupCopy>& last_popup() {
  static std::vector<PopupCopy> entries;
  return entries;
}
inline int32_t& popup_choice() {
  static int32_t choice = -1;
  return choice;
}

class Pressing : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    popup_hooks().track = [](const std::vector<PopupCopy>& items) {
      last_popup() = items;
      return popup_choice();
    };
    reset_state();
    clock_.emplace();
    main_loop_hooks().animate = &Pressing::tick;
    // The client tasks are names only: a wake-up would find no process and
    // end them. A busy task is not woken.
    for (int32_t t = 1; t < kTasks; ++t) server_area().busy()[t] = 1;
    if (core_tables().frame_styles) core_tables().frame_styles[1] = frame_style{1, 2, 0, 0};
    current() = this;
  }
  void TearDown() override {
    popup_hooks().track = nullptr;
    main_loop_hooks().animate = nullptr;
    clock_.reset();
    current() = nullptr;
    fed_ = -1;
    for (int32_t t = 1; t < kTasks; ++t) server_area().busy()[t] = 0;
    for (int32_t mode : {kPointerMouse, kPointerTouch}) {
      qe_fifo_free(mode_fifo(mode));
      mode_fifo(mode) = nullptr;
    }
    reset_state();
    free_pointer_trail();
    FormOpen::TearDown();
  }
  static void reset_state() {
    reset_pressing_standins();
    last_popup().clear();
    popup_choice() = -1;
    dispatch_state() = DispatchState{};
    pressed_state() = PressedState{};
    gesture_state() = GestureState{};
    button_drawings().clear();
    pointer_state().mode = kPointerMouse;
    pointer_state().button_code = 0;
    pointer_button_word() = 0;
    pointer_position() = PointerPosition{};
    pointer_grab() = PointerGrab{};
    // The window stack starts each pass with fresh registers; presses here skip it.
    event_position() = EventPosition{};
    touch_state().active_count = 0;
    object_change_calls().clear();
    if (pointer_trail().samples) pointer_trail().count = 0;
  }

  // A window of 300 x 200 with the objects; its tree's head record.
  obj_rec* window(std::initializer_list<Placed> objects, uint8_t event_mode = 0) {
    const int32_t t = window_tree(100, 100, 300, 200, 0);
    EXPECT_GE(t, 0);
    for (const Placed& p : objects) {
      EXPECT_EQ(obj_insert(t, p.type, 0, p.number, nullptr, -1, -1), p.number);
      obj_rec* o = find_obj(t, p.number);
      if (!o) continue;
      o->x = p.r.x, o->y = p.r.y, o->width = p.r.w, o->height = p.r.h;
      o->handle = p.handle;
      // A light face in a 3-D frame: pressed and normal looks differ.
      o->design = 1;
      o->color = 7;
      o->active_color = 0xff;
    }
    head(t)->event_mode = event_mode;
    id_ = open(t);
    EXPECT_NE(record(id_), nullptr);
    tree_ = t;
    // Showing is noted only until windows are shown for real.
    screen_state().display->show(platform::WindowId(id_), platform::ShowCommand::Show);
    window_rec* w = record(id_);
    if (w) {
      draw_env* env = alloc_env();
      EXPECT_EQ(select_window_area(w->tree, 1), 0);
      ox_ = drawing_state().origin_x;
      oy_ = drawing_state().origin_y;
      free_env(env);
    }
    events_.clear();
    (void)take_events();
    return w ? w->tree : nullptr;
  }
  obj_rec* obj(int32_t number) { return find_obj(tree_, number); }
  obj_rec* tree() { return find_obj(tree_, -1); }
  // The screen point of a window point.
  int32_t sx(int32_t x) const { return ox_ + x; }
  int32_t sy(int32_t y) const { return oy_ + y; }
  // The screen point inside an object, at (dx, dy) from its bottom-left corner.
  std::pair<int32_t, int32_t> on(int32_t number, int32_t dx = 2, int32_t dy = 2) {
    obj_rec* o = obj(number);
    return o ? std::pair{sx(o->x + dx), sy(o->y + dy)} : std::pair{-1, -1};
  }

  // The press as the window stack hands it over: pointer there, button down.
  int32_t press(int32_t x, int32_t y, int32_t key = kKeyMouseLeft) {
    const uint32_t bit = key == kKeyMouseRight ? kButtonRight : key == kKeyMouseMiddle ? kButtonMiddle : kButtonLeft;
    pointer_position() = {x, y};
    pointer_button_word() = bit;
    touch_state().active_count = key == kKeyTouch ? 1 : 0;
    pointer_state().button_code = key == kKeyTouch ? kButtonCodeLeft : key;
    start_ = qe_get_ticks();
    return ObjectEventProc(tree(), x, y, key);
  }

  // Pointer records fed while procedures wait: no earlier than `at` ms after
  // the press the pointer is at (x, y) with the button code (0 = released).
  // A script replaces the steps of the one before that did not come; records
  // a press left unread do not hold it up.
  struct Step {
    uint32_t at;
    int32_t x, y, code;
  };
  void script(const std::vector<Step>& steps) {
    std::erase_if(pending_, [](const Pending& p) { return !p.action; });
    fed_ = -1;
    for (const Step& s : steps) add({s.at, s, nullptr});
  }
  // Something to do no earlier than `ms` after the press (a picture, a change).
  void at(uint32_t ms, std::function<void()> f) { add({ms, {}, std::move(f)}); }

  static Pressing*& current() {
    static Pressing* p = nullptr;
    return p;
  }
  // One turn of a waiting loop: the clock moves on and the next step or
  // action that is due happens, only one, and only once the pointer records
  // fed before it were read: a picture always follows the step before it.
  static void tick() {
    TurnClock::turn();
    Pressing* t = current();
    if (!t) return;
    if (t->each_tick) t->each_tick();
    if (t->pending_.empty() || t->pending_.front().at > qe_get_ticks() - t->start_) return;
    if (t->fed_ >= 0 && mode_fifo(t->fed_) && qe_fifo_info(mode_fifo(t->fed_)) > 0) return;
    Pending p = std::move(t->pending_.front());
    t->pending_.erase(t->pending_.begin());
    if (p.action) {
      p.action();
      return;
    }
    const int32_t mode = pointer_state().mode == kPointerTouch ? kPointerTouch : kPointerMouse;
    void*& fifo = mode_fifo(mode);
    if (!fifo) fifo = qe_fifo_create(2800);
    const mode_record r{p.step.x, p.step.y, 0, p.step.code, 0, int32_t(qe_get_ticks()), int32_t(t->start_)};
    qe_fifo_write(fifo, &r, sizeof r);
    t->fed_ = mode;
  }

  // The events queued for the window's task since the last call.
  std::vector<Queued> take_events(int32_t task = 1) {
    std::vector<Queued> out;
    for (const raw_event& e : test::task_events(task, test::Events::Take))
      out.push_back({low_half(e.w[0]), e.w[6], e.w[2], high_half(e.w[8]), low_half(e.w[8]), low_half(e.w[4])});
    return out;
  }
  static std::vector<int32_t> codes(const std::vector<Queued>& e) {
    std::vector<int32_t> out;
    for (const Queued& q : e) out.push_back(q.code);
    return out;
  }

  // The window's client area as the screen shows it now.
  std::vector<uint32_t> picture() {
    ScreenState& s = screen_state();
    s.display->flush();
    const auto client = s.display->client_rect(platform::WindowId(id_));
    if (!client) return {};
    auto shot = s.display->read_screen(*client);
    std::vector<uint32_t> out;
    if (!shot) return out;
    for (int32_t y = 0; y < shot->height(); ++y)
      for (int32_t x = 0; x < shot->width(); ++x) out.push_back(shot->pixel({x, y}));
    return out;
  }

  // The trail of a press filled directly: (x, y, ms after the first, button code).
  void trail(std::initializer_list<std::array<int32_t, 4>> samples, uint32_t press_age_ms = 0) {
    ASSERT_TRUE(alloc_pointer_trail());
    PointerTrail& t = pointer_trail();
    const int32_t now = int32_t(qe_get_ticks());
    const int32_t first = now - int32_t(press_age_ms);
    t.count = 0;
    for (const auto& s : samples)
      t.samples[t.count++] = trail_sample{s[0], s[1], 0, s[3], 0, first + s[2], first};
  }

  // A step or an action still to come, in the order they happen.
  struct Pending {
    uint32_t at;
    Step step;
    std::function<void()> action;
  };
  void add(Pending p) {
    const auto later = std::upper_bound(pending_.begin(), pending_.end(), p.at,
                                        [](uint32_t at, const Pending& q) { return at < q.at; });
    pending_.insert(later, std::move(p));
  }
  int32_t tree_ = -1;
  int32_t id_ = 0;
  int32_t ox_ = 0, oy_ = 0;
  uint32_t start_ = 0;
  std::optional<TurnClock> clock_;
  std::vector<Pending> pending_;
  int32_t fed_ = -1;  // the mode whose fifo the last step went to (the pump frees it once read)
  std::function<void()> each_tick;  // runs whenever a procedure waits
  std::vector<Queued> events_;
};

}  // namespace qe::test
