#include "server/forms/window_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/core/pointer_grab.h"
#include "server/core/pointer_hover.h"
#include "server/core/request_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_stack_paths.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/diff_draw.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/forms/resize_layout.h"
#include "server/core/window_commands.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/theme_styles.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/pictures/display_images.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"
#include "server/win32/desktop_icons.h"
#include "server/win32/draw_targets.h"
#include "server/win32/cursors.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int kFlagInPlace = 18;
constexpr int kFlagMenuBar = 13;
constexpr int kFlagCaptionFrame = 14;
constexpr int kFlagForceResize = 312;
constexpr int kFlagDiffDrawing = 55;
constexpr int kFlagKeepActive = 209;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kElementsThemedFrame = 0x1000;
constexpr int32_t kDrawnKind = 13;
constexpr int32_t kGroupScan = 10;
constexpr int32_t kGroupedWindowsLooked = 50;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

window_rec* record_at(int32_t index) {
  auto& stack = window_stack();
  return index >= 0 && size_t(index) < stack.size() ? &stack[size_t(index)] : nullptr;
}

int32_t index_of(const window_rec* w) { return int32_t(w - window_stack().data()); }

const task_entry* entry_of(int32_t task) { return server_area().attached() ? server_area().entry(task) : nullptr; }

bool same_process(int32_t a, int32_t b) {
  if (a == b) return true;
  const task_entry* ea = entry_of(a);
  const task_entry* eb = entry_of(b);
  return ea && eb && ea->pid != -1 && ea->pid == eb->pid;
}

obj_rec* object_numbered(obj_rec* tree, int32_t number) {
  if (!valid(tree)) return nullptr;
  for (obj_rec* o = tree; o->typ != QE_END_OF_TREE; ++o)
    if (o != tree && o->name == number) return o;
  return nullptr;
}

// The window title for the trace, 8-bit, at most 199 bytes.
void trace_title(const window_rec& w, int32_t index, char* out, size_t size) {
  if (!valid(w.tree)) {
    std::snprintf(out, size, "%d:ICON", int(index));
    return;
  }
  const char16_t* text = get_obj_text_ptr(w.tree);
  std::string narrow;
  for (const char16_t* p = text; p && *p && narrow.size() < size; ++p) narrow += *p < 0x100 ? char(*p) : '?';
  std::snprintf(out, size, "%d:\"%s\"", int(index), narrow.c_str());
}

struct TaskLists {
  TaskWindowList* lists = nullptr;
  int32_t tasks = 0;
};
TaskLists& task_lists() {
  static TaskLists l;
  return l;
}

bool update_running = false;

// The pointer capture is let go while a window is redrawn and taken back
// afterwards; a capture by the window of the task that grabbed the pointer
// stays.
class CaptureAside {
 public:
  CaptureAside() {
    platform::Display* d = screen_state().display.get();
    const platform::WindowId held = d ? d->capture() : platform::kNoWindow;
    if (!held) return;
    const window_rec* w = find_window_by_handle(int32_t(held));
    if (pointer_grab().active && w && w->task == pointer_grab().task) return;
    d->release_capture();
    released_ = held;
  }
  ~CaptureAside() {
    platform::Display* d = screen_state().display.get();
    if (released_ && d) d->capture_pointer(released_);
  }
  CaptureAside(const CaptureAside&) = delete;
  CaptureAside& operator=(const CaptureAside&) = delete;

 private:
  platform::WindowId released_ = platform::kNoWindow;
};

}  // namespace

bool task_is_named(int32_t task, std::u16string_view name) {
  const task_entry* e = entry_of(task);
  if (!e || e->pid == -1) return false;
  const size_t n = std::find(e->name, e->name + 128, u'\0') - e->name;
  return std::u16string_view(e->name, n) == name;
}

namespace {
std::map<int32_t, TaskForms>& all_task_forms() {
  static std::map<int32_t, TaskForms> forms;
  return forms;
}
}  // namespace

TaskForms& task_forms(int32_t task) { return all_task_forms()[task]; }

void free_window_members(window_rec* w) {
  if (!w) return;
  mem_free(w->area_record);
  w->area_record = nullptr;
  for (void*& m : w->members) {
    mem_free(m);
    m = nullptr;
  }
  w->children.clear();
  for (WindowAttachment& a : w->attachments) mem_free(a.owned);
  w->attachments.clear();
  if (w->shadow) end_shadow_drawing(0, static_cast<shadow_handle*>(w->shadow));
  w->shadow = nullptr;
  free_image_cache(w);
}

void move_child_windows(window_rec* parent) {
  if (!parent || !valid(parent->tree) || !parent->area_record) return;
  const int32_t parent_index = index_of(parent);
  const std::vector<ChildWindow> children = parent->children;
  for (const ChildWindow& c : children) {
    window_rec* p = record_at(parent_index);
    if (!p || c.window == 0 || c.window == -1) continue;
    obj_rec* holder = object_numbered(p->tree, c.object);
    window_rec* child = find_window_by_handle(c.window);
    if (!holder || !child || !valid(child->tree)) continue;
    const QeRect client = static_cast<const area_rec*>(p->area_record)->rect[kAreaClient];
    const int32_t x = client.x + holder->x, y = client.y + client.h + holder->y;
    const int32_t w = holder->width, h = holder->height;
    if (x == child->x && y == child->y && w == child->w && h == child->h) continue;
    draw_env* env = alloc_env();
    const int32_t saved_rsc = current_rsc();
    make_resource_current(child->resource);
    obj_rec* tree = child->tree;
    const int32_t task = child->task;
    const bool same_size = w == child->w && h == child->h;
    set_window_size(tree, x, y, w, h);
    tree->x = x, tree->y = y, tree->width = w, tree->height = h;
    if (same_size) {
      (void)update_window_geometry(tree);
    } else {
      (void)diff_draw(tree, task);
    }
    make_resource_current(saved_rsc);
    free_env(env);
  }
}

int32_t update_window_geometry(obj_rec* tree) {
  window_rec* found = valid(tree) ? find_window_of_obj(tree) : nullptr;
  if (!found) return -1;
  if (update_running) return 0;
  update_running = true;
  const int32_t index = index_of(found);
  draw_env* env = alloc_env();
  const int32_t saved_task = current_task(), saved_rsc = current_rsc();
  (void)select_object_window(tree);
  auto* areas = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
  if (areas) {
    if (test_state_flag(kFlagCaptionFrame)) tree->attr |= kAttrGeometryTaken;
    calc_window_areas(tree, areas);
    DrawingState& s = drawing_state();
    const ScreenState& screen = screen_state();
    window_rec* w = record_at(index);
    const QeRect own = areas->rect[kAreaObject];
    const bool whole_screen =
        own.x == 0 && own.y == 0 && own.w == screen.width_1 + 1 && own.h == screen.height_1 + 1;
    s.clip_limit = whole_screen ? QeRect{} : QeRect{w->x, w->y, w->w, w->h};
    const QeRect client = areas->rect[kAreaClient];
    bool resized = client.w != tree->width || client.h != tree->height;
    if (!resized || test_state_flag(kFlagForceResize)) {
      set_state_flag(kFlagInPlace);
      if (test_state_flag(kFlagCaptionFrame)) {
        // The platform frame holds no menu bar here (menus are drawn by the
        // server), so the height never becomes the sizing border's.
        w->x = client.x, w->y = client.y, w->w = client.w, w->h = client.h;
        const int32_t caption = style_caption_height(nullptr, tree->structur);
        if (!test_state_flag(kFlagMenuBar) && (tree->elements & kElementsThemedFrame) && caption > 0)
          w->h += caption;
      } else if (tree->attr & kAttrMaximised) {
        show_window(platform::WindowId(w->window), platform::ShowCommand::Maximize);
      } else {
        const QeRect outer = areas->rect[kAreaObject];
        const int32_t old_w = w->w, old_h = w->h;
        if (platform::Display* d = screen.display.get())
          (void)d->set_geometry(platform::WindowId(w->window),
                                platform::Rect::from_xywh(outer.x, screen.height_1 + 1 - outer.y - outer.h, outer.w,
                                                          outer.h));
        calc_window_areas(tree, areas);
        const QeRect again = areas->rect[kAreaObject];
        w->x = again.x, w->y = again.y, w->w = again.w, w->h = again.h;
        if (w->w != old_w || w->h != old_h) (void)httpd_msg(w->window, 9, 0);
      }
      resized = false;
    }
    clear_state_flag(kFlagInPlace);
    if (!w->area_record) w->area_record = mem_alloc(long(sizeof(area_rec)));
    if (w->area_record) *static_cast<area_rec*>(w->area_record) = *areas;
    (void)select_window_area(tree, 0);
    if (resized) {
      set_state_flag(kFlagInPlace);
      make_resource_current(w->resource);
      (void)diff_draw(tree, current_task());
      clear_state_flag(kFlagInPlace);
    }
    TaskForms& f = task_forms(current_task());
    f.saved[0] = int16_t(s.origin_x), f.saved[1] = int16_t(s.origin_y);
    f.saved[2] = int16_t(s.clip.x), f.saved[3] = int16_t(s.clip.y);
    f.saved[4] = int16_t(s.clip.w), f.saved[5] = int16_t(s.clip.h);
    mem_free(areas);
  }
  set_current_task(saved_task);
  make_resource_current(saved_rsc);
  update_running = false;
  free_env(env);
  move_child_windows(record_at(index));
  return 0;
}

int32_t regenerate_window(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) {
  window_rec* rec = record_at(index);
  if (rec && !valid(rec->tree) && rec->icon_kind) return draw_desktop_icon(index);
  if (!rec || !valid(rec->tree)) return 0;
  if (x == -1 && y == -1 && w == -1 && h == -1) {
    const int32_t saved = error_word;
    const int32_t r = diff_draw(rec->tree, current_task());
    error_word = saved;
    return r;
  }
  QeRect r{x, y, w, h};
  if (w <= 0 || h <= 0) {
    r = {rec->x, rec->y, rec->w, rec->h};
    const DrawingState& s = drawing_state();
    if (s.clip_limit_on && !intersect_rects(r, s.clip_limit, &r)) return 0;
  }
  if (r.w <= 0 || r.h <= 0) return 0;
  const bool trace = server_protocol_on();
  if (trace) {
    char title[200];
    trace_title(*rec, index, title, sizeof title);
    char line[320];
    std::snprintf(line, sizeof line, "regenerate_window(%s,x=%d,y=%d,w=%d,h=%d)", title, int(r.x), int(r.y),
                  int(r.w), int(r.h));
    write_protocol_line(line);
  }
  redraw_window_rect(r, index, get_window_buffer_mode(rec->tree));
  if (trace) write_protocol_line("regenerate_window() done");
  return 0;
}

obj_rec* tree_being_redrawn = nullptr;

namespace {

void redraw_with_capture_aside(window_rec* rec, int32_t index, const QeRect& r) {
  const CaptureAside capture;
  DrawingState& s = drawing_state();
  s.covered_window = 0;
  const DisplaySize size = display_size();
  s.clip_on = 1;
  set_clip_xywh(0, 0, size.max_x + 1, size.max_y + 1);
  (void)select_window_dc(platform::WindowId(rec->window));
  set_draw_origin(0, 0);
  s.clip_limit = r;
  s.clip_limit_on = 1;
  if (valid(rec->tree) && rec->focus_state != 2) {
    const int32_t task = rec->task, tree = rec->tree_number;
    set_current_task(task);
    make_resource_current(rec->resource);
    (void)form_draw(tree, task, -1, 0, -1);
    rec = record_at(index);
    if (rec && rec->focus_state == 1 && !test_state_flag(kFlagKeepActive)) {
      rec->focus_state = 0;
      (void)SetActiveWindow(rec, 1);
      rec->focus_state = 1;
    }
  }
  s.clip_limit_on = 0;
}

}  // namespace

void redraw_window_rect(const QeRect& r, int32_t index, int32_t keep_target) {
  window_rec* rec = record_at(index);
  if (!rec) return;
  const int32_t saved_error = error_word;
  obj_rec* const saved_redrawn = tree_being_redrawn;
  if (!keep_target) tree_being_redrawn = rec->tree;
  draw_env* env = alloc_env();
  DrawingState& s = drawing_state();
  s.target_window_index = index;
  s.covered_window = size_t(index) + 1 < window_stack().size() ? 1 : 0;
  set_clip_xywh(r.x, r.y, r.w, r.h);
  if (visible_rects(r.x, r.y, r.w, r.h, index) <= 0) {
    free_env(env);
    tree_being_redrawn = saved_redrawn;
    return;
  }
  const int32_t saved_task = current_task(), saved_rsc = current_rsc();
  const int32_t saved_cursor = current_cursor();
  redraw_with_capture_aside(rec, index, r);
  set_current_task(saved_task);
  make_resource_current(saved_rsc);
  free_env(env);
  // The drawing may have changed the pointer shape.
  if (saved_cursor != -1) set_cursor_form(saved_cursor);
  else process_hover();
  error_word = saved_error;
  tree_being_redrawn = saved_redrawn;
}

void remember_task_window(const window_rec* w) {
  if (!w || w->task < 0) return;
  TaskLists& l = task_lists();
  if (!l.lists) {
    const int32_t tasks = server_area().attached() ? server_area().tasks() : 0;
    if (tasks <= 0) return;
    l.lists = static_cast<TaskWindowList*>(mem_alloc(long(tasks) * long(sizeof(TaskWindowList))));
    if (!l.lists) return;
    l.tasks = tasks;
  }
  if (w->task >= l.tasks) return;
  TaskWindowList& list = l.lists[w->task];
  // A full list keeps its ten; the next form drawing starts it anew.
  if (list.count >= kRememberedWindows) return;
  list.window[list.count++] = w->window;
}

const TaskWindowList* task_window_list(int32_t task) {
  const TaskLists& l = task_lists();
  return l.lists && task >= 0 && task < l.tasks ? &l.lists[task] : nullptr;
}

void reset_task_window_list(int32_t task) {
  TaskLists& l = task_lists();
  if (l.lists && task >= 0 && task < l.tasks) l.lists[task].count = 0;
}

bool forget_task_window(int32_t task, int32_t window) {
  TaskLists& l = task_lists();
  if (!l.lists || task < 0 || task >= l.tasks) return false;
  TaskWindowList& list = l.lists[task];
  int32_t* end = list.window + std::min(list.count, kRememberedWindows);
  int32_t* it = std::find(list.window, end, window);
  if (it == end) return false;
  std::copy(it + 1, end, it);
  --list.count;
  return true;
}

void remove_child_window(int32_t window) {
  for (window_rec& w : window_stack()) {
    auto it = std::find_if(w.children.begin(), w.children.end(),
                           [window](const ChildWindow& c) { return c.window == window; });
    if (it != w.children.end()) w.children.erase(it);
  }
}

int32_t notify_desktop(int32_t task_or_window, int32_t kind) {
  const int32_t current = current_task();
  if (current == 0 || task_is_named(current, u"ZuDiveriz")) return 0;
  if (test_state_flag(kFlagDiffDrawing) || drawing_state().clip_limit_on) return 0;
  int32_t task = task_or_window;
  if (kind == kDrawnKind) {
    const window_rec* w = find_window_by_handle(task_or_window);
    if (!w) return 0;
    task = w->task;
    platform::WindowId grouped[kGroupScan];
    if (get_task_windows(task_or_window, grouped, kGroupScan) != 1) return 0;
  }
  const int32_t desktop = find_desktop_task();
  if (desktop <= 0 || task_is_named(task, u"QeClock") || task_is_named(task, u"DeRizOde")) return 0;
  post_task_event(desktop, task, kWindowChangesEvent, -1, task, -1, -1, kind, 0, 0, 0);
  return 0;
}

namespace {

// Step 1: the record that stands for the handle, or -1 when none.
int32_t grouping_task(int32_t window, const window_rec** start) {
  *start = nullptr;
  const auto& stack = window_stack();
  for (size_t tries = 0; tries <= stack.size(); ++tries) {
    const window_rec* w = find_window_by_handle(window);
    if (w && (valid(w->tree) || (w->flags & kWindowModal)) && w->task >= 0) {
      *start = w;
      return w->task;
    }
    for (const auto& [t, f] : all_task_forms())
      if (window && (f.first_window == window || f.main_window == window)) return t;
    const window_rec* owned = nullptr;
    for (const window_rec& r : stack)
      if (r.parent == window && r.window != window) owned = &r;
    if (!owned) return -1;
    window = owned->window;
  }
  return -1;
}

bool chain_reaches(const window_rec& w, const std::vector<int32_t>& collected) {
  int32_t owner = w.parent;
  for (size_t steps = 0; steps < window_stack().size() && owner && owner != -1; ++steps) {
    if (std::find(collected.begin(), collected.end(), owner) != collected.end()) return true;
    const window_rec* next = find_window_by_handle(owner);
    if (!next || next->parent == next->window) return false;
    owner = next->parent;
  }
  return false;
}

int32_t collect(int32_t window, platform::WindowId* out, int32_t n, bool again) {
  const window_rec* start = nullptr;
  const int32_t task = grouping_task(window, &start);
  if (task < 0) return 0;
  auto& stack = window_stack();
  const int32_t root = root_task_of(task);
  size_t first = stack.size();
  for (size_t i = 0; i < stack.size() && first == stack.size(); ++i)
    if (stack[i].task == root && valid(stack[i].tree)) first = i;
  for (size_t i = 0; i < stack.size() && first == stack.size(); ++i)
    if (stack[i].task == task) first = i;
  std::vector<int32_t> collected;
  for (size_t i = first; i < stack.size() && int32_t(collected.size()) < n; ++i) {
    window_rec& w = stack[i];
    if (w.parent == w.window && w.window) w.parent = -1;
    if (!w.window) continue;
    if (same_process(w.task, root) || chain_reaches(w, collected)) collected.push_back(w.window);
  }
  if (!again && !collected.empty()) {
    const window_rec* lead = find_window_by_handle(collected.front());
    if (lead && (lead->flags & 0x12) == 0x12 && lead->parent > 0) return collect(lead->parent, out, n, true);
  }
  for (size_t i = 0; i < collected.size() && out; ++i) out[i] = platform::WindowId(collected[i]);
  return int32_t(collected.size());
}

}  // namespace

int32_t get_task_windows(int32_t window, platform::WindowId* out, int32_t n) {
  if (n <= 0) return 0;
  return collect(window, out, n, false);
}

bool form_redraw_window_of_current_task(int32_t task) {
  const ServerArea& a = server_area();
  const char* args = a.attached() ? a.arguments(task) : nullptr;
  const window_rec* current = record_at(drawing_state().target_window_index);
  if (!args || !current || !current->window) return false;
  int32_t window = 0;
  std::memcpy(&window, args, sizeof window);
  platform::WindowId grouped[kGroupedWindowsLooked];
  const int32_t n = get_task_windows(current->window, grouped, kGroupedWindowsLooked);
  return std::find(grouped, grouped + n, platform::WindowId(window)) != grouped + n;
}

}  // namespace qe
