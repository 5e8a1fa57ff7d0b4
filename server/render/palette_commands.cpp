// The palette commands of the client library: background colour, colour
// allocation per task, and reading and changing entries.
#include <algorithm>
#include <array>
#include <map>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object_drawing.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

constexpr int kBatchFlag = 154;
// The error words of the palette commands (module 0x27).
constexpr int32_t kSetColorIndexError = 0x27005c03;
constexpr int32_t kGetColorIndexError = 0x27008b03;
constexpr int32_t kGetColorOutputError = 0x27009001;

// A failure of this module that the error record shows: number 3 is a bad index.
int32_t palette_failure(int32_t number, int line) {
  error_word = int32_t(0x27u << 24 | uint32_t(line & 0xffff) << 8 | uint32_t(number & 0xff));
  return QE_FAILURE;
}

// The entries each task holds, with their counts; made on a task's first allocation.
std::map<int32_t, std::array<uint8_t, 256>>& task_colors() {
  static std::map<int32_t, std::array<uint8_t, 256>> held;
  return held;
}

bool task_holds(int32_t task, int32_t index) {
  auto it = task_colors().find(task);
  return index >= 0 && index < 256 && it != task_colors().end() && it->second[index] > 0;
}

int32_t alloc_for_task(int32_t task, int r, int g, int b) {
  auto& held = task_colors()[task];
  ServerPalette& p = server_palette();
  p.allocation_mode = true;
  const int32_t index = alloc_palette_entry(r, g, b);
  p.allocation_mode = false;
  if (index >= 0 && held[index] < 255) ++held[index];
  return index;
}

int32_t free_for_task(int32_t task, int32_t index) {
  if (index > 255 || !task_holds(task, index)) return palette_failure(3, __LINE__);
  free_palette_entry(index);
  --task_colors()[task][index];
  return index;
}

}  // namespace

int32_t set_color_nr(int32_t index, int r, int g, int b) {
  if (screen_state().bits == 4) {
    // A 4-bit display shows the dim standard colours at 128.
    if (r == 191) r = 128;
    if (g == 191) g = 128;
    if (b == 191) b = 128;
  }
  if (index >= 256 || index < 0) {
    error_word = kSetColorIndexError;
    return QE_FAILURE;
  }
  set_palette_entry(index, r, g, b);
  const int32_t result = animate_palette_entry(index, r, g, b);
  if (!test_state_flag(kBatchFlag)) {
    windows_palette().changed = screen_state().palette_display;
    realize_palette();
  }
  return result;
}

void redraw_task_colors(int32_t task) {
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;) {
    const window_rec& w = stack[i];
    if (w.task != task || w.focus_state == 2 || !w.tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w.tree)))
      continue;
    for (obj_rec* o = w.tree; o->typ != QE_END_OF_TREE; ++o)
      if (o->typ == QE_G_BOX || int8_t(o->color) > 15) _obj_draw(o);
  }
}

void task_color_holdings(uint8_t* sum) {
  std::fill(sum, sum + 256, uint8_t(0));
  for (const auto& [task, held] : task_colors())
    for (int i = 0; i < 256; ++i) sum[i] = uint8_t(std::min(255, sum[i] + held[i]));
}

void release_task_colors(int32_t task) {
  auto it = task_colors().find(task);
  if (it == task_colors().end()) return;
  for (int32_t i = 0; i < 256; ++i)
    for (uint8_t n = it->second[size_t(i)]; n > 0; --n) free_palette_entry(i);
  task_colors().erase(it);
}

namespace handlers {

int32_t set_background(Call& call) {
  if (call.arg[0] != -1) server_palette().background_color = call.arg[0] & 0xffffff;
  return 0;
}

int32_t alloc_color(Call& call) { return alloc_for_task(call.task, call.arg[0], call.arg[1], call.arg[2]); }

int32_t free_color(Call& call) { return free_for_task(call.task, call.arg[0]); }

int32_t set_color_nr(Call& call) { return qe::set_color_nr(call.arg[0], call.arg[1], call.arg[2], call.arg[3]); }

int32_t get_color_nr(Call& call) {
  const int32_t index = call.arg[0];
  if (index >= 256 || index < 0) {
    error_word = kGetColorIndexError;
    return QE_FAILURE;
  }
  for (int k = 1; k <= 3; ++k) {
    if (!_qe_addr_check(call.arg[k])) {
      error_word = kGetColorOutputError;
      return QE_FAILURE;
    }
  }
  const auto& e = server_palette().entries[index];
  const int32_t values[3] = {e[2], e[1], e[0]};
  for (int k = 0; k < 3; ++k)
    if (!call.reply(call.arg[k + 1], values[k])) return fail_request(kWrongAddress, __LINE__);
  return 1;
}

// Records of four bytes: blue, green, red, index.
int32_t alloc_colors(Call& call) {
  const int32_t mode = call.arg[0], count = call.arg[1];
  if (count < 0 || count > 256) return -1;
  auto* records = static_cast<uint8_t*>(call.resolve(call.arg[2], size_t(count) * 4));
  if (!records || !_qe_addr_check(call.arg[2])) return -1;
  if (mode == -1) {
    for (int32_t i = 0; i < count; ++i)
      if (task_holds(call.task, records[4 * i + 3])) free_for_task(call.task, records[4 * i + 3]);
    return count;
  }
  const int was_batch = set_state_flag(kBatchFlag);
  int32_t served = 0;
  for (; served < count; ++served) {
    uint8_t* rec = records + 4 * served;
    int32_t result;
    if (mode == 1 && task_holds(call.task, rec[3])) {
      result = qe::set_color_nr(rec[3], rec[2], rec[1], rec[0]);
    } else {
      result = alloc_for_task(call.task, rec[2], rec[1], rec[0]);
      if (result >= 0) rec[3] = uint8_t(result);
    }
    if (result < 0) break;
  }
  if (!was_batch) clear_state_flag(kBatchFlag);
  if (screen_state().palette_display) {
    for (int i = 0; i < 256; ++i) {
      const auto& e = server_palette().entries[i];
      animate_palette_entry(i, e[2], e[1], e[0]);
    }
  }
  windows_palette().changed = screen_state().palette_display;
  realize_palette();
  redraw_task_colors(call.task);
  return served;
}

}  // namespace handlers
}  // namespace qe
