#include "server/forms/form_draw.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "server/core/api_area_server.h"
#include "server/core/focus_rules.h"
#include "server/core/key_windows.h"
#include "library/core/heap.h"
#include "server/core/pointer_hover.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/core/tooltip_window.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/web/web_display.h"
#include "server/web/web_state.h"
#include "server/forms/activation.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/placement.h"
#include "server/forms/button_event.h"
#include "server/forms/resize_layout.h"
#include "server/core/modal_focus.h"
#include "server/core/window_commands.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/style_box.h"
#include "server/forms/window_frames.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/background_holes.h"
#include "server/render/object_colors.h"
#include "server/render/object_geometry.h"
#include "server/render/redraw_state.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/vector/cover_rects.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/standin_win32.h"
#include "server/win32/window_style.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int32_t kFormLeavesFocus = 0x100;
constexpr uint32_t kAttrCentre = 0x2;
constexpr uint32_t kAttrMenuBar = 0x8;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kAttrHidden = 0x100;
constexpr uint32_t kAttrCascade = 0x200;
constexpr uint32_t kAttrServerFrame = 0x800;
constexpr uint32_t kAttrOwnBuffer = 0x1000;
constexpr uint32_t kAttrModal = 0x100000;
constexpr uint32_t kHandleResizable = 0x40000;
constexpr uint32_t kHandleDialogue = 0x200;
constexpr int16_t kElementMenu = 0x1000;
constexpr int16_t kElementSizeBox = 0x20;
constexpr int16_t kElementMaximise = 0x4;
constexpr int16_t kElementMinimise = 0x2000;
constexpr int kFlagMenuBar = 13;
constexpr int kFlagPlatformFrame = 14;
constexpr int kFlagSelectionList = 15;
constexpr int kFlagPlatformFrames = 40;
constexpr int kFlagDiffDrawing = 55;
constexpr int kFlagNoSortDraw = 59;
constexpr int kFlagSurfaceMaking = 182;
constexpr int kFlagFullScreen = 296;
constexpr int32_t kTitleUnits = 220;
constexpr int32_t kGroupedWindows = 50;
constexpr uint8_t kMark = kFlagACopied;
constexpr int kSavedFlags[] = {13, 14, 32, 34, 135, 164, 182, 253};

int32_t form_error(int line, int32_t error) {
  error_word = (kFormDrawModule << 24) | (line << 8) | error;
  return 0;
}

bool trace_on() { return test_state_flag(kFlagFormProtocol) != 0; }

void trace_result(bool region, int32_t result) {
  if (!trace_on()) return;
  char line[64];
  if (region)
    std::snprintf(line, sizeof line, "\x9d" "form_draw_region() done");
  else if (result)
    std::snprintf(line, sizeof line, "\x9d" "form_draw() = 0x%x", unsigned(result));
  else
    std::snprintf(line, sizeof line, "\x9d" "form_draw() = 0");
  write_protocol_line(line);
}

// The state flags and drawing values put back at the end.
class SavedState {
 public:
  SavedState() : s_(drawing_state()) {
    for (size_t i = 0; i < std::size(kSavedFlags); ++i) flags_[i] = test_state_flag(kSavedFlags[i]);
  }
  ~SavedState() {
    for (size_t i = 0; i < std::size(kSavedFlags); ++i)
      flags_[i] ? (void)set_state_flag(kSavedFlags[i]) : (void)clear_state_flag(kSavedFlags[i]);
    DrawingState& now = drawing_state();
    now.clip_limit = s_.clip_limit;
    now.clip_limit_on = s_.clip_limit_on;
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  const DrawingState& before() const { return s_; }

 private:
  DrawingState s_;
  std::array<int, std::size(kSavedFlags)> flags_{};
};

bool has_visible_main_menu(const obj_rec* head) {
  for (const obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->typ == QE_MAIN_MENU && !(o->attr & kAttrHidden)) return true;
  return false;
}

std::u16string window_text(const obj_rec* head) {
  if (head->text < 0) return {};
  const char16_t* t = get_obj_text_ptr(head);
  return t ? std::u16string(t) : std::u16string();
}

int32_t window_colour(const obj_rec* head) {
  if (head->color != 255) return head->color;
  return design_window_color();
}

// A window whose tree is still a valid record.
bool live_tree(const obj_rec* tree) { return tree && _qe_addr_check(reinterpret_cast<intptr_t>(tree)); }

int32_t task_window_count(int32_t task) {
  int32_t n = 0;
  for (const window_rec& w : window_stack())
    if (w.task == task && w.window && live_tree(w.tree)) ++n;
  return n;
}

// Whether the window is a modal window of the stack.
bool modal_in_stack(int32_t window) {
  const window_rec* w = find_window_by_handle(window);
  return w && (w->flags & kWindowModal);
}

bool modal_tree(const obj_rec* tree) {
  return tree && _qe_addr_check(reinterpret_cast<intptr_t>(tree)) && (tree->attr & kAttrModal) &&
         tree->event_mode == 0;
}

// Where the new record goes: on top for modal windows and windows owned by
// one, else below the lowest modal window.
size_t insertion_point(obj_rec* head, int32_t owner, int32_t flags) {
  auto& stack = window_stack();
  const window_rec* o = find_window_by_handle(owner);
  if (o && modal_tree(o->tree)) head->attr |= kAttrModal;
  if (modal_tree(head) || (flags & kFormModal)) return stack.size();
  int32_t first = 0, second = 0;
  find_modal_window(&first, &second);
  return std::clamp<size_t>(size_t(std::max(second, 1)), 1, stack.size());
}

// Whether a record above `at` belongs to a task of the same process group as
// `task`: a window opened below it does not take over the group's focus.
bool below_own_group(size_t at, int32_t task) {
  const auto& stack = window_stack();
  const int32_t group = root_task_of(task);
  for (size_t i = at + 1; i < stack.size(); ++i)
    if (root_task_of(stack[i].task) == group) return true;
  return false;
}

// Blocks that must exist before anything is created: released on every way out.
struct WorkRecords {
  area_rec* areas = nullptr;
  design_style* private_style = nullptr;
  ~WorkRecords() {
    mem_free(areas);
    mem_free(private_style);
  }
};

uint32_t record_flags(const obj_rec* head, int32_t flags, const Placement& p) {
  uint32_t f = 0;
  if (head->attr & kAttrCentre) f |= 0x1000000;
  if (head->attr & kAttrCascade) f |= 0x2000000;
  if ((p.flags & kFormEmbedded) == kFormEmbedded) f |= 0x10;
  if (p.scaled) f |= kWindowScaled;
  if (flags & kFormModal) f |= uint32_t(flags & 0x4c);
  return f;
}

void clear_marks(obj_rec* head) {
  for (obj_rec* o = head; o->typ != QE_END_OF_TREE; ++o) o->flag_a &= uint8_t(~kMark);
}

// Draws the records after the window record; false when one failed.
bool draw_objects(obj_rec* head) {
  // The window record the visibility check places objects by: the nearest
  // first-object record before each, found on the way rather than per object.
  const obj_rec* window = head;
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->typ == QE_FIRSTOBJECT) window = o;
    if (o->refer_to_obj != -1 || (o->flag_a & kMark)) continue;
    if (o->typ == QE_SUB_MENU) continue;
    if (o->typ == QE_MAIN_MENU) {
      if (!(get_window_buffer_mode(head) & 2) && !test_state_flag(kFlagMenuBar) && obj_in_visible_parts(o, window))
        if (obj_draw_object(o, head) < 0) return false;
      continue;
    }
    if (o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX) o->v_step = o->h_step = -1;
    if (o->attr & kAttrHidden) continue;
    o->flag_a &= uint8_t(~1u);
    const DrawingState& s = drawing_state();
    if (s.origin_x == 0 && s.origin_y == 0) (void)select_window_area(head, 0);
    if (!obj_in_visible_parts(o, window)) continue;
    arm_background_hole(o);
    const int32_t drawn = obj_draw_object(o, head);
    settle_background_hole();
    if (drawn < 0) return false;
  }
  return true;
}


struct Drawing {
  int32_t tree = -1, task = 0, position = -1, flags = 0;
  bool region = false, open = false;
  obj_rec* head = nullptr;
  Placement placement;
  WorkRecords work;
  int32_t style = 0;
  bool focus = false;
  bool no_owner = false;
  bool keyboard_marker = false;  // the soft keyboard opens it beside the field it types into
  int32_t hidden_first = 0;      // the first window of a task whose windows are all hidden
  int32_t focus_window = 0;      // the window that stands for the focus while it opens
  int32_t chosen_owner = 0;      // the owner the focus choice found, 0 none
  int32_t activate_instead = 0;  // a window that keeps the focus and is activated at the end
  int32_t focus_kept = 0;        // another program's focused window this one leaves the focus with
  int32_t hover_window = 0;      // the owner whose highlight is set aside while the window opens
  obj_rec* hover_object = nullptr;
  std::u16string text;
};

int32_t task_pid(int32_t task) {
  const task_entry* e = server_area().attached() ? server_area().entry(task) : nullptr;
  return e ? e->pid : -1;
}

bool task_running(std::u16string_view name) {
  const ServerArea& a = server_area();
  for (int32_t t = 1; a.attached() && t < a.tasks(); ++t)
    if (task_is_named(t, name)) return true;
  return false;
}

// The tooltip's window, or one owned by it: opening it must not raise the
// task whose object is hovered.
bool for_tooltip(int32_t position) {
  if (tooltip_window() && position == tooltip_window()) return true;
  const rsc_rec* r = current_rsc_rec();
  return r && r->name && std::strcmp(r->name, kTooltipResource) == 0;
}

// Brings the caller's windows to the front; the resource stays current.
void raise_caller(const Drawing& d) {
  const int32_t pid = task_pid(d.task);
  if (pid == -1 || for_tooltip(d.position)) return;
  RscScope keep;
  (void)raise_task_window(pid);
}

bool top_is_modal() {
  const auto& stack = window_stack();
  return stack.size() > 1 && (stack.back().flags & kWindowModal);
}

// A modal window takes the focus back from a window opened beside it,
// unless the request being served opens it for a window of the caller's
// own process.
bool refocus_for(int32_t owner) {
  if (owner == -1 || !serving_states().executing) return true;
  const window_rec* w = find_window_by_handle(owner);
  return w && task_pid(w->task) != task_pid(current_task());
}

void settle_modal_focus(const Drawing& d) {
  if (drawing_state().clip_limit_on || test_state_flag(kFlagDiffDrawing)) return;
  if (test_state_flag(kFlagModalOpen) && !top_is_modal()) return;
  const int32_t owner = d.placement.host_window ? d.placement.host_window : d.position;
  if (!modal_in_stack(owner) && any_modal_window() && refocus_for(owner)) refocus_modal_window();
  clear_state_flag(kFlagMenuBar);
  clear_state_flag(kFlagPlatformFrame);
}

// A task whose windows are all hidden: its first window counts as a modal
// owner for the modal check only.
void settle_modal_focus_marked(const Drawing& d) {
  const window_rec* first = d.hidden_first ? find_window_by_handle(d.hidden_first) : nullptr;
  obj_rec* tree = first && live_tree(first->tree) ? first->tree : nullptr;
  const uint32_t had = tree ? tree->attr & kAttrModal : 0;
  if (tree) tree->attr |= kAttrModal;
  settle_modal_focus(d);
  if (tree && !had) tree->attr &= ~kAttrModal;
}

// Only a program's first window keeps its minimise button: the windows of
// child programs and the later windows of a program are minimised with it.
bool loses_minimise(int32_t task) {
  if (task_is_named(task, u"ZuDiveriz")) return false;
  int32_t main = 0, root = task;
  (void)find_root_task(task, &main, &root);
  if (root != task) return true;
  platform::WindowId grouped[kGroupedWindows];
  if (main && get_task_windows(main, grouped, kGroupedWindows) > 0) return true;
  const auto& stack = window_stack();
  const int32_t t = drawing_state().target_window_index;
  if (t < 1 || t != int32_t(stack.size()) - 1) return false;
  return stack[size_t(t)].task == current_task() && live_tree(stack[size_t(t)].tree);
}

// The window drawn is the target of the drawing state. A new window's
// record does not exist yet: while the last target was covered, the current
// task's topmost window stands in. A window drawn again stays the target
// itself, looked up anew because raising its task may have moved it.
void retarget(const Drawing& d) {
  DrawingState& s = drawing_state();
  const auto& stack = window_stack();
  if (!d.open) {
    if (const window_rec* w = find_window_of_obj(d.head)) s.target_window_index = int32_t(w - stack.data());
    return;
  }
  if (!s.covered_window || s.clip_limit_on) return;
  const int32_t task = current_task();
  const window_rec* top = topmost_window([task](const window_rec& w) { return w.task == task && w.window; });
  if (top)
    s.target_window_index = int32_t(top - stack.data());
  else
    s.covered_window = 0;
}

// A size box makes the window resizable by its frame; the box itself stays
// only while the touch program runs. A lone window in full-screen mode
// opens maximised, without the buttons that would undo that.
void settle_frame_parts(obj_rec* head) {
  if ((head->handle & kHandleResizable) || (head->elements & kElementSizeBox)) {
    head->handle |= kHandleResizable;
    if (!task_running(u"ReDidur")) head->elements &= int16_t(~kElementSizeBox);
  }
  const bool sizeable = (head->handle & kHandleResizable) || (head->elements & kElementMaximise);
  if (window_stack().size() < 2 && sizeable && test_state_flag(kFlagFullScreen)) {
    head->attr |= kAttrMaximised;
    head->elements &= int16_t(~(kElementMinimise | kElementMaximise));
  }
}

// A new window on top of the stack marks its task focused: raising that
// task again then has nothing to do.
void mark_top_task_focused(int32_t window) {
  const auto& stack = window_stack();
  if (stack.size() < 2 || stack.back().window != window) return;
  task_entry* e = server_area().attached() ? server_area().entry(stack.back().task) : nullptr;
  if (e && e->pid != -1) e->display_state = 1;
}

// The first window of the root task, 0 none.
int32_t root_first_window(int32_t task) {
  const int32_t root = root_task_of(task);
  for (const window_rec& w : window_stack())
    if (w.task == root && w.window && live_tree(w.tree)) return w.window;
  return 0;
}

// The owner the platform window gets: a host; with flag 0x2 the position
// given, else the first window of a task whose windows are all hidden, else
// the root task's first window; without it a position other than -1 itself,
// else the last window grouped with the owner the focus choice found.
int32_t choose_owner(const Drawing& d) {
  if (d.placement.host_window) return d.placement.host_window;
  const int32_t first = root_first_window(d.task);
  if (d.flags & kFormOwner) {
    if (d.position != 0 && d.position != -1) return d.position;
    return d.hidden_first ? d.hidden_first : first;
  }
  if (d.position != -1) return d.position;
  if (d.chosen_owner) {
    platform::WindowId grouped[kGroupedWindows];
    const int32_t n = get_task_windows(d.chosen_owner, grouped, kGroupedWindows);
    if (n > 0) return int32_t(grouped[n - 1]);
  }
  return first;
}

// The task slot of a live process, -1 none.
int32_t task_of_process(int32_t pid) {
  const ServerArea& a = server_area();
  for (int32_t t = 1; pid > 0 && a.attached() && t < a.tasks(); ++t)
    if (const task_entry* e = a.entry(t); e && e->pid == pid) return t;
  return -1;
}

// Whether a task that the caller's process started shows windows.
bool child_task_has_windows(int32_t task) {
  const int32_t pid = task_pid(task);
  const ServerArea& a = server_area();
  for (int32_t t = 1; pid > 0 && a.attached() && t < a.tasks(); ++t) {
    const task_entry* e = a.entry(t);
    if (t != task && e && e->pid != -1 && e->parent == pid && task_window_count(t) > 0) return true;
  }
  return false;
}

window_rec* topmost_focused_window() {
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;)
    if (stack[i].focus_state == 1 && live_tree(stack[i].tree)) return &stack[i];
  return nullptr;
}

// Whether the new window takes the focus, and the window that stands for
// the focus while it opens. A program whose child program shows windows
// leaves the focus there. With no focused window at all, the platform's
// keyboard focus tells which one is.
void choose_focus(Drawing& d) {
  window_rec* focus = find_task_focus_window();
  if ((d.flags & kFormModal) || ((d.flags & kFormOwner) && focus && focus->window == d.position)) {
    d.focus = true;
  } else if (task_window_count(d.task) > 0) {
    d.focus = task_forms(d.task).focused != 0;
  } else if (child_task_has_windows(d.task)) {
    d.focus = false;
  } else {
    d.focus = true;
    focus = topmost_focused_window();
  }
  if (!focus) focus = find_focus_window();
  if (!focus && window_stack().size() > 1) focus = &window_stack().back();
  d.focus_window = focus ? focus->window : 0;
  // The free-standing soft keyboard (0x100, no owner) types into another
  // program's focused window; it must not take that focus itself. Nor must
  // the keyboard opened beside the field it types into: that window stays
  // the active one, where a Tab can still move the focus on.
  const bool free_standing = (d.flags & kFormLeavesFocus) && !(d.flags & kFormOwner);
  if ((free_standing || d.keyboard_marker) && is_keyboard_task(d.task)) {
    for (const window_rec& w : window_stack())
      if (w.focus_state == 1 && w.task != d.task && live_tree(w.tree)) d.focus_kept = w.window;
    if (d.focus_kept) d.focus = false;
  }
}

// The owner the focus window gives: the caller's own focus window (or the
// position given with flag 0x2), the caller's window below an embedded
// focus window, else the topmost window of the parent program's task.
int32_t owner_from_focus(const Drawing& d) {
  const bool given = (d.flags & kFormOwner) && d.position != 0 && d.position != -1;
  const auto& stack = window_stack();
  if (const window_rec* f = find_window_by_handle(d.focus_window)) {
    if (f->task == d.task) return given ? d.position : f->window;
    const size_t at = size_t(f - stack.data());
    if ((f->flags & 0x10) && at > 1 && stack[at - 1].task == d.task) return given ? d.position : stack[at - 1].window;
  }
  const task_entry* e = server_area().attached() ? server_area().entry(d.task) : nullptr;
  const int32_t parent = e ? task_of_process(e->parent) : -1;
  if (parent < 0) return 0;
  const window_rec* top = topmost_window([parent](const window_rec& w) { return w.task == parent && w.window; });
  return top ? top->window : 0;
}

// A shown tooltip keeps the focus where it is, beside the window it helps with.
bool tooltip_keeps_focus() {
  const TooltipRecord* t = tooltip_record();
  return t && t->shown;
}

// Where the keyboard is while the focus follows activation: a modal
// window there (or a focused one the new owned window keeps beside it)
// stays active and is activated again at the end; any other one is
// deactivated unless the new window leaves the focus alone. Its highlight
// is set aside while a window it owns opens.
void settle_keyboard_focus(Drawing& d) {
  if (d.style == 255 || focus_window_switch() != 1 || !last_active_window()) return;
  const window_rec* f = find_window_by_handle(d.focus_window);
  if (!f || !live_tree(f->tree) || f->focus_state != 1) return;
  platform::Display* display = screen_state().display.get();
  window_rec* keys = display ? find_window_by_handle(int32_t(display->focus())) : nullptr;
  if (!keys) return;
  const bool owner_given = d.position != 0 && d.position != -1;
  if ((d.flags & kFormOwner) && d.position == keys->window && mouse_over_object() &&
      find_window_of_obj(mouse_over_object()) == keys) {
    d.hover_window = keys->window;
    d.hover_object = mouse_over_object();
    forget_mouse_over();
  }
  const bool beside = (d.flags & kFormOwner) && (d.flags & kFormKeepOthers) && owner_given;
  if ((keys->flags & kWindowModal) || (beside && keys->focus_state == 1)) {
    d.activate_instead = keys->window;
    return;
  }
  if (tooltip_keeps_focus() || (d.flags & kFormKeepOthers) || d.keyboard_marker || d.placement.child_index >= 0 ||
      test_state_flag(197))
    return;
  (void)SetActiveWindow(keys, 0);
}

// The highlight set aside while the window opened, back where its window still is.
void resume_hover(Drawing& d) {
  if (!d.hover_object) return;
  window_rec* w = find_window_by_handle(d.hover_window);
  if (w && find_window_of_obj(d.hover_object) == w) resume_mouse_over(w, d.hover_object);
  d.hover_object = nullptr;
}

// The first window of the caller's task (as the task's windows are grouped)
// when it has windows and none of them is shown; 0 otherwise.
int32_t hidden_first_window(int32_t task) {
  for (const window_rec& w : window_stack()) {
    if (w.task != task || !w.window || !live_tree(w.tree)) continue;
    if (task_has_visible_window(w.window)) return 0;
    platform::WindowId grouped[kGroupedWindows];
    return get_task_windows(w.window, grouped, kGroupedWindows) > 0 ? int32_t(grouped[0]) : w.window;
  }
  return 0;
}

// A window the platform frames was maximised or restored there: its
// attribute 0x40 follows. A new window is not shown yet and keeps it; a
// server frame is maximised by the server alone.
void follow_zoomed(obj_rec* head) {
  if ((head->attr & kAttrServerFrame) || test_state_flag(kFlagPlatformFrames)) return;
  const window_rec* w = find_window_of_obj(head);
  platform::Display* display = screen_state().display.get();
  if (!w || !display) return;
  const auto state = display->state(platform::WindowId(w->window));
  if (!state || !state->visible) return;
  if (state->maximized)
    head->attr |= kAttrMaximised;
  else
    head->attr &= ~kAttrMaximised;
}

// The preparation before the window is drawn.
void prepare(Drawing& d, window_rec* shown) {
  obj_rec* head = d.head;
  DrawingState& s = drawing_state();
  // Only a platform frame is sized by the platform; a server frame is
  // resizable through its size box. Cleared at the open only: a redraw must
  // not take back what the size box gave.
  if (d.open && (head->attr & kAttrServerFrame)) head->handle &= ~kHandleResizable;
  if ((head->elements & kElementMenu) && !has_visible_main_menu(head)) head->elements &= int16_t(~kElementMenu);
  // The caller's other windows come to the front before the new one opens
  // on top of them; a selection list opens where its field is.
  if (d.open && d.position != 0 && !test_state_flag(kFlagSelectionList)) raise_caller(d);
  if (!d.open && get_window_buffer_mode(head) == 0 && shown->buffer_surface) free_window_buffer(shown);
  settle_modal_focus_marked(d);
  // Again after the modal refocus where the keyboard follows the pointer,
  // unless an object redraw is drawing into the windows as they lie.
  if (focus_window_switch() == 0 && !s.clip_limit_on && !test_state_flag(kFlagDiffDrawing) &&
      !redraw_state().redraw_in_progress)
    raise_caller(d);
  clear_tree_mark(head);
  if (head->attr & kAttrServerFrame) head->elements &= int16_t(~kElementMenu);
  if (d.open && loses_minimise(d.task)) head->elements &= int16_t(~kElementMinimise);
  if (!(head->attr & kAttrServerFrame) && !test_state_flag(kFlagPlatformFrames)) head->attr &= ~kAttrMaximised;
  if (head->structur == kDialogueWindow) head->handle |= kHandleDialogue;
  retarget(d);
  if (!test_state_flag(kFlagDiffDrawing) && !s.clip_limit_on) release_pressed_object();
  if (!test_state_flag(kFlagNoSortDraw))
    if (obj_rec* sorted = sort_tree(head)) d.head = sorted;
  settle_frame_parts(d.head);
}

// Steps of the open: the platform window and the window record.
int32_t open_window(Drawing& d) {
  obj_rec* head = d.head;
  const area_rec& a = *d.work.areas;
  const bool platform_frame = !(head->attr & kAttrServerFrame) && !test_state_flag(kFlagPlatformFrames);
  const bool own_buffer = get_window_buffer_mode(head) != 0;
  const int32_t owner = d.no_owner ? 0 : choose_owner(d);
  const QeRect r = window_record_rect(head, a);
  int32_t mode = kModeNormal;
  if (head->attr & kAttrOwnBuffer) mode |= kModeTransparent;
  if (d.focus_kept) mode |= kModeNoActivate;  // a popup given focus would close as it hands it back
  WindowRecords& records = window_records();
  records.opening_tree = platform_frame ? head : nullptr;
  const platform::WindowId window =
      open_window_and_select(r.x, r.y, r.w, r.h, r.x, platform::WindowId(owner > 0 ? owner : 0), mode, nullptr,
                             root_task_of(d.task));
  records.opening_tree = nullptr;
  if (!window) return 0;
  if (platform_frame) set_state_flag(kFlagPlatformFrame);
  TaskForms& tf = task_forms(d.task);
  if (!tf.main_window) {
    tf.main_window = int32_t(window);
    if (!d.text.empty()) (void)set_window_caption(window, tf.title.empty() ? d.text.c_str() : tf.title.c_str());
  }
  auto& stack = window_stack();
  const size_t at = insertion_point(head, owner, d.flags);
  if (at < stack.size()) drawing_state().covered_window = 1;
  stack.reserve(stack.size() + 10);
  window_rec rec;
  rec.x = r.x, rec.y = r.y, rec.w = r.w, rec.h = r.h;
  rec.tree = head;
  rec.tree_number = d.tree;
  rec.resource = current_rsc();
  rec.task = d.task;
  rec.window = int32_t(window);
  rec.parent = owner > 0 ? owner : 0;
  rec.flags = record_flags(head, d.flags, d.placement);
  rec.focus_state = d.focus ? 1 : 0;
  rec.area_record = d.work.areas;
  d.work.areas = nullptr;  // the record owns it now
  stack.insert(stack.begin() + std::ptrdiff_t(at), std::move(rec));
  window_rec& w = stack[at];
  // The frame from the window's design rectangle, attribute 0x40 aside.
  const uint32_t maximised = head->attr & kAttrMaximised;
  head->attr &= ~kAttrMaximised;
  set_frame_style(head);
  area_rec fresh;
  calc_window_areas(head, &fresh);
  set_frame_style(head);
  head->attr |= maximised;
  *static_cast<area_rec*>(w.area_record) = fresh;
  const QeRect client = fresh.rect[kAreaClient];
  head->design_rect[0] = client.x, head->design_rect[1] = client.y;
  head->design_rect[2] = client.w, head->design_rect[3] = client.h;
  w.frame = fresh.rect[kAreaObject];
  if (d.placement.host_window) {
    if (window_rec* host = find_window_by_handle(d.placement.host_window);
        host && d.placement.child_index >= 0 && size_t(d.placement.child_index) < host->children.size())
      host->children[size_t(d.placement.child_index)].window = int32_t(window);
    head->flag_d |= 0x10;
  }
  if (d.focus) {
    if (!below_own_group(at, d.task)) tf.focused = int32_t(window);
    if (focus_window_switch() == 1) last_active_window() = int32_t(window);
  }
  if (d.flags & kFormModal) exclusive_window() = 0;
  drawing_state().target_window_index = int32_t(at);
  if (own_buffer) {
    (void)create_window_buffer(&w, r.w, r.h);
    // The frame goes into the surface first; the objects follow.
    if (save_window_rec(&w)) draw_buffered_window_frame(head, nullptr);
  }
  w.active_input = prepare_tree_focus(head);
  if (w.active_input) trace_window_activation(w);
  return int32_t(window);
}

// The background left out under objects is filled, if still owed, on every
// way out of the drawing.
struct HolesPaid {
  ~HolesPaid() { pay_background_holes(); }
};

// Only a whole window drawn in place, as the objects will be, leaves
// background out for them.
void plan_holes(const Drawing& d, const window_rec* w) {
  const DrawingState& s = drawing_state();
  if (d.region || d.open || d.style == 255 || s.clip_limit_on || !w || !w->area_record) return;
  if (get_window_buffer_mode(d.head) || drawing_to_shadow()) return;
  plan_background_holes(d.head, static_cast<const area_rec*>(w->area_record)->rect[kAreaClient]);
}

void draw_frame_and_body(Drawing& d) {
  obj_rec* head = d.head;
  window_rec* w = find_window_of_obj(head);
  if (d.style == 255 || get_window_buffer_mode(head)) return;
  const int32_t colour = window_colour(head);
  const bool platform_frame = !(head->attr & kAttrServerFrame) && !test_state_flag(kFlagPlatformFrames);
  area_rec* areas = w ? static_cast<area_rec*>(w->area_record) : nullptr;
  if (platform_frame) {
    (void)draw_object_frame(0, nullptr, head, nullptr, colour);
    if (d.open && w) {
      const std::u16string title = d.text.substr(0, kTitleUnits);
      if (!d.text.empty()) (void)set_window_text(platform::WindowId(w->window), title.c_str());
    }
    return;
  }
  if (d.open && d.focus) {
    for (window_rec& other : window_stack())
      if (&other != w && other.focus_state == 1) {
        if (!(d.flags & kFormKeepOthers)) (void)SetActiveWindow(&other, 0);
        other.focus_state = 0;
      }
  }
  const uint32_t attr_flags = (head->attr & kAttrMaximised) ? 0x42 : 0x2;
  draw_style_box(head, head->handle, d.text.empty() ? nullptr : d.text.c_str(), 0, attr_flags, colour, d.style,
                 areas, head->v_length, head->v_pos, head->h_length, head->h_pos, d.focus ? 1 : 0);
}

int32_t finish(Drawing& d, int32_t result) {
  resume_hover(d);
  trace_result(d.region, d.region ? 0 : result);
  return result;
}

int32_t run(Drawing& d) {
  SavedState saved;
  DrawingState& s = drawing_state();
  if (d.open) {
    if (d.flags & kFormNoFit) set_state_flag(kFlagOpeningWindow);
    // The soft keyboard opening a window for the field it types into.
    d.keyboard_marker = is_keyboard_task(d.task) && d.position != -1 && (d.flags & kFormOwner);
    reset_task_window_list(d.task);
    d.hidden_first = hidden_first_window(d.task);
  }
  obj_rec* head = find_obj(d.tree, -1);
  if (!head) return finish(d, 0);
  if (head->typ != QE_FIRSTOBJECT) return finish(d, form_error(311, 2));
  d.head = head;
  window_rec* shown = find_window_of_obj(head);
  // The work records come first, so that a failure leaves nothing behind.
  d.work.areas = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
  if (!d.work.areas) return finish(d, 0);
  if (d.open && head->design == 255) {
    d.work.private_style = static_cast<design_style*>(mem_alloc(long(sizeof(design_style))));
    if (!d.work.private_style) return finish(d, 0);
  }
  if (d.open && shown && head->event_mode != 3) {
    form_error(781, 15);
    return finish(d, 0);
  }
  if (!d.open && !shown) return finish(d, 0);
  d.placement = place_form(head, d.position, d.flags, d.open);
  // Embedding into a host that does not exist: an ordinary window without owner.
  d.no_owner = (d.flags & kFormEmbedded) == kFormEmbedded && !d.placement.host_window;
  d.flags = d.placement.flags;
  prepare(d, shown);
  head = d.head;
  d.style = (head->attr & kAttrServerFrame) ? 4 : head->design;
  if (d.style == 4 && !(head->attr & kAttrServerFrame)) d.style = 0;
  // A private style record is cleared: of the window's elements only the menu flag stays.
  if (d.style == 255) head->elements &= kElementMenu;
  if ((head->attr & kAttrMaximised) && ((head->attr & kAttrServerFrame) || test_state_flag(kFlagPlatformFrames)) &&
      !s.clip_limit_on) {
    int32_t mx = 0, my = 0, mw = 0, mh = 0;
    if (monitor_rect_of_obj(head, &mx, &my, &mw, &mh) == 0) (void)set_window_size(head, mx, my, mw, mh);
  }
  fit_window_to_monitor(head, d.open);
  calc_window_areas(head, d.work.areas);
  if (!test_state_flag(kFlagNoSortDraw)) {
    const QeRect client = d.work.areas->rect[kAreaClient];
    head->x = client.x, head->y = client.y, head->width = client.w, head->height = client.h;
    head->attr |= kAttrGeometryTaken;
  }
  if (trace_on()) {
    const rsc_rec* r = current_rsc_rec();
    char line[256];
    if (d.region)
      std::snprintf(line, sizeof line, "\x0c" "form_draw_region(\"%s\",id=%d,x=%ld,y=%ld,w=%ld,h=%ld)",
                    r && r->name ? r->name : "", int(d.tree), long(s.clip_limit.x), long(s.clip_limit.y),
                    long(s.clip_limit.w), long(s.clip_limit.h));
    else
      std::snprintf(line, sizeof line, "\x0c" "form_draw(\"%s\",id=%d)", r && r->name ? r->name : "", int(d.tree));
    write_protocol_line(line);
  }
  if (d.open) {
    choose_focus(d);
    settle_keyboard_focus(d);
    d.chosen_owner = owner_from_focus(d);
  }
  if (test_state_flag(kFlagTopWindowKept)) top_window_index = int32_t(window_stack().size()) - 1;

  // The window record.
  if ((d.flags & kFormModal) && d.open) {
    set_state_flag(kFlagModalOpen);
    exclusive_window() = 1;
  }
  d.text = window_text(head);
  const int32_t screen_w = screen_state().width_1 + 1;
  if (((head->attr & kAttrServerFrame) || test_state_flag(kFlagPlatformFrames)) &&
      d.work.areas->rect[kAreaClient].w > screen_w) {
    head->width -= d.work.areas->rect[kAreaClient].w - screen_w;
    calc_window_areas(head, d.work.areas);
  }
  if (d.open && (head->attr & kAttrCascade)) {
    const DrawingState& before = saved.before();
    (void)place_new_window(head, d.work.areas, before.origin_x, before.origin_y);
    if ((head->attr & 0x202) == 0x202) {
      const QeRect r = (head->attr & kAttrGeometryTaken) ? d.work.areas->rect[kAreaClient]
                                                          : d.work.areas->rect[kAreaObject];
      head->x = r.x, head->y = r.y;
      head->attr &= ~0x202u;
    }
    calc_window_areas(head, d.work.areas);
  }
  int32_t result = 0;
  QeRect outer = d.work.areas->rect[kAreaOuter];
  if (!area_present(outer)) outer = d.work.areas->rect[kAreaObject];
  if (d.open) {
    result = open_window(d);
    if (!result) return finish(d, 0);
  } else if (const window_rec* again = find_window_of_obj(head)) {
    // Looked up again: raising the task may have moved the record.
    (void)select_window_dc(platform::WindowId(again->window));
  } else {
    return finish(d, 0);
  }
  if (d.region) (void)intersect_rects(outer, s.clip_limit, &outer);
  set_draw_origin(0, 0);
  s.clip_on = 1;
  set_clip_xywh(outer.x, outer.y, outer.w, outer.h);
  const HolesPaid holes_paid;
  plan_holes(d, find_window_of_obj(head));
  draw_frame_and_body(d);
  close_background_fill();
  window_rec* w = find_window_of_obj(head);
  if (d.open && w && !get_window_buffer_mode(head) && !drawing_to_shadow() && d.style != 255 && w->area_record) {
    // The frame once more over the client area: the window's background.
    const QeRect client = static_cast<const area_rec*>(w->area_record)->rect[kAreaClient];
    (void)draw_object_frame(0, nullptr, head, &client, window_colour(head));
  }
  (void)select_window_area(head, d.open ? 1 : 0);
  // Nothing of the window visible: no object is drawn.
  bool visible = true;
  if (w) {
    QeRect parts{w->x, w->y, w->w, w->h};
    visible = (!d.region || intersect_rects(parts, s.clip_limit, &parts)) && compute_visible_parts(parts);
  }
  const bool drawn = !visible || draw_objects(head);
  pay_background_holes();
  free_visible_parts();
  // A window opened into its own surface is shown once it is drawn.
  if (window_rec* b = buffer_drawing_window(); d.open && b && b->tree == head)
    (void)flush_shadow_display(b, nullptr, 1);
  if (!drawn) {
    clear_marks(head);
    return finish(d, 0);
  }
  if (!d.open) follow_zoomed(head);
  TaskForms& tf = task_forms(d.task);
  if (!s.clip_limit_on && !test_state_flag(kFlagDiffDrawing)) {
    tf.saved[0] = int16_t(s.origin_x), tf.saved[1] = int16_t(s.origin_y);
    tf.saved[2] = int16_t(s.clip.x), tf.saved[3] = int16_t(s.clip.y);
    tf.saved[4] = int16_t(s.clip.w), tf.saved[5] = int16_t(s.clip.h);
  }
  if (d.open) {
    w = find_window_of_obj(head);
    if (w && !w->active_input)
      if (obj_rec* candidate = find_focus_candidate(head)) (void)SetActiveInputObject(candidate, 1);
    if (w && !test_state_flag(kFlagModalOpen) && !test_state_flag(kFlagSelectionList) && d.style != 255) {
      window_rec* kept = d.activate_instead ? find_window_by_handle(d.activate_instead) : nullptr;
      if (kept || !d.focus_kept) (void)SetActiveWindow(kept ? kept : w, 1);
      // Shown, the platform gave the new window its focus: back it goes.
      else if (platform::Display* display = screen_state().display.get())
        (void)display->set_focus(platform::WindowId(d.focus_kept));
    }
    if (w) {
      const platform::WindowId id = platform::WindowId(w->window);
      if (head->attr & kAttrMaximised)
        show_window(id, platform::ShowCommand::Maximize);
      else if (platform::Display* display = screen_state().display.get())
        (void)display->validate(id);
      w->flags |= uint32_t(d.flags & kFormFlagsKept);
    }
  }
  clear_marks(head);
  if (d.open) {
    resume_hover(d);
    process_hover();
    tf.first_window = result;
    (void)notify_desktop(result, 13);
    mark_top_task_focused(result);
    platform::WindowId grouped[2];
    if (get_task_windows(result, grouped, 2) == 1) tf.title = d.text.substr(0, kTaskTitleUnits);
  }
  return finish(d, d.open ? result : 0);
}

// Browsers get the drawn window as a whole: opened, or its update.
void report_form_to_browsers(int32_t tree, bool region) {
  const WebState& web = web_state();
  if (serving_states().form_drawing || (!web.clients_present && !web.adding_client)) return;
  if (window_rec* w = find_window_of_obj(find_obj(tree, -1))) (void)httpd_msg(w->window, region ? 9 : 1, 0);
}

}  // namespace

QeRect window_record_rect(const obj_rec* head, const area_rec& a) {
  const bool platform_frame = !(head->attr & kAttrServerFrame) && !test_state_flag(kFlagPlatformFrames);
  QeRect r = a.rect[kAreaOuter];
  if (!area_present(r)) r = a.rect[kAreaObject];
  if (platform_frame && !get_window_buffer_mode(head)) {
    r = a.rect[kAreaClient];
    const QeRect& inner = a.rect[kAreaInner];
    if (inner.w == r.w && inner.h != r.h && area_present(inner)) r.h = inner.h;
  }
  return r;
}

int32_t form_draw(int32_t tree, int32_t task, int32_t position, int32_t flags, int32_t) {
  Drawing d;
  d.tree = tree, d.task = task, d.position = position, d.flags = flags == -1 ? 0 : flags;
  const DrawingState& s = drawing_state();
  d.region = s.clip_limit_on != 0;
  d.open = !d.region && !test_state_flag(kFlagDiffDrawing) && !test_state_flag(kFlagInPlaceDraw);
  if (tree == -1) {
    form_error(252, 5);
    return finish(d, 0);
  }
  ServingStates& serving = serving_states();
  const bool was = serving.form_drawing;
  serving.form_drawing = true;
  const FontLookupScope fonts;
  const int32_t r = run(d);
  serving.form_drawing = was;
  report_form_to_browsers(tree, d.region);
  return r;
}

namespace handlers {

int32_t form_draw(Call& call) {
  return qe::form_draw(call.arg[0], call.task >= 0 ? call.task : call.arg[1], call.arg[2], call.arg[3],
                       call.arg[4]);
}

}  // namespace handlers
}  // namespace qe
