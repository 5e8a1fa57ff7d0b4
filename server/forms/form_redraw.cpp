#include "server/core/pointer_hover.h"
#include "server/forms/form_redraw.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "library/core/heap.h"
#include "platform/display.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/win32/pointer_proc.h"
#include "server/core/command_table.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/pending_press.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/button_event.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/forms/gestures.h"
#include "server/forms/object_event.h"
#include "server/core/special_keys.h"
#include "server/forms/standin_focus.h"
#include "server/vector/gbox/animation_list.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_forms.h"
#include "server/forms/window_ops.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/standin_object_changes.h"
#include "server/render/gradient_record.h"
#include "server/render/gradients.h"
#include "server/render/object_geometry.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/text/caret.h"
#include "server/text/font_cache.h"
#include "server/web/web_display.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/pointer_poll.h"
#include "server/win32/windows.h"
#include "server/text/lists/cell_editor.h"

namespace qe {
namespace {

constexpr int kFlagNoCursorStop = 39;
constexpr int kFlagActivation = 60;
constexpr int kFlagFrameRestore = 14;
constexpr int kFlagKeepLayout = 9;
constexpr int kFlagNoDesktop = 15;
constexpr int kFlagSoftKeyboardOff = 310;
constexpr int32_t kFocusModalDrawn = 3;
constexpr int32_t kTaskWindowsLooked = 50;
constexpr uint32_t kTreeActivateEvents = 0x100000;
constexpr uint32_t kAttrFocus = 0x400;
constexpr uint32_t kAttrDefaultMark = 0x1000000;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kFlagsAnyConfine = 0xff0000;
constexpr uint32_t kFlagsGaveAttr2 = 0x1000000, kFlagsGaveAttr200 = 0x2000000;
constexpr uint32_t kAttrModalTree = 0x100000;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

int32_t index_of(int32_t window) {
  const window_rec* w = find_window_by_handle(window);
  return w ? int32_t(w - window_stack().data()) : -1;
}

window_rec* at(int32_t index) {
  auto& s = window_stack();
  return index >= 0 && size_t(index) < s.size() ? &s[size_t(index)] : nullptr;
}

// What the close changes and puts back at its end.
struct Saved {
  int32_t resource = current_rsc();
  int32_t covered = drawing_state().covered_window;
  int32_t task = current_task();
  int32_t keep_bitmaps = keep_bitmaps_window();
  obj_rec* mouse_over = mouse_over_object();
  int32_t pid = active_window_pid();
  bool pressed = pending_press() != nullptr;
  int32_t font_height = 0, font_type = 0, text_colour = 0, text_background = 0;
};

// The soft keyboard's field survives the close of the keyboard's window.
struct KeptEditField {
  EditFieldRecord* copy = nullptr;
  ~KeptEditField() { put_back(); }
  void keep() {
    copy = static_cast<EditFieldRecord*>(mem_alloc(long(sizeof(EditFieldRecord))));
    if (!copy) return;  // reported; closed without keeping the field
    *copy = edit_field_record();
    edit_field_record().text = nullptr;
  }
  void put_back() {
    if (!copy) return;
    EditFieldRecord& r = edit_field_record();
    if (r.text && r.text != copy->text) checked_free(r.text);
    r = *copy;
    mem_free(copy);
    copy = nullptr;
  }
};

window_rec* topmost_focused() {
  auto& s = window_stack();
  for (size_t i = s.size(); i-- > 0;)
    if (s[i].focus_state == 1) return &s[i];
  return nullptr;
}

// The stack may start with a bottom record that stands for no window.
int32_t find_index(int32_t window, int32_t task) {
  auto& s = window_stack();
  if (window != -1) return index_of(std::abs(window));
  for (size_t i = s.size(); i-- > 0;)
    if (s[i].task == task && s[i].window) return int32_t(i);
  return -1;
}

bool in_remembered_list(int32_t task, int32_t window) {
  const TaskWindowList* list = task_window_list(task);
  if (!list) return false;
  return std::find(list->window, list->window + list->count, window) != list->window + list->count;
}

int32_t close(int32_t window, bool check_remembered);

// Windows owned by this one close first; other tasks hear of theirs.
void close_owned(int32_t handle) {
  for (size_t guard = 0; guard < 256; ++guard) {
    const int32_t index = index_of(handle);
    if (index < 0) return;
    auto& s = window_stack();
    int32_t owned = 0;
    for (size_t i = s.size(); i-- > size_t(index) + 1;)
      if (std::abs(s[i].parent) == handle && s[i].window != handle) owned = s[i].window;
    if (!owned) return;
    window_rec* o = find_window_by_handle(owned);
    const int32_t owner_task = at(index)->task;
    if (o->task != owner_task) {
      remember_task_window(o);
      (void)post_task_event(o->task, kEventWindowClosed, kEventWindowClosed, 0, -1, -1, -1, owned, 0, 0, 0);
    }
    // Queuing the event may have ended a task that was gone: look again.
    if (!(o = find_window_by_handle(owned))) continue;
    const RscScope scope;
    make_resource_current(o->resource);
    if (close(owned, false) != 0) return;  // never loops on a window that stays
  }
}

void notify_focus_lost(const window_rec& w, int32_t pid) {
  if (w.focus_state != 1 || !valid(w.tree) || !(w.tree->handle & kTreeActivateEvents) || exclusive_window()) return;
  const int32_t tree = w.tree->name;
  (void)post_task_event(w.task, tree, kEventFocusWindowChanged, 0, -1, -1, -1, 0, pid, tree, 0);
}

// A list's in-place edit tree goes with the window.
void drop_edit_tree(const obj_rec* list) {
  RscGlobals& g = rsc();
  if (!g.lists || list->structur < 0 || list->structur >= g.list_count) return;
  free_cell_editor(&g.lists[list->structur]);
}

// Objects give back what the window made of them.
void release_objects(window_rec& w) {
  obj_rec* head = w.tree;
  const bool scaled = w.flags & kWindowScaled;
  for (obj_rec* o = head; o->typ != QE_END_OF_TREE; ++o) {
    if (scaled) o->x = o->design_rect[0], o->y = o->design_rect[1], o->width = o->design_rect[2],
                o->height = o->design_rect[3];
    o->attr &= ~kAttrFocus;
    if (is_button_like(o->typ)) o->attr &= ~kAttrDefaultMark;
    if (o->typ == QE_BITMAP && !keep_bitmaps_window()) release_object_bitmap(o);
    if (o->typ == QE_L_BOX) drop_edit_tree(o);
  }
}

// The platform may have maximised the window without the tree hearing of it.
bool zoomed(const window_rec& w) {
  platform::Display* d = screen_state().display.get();
  const auto st = d && w.window ? d->state(platform::WindowId(w.window)) : std::nullopt;
  return st && st->maximized;
}

void tidy_tree(window_rec& w) {
  const RscScope scope;
  make_resource_current(w.resource);
  auto& s = window_stack();
  for (const window_rec& r : s)
    if (!valid(r.tree) && r.window) queue_delayed_redraw(r.window);
  obj_rec* head = w.tree;
  if ((head->attr & kAttrMaximised) || zoomed(w)) {
    set_state_flag(kFlagFrameRestore);
    (void)restore_window(&w);
    clear_state_flag(kFlagFrameRestore);
  }
  if (!test_state_flag(kFlagKeepLayout)) release_objects(w);
  obj_rec* over = mouse_over_object();
  if (over && find_window_of_obj(over) == &w) forget_mouse_over();
}

void free_members(window_rec& w) {
  if (valid(w.tree))
    for (obj_rec* o = w.tree; o->typ != QE_END_OF_TREE; ++o)
      if (o->typ == QE_G_BOX) gbox_free_cache(o);
  remove_child_window(w.window);
  window_rec* r = find_window_by_handle(w.window);
  if (!r) return;
  free_window_members(r);
  if (valid(r->tree)) {
    if (r->flags & kFlagsGaveAttr2) r->tree->attr |= 0x2;
    if (r->flags & kFlagsGaveAttr200) r->tree->attr |= 0x200;
  }
  if (r->flags & kWindowModal) clear_state_flag(kFlagModalOpen);
  if (r->buffer_surface) free_window_buffer(r);
}

// The window drawn into after the close: the closed task's topmost, else
// the one below the lowest modal window, else the top.
void select_next(int32_t closed_task) {
  auto& s = window_stack();
  if (s.empty()) return;
  size_t pick = s.size();
  for (size_t i = s.size(); i-- > 0 && pick == s.size();)
    if (s[i].task == closed_task && s[i].window) pick = i;
  for (size_t i = 1; i < s.size() && pick == s.size(); ++i)
    if (valid(s[i].tree) && (s[i].tree->attr & kAttrModalTree) && s[i].tree->event_mode == 0) pick = i - 1;
  if (pick == s.size()) pick = s.size() - 1;
  window_rec& w = s[pick];
  drawing_state().target_window_index = int32_t(pick);
  if (!valid(w.tree)) {
    (void)select_window_dc(platform::WindowId(w.window));
    return;
  }
  (void)select_object_window(w.tree);
  (void)select_window_area(w.tree, 1);
  const DrawingState& d = drawing_state();
  TaskForms& f = task_forms(w.task);
  f.saved[0] = int16_t(d.origin_x), f.saved[1] = int16_t(d.origin_y);
  f.saved[2] = int16_t(d.clip.x), f.saved[3] = int16_t(d.clip.y);
  f.saved[4] = int16_t(d.clip.w), f.saved[5] = int16_t(d.clip.h);
}

void restore_drawing(const Saved& saved) {
  DrawingState& d = drawing_state();
  d.text_colour = saved.text_colour, d.text_background = saved.text_background;
  (void)LoadFont(std::max(saved.font_height, 8), nullptr, saved.font_type);
  d.font_height = saved.font_height, d.font_type = saved.font_type;
}

// Steps after the record has gone; `owner` is the closed window's owner.
void after_close(const Saved& saved, int32_t closed_task, int32_t owner, bool was_under_pointer) {
  DrawingState& d = drawing_state();
  d.clip_limit_on = 0;
  set_state_flag(kFlagActivation);
  set_current_task(saved.task);
  d.covered_window = saved.covered;
  select_next(closed_task);
  closing_window() = 0;
  make_resource_current(saved.resource);
  restore_drawing(saved);
  (void)poll_pointer_state();
  if (!topmost_focused())
    if (window_rec* o = find_window_by_handle(owner)) o->focus_state = 1;
  obj_rec* over = mouse_over_object();
  if (over != saved.mouse_over) forget_mouse_over();
  if (over != saved.mouse_over || was_under_pointer) process_hover();
}

void tell_desktop(int32_t noted_task, int32_t count) {
  if (test_state_flag(kFlagKeepLayout) || test_state_flag(kFlagNoDesktop) || count > 1) return;
  if (noted_task >= 0) task_forms(noted_task).first_window = 0;
  (void)notify_desktop(noted_task, 14);
  if (const window_rec* f = topmost_focused()) (void)notify_desktop(f->task, 7);
}

bool caller_is_desktop(int32_t task) { return task_is_named(task, u"ZuDiveriz"); }

int32_t refuse(int32_t task) {
  if (!caller_is_desktop(task)) error_word = kUnknownWindowError;
  return -1;
}

int32_t close(int32_t window, bool check_remembered) {
  Saved saved;
  const int32_t task = saved.task;
  if (check_remembered && window > 0 && in_remembered_list(task, window)) {
    (void)forget_task_window(task, window);
    return 0;
  }
  if (!test_state_flag(kFlagNoCursorStop)) {
    const window_rec* f = topmost_focused();
    if (f && window != -1 && f->window == std::abs(window)) {
      cursor_blink(nullptr, kCaretStop);
      show_tooltip(0);
    }
    if (mouse_over_object()) track_mouse_over(nullptr);
  }
  // A gesture under way ends with the window, except in editing mode 3.
  if (dispatch_state().editing_mode != 3) reset_gesture();
  release_pressed_object();
  const DrawingState& ds = drawing_state();
  saved.font_height = ds.font_height, saved.font_type = ds.font_type;
  saved.text_colour = ds.text_colour, saved.text_background = ds.text_background;

  int32_t index = find_index(window, task);
  KeptEditField kept;
  if (window_rec* w = at(index);
      w && is_keyboard_task(w->task) && w->task == task && !test_state_flag(kFlagSoftKeyboardOff))
    kept.keep();
  const int32_t handle = index >= 0 ? at(index)->window : 0;
  if (handle) close_owned(handle);
  if (window < -1) keep_bitmaps_window() = handle;
  index = handle ? index_of(handle) : -1;
  window_rec* w = at(index);
  if (!w || (!valid(w->tree) && w->focus_state != kFocusModalDrawn)) {
    keep_bitmaps_window() = saved.keep_bitmaps;
    return refuse(task);
  }
  // The record may move while windows close: it is found again by handle.
  const PointerPosition pointer = pointer_position();
  const bool under_pointer = window_at_point(pointer.x, pointer.y) == handle;
  remove_window_animations(handle);
  drawing_state().target_window_index = index_of(handle);
  w = find_window_by_handle(handle);
  if (w->window != task_forms(task).main_window) closing_window() = handle;
  const int32_t freed_resource = (w->flags & kWindowDialog) ? w->resource : -1;
  if ((w->flags & kFlagsAnyConfine) && test_state_flag(77) && test_state_flag(78))
    for (int f : {77, 79, 80, 160}) clear_state_flag(f);
  notify_focus_lost(*w, saved.pid);
  // Queuing an event can end a task that is gone, windows and all.
  if (!(w = find_window_by_handle(handle))) return 0;
  const int32_t owner = std::abs(w->parent);
  if (window_rec* o = owner && owner != handle ? find_window_by_handle(owner) : nullptr)
    task_forms(o->task).focused = o->window;
  if (window == -1) {
    window_rec& top = window_stack().back();
    if (top.focus_state == kFocusModalDrawn && top.task == w->task && top.window != handle) {
      (void)close(top.window, false);
      handle_special_key(0x10000);
    }
  }
  w = find_window_by_handle(handle);
  if (!w) return refuse(task);
  EditFieldRecord& field = edit_field_record();
  if (field.object && valid(w->tree) && find_window_of_obj(field.object) == w) {
    if (field.text) checked_free(field.text);
    field = EditFieldRecord{};
  }
  if (valid(w->tree) && !exclusive_window()) tidy_tree(*w);

  platform::WindowId grouped[kTaskWindowsLooked];
  const int32_t count = get_task_windows(handle, grouped, kTaskWindowsLooked);
  const window_rec* first = count > 0 ? find_window_by_handle(int32_t(grouped[0])) : nullptr;
  const int32_t noted_task = first ? first->task : w->task;
  w = find_window_by_handle(handle);
  DrawingState& d = drawing_state();
  const int32_t left = std::max(w->x - 1, 0);
  d.clip_limit = QeRect{left, w->y, w->w + 1, w->h};
  d.clip_limit_on = 1;
  const int32_t closed_task = w->task;
  free_members(*w);

  WindowRecords& records = window_records();
  records.keep_for_reuse = count == 1 || handle == exclusive_window();
  delete_window_entry(index_of(handle));
  task_forms(closed_task).first_window = 0;
  (void)CloseWindow(platform::WindowId(handle));
  records.keep_for_reuse = false;
  TaskForms& tf = task_forms(closed_task);
  if (count <= 1 && !test_state_flag(kFlagKeepLayout) && !test_state_flag(kFlagNoDesktop)) {
    // A main window that still has a record is another task's business.
    if (tf.main_window && tf.main_window != handle && !find_window_by_handle(tf.main_window))
      (void)CloseWindow(platform::WindowId(tf.main_window));
    tf.main_window = 0;
  }
  after_close(saved, closed_task, owner, under_pointer);
  tell_desktop(noted_task, count);
  keep_bitmaps_window() = saved.keep_bitmaps;
  if (freed_resource >= 0) (void)rs_free(freed_resource, closed_task);
  // A press noted while the window closed goes; one from before stays.
  if (pending_press() && !saved.pressed) clear_pressed_obj();
  return 0;
}

}  // namespace

int32_t& closing_window() {
  static int32_t v = 0;
  return v;
}
int32_t& keep_bitmaps_window() {
  static int32_t v = 0;
  return v;
}

void delete_window_entry(int32_t index) {
  auto& s = window_stack();
  if (index < 0 || size_t(index) >= s.size()) return;
  free_gradient(current_gradient);
  const int32_t task = s[size_t(index)].task, window = s[size_t(index)].window;
  free_task_fonts(task);
  for (const window_rec& r : s)
    if (r.tree && !valid(r.tree)) free_task_fonts(r.task);
  s.erase(s.begin() + index);
  (void)httpd_msg(window, 16, window);
}

int32_t form_redraw(int32_t window) { return close(window, true); }

void close_task_windows(int32_t task) {
  auto& s = window_stack();
  for (size_t guard = 0; guard < 1024; ++guard) {
    size_t i = s.size();
    while (i-- > 0 && s[i].task != task) {}
    if (i >= s.size()) return;
    const int32_t window = s[i].window;
    const int32_t saved = error_word;
    if (!window || close(window, false) != 0)
      if (window_rec* w = window ? find_window_by_handle(window) : &s[i]) {
        free_window_members(w);
        delete_window_entry(int32_t(w - s.data()));
      }
    error_word = saved;
  }
}

namespace handlers {

int32_t form_redraw(Call& call) { return qe::form_redraw(call.arg[0]); }

}  // namespace handlers
}  // namespace qe
