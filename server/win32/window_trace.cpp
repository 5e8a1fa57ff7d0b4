#include "server/win32/window_trace.h"

#include <cstdio>

#include "library/trace/debug_channel.h"
#include "server/core/api_area_server.h"
#include "server/core/server_proto.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int kFlagTraceHitTest = 190;
constexpr int32_t kProtoWindowMessages = 0x200;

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
std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

bool protocol_takes_messages() {
  const task_entry* e0 = server_area().attached() ? server_area().entry(0) : nullptr;
  return e0 && e0->proto_on && (e0->proto_mask & kProtoWindowMessages);
}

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
  if (message == kRequestPending) return false;
  const bool to_protocol = protocol_takes_messages();
  if (!to_protocol && !s.show_all && !s.proto_all) return false;
  const std::string line = trace_line(message, window, wparam, lparam);
  if (to_protocol) {
    write_protocol_line(("F(\"" + line + "\")").c_str());
    return true;
  }
  if (!s.show_all || s.proto_all || message == kWmGetText) return false;
  if ((message == kWmSetCursor || message == kWmNcHitTest) && !test_state_flag(kFlagTraceHitTest)) return false;
  qe_dll_printf("%s\n", line.c_str());
  return true;
}

void trace_hit_test(platform::WindowId window, int32_t x, int32_t y, int32_t code) {
  const ScreenState& s = screen_state();
  if (!s.show_all) return;
  const char* name = code == kHtClient ? "HTCLIENT" : code == kHtCaption ? "HTCAPTION"
                   : code == kHtSysMenu ? "HTSYSMEN" : code == kHtNowhere ? "HTNOWHERE(1)" : "Default";
  qe_dll_printf("WM_NCHITTEST: hWnd=0x%x, x=%d, y=%d, %s\n", unsigned(window), x, y, name);
}

}  // namespace qe
