// The window procedure: every event of the display arrives here.
#include "server/win32/window_proc.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "library/core/heap.h"
#include "library/trace/debug_channel.h"
#include "server/core/pointer_hover.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/areas.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/window_activation.h"
#include "server/win32/keyboard.h"
#include "server/win32/window_order.h"
#include "server/win32/window_proc_rows.h"
#include "server/win32/window_style.h"
#include "server/win32/menu_objects.h"
#include "server/win32/popup_menu.h"
#include "server/win32/tray_icons.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int kFlagDrawing13 = 13;
constexpr int kFlagDrawing14 = 14;
constexpr int kFlagWholeWindow = 15;
constexpr uint32_t kAttrFollowsWindow = 0x20;
constexpr uint32_t kAttrMaximized = 0x40;
constexpr int32_t kEventSize = -10;
constexpr int32_t kKeyUserResize = 0x8000FE;
constexpr uint32_t kHandleDragsWindow = 0x200;
constexpr uint32_t kHandlePlatformSizing = 0x40000;
constexpr uint32_t kHandleInputFocus = 0x400;

// The running interactive move or resize: its window and the record's
// rectangle when it began.
struct SizeLoop {
  platform::WindowId window = 0;
  QeRect start{};
};
SizeLoop g_size_loop;

constexpr uint64_t kWaInactive = 0, kWaActive = 1, kWaClickActive = 2;
constexpr uint32_t kScMinimize = 0xF020, kScMaximize = 0xF030, kScRestore = 0xF120;


int32_t stack_index_from_bottom(platform::WindowId window) {
  const auto& stack = window_stack();
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i].window == int32_t(window)) return int32_t(i);
  return -1;
}

bool has_tree(const window_rec& w) { return w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree)); }

void trace(uint32_t message, platform::WindowId window, uint64_t wparam, int64_t lparam) {
  trace_message(message, window, wparam, lparam);
}

// The stack ends at the painted window while it is drawn: the windows
// above do not take part. Back as it was when the scope ends.
class StackCut {
 public:
  explicit StackCut(int32_t index) {
    auto& stack = window_stack();
    above_.assign(std::make_move_iterator(stack.begin() + index + 1), std::make_move_iterator(stack.end()));
    stack.resize(size_t(index) + 1);
  }
  ~StackCut() {
    auto& stack = window_stack();
    stack.insert(stack.end(), std::make_move_iterator(above_.begin()), std::make_move_iterator(above_.end()));
  }
  StackCut(const StackCut&) = delete;
  StackCut& operator=(const StackCut&) = delete;

 private:
  std::vector<window_rec> above_;
};

// The event -10 that a frame change left pending goes to the window's task.
void post_pending_size(platform::WindowId window) {
  WindowProcState& st = window_proc_state();
  if (!st.pending_size) return;
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    if (stack[i].window != int32_t(window)) continue;
    st.pending_size = false;
    post_window_event(stack[i].resource, stack[i].task, event_tree_of(stack[i]), kEventSize, -1);
    return;
  }
}

void regenerate_painted(int32_t index, const platform::Rect& update, platform::WindowId window) {
  ScreenState& s = screen_state();
  window_rec& w = window_stack()[size_t(index)];
  fit_window_rec_to_hwnd(window, &w);
  if (has_tree(w) && w.focus_state == 1 && w.active_input) w.active_input->handle |= kHandleInputFocus;
  if (test_state_flag(kFlagWholeWindow) || (has_tree(w) && w.tree->event_mode == 1)) {
    regenerate_window(index, 0, 0, 0, 0);
    return;
  }
  const platform::Rect client = *s.display->client_rect(window);
  regenerate_window(index, w.x + update.left, w.y + int32_t(client.height()) - update.bottom,
                    int32_t(update.width()), int32_t(update.height()));
  if (!has_tree(w)) queue_delayed_redraw(w.window);
}

// Paint: the update rectangle regenerated from the window's tree.
void paint(const platform::Event& e) {
  ScreenState& s = screen_state();
  if (!s.display->state(e.window)) return;  // destroyed meanwhile
  // A form's window that is still opening is drawn whole by the opening; its
  // update region stays for a paint after it.
  if (window_records().opening_tree) return;
  sort_windows_by_z_order();
  WindowProcState& st = window_proc_state();
  if (st.full_repaint == e.window) st.full_repaint = 0;
  const int32_t index = stack_index_from_bottom(e.window);
  if (index < 1 || window_stack()[size_t(index)].buffer_surface || e.rect.empty()) {
    s.display->validate(e.window);
    return;
  }
  set_state_flag(kFlagDrawing13);
  set_state_flag(kFlagDrawing14);
  {
    StackCut cut(index);
    RscScope resource;
    const int32_t task = current_task();
    regenerate_painted(index, e.rect, e.window);
    set_current_task(task);
  }
  window_rec* after = find_window_by_handle(int32_t(e.window));
  if (after && has_tree(*after)) {
    if (s.display->state(e.window)->maximized) after->tree->attr |= kAttrMaximized;
    else after->tree->attr &= ~kAttrMaximized;
  }
  post_pending_size(e.window);
  clear_state_flag(kFlagDrawing13);
  clear_state_flag(kFlagDrawing14);
  if (after && has_tree(*after)) process_hover();
  s.display->validate(e.window);
}

int32_t top_index_of(platform::WindowId window) {
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].window == int32_t(window)) return int32_t(i);
  return -1;
}

// The stack index of the topmost window of the task whose entry names
// `window` as its window; -1 none.
int32_t task_window_index(platform::WindowId window) {
  ServerArea& area = server_area();
  if (!area.attached()) return -1;
  const auto& stack = window_stack();
  for (int32_t t = 1; t < area.tasks(); ++t) {
    const task_entry* e = area.entry(t);
    if (!e || e->pid == -1 || e->wake_window != int32_t(window)) continue;
    for (size_t i = stack.size(); i-- > 1;)
      if (stack[i].task == t) return int32_t(i);
  }
  return -1;
}

void close_request(platform::WindowId window) {
  pointer_button_word() = 0;
  int32_t index = top_index_of(window);
  if (index < 1) index = task_window_index(window);
  if (index < 1) {
    // A frame window closes the main window it frames.
    const WindowRecords& r = window_records();
    for (int32_t i = 1; i < r.count && index < 1; ++i)
      if (r.records[i].owner == window && r.records[i].window != window) index = top_index_of(r.records[i].window);
  }
  if (index < 1) return;
  const platform::WindowId closing = platform::WindowId(window_stack()[size_t(index)].window);
  window_records().closing = closing;
  window_stack_op(kStackClose, index);
  window_records().closing = 0;
}

void state_changed(const platform::Event& e) {
  window_rec* w = find_window_by_handle(int32_t(e.window));
  if (!w) return;
  const bool zoomed = has_tree(*w) && (w->tree->attr & kAttrMaximized);
  trace(kWmSysCommand, e.window,
        e.minimized ? kScMinimize : e.maximized ? kScMaximize : kScRestore, 0);
  if (e.minimized) system_command(e.window, SysCommand::Minimize);
  else if (e.maximized && !zoomed) system_command(e.window, SysCommand::Maximize);
  else if (!e.maximized && zoomed) system_command(e.window, SysCommand::Restore);
}

// A move or resize by someone else: the record follows, unless the window
// is a form that moves only through its own frame handling.
void configure(const platform::Event& e) {
  window_rec* w = find_window_by_handle(int32_t(e.window));
  if (!w || window_records().closing == e.window) return;
  const ScreenState& s = screen_state();
  const bool moved_only = int32_t(e.rect.width()) == w->w && int32_t(e.rect.height()) == w->h;
  if (e.by_user && moved_only && has_tree(*w) && !(w->tree->handle & kHandleDragsWindow)) {
    move_window_guarded(e.window, w->x, s.height_1 + 1 - w->y - w->h, w->w, w->h, true);
    return;
  }
  read_back_geometry(w);
  if (has_tree(*w) && w->area_record) calc_window_areas(w->tree, static_cast<area_rec*>(w->area_record));
  serve_requests_now();
}

// A window in a window event mode hears of its new size with the new
// rectangle of its tree: x, y in the first cursor pair, width and height in
// the second. The record has it already; a tree drawn through its own
// buffer takes it only when it is laid out again.
void post_size(const window_rec& w) {
  EventPosition& p = event_position();
  if (w.tree->event_mode != 0) p.x1 = w.x, p.y1 = w.y, p.x2 = w.w, p.y2 = w.h;
  post_window_event(w.resource, w.task, event_tree_of(w), kEventSize, kKeyUserResize);
  p.x2 = p.y2 = -1;
}

void size_move(const platform::Event& e) {
  if (!e.gained) release_after_size_move(e.window);
  WindowProcState& st = window_proc_state();
  const bool frame_resize = !e.gained && st.frame_resize == e.window;
  if (frame_resize) st.frame_resize = 0;
  window_rec* w = find_window_by_handle(int32_t(e.window));
  if (!w) return;
  if (e.gained) {
    g_size_loop = {e.window, {w->x, w->y, w->w, w->h}};
    return;
  }
  const bool resized = g_size_loop.window == e.window && (g_size_loop.start.w != w->w || g_size_loop.start.h != w->h);
  g_size_loop = {};
  if (!resized || !has_tree(*w)) return;
  const obj_rec* o = w->tree;
  if ((o->handle & kHandlePlatformSizing) || (o->event_mode != 0 && (o->structur == 0 || frame_resize)))
    post_size(*w);
}

uint32_t message_of(const platform::Event& e) {
  using T = platform::EventType;
  switch (e.type) {
    case T::Paint: return kWmPaint;
    case T::CloseRequest: return kWmClose;
    case T::SessionEnd: return kWmQueryEndSession;
    case T::Activate: return kWmActivate;
    case T::Focus: return e.gained ? kWmSetFocus : kWmKillFocus;
    case T::Configure: return kWmWindowPosChanged;
    case T::SizeMove: return e.gained ? kWmEnterSizeMove : kWmExitSizeMove;
    case T::Destroyed: return kWmDestroy;
    case T::Timer: return kWmTimer;
    case T::PaletteChanged: return kWmPaletteChanged;
    case T::ScreenChanged: return kWmSettingChange;
    case T::PortMessage: return e.message.message;
    default: return pointer_message_of(e);
  }
}

// The trace's words of an event: its wParam as the message has it.
uint64_t wparam_of(const platform::Event& e) {
  using T = platform::EventType;
  switch (e.type) {
    case T::PortMessage: return e.message.wparam;
    case T::Activate: return e.gained ? (e.by_user ? kWaClickActive : kWaActive) : kWaInactive;
    case T::Focus:
    case T::PaletteChanged: return e.other;
    case T::Timer: return e.timer;
    default: return 0;
  }
}

// The messages that complete an open composition first: each may take the
// keyboard from the field the text is composed for.
constexpr uint32_t kCompletingMessages[] = {
    kWmMove, kWmSize, kWmActivate, kWmSetFocus, kWmKillFocus, kWmClose, 0x1C /* WM_ACTIVATEAPP */,
    0x46 /* WM_WINDOWPOSCHANGING */, kWmWindowPosChanged, kWmNcActivate, kWmNcLButtonDown, kWmNcLButtonUp,
    kWmNcRButtonDown, kWmNcRButtonUp, 0x10E /* WM_IME_ENDCOMPOSITION */, kWmSysCommand, 0x11F /* WM_MENUSELECT */,
    kWmLButtonDown, kWmLButtonUp, 0x211 /* WM_ENTERMENULOOP */, 0x212 /* WM_EXITMENULOOP */, 0x214 /* WM_SIZING */,
    0x216 /* WM_MOVING */, kWmEnterSizeMove};

// The text composed so far goes to its window before the message is
// handled (not while the input method's candidate list is open); the input
// method, closed and opened again by the delivery, forgets it: its own
// commit would deliver it a second time.
void complete_composition(uint32_t message, platform::WindowId window) {
  KeyboardState& k = keyboard_state();
  const auto* end = std::end(kCompletingMessages);
  if (!k.composing || k.candidates || std::find(std::begin(kCompletingMessages), end, message) == end) return;
  const platform::WindowId ime = window_proc_state().ime_window;
  flush_ime_result(int32_t(ime ? ime : window), int32_t(message));
  k.composing = false;
}

// Before every event: a pending SIZE goes out, a pending activation ends,
// an open composition is completed.
void prologue(const platform::Event& e, uint32_t message) {
  post_pending_size(e.window);
  WindowProcState& st = window_proc_state();
  if (st.pending_activation != -1) {
    if (message != kWmClose && st.drag_icon) window_stack_op(kStackRaiseAny, st.pending_activation);
    st.drag_icon = false;
    st.pending_activation = -1;
  }
  if (e.type == platform::EventType::Composition && e.composition != platform::CompositionPhase::End)
    st.ime_window = e.window;
  complete_composition(e.type == platform::EventType::StateChanged ? kWmSysCommand : message, e.window);
}

std::vector<std::pair<platform::WindowId, OwnProcedure>>& own_procedures() {
  static std::vector<std::pair<platform::WindowId, OwnProcedure>> table;
  return table;
}

OwnProcedure own_procedure(platform::WindowId window) {
  for (const auto& [id, procedure] : own_procedures())
    if (id == window) return procedure;
  return nullptr;
}

class WindowProc final : public platform::EventSink {
 public:
  void on_event(const platform::Event& e) override {
    ScreenState& s = screen_state();
    if (!s.display) return;
    if (OwnProcedure own = e.window ? own_procedure(e.window) : nullptr) {
      own(e);
      return;
    }
    const uint32_t message = message_of(e);
    using T = platform::EventType;
    if (e.type == T::Activate) trace(kWmNcActivate, e.window, e.gained ? 1 : 0, int64_t(e.other));
    if (message && e.type != T::StateChanged)
      trace(message, e.window, wparam_of(e), e.type == T::PortMessage ? e.message.lparam : int64_t(e.other));
    prologue(e, message);
    switch (e.type) {
      case T::Paint: paint(e); break;
      case T::CloseRequest: close_request(e.window); break;
      case T::SessionEnd: server_shutdown(); break;
      case T::StateChanged: state_changed(e); break;
      case T::Configure: configure(e); break;
      case T::SizeMove: size_move(e); break;
      case T::Key: case T::Text: case T::Composition: keyboard_proc(e); break;
      case T::Activate: on_activate(e); break;
      case T::Focus: on_focus(e); break;
      case T::Timer: on_timer(e); break;
      case T::Destroyed: on_destroyed(e); break;
      case T::PaletteChanged: on_palette_changed(e); break;
      case T::ScreenChanged: settings_changed(); break;
      case T::TrayClick: tray_click(e); break;
      case T::MenuCommand:
        // A popup being tracked takes its own choice; the bar's goes to the task.
        if (!popup_command(e.command)) (void)menu_command(e);
        break;
      case T::PortMessage:
        if (e.message.message == kRequestPending) serve_requests_now();
        else if (e.message.message == QE_MSG_DEBUG_LINE) debug_channel_drain();
        else if (e.message.message == kWmCancelMode) cancel_mode();
        break;
      case T::PointerMove: case T::PointerButton: case T::PointerWheel:
      case T::PointerLeave: case T::CaptureLost: case T::Touch:
        pointer_event(e);
        break;
      default: break;
    }
  }
};

}  // namespace

int32_t fit_window_rec_to_hwnd(platform::WindowId window, window_rec* w) {
  const ScreenState& s = screen_state();
  if (!w || !has_tree(*w) || !s.display) return 0;
  const auto st = s.display->state(window);
  if (!st) return 0;
  const platform::Rect& W = st->outer;
  const platform::Rect& C = st->client;
  const int32_t b = (C.left + W.right - C.right - W.left) / 2;
  const int32_t index = window_record_index(window);
  const bool menu_bar = index > 0 && window_records().records[index].menu_bar;
  w->x = W.left + b;
  w->y = s.height_1 + 1 - W.bottom + b;
  w->w = W.right - w->x - b;
  w->h = int32_t(C.height()) - (menu_bar ? 2 : 0);
  obj_rec* o = w->tree;
  o->x = w->x, o->y = w->y, o->width = w->w, o->height = w->h;
  o->attr |= kAttrFollowsWindow;
  if (w->area_record) calc_window_areas(o, static_cast<area_rec*>(w->area_record));
  return 1;
}

void set_own_procedure(platform::WindowId window, OwnProcedure procedure) {
  auto& table = own_procedures();
  std::erase_if(table, [window](const auto& entry) { return entry.first == window; });
  if (procedure) table.emplace_back(window, procedure);
}

WindowProcState& window_proc_state() {
  static WindowProcState state;
  return state;
}

bool size_loop_running() { return g_size_loop.window != 0; }

platform::EventSink& window_proc() {
  static WindowProc proc;
  return proc;
}

}  // namespace qe
