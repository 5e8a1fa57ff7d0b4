// The one sink of the display's events: each event is handled as the window
// message it stands for, and traced under that message's name.
#pragma once
#include <cstdint>
#include <string>

#include "platform/display.h"
#include "server/win32/window_trace.h"

namespace qe {

struct window_rec;

// Message numbers the events stand for.
inline constexpr uint32_t kWmDestroy = 0x02, kWmMove = 0x03, kWmSize = 0x05, kWmActivate = 0x06;
inline constexpr uint32_t kWmSetFocus = 0x07, kWmKillFocus = 0x08, kWmPaint = 0x0F, kWmClose = 0x10;
inline constexpr uint32_t kWmQueryEndSession = 0x11, kWmSettingChange = 0x1A;
inline constexpr uint32_t kWmWindowPosChanged = 0x47, kWmNcActivate = 0x86, kWmNcHitTest = 0x84;
inline constexpr uint32_t kWmSysCommand = 0x112, kWmTimer = 0x113, kWmEnterSizeMove = 0x231;
inline constexpr uint32_t kWmExitSizeMove = 0x232, kWmPaletteChanged = 0x311, kWmSetCursor = 0x20;
inline constexpr uint32_t kWmMouseActivate = 0x21;
inline constexpr uint32_t kWmGetText = 0x0D, kWmImeNotify = 0x282, kWmImeRequest = 0x288, kWmImeChar = 0x286;
inline constexpr uint32_t kRequestPending = 9999;  // a client request waits

// Answers of the hit test (HT codes); kHtDefault leaves the point to the
// platform's own handling.
inline constexpr int32_t kHtNowhere = 0, kHtClient = 1, kHtCaption = 2, kHtSysMenu = 3, kHtDefault = -1;

// What the window procedure keeps between events.
struct WindowProcState {
  bool pending_size = false;        // the next event for a window of the stack posts -10 to its task
  int32_t pending_activation = -1;  // the stack index of a plain window activated last
  bool drag_icon = false;           // no source here: never set
  platform::WindowId popup_capture = 0;  // the popup that keeps the capture while it is shown
  platform::WindowId full_repaint = 0;   // marked by a restore, forgotten by its paint
  int32_t flat_menus = -1;               // the flat-menu state the settings were read with
  platform::WindowId ime_window = 0;     // the window the input method composes for
  platform::WindowId frame_resize = 0;   // a window event mode's resize: its end posts -10
};
WindowProcState& window_proc_state();
// True while an interactive move or resize of a window runs.
bool size_loop_running();

// A window of the server's own that is no form window (not in the window
// stack) takes all its events to a procedure of its own; null removes it.
using OwnProcedure = void (*)(const platform::Event& e);
void set_own_procedure(platform::WindowId window, OwnProcedure procedure);

// Fits the record and its window object to the window's place on the
// screen (borders equal left, right and bottom). 0 for a record without
// tree or a window the display does not know, else 1.
int32_t fit_window_rec_to_hwnd(platform::WindowId window, window_rec* w);

}  // namespace qe
