// The HMI window stack: the open windows, bottom first, each with its bound
// window variables and the descriptions of its objects; opening and closing
// them with their program lists, and ending the programs started inside them.
#include <utility>
#include <string>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/caption_text.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"

namespace qe::hmi {

namespace {

std::vector<hmi_window_entry>& stack() {
  static std::vector<hmi_window_entry> s;
  return s;
}

// Project window flags.
constexpr uint32_t kMovable = 0x100, kMovableWhenSmaller = 0x200, kNotMovable = 0x400, kMaximized = 0x800;
// Open and close flags.
constexpr int32_t kMirror = 0x20000, kNoBinding = 0x40000, kOwnDialog = 0x80000;
constexpr int32_t kHandlingMovable = 512;
constexpr int32_t kEntryOwnDialog = 4;
constexpr int32_t kCloseEvent = -8;
constexpr int kTaskWaitMs = 5000, kEndWaitMs = 3000;

hmi_window* project_window_of(int32_t resource_id, int32_t window_id) {
  hmi_project* p = runtime().current_project;
  for (int32_t i = 0; p && p->windows && i < p->window_count; ++i) {
    hmi_window& w = p->windows[i];
    if (w.window_id == window_id && (w.resource_id == resource_id || w.resource_id == -1)) return &w;
  }
  return nullptr;
}

bool contains_point(const qe_monitor_area& a, int x, int y) {
  return x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height;
}

// The work area of the monitor that holds the point; the first one when none does.
bool work_area_at(int x, int y, qe_monitor_area* out) {
  int n = 0;
  qe_monitor_area* areas = qe_get_monitor_areas(&n);
  if (!areas) return false;
  *out = areas[0];
  for (int i = 0; i < n; ++i)
    if (contains_point(areas[i], x, y)) {
      *out = areas[i];
      break;
    }
  qe_free(areas);
  return true;
}

void mirror_count() {
  // The table takes 8 bytes.
  hmi_value n{};
  n.s32 = static_cast<int32_t>(stack().size());
  hmi_gui_set_value("HMI.WindowCount", &n);
}

void run_list(const char* what, int32_t count, program_action* actions) {
  if (count <= 0 || !actions) return;
  qe_write_protoA("\fHMI_Do%sActions(%d)", what, count);
  int32_t window = -1;
  run_program_actions(count, actions, &window);
  qe_write_protoA("\x9dHMI_Do%sActions() done", what);
}

// Whether `object` is `outer` or lies inside it, by the objects' parent links.
bool inside(const hmi_window_entry& e, int32_t object, int32_t outer) {
  const auto* objects = static_cast<const Object*>(e.objects);
  for (int guard = 0; guard <= e.object_count && object >= 0; ++guard) {
    if (object == outer) return true;
    int32_t parent = -1;
    for (int32_t i = 0; objects && i < e.object_count; ++i)
      if (objects[i].name == object) parent = objects[i].refer_to_obj;
    if (parent == object) break;
    object = parent;
  }
  return false;
}

void end_task(int32_t pid) {
  // A task just started may not be registered yet.
  int index = qe_is_task(pid);
  for (int waited = 0; (index < 0 || index >= qe_get_max_tasks()) && waited < kTaskWaitMs; waited += 50) {
    qe_tsleep(50);
    index = qe_is_task(pid);
  }
  if (index < 0 || index >= qe_get_max_tasks()) return;
  qe_write_protoA("KillEmbeddedTask(%d)", pid);
  const int sent = qe_send_task_event(pid, kCloseEvent);
  if (sent >= 0) {
    const uint32_t start = static_cast<uint32_t>(qe_get_ticks());
    bool ended = false;
    while (static_cast<uint32_t>(qe_get_ticks()) - start < static_cast<uint32_t>(kEndWaitMs)) {
      if (qe_is_task(pid) < 0) {
        ended = true;
        break;
      }
      HMI_UpdateVariables(0);
    }
    if (!ended && qe_is_task(pid) < 0) ended = true;
    if (!ended) qe_write_protoA("Termination of %d failed", pid);
  }
  qe_write_protoA("\x9dKill()=%d, done", sent);
}

void kill_tasks(hmi_window_entry& e, int32_t object) {
  // Copied first: the display kept alive meanwhile may change the stack.
  std::vector<hmi_embedded_task> tasks(e.tasks, e.tasks + (e.tasks ? e.task_count : 0));
  hmi_window_entry probe = e;
  for (const hmi_embedded_task& t : tasks) {
    if (t.pid == 0 || t.pid == -1) continue;
    if (object != -1 && !inside(probe, t.object_id, object)) continue;
    end_task(t.pid);
  }
  for (hmi_window_entry& now : stack())
    if (now.window_id == probe.window_id && now.resource_id == probe.resource_id) {
      if (now.tasks) qe_free(now.tasks);
      now.tasks = nullptr;
      now.task_count = 0;
    }
}

void free_entry(hmi_window_entry& e) {
  hmi_drop_display_entries(e.resource_id, e.window_id, -1);
  HMI_FreeVariables(&e.variables, &e.variable_count);
  if (e.objects) qe_free(e.objects);
  if (e.tasks) qe_free(e.tasks);
  e = hmi_window_entry{};
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API hmi_window_entry* hmi_window_stack(int32_t* count) {
  if (count) *count = static_cast<int32_t>(stack().size());
  return stack().data();
}

QE_API hmi_window_entry* hmi_push_window(int32_t resource_id, int32_t window_id, intptr_t form_handle) {
  hmi_window_entry e{};
  e.resource_id = resource_id;
  e.window_id = window_id;
  e.form_handle = form_handle;
  stack().push_back(e);
  return &stack().back();
}

QE_API void hmi_pop_window(void) {
  auto& s = stack();
  if (s.empty()) return;
  free_entry(s.back());
  s.pop_back();
}

QE_API hmi_window_entry* hmi_find_window(int32_t window_id) {
  const int rsc = qe_rs_name();
  for (hmi_window_entry& e : stack())
    if (e.window_id == window_id && e.resource_id == rsc) return &e;
  return nullptr;
}

QE_API int HMI_OpenWindow(int32_t window_id, int32_t flags) {
  qe_write_protoA("\fHMI_OpenWindow(%d,0x%x)", window_id, flags);
  Runtime& rt = runtime();
  const int32_t rsc = qe_rs_name();
  hmi_window* w = project_window_of(rsc, window_id);
  const uint32_t wflags = w ? w->flags : 0;
  if (!rt.task_name.empty() && stack().empty()) qe::set_caption_text(window_id, -1, rt.task_name);
  int movable = -1;  // -1: left as the form has it
  if (wflags & kMaximized) {
    int x = 0, y = 0, buttons = 0, d = 0, e = 0;
    qe_mouse_info(QE_MOUSEINFO_ALWAYS | QE_MOUSEINFO_ABSOLUTE, -1, &x, &y, &buttons, &d, &e);
    qe_monitor_area a{};
    if (work_area_at(x, y, &a)) qe_change_obj_size(window_id, -1, a.x, a.y, a.width, a.height, 64);
  } else if (wflags & kNotMovable) {
    movable = 0;
  } else if (wflags & kMovable) {
    movable = 1;
  }
  const int form = qe_form_draw_ext(window_id, -1, 0x8000);
  if (form == -1) {
    qe_write_protoA("\x9dHMI_OpenWindow() done, return=%d", 0);
    return 0;
  }
  if (wflags & kMovableWhenSmaller) {
    int x = 0, y = 0, width = 0, height = 0;
    qe_get_obj_size(window_id, -1, &x, &y, &width, &height);
    qe_monitor_area a{};
    movable = work_area_at(x + width / 2, y + height / 2, &a) && width < a.width && height < a.height ? 1 : 0;
  }
  if (movable != -1) qe_set_handling(window_id, -1, kHandlingMovable, movable);

  hmi_window_entry* e = hmi_push_window(rsc, window_id, form);
  if (flags & kOwnDialog) e->flags |= kEntryOwnDialog;
  e->project_window = w;
  const long index = static_cast<long>(stack().size()) - 1;
  if ((flags & kMirror) && rt.window_mirroring) {
    char name[64];
    std::snprintf(name, sizeof name, "HMI.Resource%ld", index);
    const char* project = hmi_project_name(rsc);
    hmi_gui_set_text(name, project ? project : "");
    std::snprintf(name, sizeof name, "HMI.Window%ld", index);
    hmi_value id{};
    id.s32 = window_id;
    hmi_gui_set_value(name, &id);
    mirror_count();
  }
  if (w) run_list("Initial", w->initial_count, w->initial);
  // The initial list may have opened or closed windows: the new entry is
  // bound only while it is still on top.
  if (!(flags & kNoBinding) && !stack().empty()) {
    hmi_window_entry& top = stack().back();
    if (top.window_id == window_id && top.resource_id == rsc) HMI_InitWindowVariables(&top);
  }
  qe_write_protoA("\x9dHMI_OpenWindow() done, return=%d", 1);
  return 1;
}

QE_API int HMI_CloseWindow(int32_t window_id, int32_t flags) {
  Runtime& rt = runtime();
  hmi_window_entry* found = hmi_find_window(window_id);
  if (!found) return HMI_CheckError(HMI_ERR_WINDOW_NOT_SHOWN, XML_WindowIDToName(rt.current_project, window_id));
  auto& s = stack();
  size_t at = static_cast<size_t>(found - s.data());
  for (size_t i = s.size(); i-- > at;) {
    if (i >= s.size()) continue;
    kill_tasks(s[i], -1);
  }
  // The kill loop kept the display alive: find the entry again.
  found = hmi_find_window(window_id);
  if (!found) return static_cast<int>(s.size());
  at = static_cast<size_t>(found - s.data());
  qe_form_redraw(static_cast<int>(found->form_handle));
  if (found->window_id == rt.main_window_id && found->resource_id == rt.main_resource_id) rt.exit_flag = 1;
  // Taken off the stack first: the final lists run with the stack as it is after.
  std::vector<hmi_window_entry> closing(s.begin() + static_cast<std::ptrdiff_t>(at), s.end());
  s.resize(at);
  for (hmi_window_entry& e : closing) {
    if (e.project_window) run_list("Final", e.project_window->final_count, e.project_window->final);
    free_entry(e);
  }
  if ((flags & kMirror) && rt.window_mirroring) mirror_count();
  if (s.empty()) return 0;
  hmi_select_project_resource(s.back().resource_id);
  HMI_InitWindowVariables(&s.back());
  return static_cast<int>(s.size());
}

QE_API void HMI_CloseWindowsAbove(int32_t window_id, int32_t flags) {
  hmi_window_entry* e = hmi_find_window(window_id);
  if (!e) return;
  auto& s = stack();
  const size_t at = static_cast<size_t>(e - s.data());
  if (at + 1 >= s.size()) return;
  HMI_CloseWindow(s[at + 1].window_id, flags);
}

QE_API void hmi_kill_embedded_tasks(int32_t window_id, int32_t object_id) {
  hmi_window_entry* e = hmi_find_window(window_id);
  if (e) kill_tasks(*e, object_id);
}

}  // extern "C"
