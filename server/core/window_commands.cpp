#include "server/core/window_commands.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "server/core/focus_rules.h"
#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack_op.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"

namespace qe {
namespace {

constexpr uint32_t kMaximised = 0x40;  // tree attr
constexpr uint32_t kShown = 0x100000;
constexpr int kRaising = 179;          // state flag while a raise runs the window path
constexpr int32_t kMaxTaskWindows = 50;
constexpr int32_t kMinimised = 2;      // focus state

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

task_entry* live_entry(int32_t task) {
  task_entry* e = server_area().attached() ? server_area().entry(task) : nullptr;
  return e && e->pid != -1 ? e : nullptr;
}

bool named(const task_entry& e, std::u16string_view name) {
  const size_t n = std::find(e.name, e.name + 128, u'\0') - e.name;
  return std::u16string_view(e.name, n) == name;
}

int32_t task_of_pid(int32_t pid) {
  if (pid == -1 || !server_area().attached()) return -1;
  for (int32_t t = 0; t < server_area().tasks(); ++t)
    if (const task_entry* e = live_entry(t); e && e->pid == pid) return t;
  return -1;
}

int32_t index_of(const window_rec* w) { return w ? int32_t(w - window_stack().data()) : -1; }

// Runs the window path for a record with the raise marker set.
void run_window_path(int32_t index) {
  set_state_flag(kRaising);
  window_stack_op(1, index);
  clear_state_flag(kRaising);
}

// The task's last window from its window list; 0 without one.
int32_t last_listed_window(int32_t task) {
  const TaskWindowList* list = task_window_list(task);
  if (!list || list->count <= 0) return 0;
  return list->window[std::min(list->count, kRememberedWindows) - 1];
}

// The last (topmost) window grouped with `window` (its task's window list); 0 none.
int32_t last_grouped_window(int32_t window) {
  platform::WindowId ids[kMaxTaskWindows];
  const int32_t n = get_task_windows(window, ids, kMaxTaskWindows);
  return n > 0 ? int32_t(ids[n - 1]) : 0;
}

bool any_focused() {
  for (const window_rec& w : window_stack())
    if (w.focus_state == 1) return true;
  return false;
}

// Restores the task being served on every way out.
class ServedTask {
 public:
  ServedTask() : task_(current_task()) {}
  ~ServedTask() { set_current_task(task_); }
  ServedTask(const ServedTask&) = delete;
  ServedTask& operator=(const ServedTask&) = delete;
  int32_t task() const { return task_; }

 private:
  int32_t task_;
};

// Process id (-1 the served task's) to a slot; remote ids above 0xffffff go
// through the served task's link owner.
int32_t task_of_id(int32_t id, int32_t served) {
  const task_entry* own = live_entry(served);
  const int32_t pid = id == -1 ? (own ? own->pid : -1) : id;
  int32_t task = task_of_pid(pid);
  if (task < 0 && uint32_t(pid) > 0xffffff && own) {
    const int32_t owner = task_of_pid(own->link_owner);
    if (owner > 0) task = task_of_pid(pid - (owner << 24));
  }
  return task;
}

}  // namespace

int32_t& task_last_focus(int32_t task) {
  static std::unordered_map<int32_t, int32_t> last;
  return last[task];
}

int32_t manage_window(int32_t window, int32_t code) {
  ServedTask served;
  window_rec* w = find_window_by_handle(window);
  if (!w) {
    error_word = kManageWindowUnknown;
    return -1;
  }
  const int32_t index = index_of(w);
  const bool maximised = valid(w->tree) && (w->tree->attr & kMaximised);
  switch (code) {
    case -9:
      if (!maximised) window_stack_op(10, index);
      break;
    case -29:
      if (maximised) window_stack_op(10, index);
      break;
    case -21:
      window_stack_op(11, index);
      break;
    case -10:
      window_stack_op(12, index);
      break;
    default:
      break;
  }
  return window;
}

int32_t raise_task_window(int32_t id) {
  if (test_state_flag(kRaising) || exclusive_window()) return -1;
  ServedTask served;
  window_rec* named_rec = find_window_by_handle(id);
  if (!named_rec) named_rec = find_window_by_handle(id & 0x00ffffff);
  if (named_rec) {
    task_last_focus(named_rec->task) = named_rec->window;
    run_window_path(index_of(named_rec));
    return 0;
  }
  const int32_t task = task_of_id(id, served.task());
  if (task < 0) return -1;
  auto& stack = window_stack();
  int32_t topmost = -1;
  for (int32_t i = int32_t(stack.size()) - 1; i >= 1 && topmost < 0; --i)
    if (stack[size_t(i)].task == task) topmost = i;
  if (topmost < 0) return -1;
  const int32_t last = last_grouped_window(stack[size_t(topmost)].window);
  if (!last) return 0;
  window_rec* target = find_window_by_handle(last);
  if (!target || target == &stack[0]) return 0;
  const bool on_top = target == &stack.back();
  task_entry* entry = live_entry(task);
  if (on_top && entry && entry->display_state && !named(*entry, u"QeKeyboard")) return 0;
  for (window_rec& w : stack) {
    if (&w == target || w.focus_state != 1) continue;
    SetActiveWindow(&w, 0);
    if (task_entry* e = live_entry(w.task)) e->display_state = 0;
  }
  if (entry) entry->display_state = 1;
  if (on_top && !any_focused()) {
    SetActiveWindow(target, 1);
  } else {
    run_window_path(index_of(target));
  }
  if (window_rec* focus = find_focus_window()) {
    focus->focus_state = 0;
    SetActiveWindow(focus, 1);
  } else {
    for (window_rec& w : window_stack())
      if (w.window == last) SetActiveWindow(&w, 1);
  }
  return 0;
}

int32_t task_is_desktop(int32_t task) {
  const task_entry* e = live_entry(task);
  return e && named(*e, u"ZuDiveriz") ? 1 : 0;
}

int32_t find_desktop_task() {
  if (!server_area().attached()) return -1;
  for (int32_t t = 1; t < server_area().tasks(); ++t)
    if (task_is_desktop(t)) return t;
  return -1;
}

int32_t task_has_visible_window(int32_t window) {
  const window_rec* w = find_window_by_handle(window);
  if (!w) return 0;
  int32_t looked = 0;
  for (const window_rec& r : window_stack()) {
    if (r.task != w->task || !r.window) continue;
    if (++looked > kMaxTaskWindows) break;
    if (obj_is_live(r.tree) && r.focus_state != kMinimised) return 1;
  }
  return 0;
}

int32_t find_root_task(int32_t task, int32_t* window, int32_t* slot) {
  if (window) *window = 0;
  if (slot) *slot = task;
  const task_entry* e = live_entry(task);
  if (!e) return 0;
  int32_t root = task;
  for (int32_t steps = 0;; ++steps) {
    if (steps > server_area().tasks()) return 0;  // a loop in the parent ids
    const int32_t parent = task_of_pid(live_entry(root)->parent);
    if (parent < 0 || parent == root) break;
    root = parent;
  }
  if (slot) *slot = root;
  const int32_t main = task_forms(root).main_window;
  const window_rec* w = find_window_by_handle(main);
  if (!w || w->icon_kind == kPrivateIcon || w->icon_kind == kPublicIcon) return 0;
  if (window) *window = main;
  return 1;
}

int32_t root_task_of(int32_t task) {
  int32_t slot = task;
  find_root_task(task, nullptr, &slot);
  return slot;
}

int32_t is_taskbar_obj(int32_t task, int32_t resource, const obj_rec* object) {
  if (!task_is_desktop(task) || !valid(object) || object->name != 0) return 0;
  const rsc_rec* r = rsc_slot(resource);
  return r && r->name && std::strcmp(r->name, "QeTaskbar") == 0 ? 1 : 0;
}

int32_t redirect_to_modal(int32_t index) {
  auto& stack = window_stack();
  if (index <= 0 || index >= int32_t(stack.size())) return index;
  const int32_t last = last_listed_window(stack[size_t(index)].task);
  const window_rec* w = find_window_by_handle(last);
  if (!w) return -1;
  return (w->flags & kWindowModal) ? index_of(w) : index;
}

int32_t is_top_of_task(int32_t index) {
  auto& stack = window_stack();
  if (index < 0 || index >= int32_t(stack.size())) return 0;
  if (index == int32_t(stack.size()) - 1) return 1;
  const window_rec& w = stack[size_t(index)];
  const TaskWindowList* list = task_window_list(w.task);
  if (list && list->count >= 2) {
    const window_rec* last = find_window_by_handle(last_listed_window(w.task));
    if (last && (last->flags & kWindowModal)) return last == &w ? 1 : 0;
  }
  int32_t first = 0, modal = 0;
  find_modal_window(&first, &modal);
  if (modal < int32_t(stack.size()) && index == modal - 1) return 1;
  return (w.flags & kWindowTaskTop) && !(w.flags & kWindowAttached) ? 1 : 0;
}

}  // namespace qe

namespace qe::handlers {

int32_t manage_window(Call& call) { return qe::manage_window(call.arg[0], call.arg[1]); }

}  // namespace qe::handlers
