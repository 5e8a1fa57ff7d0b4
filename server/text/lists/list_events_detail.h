// What the list event procedure's files share: the state of one call.
#pragma once
#include <cstdint>

#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct list_rec;
struct list_column;

inline constexpr uint32_t kHandleReports = 0x8;

struct ListCall {
  obj_rec* o = nullptr;
  list_rec* l = nullptr;
  int32_t tree = -1, number = -1;
  area_rec areas{};
  QeRect screen{}, area{};  // the work area on the screen and in the window
  int32_t dx = 0, dy = 0;   // screen minus window coordinates
  list_column* layout = nullptr;
  int32_t rows = 0, cols = 0;
  int32_t focus_state = 0;
  int32_t start_line = -1, start_col = -1;
  int32_t result = -1;
  int32_t nav_key = 0;
  bool early = false, queued = false, navigated = false, scrolled = false, empty_press = false;

  int32_t run(int32_t x, int32_t y, int32_t key);
  void finish();
  bool alive();
  void settle();
  void post(int32_t code, int32_t key, int32_t line, int32_t doubleclick);
  int32_t reported(int32_t line) const;
  int32_t focus_display(int32_t state);
  void start_registers();
  bool key_step(int32_t key);
  void key_loop(int32_t key);
  int32_t as_button(int32_t key);
  // list_press.cpp: presses.
  void pointer_loop(int32_t x, int32_t y);
  bool work_area_press(int32_t x, int32_t y);
  bool resize_column(int32_t border);
  bool caption_press(int32_t x, int32_t y);
  bool row_press(int32_t x, int32_t y);
  bool table_row_drag(int32_t x, int32_t y);
  void row_drag(int32_t line);
  bool scroll_press(int32_t code);
  int32_t scroll_zone(int32_t y) const;
  bool zone_scroll(int32_t* x, int32_t* y);
};

}  // namespace qe
