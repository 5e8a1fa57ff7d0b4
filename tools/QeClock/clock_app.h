// The clock program: its state, start-up and the callbacks that run it from the
// library's event wait.
#pragma once
#include <cstdint>

#include "tools/QeClock/clock_model.h"

namespace qe::clock {

enum ClockFlags : uint32_t {
  kHourEdited = 1,
  kMinuteEdited = 2,
  kSecondEdited = 4,
  kEmbedded = 8,
};

struct ClockState {
  long left, bottom;
  uint32_t flags;
  int year, month, day;
  int hour, minute, second;
  int last_year, last_month, last_day, last_minute, last_second;
  int resource;
  int window;
  int timer;
  int font_size;
  int screen_width, screen_height;
  bool icons_loaded;
  icon_image slots[kIconSlots];
  int argc;
  char** argv;
};

// The window and vector object of the mode: (0, 0), or (1, 45) for the analog clock.
struct ClockMode {
  int tree = 0;
  int vector = 0;
};
ClockMode& clock_mode();

}  // namespace qe::clock

// Loads the resource, reads the options and the position, defines the callbacks,
// places the window and runs the first tick. Ends the process when the resource
// is missing.
qe::clock::ClockState* clock_setup(int argc, char** argv);
void clock_show_month(qe::clock::ClockState* s, int year, int month, int day);
void clock_set_fonts(int tree, int size);
