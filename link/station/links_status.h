// The station's status window: link icons, connection and status texts, the
// progress mark and bar, the message list, the waits on the window, and the
// login dialog. Every call draws as the station's own task in its own
// resource and leaves the task and resource that were current as they were.
#pragma once

#include <cstdint>
#include <string>

#include "library/events/events.h"

namespace qe::link {

struct LinksStatus {
  int rsc = -1;  // the station's resource; -1 runs as with "-nomsg"
  bool prepared = false;  // connection text, icons and owner are set
  int window = 0;  // window 14 while it is drawn
  uint32_t shown_ms = 0;  // when it was last drawn
  bool list_shown = false;
  int mark_step = 0;
  uint32_t mark_ms = 0;
  bool bar_shown = false;
  int bar_height = 0;  // what object 12 gave up for the bar
  bool waiting = false;
  int timer = -1;
  std::string phone;
  std::u16string connection;
  int monitor_rsc = -1;  // "/RSC/QeComMonitor": -1 not tried, -2 missing  // object 114 as the window was prepared
};

LinksStatus& links_status();

// Loads the station's resource from `file`, hides the bar, installs the
// window's callback and calls it once; false (and logged) when the resource
// is missing or lacks the window.
bool links_status_load(const std::string& file);

// Shows status text `text` in object 12; `argument` fills it in. The upper
// 16 bits of `text` name another resource. Text 0 only empties the object.
void links_show_status(int text, const char* argument = nullptr, int icon = -1);
// Sets the connection text, the link icons and the owner; the window is drawn
// later, by the first status text or progress step due to draw it.
void links_prepare_status_window(const char* phone);
// Object 114 as prepared, followed by `more` (a direct line's rate).
void links_status_connection_suffix(const char* more);
// Object 114 replaced.
void links_status_connection_text(const std::u16string& text);
// Prepares the window and draws it.
void links_show_status_window(const char* phone);
// Draws the window when it is wanted and not drawn yet (never with "-nomsg").
void links_draw_status_window(bool modal = false);
void links_hide_status_window();
bool links_status_drawn();
int links_status_callback(Qe_event* event, intptr_t user, void* data, int32_t length);
// Waits until the user closes the window, "-msg_time=" passes or ESC.
void links_wait_closed();

// Mode 0 resets the mark; others advance it, at most once per 100 ms.
void links_progress_step(int mode = 1);
void links_show_progress_bar(bool shown);
// The bar at `percent` (0..100); other values draw nothing.
void links_set_progress_bar(int percent);
// A UTF-16 text, or the number of a text object of tree 3, into object 12.
void links_status_transfer_text(const char16_t* text);
// The text of object `object` of tree 3.
std::u16string links_status_transfer_label(int object);
// Appends a log line to the message list.
void links_status_log_line(const std::string& line);
// Text `text` of "/RSC/QeComMonitor" in object 12 (0 empties it).
void links_show_monitor_text(int text);
// A message box of the station's own task.
void links_status_box(const std::string& text);
// In a session: hides a window drawn 5,000 ms ago.
void links_status_tick();

// The login dialog: 1 accepted, 0 refused or cancelled.
int links_login();

// The text object 12 takes for text `n` with `argument` (no drawing); for
// tests and the version line.
std::u16string links_status_text_of(int n, const char* argument);

}  // namespace qe::link
