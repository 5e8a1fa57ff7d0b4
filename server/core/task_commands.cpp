#include "server/core/task_commands.h"

#include "server/core/api_area_server.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

// A window of the display that no client task's record shows: the hidden
// server window, a tooltip or another pop-up of the server's own.
bool is_server_window(int32_t id) {
  platform::Display* d = screen_state().display.get();
  if (id <= 0 || !d || !d->state(platform::WindowId(id))) return false;
  const window_rec* w = find_window_by_handle(id);
  return !w || w->task <= 0;
}

// The task an id names: the task of a record with that handle, else the live
// task with that process id (-1 the one served); -1 when none is found here.
int32_t task_named_by(int32_t id, int32_t served) {
  if (const window_rec* w = find_window_by_handle(id)) return w->task;
  if (id == -1) return served;
  ServerArea& area = server_area();
  if (!area.attached()) return -1;
  for (int32_t t = 0; t < area.tasks(); ++t)
    if (const task_entry* e = area.entry(t); e && e->pid != -1 && e->pid == id) return t;
  return -1;
}

// Keeps requests from being served while a task's windows are raised.
class RaiseInProgress {
 public:
  RaiseInProgress() : saved_(serving_states().raise_in_progress) { serving_states().raise_in_progress = true; }
  ~RaiseInProgress() { serving_states().raise_in_progress = saved_; }
  RaiseInProgress(const RaiseInProgress&) = delete;
  RaiseInProgress& operator=(const RaiseInProgress&) = delete;

 private:
  bool saved_;
};

}  // namespace

int32_t raise_task(int32_t id) {
  if (is_server_window(id)) {
    screen_state().display->set_focus(platform::WindowId(id));
    return id;
  }
  const int32_t served = current_task();
  const int32_t task = task_named_by(id, served);
  int32_t result;
  {
    RaiseInProgress raising;
    result = raise_task_window(id);
  }
  set_current_task(served);
  if (result != 0 || task < 0) return result;
  const int32_t active = last_active_window();
  const window_rec* w = active ? find_window_by_handle(active) : nullptr;
  return w && w->task == task ? active : result;
}

}  // namespace qe

namespace qe::handlers {

int32_t raise_task(Call& call) { return qe::raise_task(call.arg[0]); }

}  // namespace qe::handlers
