#include "server/core/pointer_hover.h"
#include "server/forms/activation.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "library/core/heap.h"
#include "server/core/pointer_hover.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_grab.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_forms.h"
#include "server/forms/window_records.h"
#include "server/objects/object_fonts.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/text/caret.h"
#include "server/web/web_display.h"
#include "server/win32/display_open.h"
#include "server/render/visible_pieces.h"
#include "server/render/window_frame_redraw.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr uint32_t kTreeActive = 0x400;   // the tree of the active window
constexpr uint32_t kTreeOwnFrame = 0x800;  // attr: the server draws the frame
constexpr uint32_t kButtonMarked = 0x80;
constexpr uint32_t kConfinement = 0xff0000;  // window flags: the pointer-confinement mode

bool valid_tree(const obj_rec* t) { return t && _qe_addr_check(reinterpret_cast<intptr_t>(t)); }

bool is_task_named(int32_t task, const char* name) {
  const task_entry* e = server_area().entry(task);
  return e && entry_name_is(*e, name);
}

// The desktop's task bar: full width, low, at the bottom, server-framed.
bool is_desktop_bar(const window_rec& w) {
  if (!is_task_named(w.task, "ZuDiveriz") || !valid_tree(w.tree)) return false;
  const DisplaySize screen = display_size();
  return w.y <= 0 && w.w >= screen.max_x + 1 && w.h < 50 && (w.tree->attr & kTreeOwnFrame);
}

bool refused(const window_rec& w, int32_t mode) {
  if (pointer_grab().active || test_state_flag(9) || test_state_flag(186)) return true;
  if (popup_open() && !test_state_flag(8) && (mode == 0 || mode == 1)) return true;
  return is_desktop_bar(w) || focus_busy() == 1 || test_state_flag(209);
}

void deactivate_others(const window_rec* w) {
  std::vector<int32_t> ids;  // the stack may change while windows deactivate
  for (const window_rec& o : window_stack())
    if (&o != w && valid_tree(o.tree) && o.focus_state == 1) ids.push_back(o.window);
  for (int32_t id : ids)
    if (window_rec* o = find_window_by_handle(id)) SetActiveWindow(o, 0);
}

// Hands the window's input object the same activation; whether it did.
bool activate_input(window_rec& w, int32_t mode) {
  obj_rec* in = w.active_input;
  if (test_state_flag(174) || !in || !valid_tree(w.tree) || !obj_is_visible(in)) return false;
  if (in->typ != 13 && (in->handle & kButtonMarked) && obj_is_button(in)) return false;
  const uint32_t state = w.tree->handle;
  const int32_t limit = drawing_state().clip_limit_on;
  drawing_state().clip_limit_on = 0;
  in->handle &= ~kTreeActive;
  SetActiveInputObject(in, mode);
  drawing_state().clip_limit_on = limit;
  w.tree->handle = mode == 1 ? state | kTreeActive : state;
  return true;
}

void trace_input(const window_rec& w) {
  const obj_rec* in = w.active_input;
  if (!in || !(in->handle & kTreeActive)) return;
  char line[64];
  std::snprintf(line, sizeof line, "SetActiveInputObject(%d,%d)", int(w.tree->name), int(in->name));
  write_protocol_line(line);
}

void trace_activation(const window_rec& w) {
  char line[320];
  char name[128];
  const task_entry* e = server_area().entry(w.task);
  name[0] = 0;
  if (e) entry_name(*e, name, sizeof name);
  write_protocol_line("\x0c" "SetActiveWindow()");
  std::snprintf(line, sizeof line, "Task: %s", name);
  write_protocol_line(line);
  const rsc_rec* r = current_rsc_rec();
  std::snprintf(line, sizeof line, "RSC: %d, \"%s\"", int(current_rsc()), r && r->name ? r->name : "");
  write_protocol_line(line);
  std::snprintf(line, sizeof line, "Window: Handle=%d, ID=%d", int(w.window), int(w.tree->name));
  write_protocol_line(line);
}

// The frame and title in the look of `mode`, where the server draws them.
void redraw_frame(window_rec& w, int32_t mode) {
  if (!(w.tree->attr & kTreeOwnFrame) && !test_state_flag(40)) return;
  void* copy = w.buffer_surface ? save_window_rec(&w) : nullptr;
  const bool through_buffer = w.tree->attr & 0x1000;
  const int32_t web = test_state_flag(278);
  if (through_buffer) clear_state_flag(278);
  int32_t drawn = -1, task = -1;
  (void)draw_window_frame(copy ? 1 : 0, &w, mode, &drawn, &task);
  if (through_buffer && web) set_state_flag(278);
  if (copy) (void)flush_shadow_display(&w, nullptr, 1);
}

// Keeps the current task and resource as the caller had them.
struct KeepCurrent {
  int32_t task = current_task();
  int32_t resource = current_rsc();
  ~KeepCurrent() {
    set_current_task(task);
    make_resource_current(resource);
  }
};

// What an activation changes of the drawing state and puts back: the 3D
// shades, the covered-window flag and state flags 13, 14 and 164.
struct KeepDrawing {
  int32_t light = drawing_state().light_shade, dark = drawing_state().dark_shade;
  int32_t covered = drawing_state().covered_window;
  int32_t flags[3] = {test_state_flag(13), test_state_flag(14), test_state_flag(164)};
  void shades() const {
    drawing_state().light_shade = light;
    drawing_state().dark_shade = dark;
  }
  ~KeepDrawing() {
    drawing_state().covered_window = covered;
    const int numbers[3] = {13, 14, 164};
    for (int i = 0; i < 3; ++i) flags[i] ? set_state_flag(numbers[i]) : clear_state_flag(numbers[i]);
  }
};

// The per-task drawing records of the current task and the window's task:
// the drawing may change them, the caller finds them as they were. A task
// that ended meanwhile is left ended.
struct KeepTaskRecords {
  struct One {
    int32_t task, resource;
    TaskForms forms;
  };
  One kept[2];
  explicit KeepTaskRecords(int32_t window_task)
      : kept{{window_task, resource_of(window_task), task_forms(window_task)},
             {current_task(), resource_of(current_task()), task_forms(current_task())}} {}
  static int32_t resource_of(int32_t task) {
    const task_entry* e = server_area().attached() ? server_area().entry(task) : nullptr;
    return e ? e->current_resource : -1;
  }
  ~KeepTaskRecords() {
    for (const One& k : kept) {
      task_entry* e = server_area().attached() ? server_area().entry(k.task) : nullptr;
      if (!e || e->pid == -1) continue;
      e->current_resource = k.resource;
      std::copy(std::begin(k.forms.saved), std::end(k.forms.saved), task_forms(k.task).saved);
    }
  }
};

bool in_tree(const obj_rec* o, const window_rec& w) { return o && valid_tree(w.tree) && find_window_of_obj(o) == &w; }

// Deactivation: the mouse-over look and the caret leave the window.
void leave_window(const window_rec& w) {
  if (in_tree(mouse_over_object(), w)) track_mouse_over(nullptr);
  if (caret_record().owner && caret_record().owner == w.tree) cursor_blink(nullptr, kCaretStop);
}

}  // namespace

void trace_window_activation(const window_rec& w) {
  if (!valid_tree(w.tree)) return;
  trace_activation(w);
  trace_input(w);
  write_protocol_line("\x9d" "SetActiveWindow() done");
}

int32_t& task_active_window(int32_t task) {
  static std::vector<int32_t> table;
  static int32_t none = 0;
  if (task < 0 || task >= 4096) return none = 0;
  if (size_t(task) >= table.size()) table.resize(size_t(task) + 1, 0);
  return table[size_t(task)];
}

int32_t& last_active_window() {
  static int32_t window = 0;
  return window;
}
obj_rec* active_window_object() {
  const window_rec* w = last_active_window() ? find_window_by_handle(last_active_window()) : nullptr;
  return w && valid_tree(w->tree) ? w->tree : nullptr;
}

int32_t& focus_busy() {
  static int32_t v = 0;
  return v;
}
int32_t& activation_running() {
  static int32_t v = 0;
  return v;
}
int32_t& popup_open() {
  static int32_t v = 0;
  return v;
}

int32_t active_window_pid() {
  // A bottom record, where the stack has one, stands for no window.
  const std::vector<window_rec>& s = window_stack();
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i].focus_state != 1 || !s[i].window) continue;
    const task_entry* e = server_area().entry(s[i].task);
    return e ? e->pid : -1;
  }
  return -1;
}

void post_activate_event(const window_rec* w, int32_t mode, int32_t previous_pid) {
  if ((mode != 0 && mode != 1) || !w || !valid_tree(w->tree) || popup_open()) return;
  if (!(w->tree->handle & kTreeActivateEvents)) return;
  const int32_t tree = w->tree->name;
  (void)post_task_event(w->task, tree, kEventFocusWindowChanged, 0, -1, -1, -1, mode, previous_pid, tree, 0);
}

int32_t SetActiveWindow(window_rec* w, int32_t mode) {
  // Callers' activations are noted for tests to follow; the nested ones
  // that deactivate the other windows are not.
  static int32_t depth = 0;
  if (depth == 0) note_form_open_call("SetActiveWindow", {w ? w->window : 0, mode});
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } nested;
  if (!w || refused(*w, mode)) return 0;  // no record: nothing to change
  const int32_t previous_pid = active_window_pid();
  const int32_t running = activation_running();
  KeepDrawing drawing;
  drawing_state().covered_window = 0;
  if (mode == 1) {
    if (valid_tree(w->tree) && (w->tree->handle & kTreeNoActivate)) return 0;
    deactivate_others(w);
  } else if (mode == 0) {
    leave_window(*w);
  }
  if (!valid_tree(w->tree) || w->focus_state > 1 || !test_state_flag(60)) return 0;
  window_rec* target = w;
  if (mode == 1 && (w->flags & kWindowActivateParent)) {
    if (window_rec* parent = find_window_by_handle(w->parent)) {
      target = parent;
      target->focus_state = 1;
      task_active_window(target->task) = target->window;
    }
  } else if (mode == 0 || mode == 1) {
    clear_state_flag(164);
    w->focus_state = mode;
  }
  KeepCurrent keep;
  KeepTaskRecords records(target->task);
  struct Env {
    draw_env* env = alloc_env();
    ~Env() { free_env(env); }
  } env;
  (void)select_object_window(target->tree);
  make_resource_current(target->resource);
  set_draw_origin(0, 0);
  const DisplaySize screen = display_size();
  set_clip_xywh(0, 0, screen.max_x + 1, screen.max_y + 1);
  if (mode == 1) trace_activation(*target);
  activation_running() = 1;
  redraw_frame(*target, mode);
  if (!drawing_state().clip_limit_on) (void)httpd_msg(target->window, 10, target->window);
  drawing.shades();
  if (mode != 0 && mode != 1) {
    activation_running() = running;
    return 0;
  }
  if (mode == 1) task_active_window(w->task) = target->window;
  const int32_t target_id = target->window;
  post_activate_event(target, mode, previous_pid);
  // Queuing the event can end a task that is gone, windows and all.
  if (!(target = find_window_by_handle(target_id))) {
    activation_running() = running;
    return 0;
  }
  if (mode == 0) {
    leave_window(*target);
    if ((target->flags & kConfinement) && test_state_flag(77) && test_state_flag(78))
      for (int f : {160, 80, 77, 79}) clear_state_flag(f);
  }
  const bool handed = activate_input(*target, mode);
  if (mode == 1) {
    last_active_window() = target->window;
    if (valid_tree(target->tree)) (void)select_obj_font(target->tree, target->tree->color, -1);
    if (!handed) trace_input(*target);
    write_protocol_line("\x9d" "SetActiveWindow() done");
  } else if (last_active_window() == target->window) {
    last_active_window() = 0;
  }
  activation_running() = running;
  return 0;
}

}  // namespace qe
