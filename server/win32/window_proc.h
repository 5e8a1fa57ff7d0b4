// The one sink of the display's events: each event is handled as the window
// message it stands for, and traced under that message's name.
#pragma once
#include <cstdint>
#include <string>

#include "platform/display.h"

namespace qe {

struct window_rec;

// Message numbers the events stand for.
inline constexpr uint32_t kWmDestroy = 0x02, kWmMove = 0x03, kWmSize = 0x05, kWmActivate = 0x06;
inline constexpr uint32_t kWmSetFocus = 0x07, kWmKillFocus = 0x08, kWmPaint = 0x0F, kWmClose = 0x10;
inline constexpr uint32_t kWmQueryEndSession = 0x11, kWmSettingChange = 0x1A;
inline constexpr uint32_t kWmWindowPosChanged = 0x47, kWmNcActivate = 0x86, kWmNcHitTest = 0x84;
inline constexpr uint32_t kWmSysCommand = 0x112, kWmTimer = 0x113, kWmEnterSizeMove = 0x231;
inline constexpr uint32_t kWmExitSizeMove = 0x232, kWmPaletteChanged = 0x311, kWmSetCursor = 0x20;
inline constexpr uint32_t kWmGetText = 0x0D, kWmImeNotify = 0x282, kWmImeRequest = 0x288, kWmImeChar = 0x286;
inline constexpr uint32_t kRequestPending = 9999;  // a client request waits

// The name the trace gives a message: its symbolic name, else "msg = 0x..".
std::string message_name(uint32_t message, uint64_t wparam);
// The trace line of a message to a window, as "-showall" prints it.
std::string trace_line(uint32_t message, platform::WindowId window, uint64_t wparam, int64_t lparam);

// Prints the trace line of a message under "-showall" (not "-protoall"):
// never for 9999 nor WM_GETTEXT, WM_SETCURSOR and WM_NCHITTEST only under
// state flag 190. Whether a line was printed.
bool trace_message(uint32_t message, platform::WindowId window, uint64_t wparam, int64_t lparam);

// Fits the record and its window object to the window's place on the
// screen (borders equal left, right and bottom). 0 for a record without
// tree or a window the display does not know, else 1.
int32_t fit_window_rec_to_hwnd(platform::WindowId window, window_rec* w);

}  // namespace qe
