#include "server/forms/new_design.h"

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/design_colors.h"
#include "server/core/design_load.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/pending_press.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/diff_draw.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/client_args.h"
#include "server/objects/resources.h"
#include "server/objects/standin_object_changes.h"
#include "server/web/web_display.h"
#include "server/win32/display_open.h"
#include "server/win32/system_colors.h"

namespace qe {
namespace {

constexpr int kFlagDesignLoaded = 84;
constexpr int kFlagWebInit = 236;
constexpr int kFlagWebMode = 277;
constexpr int kFlagSwitching = 103;
constexpr int32_t kFocusMinimised = 2;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// Loads the file into the design record: a record made for the load goes again.
void load(const char* name) {
  const bool temporary = !design_record();
  if (temporary && !create_design_record()) return;
  if (load_design_file_checked(name) == 1) {
    apply_design_colors();
    set_state_flag(kFlagDesignLoaded);
  }
  if (temporary) release_design_record();
}

obj_rec* first_main_menu(obj_rec* head) {
  for (obj_rec* o = head; o->typ != QE_END_OF_TREE; ++o)
    if (o->typ == QE_MAIN_MENU) return o;
  return nullptr;
}

void redraw_tree(int32_t window, area_rec& work) {
  window_rec* w = find_window_by_handle(window);
  if (!w) return;
  set_current_task(w->task);
  make_resource_current(w->resource);
  calc_window_areas(w->tree, &work);
  if (w->area_record) *static_cast<area_rec*>(w->area_record) = work;
  if (obj_rec* menu = first_main_menu(w->tree)) (void)update_menu_bar(menu);
  (void)diff_draw(w->tree, w->task);
}

// A platform window of another kind takes the new look when shown again.
void reshow(int32_t window) {
  platform::Display* d = screen_state().display.get();
  if (!d) return;
  d->show(platform::WindowId(window), platform::ShowCommand::Hide);
  d->show(platform::WindowId(window), platform::ShowCommand::ShowNoActivate);
}

void redraw_all(area_rec& work) {
  // Top down; for a browser's redraw bottom up, so that each window it
  // creates lies over those it has. Records may move while they redraw.
  const bool web = test_state_flag(kFlagWebMode);
  std::vector<int32_t> windows;
  const auto& s = window_stack();
  for (size_t k = 0; k < s.size(); ++k) {
    const size_t i = web ? k : s.size() - 1 - k;
    if (s[i].window && (s[i].icon_kind == 0 || web)) windows.push_back(s[i].window);
  }
  for (int32_t id : windows) {
    window_rec* w = find_window_by_handle(id);
    if (!w) continue;
    if (w->icon_kind) {
      // A desktop icon has nothing to redraw: the browser only needs it.
      (void)httpd_msg(id, 1, 0);
      continue;
    }
    if (w->buffer_surface) free_window_buffer(w);
    if (valid(w->tree)) {
      if (w->focus_state != kFocusMinimised) redraw_tree(id, work);
    } else if (!w->tree) {
      reshow(id);
    }
  }
}

void tell_input_method_tasks() {
  ServerArea& a = server_area();
  if (!a.attached() || test_state_flag(kFlagWebMode)) return;
  for (int32_t t = 1; t < a.tasks(); ++t)
    if (task_is_named(t, u"ZaRAV")) (void)post_task_event(t, 0, kEventDesignChanged, 0, -1, -1, -1, 0, 0, 0, 0);
}

}  // namespace

int32_t new_design(const char* name) {
  const bool named = name && *name;
  if (named && !design_file_exists(name)) {
    error_word = kDesignAccessError;
    return -1;
  }
  if (!named && !test_state_flag(kFlagWebMode) && task_is_named(current_task(), u"ViZuduz")) {
    set_state_flag(kFlagWebInit);
    set_state_flag(kFlagWebMode);
    return 0;
  }
  // Without its work record the switch is not begun: the design in force stays.
  auto* work = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
  if (!work) return -1;
  const int32_t task = current_task(), resource = current_rsc();
  if (named) load(name);
  apply_system_colors();
  (void)httpd_msg(-1, 29, 0);
  set_state_flag(kFlagSwitching);
  redraw_all(*work);
  tell_input_method_tasks();
  clear_state_flag(kFlagSwitching);
  if (test_state_flag(kFlagWebMode)) (void)httpd_msg(-1, 40, 0);
  drawing_state().target_window_index = int32_t(window_stack().size()) - 1;
  set_current_task(task);
  make_resource_current(resource);
  error_word = -1;
  clear_pressed_obj();
  clear_state_flag(kFlagWebMode);
  mem_free(work);
  return 0;
}

void new_design(int32_t) { (void)new_design(static_cast<const char*>(nullptr)); }

namespace handlers {

int32_t new_design(Call& call) {
  if (!call.arg[0]) return qe::new_design(static_cast<const char*>(nullptr));
  std::string name;
  // A name that does not lie in the task's own area is no file it can have.
  if (!client_text(call, call.arg[0], &name)) {
    error_word = kDesignAccessError;
    return -1;
  }
  return qe::new_design(name.c_str());
}

}  // namespace handlers
}  // namespace qe
