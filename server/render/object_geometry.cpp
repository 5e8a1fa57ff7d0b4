// Task names decide here because the soft keyboard and the input method are
// ordinary client programs that the server must let through.
#include "server/render/object_geometry.h"

#include <algorithm>
#include <string_view>

#include "server/core/api_area_server.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"

namespace qe {
namespace {

constexpr int kFlagNoSoftKeyboard = 310;
constexpr uint32_t kAttrFrameColour = 0x400;

bool task_named(int32_t task, std::u16string_view name) {
  const ServerArea& a = server_area();
  if (!a.attached() || task < 1 || task >= a.tasks()) return false;
  const task_entry* e = a.entry(task);
  if (!e || e->pid == -1) return false;
  const size_t n = std::find(e->name, e->name + 128, u'\0') - e->name;
  return std::u16string_view(e->name, n) == name;
}

// The sizes of a vector line's two ends, in 1/128 pixel (bytes 44..47).
int32_t line_end_size(const obj_rec* o, int end) {
  const auto* b = reinterpret_cast<const uint8_t*>(static_cast<const Object*>(o)) + 44 + 2 * end;
  return (b[0] | b[1] << 8) / 128;
}

// A line reaches half its thickness beyond its axis, and beyond an end only
// where that end has a line end drawn on it.
QeRect line_outer_rect(const obj_rec* o) {
  QeRect r{o->x, o->y, o->width, o->height};
  const int32_t code = o->design & 0xF0;
  const bool plain = code < 17 || code == 0x20;
  const int32_t ends[2] = {plain ? 0 : line_end_size(o, 0), plain ? 0 : line_end_size(o, 1)};
  const int32_t half = (plain ? o->design & 0x0F : std::max(ends[0], ends[1])) / 2;
  const bool horizontal = o->typ == QE_H_LINE;
  int32_t& across = horizontal ? r.y : r.x;
  int32_t& across_size = horizontal ? r.h : r.w;
  across -= half, across_size += 2 * half;
  int32_t& along = horizontal ? r.x : r.y;
  int32_t& along_size = horizontal ? r.w : r.h;
  if (ends[0]) along -= half, along_size += half;
  if (ends[1]) along_size += half;
  return r;
}

}  // namespace

QeRect object_outer_rect(const obj_rec* o) {
  if (!o) return {0, 0, 0, 0};
  if (o->typ == QE_H_LINE || o->typ == QE_V_LINE) return line_outer_rect(o);
  QeRect r{o->x, o->y, o->width, o->height};
  if (o->typ == QE_ICON) {
    // A frame round a grid of icons closes on the right and at the top.
    const uint8_t columns = uint8_t(uint32_t(o->v_pos) >> 16), rows = uint8_t(uint32_t(o->v_pos) >> 24);
    if ((o->attr & kAttrFrameColour) && (columns > 1 || rows > 1)) ++r.w, ++r.h;
  }
  return r;
}

bool object_uses_pool_image(const obj_rec* o) {
  if (!o) return false;
  if (o->typ == QE_BICON || o->typ == QE_SUB_MENU || o->typ == QE_ICON)
    return (o->attr & 0x100000) && o->structur != -1;
  return o->typ == QE_SLIDER_BOX && (o->h_pos & 0x81) == 0x81;
}

bool is_keyboard_task(int32_t task) {
  return !test_state_flag(kFlagNoSoftKeyboard) && task == current_task() && task_named(task, u"QeKeyboard");
}

bool is_soft_keyboard_window_task(int32_t task) {
  return !test_state_flag(kFlagNoSoftKeyboard) && task_named(task, u"QeKeyboard");
}

bool is_ime_task(int32_t task) { return task_named(task, u"ZaRAV"); }

bool is_top_task_window(const window_rec* w) {
  const auto& stack = window_stack();
  if (!w || stack.empty() || w != &stack.back() || w->task != current_task()) return false;
  if (!w->parent) return true;
  const window_rec* parent = find_window_by_handle(w->parent);
  return !parent || parent->task != w->task;
}

}  // namespace qe
