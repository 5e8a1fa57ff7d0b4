// Opening and closing the server's platform windows.
#include "server/win32/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "library/core/signals.h"
#include "server/core/api_area_server.h"
#include "server/core/main_loop.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "library/core/heap.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/layered_windows.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/menu_objects.h"
#include "server/win32/standin_win32.h"
#include "server/win32/window_activation.h"
#include "server/win32/class_icons.h"
#include "server/win32/window_icons.h"
#include "server/win32/window_style.h"
#include "server/win32/windows_palette.h"

namespace qe {

WindowRecords& window_records() {
  static WindowRecords r;
  return r;
}

int32_t window_record_index(platform::WindowId w) {
  const WindowRecords& r = window_records();
  for (int32_t i = 0; w != 0 && i < r.count; ++i)
    if (r.records[i].window == w) return i;
  return -1;
}

namespace {

constexpr int kPopupFlag = 8;     // state flag: popup windows
constexpr int kMenuBarFlag = 13;  // state flag: a menu bar was attached
constexpr int kPopupsNotTopmostFlag = 198;
constexpr int kOpenedWithTreeFlag = 14;  // state flag: a window opened with its tree
constexpr uint32_t kTreeMaximized = 0x40;     // tree flags: open maximised
constexpr uint32_t kTreeNoState = 0x40000;
constexpr uint16_t kWindowFlagClose = 0x2;  // window flag: caption with close box
constexpr uint32_t kStyleFrameBits = 0x80000000u | 0x00800000u | 0x00040000u;  // popup, border, sizing frame
constexpr uint32_t kWebSending = 0x4000000;  // stack record: the web display still sends it
constexpr uint32_t kWebWaitUs = 2000u * 1000u;
constexpr size_t kClassNameMax = 99;

// One protocol line while the API protocol is on; `marker` 0x0c enters, 0x9d leaves.
template <class... A>
void protocol(char marker, const char* format, A... args) {
  if (!server_protocol_on()) return;
  char line[200];
  line[0] = marker;
  std::snprintf(line + 1, sizeof line - 1, format, args...);
  write_protocol_line(line);
}

// The web display may still read the window: wait for it, at most 2 s.
void wait_for_web_display(platform::WindowId window) {
  window_rec* w = find_window_by_handle(int32_t(window));
  if (!w || !(w->flags & kWebSending)) return;
  protocol('\x0c', "WaitForHTTP()");
  const uint32_t start = qe_get_uticks();
  while ((w = find_window_by_handle(int32_t(window))) && (w->flags & kWebSending) &&
         qe_get_uticks() - start < kWebWaitUs)
    wait_for_event(10);
  protocol('\x9d', "ret = 0x%x", w ? w->flags & kWebSending : 0u);
}

// The task's title for its task-button window: its name.
std::u16string task_title(int32_t task) {
  const task_entry* e = server_area().entry(task);
  if (!e) return {};
  std::u16string name;
  for (size_t i = 0; i < std::size(e->name) && e->name[i]; ++i) name += char16_t(e->name[i]);
  return name;
}

// The class of a new window; `own` when it registers a class of its own.
std::string class_for(int32_t mode, platform::WindowId parent, bool menu_window, bool* own) {
  WindowRecords& r = window_records();
  *own = mode == kModeTaskButton || ((mode & ~kModeTransparent) == kModeNormal && !parent);
  if (*own) {
    if (test_state_flag(kPopupFlag)) return "popup";
    const char* prefix = (mode & kModeTransparent) ? "QeTransparentClass"
                         : menu_window             ? "QeMenuWindowClass"
                                                   : "QeWindowClass";
    return prefix + std::to_string(++r.class_counter);
  }
  if (mode == kModeTask) return "QeWindowClass" + std::to_string(current_task());
  if (parent) {
    const auto name = screen_state().display->class_name(parent);
    if (name && !name->empty()) return *name;
  }
  return "QeWindowClass";
}

// A kept window whose class agrees in the first 10 characters and menu flag.
platform::WindowId take_kept_window(const std::string& name, int32_t menu_bar) {
  auto& classes = window_records().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (std::strncmp(it->name.c_str(), name.c_str(), 10) != 0 || it->menu_bar != menu_bar) continue;
    const platform::WindowId w = it->window;
    classes.erase(it);
    return w;
  }
  return 0;
}

// A kept window takes the new one's frame, its place at the bottom (or in
// the topmost band) and its rectangle, without being activated, and loses
// its former title.
void reuse_kept_window(platform::WindowId window, const platform::Rect& client, const platform::Decoration& frame,
                       bool topmost) {
  platform::Display& d = *screen_state().display;
  d.set_decoration(window, frame);
  d.restack(window, topmost ? platform::Restack::TopmostOn : platform::Restack::Bottom);
  d.set_geometry(window, client);
  d.set_title(window, u"");
}

}  // namespace

int32_t add_window_class(const std::string&) { return ++window_records().class_count; }

int32_t remove_window_class(const std::string&) {
  WindowRecords& r = window_records();
  if (r.class_count > 0) --r.class_count;
  return 1;
}

int32_t get_base_class_info() { return 1; }

int32_t is_last_owned_window(platform::WindowId window) {
  platform::WindowId later[50];
  const int32_t n = get_task_windows(int32_t(window), later, 50);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t index = window_record_index(later[i]);
    if (index > 0 && later[i] != window && window_records().records[index].owner == window) return 0;
  }
  return 1;
}

void destroy_class_windows() {
  WindowRecords& r = window_records();
  for (const ClassEntry& e : r.classes)
    if (screen_state().display) screen_state().display->destroy_window(e.window);
  r.classes.clear();
}

platform::WindowId OpenWindow(int32_t x, int32_t y, int32_t w, int32_t h, platform::WindowId parent,
                              int32_t mode, const char16_t* title, int32_t parent_id) {
  ScreenState& s = screen_state();
  WindowRecords& r = window_records();
  if (!s.display) return 0;
  s.display->flush();
  const bool topmost = (mode & kModeTopmost) != 0;
  const bool no_activate = (mode & kModeNoActivate) != 0;
  mode &= ~(kModeTopmost | kModeNoActivate);
  if (mode == kModeNormal4) mode = kModeNormal;
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (r.count >= kMaxWindowRecords) return 0;
  protocol('\x0c', "OpenWindow(x=%d,y=%d,w=%d,h=%d,parent=0x%x,parent_id=%d,mode=0x%x)", x, y, w, h,
           unsigned(parent), parent_id, unsigned(mode));
  r.open_close = true;
  if (mode == kModeAux) parent = s.server_window;

  obj_rec* tree = r.opening_tree;
  if (tree && !_qe_addr_check(reinterpret_cast<intptr_t>(tree))) tree = nullptr;
  bool menu_window = false;
  for (const obj_rec* o = tree; o && o->typ != QE_END_OF_TREE && !menu_window; ++o)
    menu_window = o->typ == QE_MAIN_MENU;
  const bool styled = tree && (mode == kModeNormal || mode == kModeTaskButton);
  if (styled) set_state_flag(kOpenedWithTreeFlag);

  bool own = false;
  const std::string class_name = class_for(mode, parent, menu_window, &own);
  const int32_t menu_bar = test_state_flag(kMenuBarFlag);
  platform::WindowId window = 0;
  // Server y grows upwards and names the bottom row; the screen's y grows downwards.
  const platform::Rect client = platform::Rect::from_xywh(x, s.height_1 + 1 - y - h, w, h);
  uint32_t style = styled ? compute_window_style(tree) : 0;
  if (mode == kModeTaskButton) style &= ~kStyleFrameBits;
  if (own) {
    window = take_kept_window(class_name, menu_bar);
    if (window) reuse_kept_window(window, client, styled ? decoration_for_style(style) : platform::Decoration{}, topmost);
    else add_window_class(class_name);
  }
  platform::WindowId owner = 0;
  if (!window && mode == kModeTaskButton) {
    // A hidden 1 x 1 window owns the task-button window.
    owner = s.display->create_window(platform::Rect::from_xywh(0, 0, 1, 1), platform::WindowKind::Normal);
    if (owner) s.display->show(owner, platform::ShowCommand::Show);
  }
  if (!window) {
    platform::WindowStyle ws;
    ws.owner = owner;
    ws.topmost = topmost;
    if (styled) ws.decoration = decoration_for_style(style);
    window = s.display->create_window(client, owner ? platform::WindowKind::Owned : platform::WindowKind::Normal, {}, ws);
  }
  if (!window) {
    r.open_close = false;
    return 0;
  }
  // A transparent window has per-pixel alpha from the start: it shows at its first update.
  if ((mode & kModeTransparent) && !s.display->set_layered(window)) gdi_failed("SetWindowLongPtr()");
  if (mode == kModeTask) {
    // A task has one task window: the former one goes (before this one takes a record).
    auto it = r.task_windows.find(current_task());
    if (it != r.task_windows.end() && it->second != window) CloseWindow(it->second);
    r.open_close = true;
  }
  const int32_t index = r.count;
  window_dc_rec& rec = r.records[index];
  rec = window_dc_rec{};
  rec.window = window;
  s.display->set_class_name(window, class_name);
  if ((mode & ~kModeTransparent) == kModeNormal && !parent) rec.owner = window;
  if (owner) rec.owner = owner;
  if (styled && mode == kModeNormal && attach_menu_bar(window)) set_state_flag(kMenuBarFlag);
  rec.menu_bar = test_state_flag(kMenuBarFlag);
  rec.opened_with_tree = test_state_flag(kOpenedWithTreeFlag);
  if (mode == kModeAux && s.windows_version >= 395) rec.opened_with_tree = 1;
  rec.tree_state = tree && !(tree->attr & kTreeNoState) && tree->event_mode == 0 ? 1 : 0;
  rec.menu_window = menu_window ? 1 : 0;
  rec.aux_mode = mode == kModeAux ? mode : 0;
  s.display->set_word(window, index);

  if (title && title[0] && title[1]) set_window_text(window, title);
  if (mode == kModeTask) {
    s.display->show(window, platform::ShowCommand::Minimize);
    r.task_windows[current_task()] = window;
  } else if (mode == kModeTaskButton) {
    s.display->show(window, platform::ShowCommand::Hide);
    set_window_text(window, task_title(current_task()).c_str());
  } else {
    if (tree) set_window_text(window, title ? task_title(current_task()).c_str() : u"");
    platform::ShowCommand show =
        mode == kModeAux || no_activate ? platform::ShowCommand::ShowNoActivate : platform::ShowCommand::Show;
    if (tree && (tree->attr & kTreeMaximized)) show = platform::ShowCommand::Maximize;
    if (test_state_flag(kPopupFlag)) {
      // Popups never take the activation and stay on top unless told otherwise.
      if (show == platform::ShowCommand::Show) show = platform::ShowCommand::ShowNoActivate;
      s.display->show(window, show);
      if (!test_state_flag(kPopupsNotTopmostFlag)) s.display->restack(window, platform::Restack::TopmostOn);
    } else {
      s.display->show(window, show);
      if (topmost) s.display->restack(window, platform::Restack::TopmostOn);
    }
  }
  if (s.palette_display) {
    s.display->set_system_palette_use(platform::PaletteUse::Static);
    select_palette(window, windows_palette().handle, true);
  }

  const platform::Rect placed = *s.display->client_rect(window);
  rec.client_x = placed.left;
  rec.client_top = placed.top;
  rec.client_width = int32_t(placed.width());
  rec.client_height = int32_t(placed.height());
  ++r.count;
  apply_size_limits(window);
  if (mode == kModeNormal && parent && tree && (uint16_t(tree->elements) & kWindowFlagClose))
    set_class_icon(window, class_icon_of(parent));
  else if (!test_state_flag(kPopupFlag))
    if (const IconHandle icon = task_icon_handle(current_task())) set_class_icon(window, icon);
  r.open_close = false;
  protocol('\x9d', "OpenWindow() = 0x%x, DC = 0x%x", unsigned(window), unsigned(index));
  return window;
}

int32_t CloseWindow(platform::WindowId window) {
  ScreenState& s = screen_state();
  WindowRecords& r = window_records();
  const int32_t index = window_record_index(window);
  if (index <= 0) return -1;
  protocol('\x0c', "CloseWindow(0x%x)", unsigned(window));
  const platform::WindowId owner = r.records[index].owner;
  wait_for_web_display(window);
  const std::string class_name = s.display->class_name(window).value_or("").substr(0, kClassNameMax);
  r.closing = window;
  // A composition under way for the window is dropped, not delivered to it.
  s.display->ime_cancel(window);
  r.open_close = true;
  const int32_t menu_bar = r.records[index].menu_bar;
  if (index == r.current) {
    select_window_dc(window);
    give_back_dc_objects();
  }
  // The last record moves into the gap; its window learns its new index.
  const int32_t last = r.count - 1;
  if (index != last) {
    r.records[index] = r.records[last];
    s.display->set_word(r.records[index].window, index);
  }
  r.records[last] = window_dc_rec{};
  --r.count;
  // The window now last holds the current DC; drawing must not go on into the
  // closed window's canvas, which is freed with it.
  r.current = r.count - 1;
  // On the palette display a task's only window may be kept for the next
  // window of a like class.
  platform::WindowId others[2];
  const bool keep = s.palette_display && r.keep_for_reuse && get_task_windows(int32_t(window), others, 2) < 2;
  if (keep) {
    set_class_icon(window, 0);
    s.display->show(window, platform::ShowCommand::Hide);
    r.classes.push_back({class_name, window, menu_bar});
  } else {
    s.display->destroy_window(window);
    if (r.keep_for_reuse || class_name == "popup") remove_window_class(class_name);
  }
  forget_layered_window(window);
  // The hidden owner of a task-button window goes with it.
  if (owner && owner != window) s.display->destroy_window(owner);
  for (auto it = r.task_windows.begin(); it != r.task_windows.end(); ++it)
    if (it->second == window) {
      r.task_windows.erase(it);
      break;
    }
  follow_current_window();
  apply_selections();
  r.open_close = false;
  r.keep_for_reuse = false;
  r.closing = 0;
  set_class_icon(0, 0);
  protocol('\x9d', "CloseWindow() done");
  PointerProcState& pointer = pointer_proc_state();
  if (pointer.last_window == window) pointer.last_window = 0;
  return 0;
}

}  // namespace qe
