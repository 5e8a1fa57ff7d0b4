// The window procedure: every event of the display arrives here.
#include "server/win32/window_proc.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "library/core/heap.h"
#include "library/trace/debug_channel.h"
#include "server/core/event_queue.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/window_activation.h"
#include "server/win32/keyboard.h"
#include "server/win32/window_order.h"
#include "server/win32/window_style.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int kFlagDrawing13 = 13;
constexpr int kFlagDrawing14 = 14;
constexpr int kFlagWholeWindow = 15;
constexpr int kFlagTraceHitTest = 190;
constexpr uint32_t kAttrFollowsWindow = 0x20;
constexpr uint32_t kAttrMaximized = 0x40;
constexpr int32_t kEventClose = -8;
constexpr int32_t kEventSize = -10;
constexpr int32_t kKeyUserResize = 0x8000FE;
constexpr uint32_t kHandleDragsWindow = 0x200;
constexpr uint32_t kHandlePlatformSizing = 0x40000;

// The running interactive move or resize: its window and the record's
// rectangle when it began.
struct SizeLoop {
  platform::WindowId window = 0;
  QeRect start{};
};
SizeLoop g_size_loop;
// Bounded wait of the close for the pointer's buttons: 10 ms polls, 2 s.
constexpr int kButtonPolls = 200;

struct MessageName {
  uint32_t number;
  const char* name;
};

// The messages the trace names; 0x90..0x94 are the menu bar's own messages.
constexpr MessageName kMessageNames[] = {
    {1, "WM_CREATE"}, {2, "WM_DESTROY"}, {3, "WM_MOVE"}, {5, "WM_SIZE"}, {6, "WM_ACTIVATE"},
    {7, "WM_SETFOCUS"}, {8, "WM_KILLFOCUS"}, {12, "WM_SETTEXT"}, {13, "WM_GETTEXT"}, {15, "WM_PAINT"},
    {16, "WM_CLOSE"}, {19, "WM_QUERYOPEN"}, {20, "WM_ERASEBKGND"}, {21, "WM_SYSCOLORCHANGE"},
    {24, "WM_SHOWWINDOW"}, {26, "WM_SETTINGCHANGE"}, {28, "WM_ACTIVATEAPP"}, {31, "WM_CANCELMODE"},
    {32, "WM_SETCURSOR"}, {33, "WM_MOUSEACTIVATE"}, {36, "WM_GETMINMAXINFO"}, {43, "WM_DRAWITEM"},
    {44, "WM_MEASUREITEM"}, {61, "WM_GETOBJECT"}, {70, "WM_WINDOWPOSCHANGING"}, {71, "WM_WINDOWPOSCHANGED"},
    {80, "WM_INPUTLANGCHANGEREQUEST"}, {81, "WM_INPUTLANGCHANGE"}, {124, "WM_STYLECHANGING"},
    {125, "WM_STYLECHANGED"}, {127, "WM_GETICON"}, {129, "WM_NCCREATE"}, {130, "WM_NCDESTROY"},
    {131, "WM_NCCALCSIZE"}, {132, "WM_NCHITTEST"}, {133, "WM_NCPAINT"}, {134, "WM_NCACTIVATE"},
    {144, "WM_UAHDESTROYWINDOW"}, {145, "WM_UAHDRAWMENU"}, {146, "WM_UAHDRAWMENUITEM"},
    {147, "WM_UAHINITMENU"}, {148, "WM_UAHMEASUREMENUITEM"}, {160, "WM_NCMOUSEMOVE"},
    {161, "WM_NCLBUTTONDOWN"}, {162, "WM_NCLBUTTONUP"}, {163, "WM_NCLBUTTONDBLCLK"},
    {164, "WM_NCRBUTTONDOWN"}, {165, "WM_NCRBUTTONUP"}, {255, "WM_INPUT"}, {256, "WM_KEYDOWN"},
    {257, "WM_KEYUP"}, {258, "WM_CHAR"}, {259, "WM_DEADCHAR"}, {260, "WM_SYSKEYDOWN"}, {261, "WM_SYSKEYUP"},
    {262, "WM_SYSCHAR"}, {269, "WM_IME_STARTCOMPOSITION"}, {270, "WM_IME_ENDCOMPOSITION"},
    {271, "WM_IME_COMPOSITION"}, {274, "WM_SYSCOMMAND"}, {275, "WM_TIMER"}, {278, "WM_INITMENU"},
    {279, "WM_INITMENUPOPUP"}, {281, "WM_GESTURE"}, {282, "WM_GESTURENOTIFY"}, {287, "WM_MENUSELECT"},
    {288, "WM_MENUCHAR"}, {289, "WM_ENTERIDLE"}, {512, "WM_MOUSEMOVE"}, {513, "WM_LBUTTONDOWN"},
    {514, "WM_LBUTTONUP"}, {522, "WM_MOUSEWHEEL"}, {529, "WM_ENTERMENULOOP"}, {530, "WM_EXITMENULOOP"},
    {532, "WM_SIZING"}, {533, "WM_CAPTURECHANGED"}, {534, "WM_MOVING"}, {537, "WM_DEVICECHANGE"},
    {561, "WM_ENTERSIZEMOVE"}, {562, "WM_EXITSIZEMOVE"}, {577, "WM_NCPOINTERUPDATE"},
    {578, "WM_NCPOINTERDOWN"}, {579, "WM_NCPOINTERUP"}, {581, "WM_POINTERUPDATE"}, {582, "WM_POINTERDOWN"},
    {583, "WM_POINTERUP"}, {585, "WM_POINTERENTER"}, {586, "WM_POINTERLEAVE"}, {587, "WM_POINTERACTIVATE"},
    {588, "WM_POINTERCAPTURECHANGED"}, {589, "WM_TOUCHHITTESTING"}, {590, "WM_POINTERWHEEL"},
    {591, "WM_POINTERHWHEEL"}, {592, "DM_POINTERHITTEST"}, {641, "WM_IME_SETCONTEXT"}, {642, "WM_IME_NOTIFY"},
    {643, "WM_IME_CONTROL"}, {644, "WM_IME_COMPOSITIONFULL"}, {645, "WM_IME_SELECT"}, {646, "WM_IME_CHAR"},
    {648, "WM_IME_REQUEST"}, {656, "WM_IME_KEYDOWN"}, {657, "WM_IME_KEYUP"}, {672, "WM_NCMOUSEHOVER"},
    {674, "WM_NCMOUSELEAVE"}, {736, "WM_DPICHANGED"}, {783, "WM_QUERYNEWPALETTE"},
    {784, "WM_PALETTEISCHANGING"}, {785, "WM_PALETTECHANGED"}, {799, "WM_DWMNCRENDERINGCHANGED"},
};

constexpr const char* kImeNotifyNames[] = {
    "IMN_CLOSESTATUSWINDOW", "IMN_OPENSTATUSWINDOW", "IMN_CHANGECANDIDATE", "IMN_CLOSECANDIDATE",
    "IMN_OPENCANDIDATE", "IMN_SETCONVERSIONMODE", "IMN_SETSENTENCEMODE", "IMN_SETOPENSTATUS",
    "IMN_SETCANDIDATEPOS", "IMN_SETCOMPOSITIONFONT", "IMN_SETCOMPOSITIONWINDOW", "IMN_SETSTATUSWINDOWPOS",
    "IMN_GUIDELINE", "IMN_PRIVATE"};
constexpr const char* kImeRequestNames[] = {
    "IMR_COMPOSITIONWINDOW", "IMR_CANDIDATEWINDOW", "IMR_COMPOSITIONFONT", "IMR_RECONVERTSTRING",
    "IMR_CONFIRMRECONVERTSTRING", "IMR_QUERYCHARPOSITION", "IMR_DOCUMENTFEED"};

struct SysCommandName {
  uint32_t code;
  const char* name;
};
constexpr SysCommandName kSysCommandNames[] = {
    {0xF000, "SIZE"}, {0xF010, "MOVE"}, {0xF020, "MINIMIZE"}, {0xF030, "MAXIMIZE"}, {0xF040, "NEXTWINDOW"},
    {0xF050, "PREVWINDOW"}, {0xF060, "CLOSE"}, {0xF070, "VSCROLL"}, {0xF080, "HSCROLL"},
    {0xF090, "MOUSEMENU"}, {0xF100, "KEYMENU"}, {0xF120, "RESTORE"}, {0xF130, "TASKLIST"},
    {0xF140, "SCREENSAVE"}, {0xF150, "HOTKEY"}, {0xF160, "DEFAULT"}, {0xF170, "MONITORPOWER"},
    {0xF180, "CONTEXTHELP"}};
constexpr uint32_t kScMinimize = 0xF020, kScMaximize = 0xF030, kScRestore = 0xF120;

std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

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

// Paint: the update rectangle regenerated from the window's tree.
void paint(const platform::Event& e) {
  ScreenState& s = screen_state();
  if (!s.display->state(e.window)) return;  // destroyed meanwhile
  sort_windows_by_z_order();
  const int32_t index = stack_index_from_bottom(e.window);
  if (index < 1 || window_stack()[size_t(index)].buffer_surface || e.rect.empty()) {
    s.display->validate(e.window);
    return;
  }
  window_rec& w = window_stack()[size_t(index)];
  set_state_flag(kFlagDrawing13);
  set_state_flag(kFlagDrawing14);
  fit_window_rec_to_hwnd(e.window, &w);
  if (test_state_flag(kFlagWholeWindow) || (has_tree(w) && w.tree->event_mode == 1)) {
    regenerate_window(index, 0, 0, 0, 0);
  } else {
    const platform::Rect client = *s.display->client_rect(e.window);
    const platform::Rect& u = e.rect;  // client coordinates
    regenerate_window(index, w.x + u.left, w.y + int32_t(client.height()) - u.bottom, int32_t(u.width()),
                      int32_t(u.height()));
    if (!has_tree(w)) queue_delayed_redraw(w.window);
  }
  window_rec* after = find_window_by_handle(int32_t(e.window));
  if (after && has_tree(*after)) {
    if (s.display->state(e.window)->maximized) after->tree->attr |= kAttrMaximized;
    else after->tree->attr &= ~kAttrMaximized;
  }
  clear_state_flag(kFlagDrawing13);
  clear_state_flag(kFlagDrawing14);
  s.display->validate(e.window);
}

void close_request(platform::WindowId window) {
  int32_t index = -1;
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0 && index < 0;)
    if (stack[i].window == int32_t(window)) index = int32_t(i);
  if (index < 1) return;
  window_records().closing = window;
  window_stack_op(4, index);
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

void size_move(const platform::Event& e) {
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
  if ((o->handle & kHandlePlatformSizing) || (o->event_mode != 0 && o->structur == 0))
    post_window_event(w->resource, w->task, o->name, kEventSize, kKeyUserResize);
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
    case T::PortMessage: return e.message.message;
    default: return 0;
  }
}

class WindowProc final : public platform::EventSink {
 public:
  void on_event(const platform::Event& e) override {
    ScreenState& s = screen_state();
    if (!s.display) return;
    const uint32_t message = message_of(e);
    using T = platform::EventType;
    if (message && e.type != T::StateChanged) trace(message, e.window, e.type == T::PortMessage ? e.message.wparam : 0,
                                                    e.type == T::PortMessage ? e.message.lparam : 0);
    switch (e.type) {
      case T::Paint: paint(e); break;
      case T::CloseRequest: close_request(e.window); break;
      case T::SessionEnd: server_shutdown(); break;
      case T::StateChanged: state_changed(e); break;
      case T::Configure: configure(e); break;
      case T::SizeMove: size_move(e); break;
      case T::Key: case T::Text: case T::Composition: keyboard_proc(e); break;
      case T::PortMessage:
        if (e.message.message == kRequestPending) serve_requests_now();
        break;
      default: break;
    }
  }
};

}  // namespace

std::string message_name(uint32_t message, uint64_t wparam) {
  for (const MessageName& m : kMessageNames) {
    if (m.number != message) continue;
    std::string name = m.name;
    if (message == kWmImeNotify)
      name += wparam >= 1 && wparam <= 14 ? format(": %s", kImeNotifyNames[wparam - 1])
                                          : format(": 0x%x dont know", unsigned(wparam));
    else if (message == kWmImeRequest)
      name += wparam >= 1 && wparam <= 7 ? format(": %s", kImeRequestNames[wparam - 1])
                                         : format(": 0x%x dont know", unsigned(wparam));
    else if (message == kWmImeChar)
      name += format(": code = 0x%x", unsigned(wparam));
    else if (message == kWmSysCommand) {
      const char* command = "Unknown command";
      for (const SysCommandName& c : kSysCommandNames)
        if (c.code == (wparam & 0xFFF0)) command = c.name;
      name += format("(%s)", command);
    }
    return name;
  }
  return format("msg = 0x%lx", static_cast<unsigned long>(message));
}

std::string trace_line(uint32_t message, platform::WindowId window, uint64_t wparam, int64_t lparam) {
  const ScreenState& s = screen_state();
  platform::Rect r;
  if (s.display) {
    if (auto st = s.display->state(window)) r = st->outer;
  }
  const unsigned focus = s.display ? unsigned(s.display->focus()) : 0;
  const unsigned capture = s.display ? unsigned(s.display->capture()) : 0;
  return message_name(message, wparam) +
         format(": hWnd=0x%x, x=%d, y=%d, w=%d, h=%d, DC=0x%x, wParam=0x%x, lParam=0x%lx, F=0x%x, C=0x%x",
                unsigned(window), r.left, r.top, int(r.width()), int(r.height()), unsigned(window_records().current),
                unsigned(wparam), static_cast<unsigned long>(lparam), focus, capture);
}

bool trace_message(uint32_t message, platform::WindowId window, uint64_t wparam, int64_t lparam) {
  const ScreenState& s = screen_state();
  if (message == kRequestPending || !s.show_all || s.proto_all) return false;
  if (message == kWmGetText) return false;
  if ((message == kWmSetCursor || message == kWmNcHitTest) && !test_state_flag(kFlagTraceHitTest)) return false;
  qe_dll_printf("%s\n", trace_line(message, window, wparam, lparam).c_str());
  return true;
}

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

int32_t window_stack_op(int32_t mode, int32_t index) {
  const auto& stack = window_stack();
  if (mode != 4 || index < 1 || index >= int32_t(stack.size())) return -1;
  EventSources& src = event_sources();
  for (int i = 0; i < kButtonPolls && src.buttons && src.buttons(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const window_rec& w = window_stack()[size_t(index)];
  const int32_t key = src.last_input_code ? src.last_input_code() : -1;
  post_window_event(w.resource, w.task, has_tree(w) ? w.tree->name : w.window, kEventClose, key);
  return kEventClose;
}

platform::EventSink& window_proc() {
  static WindowProc proc;
  return proc;
}

}  // namespace qe
