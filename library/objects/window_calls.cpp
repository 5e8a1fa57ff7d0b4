// Window calls: window ids and management, the window-area calculation,
// designs, the window stack, pointer input and interactive rectangles, sizes,
// work areas and monitors, task icons and languages. One request each; the
// replies come back through the request's own slots.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/images/icon.h"
#include "library/objects/object_request.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"
#include "library/transport/bulk.h"

namespace qe::objects {
namespace {

constexpr size_t kAreaRecordBytes = 256;
constexpr uint32_t kAreaRecordSlot = 9;
constexpr uint32_t kWindowStackSlot = 2;
constexpr size_t kStackRecordBytes = 44;
constexpr int kStackExtRecords = 100;
constexpr uint32_t kShapeSlot = 60;
constexpr int kShapeElements = 150;
constexpr size_t kElementBytes = 12;
constexpr uint32_t kTaskIconSlot = 5;
constexpr size_t kTaskIconBytes = 1000;

// Bytes a design name takes behind its slot.
constexpr size_t kDesignRequestBytes = 300;

int32_t word(const uint8_t* record, int k) {
  int32_t v;
  std::memcpy(&v, record + 4 * k, 4);
  return v;
}

// An icon event carries its code in the whole word 5; every other record
// keeps other values in the word's upper half, which plain readers never see.
void clear_upper_half_of_word5(uint8_t* record) {
  const int32_t w5 = word(record, 5);
  if (w5 < -200 || w5 > -100) std::memset(record + 22, 0, 2);
}

void extend_stack_record(const uint8_t* records, int n, int r, int32_t* out) {
  const uint8_t* rec = records + kStackRecordBytes * size_t(r);
  for (int k = 0; k < QE_WINDOW_STACK_WORDS; ++k) out[k] = word(rec, k);
  out[11] = int32_t(uint32_t(out[4]) & 0xfffff000u);
  out[4] &= 0xfff;
  int16_t own_value;
  std::memcpy(&own_value, rec + 22, 2);
  if (out[11] & 0x20000) {
    for (int q = 0; q < n; ++q) {
      const uint8_t* other = records + kStackRecordBytes * size_t(q);
      if (word(other, 6) != out[7]) continue;
      out[12] = word(other, 9);
      out[13] = word(other, 5);
      break;
    }
    out[14] = own_value;
  }
  out[5] = int32_t(uint32_t(out[5]) & 0xffffu);
}

}  // namespace
}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_get_window_id(int a, int b, int c) { return send(QE_CMD_get_window_id, 3, a, b, c); }

QE_API int qe_manage_window(int window, int mode) { return send(QE_CMD_manage_window, 2, window, mode); }

QE_API int qe_calculate_window(int a, int b, int c, int d, int e, int f, int g, void* out) {
  qe_queue_alloc(int32_t(4 * kAreaRecordSlot + kAreaRecordBytes));
  auto area = current_area();
  if (!area) return -1;
  const int32_t style = f == 0 ? int32_t(0x80000000u) : f;
  const int32_t answer = send(QE_CMD_calculate_window, 9, a, b, c, d, e, style,
                              slot_address(*area, kAreaRecordSlot), (g >> 5) & 1, (g >> 1) & 1);
  copy_reply(*area, kAreaRecordSlot, out, kAreaRecordBytes);
  return answer;
}

QE_API int qe_new_design(const char* name) {
  if (!name) return send(QE_CMD_new_design, 1, 0);
  qe_queue_alloc(int32_t(kDesignRequestBytes));
  auto area = current_area();
  if (!area) return -1;
  return send(QE_CMD_new_design, 1, put_narrow(*area, 1, name, kDesignRequestBytes));
}

QE_API int qe_set_system_struct(int kind, const void* data, int length, int flags) {
  if (length <= 0 || length >= qe_sizeof_data() - 20 || !data) return -1;
  qe_flush();
  auto area = current_area();
  if (!area || !put_block(*area, 4, std::span(static_cast<const uint8_t*>(data), size_t(length)))) return -1;
  return send(QE_CMD_set_boxen_design, 4, kind, slot_address(*area, 4), length, flags);
}

QE_API int qe_desktop(void) { return -1; }

QE_API int qe_get_window_stack(void* buffer, int max, int mode) {
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_window_stack, 3, slot_address(*area, kWindowStackSlot), max, mode);
  if (failed(answer)) return answer;
  // The answer is the server's word; the copy never runs past the argument area.
  const size_t room = (area->bytes.size() - 4 * kWindowStackSlot) / kStackRecordBytes;
  const int n = int(std::min<int64_t>({int64_t{max}, int64_t{answer}, int64_t(room)}));
  if (n <= 0 || !buffer) return n < 0 ? 0 : n;
  copy_reply(*area, kWindowStackSlot, buffer, size_t(n) * kStackRecordBytes);
  if (mode == -1 || mode >= 0)
    for (int r = 0; r < n; ++r) clear_upper_half_of_word5(static_cast<uint8_t*>(buffer) + kStackRecordBytes * size_t(r));
  return n;
}

QE_API qe_window_stack_ext_rec* qe_get_window_stack_ext(int mode, int* count) {
  std::vector<uint8_t> records(kStackRecordBytes * kStackExtRecords);
  const int n = qe_get_window_stack(records.data(), kStackExtRecords, int(uint32_t(mode) | 0x80000000u));
  if (count) *count = n > 0 ? n : 0;
  if (n <= 0) return nullptr;
  auto* out = static_cast<qe_window_stack_ext_rec*>(qe_calloc(n, sizeof(qe_window_stack_ext_rec)));
  if (!out) return nullptr;
  for (int r = 0; r < n; ++r) extend_stack_record(records.data(), n, r, out[r].word);
  return out;
}

QE_API int qe_mouse_info(int mode, int window, int* first, int* second, int* third, int* fourth, int* fifth) {
  if (own_display_state() == 2) return -1;
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_mouse_info, 7, mode, window, slot_address(*area, 2), slot_address(*area, 3),
                              slot_address(*area, 4), slot_address(*area, 5), slot_address(*area, 6));
  int* outs[] = {first, second, third, fourth, fifth};
  for (uint32_t k = 0; k < 5; ++k) store_reply(outs[k], *area, 2 + k);
  return answer;
}

QE_API int qe_get_touched_obj(int* pid, int* window, int* tree, int* fourth, int* fifth, int* object, int* last) {
  int v[5] = {0, 0, 0, 0, 0};
  const int answer = qe_mouse_info(QE_GET_TOUCHED_OBJ, -1, &v[0], &v[1], &v[2], &v[3], &v[4]);
  // Nothing was asked of the server when mouse_info refused: nothing to store.
  if (answer == 0 || failed(answer)) return answer;
  if (pid) *pid = v[0];
  if (window) *window = v[1];
  if (tree) *tree = v[2] & 0xffff;
  if (object) *object = v[2] >> 16;
  if (fourth) *fourth = v[3];
  if (fifth) *fifth = v[4];
  if (last) *last = -1;
  return answer;
}

QE_API int qe_move_box(int a, int b, int c, int d, int x, int y, int width, int height, int* new_x, int* new_y) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_move_box, 13, a, b, c, d, x, y, x + width, y + height, slot_address(*area, 8),
                              slot_address(*area, 9), 0, 0, 0);
  store_reply(new_x, *area, 8);
  store_reply(new_y, *area, 9);
  return answer;
}

QE_API int qe_move_shape(const void* elements, int count, int x, int y, int width, int height, int* new_x,
                         int* new_y) {
  if (!elements || count < 0) return -1;
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const int n = std::min(count, kShapeElements);
  if (!put_block(*area, kShapeSlot, std::span(static_cast<const uint8_t*>(elements), size_t(n) * kElementBytes)))
    return -1;
  const int32_t answer = send(QE_CMD_move_box, 13, 0, 0, 0, 0, x, y, x + width, y + height, slot_address(*area, 8),
                              slot_address(*area, 9), 0, slot_address(*area, kShapeSlot), n);
  store_reply(new_x, *area, 8);
  store_reply(new_y, *area, 9);
  return answer;
}

QE_API int qe_size_box(int a, int b, int c, int d, int e, int f, int* o1, int* o2, int* o3, int* o4) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_size_box, 13, int32_t(0xc0000004u), a, b, c, d, e, f, slot_address(*area, 7),
                              slot_address(*area, 8), slot_address(*area, 9), slot_address(*area, 10), 0, 0);
  if (answer != 1) return answer;
  int* outs[] = {o1, o2, o3, o4};
  for (uint32_t k = 0; k < 4; ++k) store_reply(outs[k], *area, 7 + k);
  return answer;
}

QE_API int qe_clip_cursor(int tree, int object, int mode, const int32_t* rect) {
  const int32_t none[4] = {0, 0, 0, 0};
  const int32_t* r = rect ? rect : none;
  return send(QE_CMD_clip_cursor, 7, tree, object, mode, r[0], r[1], r[2], r[3]);
}

QE_API int qe_move_cursor(int x, int y) { return send(QE_CMD_move_cursor, 2, x, y); }

QE_API int qe_set_cursor_mode(int mode) { return send(QE_CMD_set_cursor_mode, 1, mode); }

QE_API int qe_get_obj_cursor(int tree, int object, int* column, int* row, int* left, int* middle, int* right) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_obj_cursor, 7, tree, object, slot_address(*area, 2), slot_address(*area, 3),
                              slot_address(*area, 4), slot_address(*area, 5), slot_address(*area, 6));
  int* outs[] = {column, row, left, middle, right};
  for (uint32_t k = 0; k < 5; ++k) store_reply(outs[k], *area, 2 + k);
  return answer;
}

QE_API int qe_get_size_of(int kind, int* a, int* b, int* c, int* d) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_size_of, 5, kind, slot_address(*area, 1), slot_address(*area, 2),
                              slot_address(*area, 3), slot_address(*area, 4));
  int* outs[] = {a, b, c, d};
  for (uint32_t k = 0; k < 4; ++k) store_reply(outs[k], *area, 1 + k);
  return answer;
}

QE_API int qe_get_obj_size(int tree, int object, int* x, int* y, int* width, int* height) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_obj_size, 6, tree, object, slot_address(*area, 2), slot_address(*area, 3),
                              slot_address(*area, 4), slot_address(*area, 5));
  int* outs[] = {x, y, width, height};
  for (uint32_t k = 0; k < 4; ++k) store_reply(outs[k], *area, 2 + k);
  return answer;
}

QE_API int qe_get_screen_size(int* width, int* height) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_screen_size, 2, slot_address(*area, 0), slot_address(*area, 1));
  store_reply(width, *area, 0);
  store_reply(height, *area, 1);
  return answer;
}

QE_API int qe_get_work_area_absolut(int a, int b, int* x, int* y, int* width, int* height) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_work_area, 4, a, b, slot_address(*area, 2), slot_address(*area, 3));
  const uint32_t position = uint32_t(get_slot(*area, 2).value_or(0));
  const uint32_t size = uint32_t(get_slot(*area, 3).value_or(0));
  if (x) *x = int16_t(position >> 16);
  if (y) *y = int16_t(position & 0xffff);
  if (width) *width = int(size >> 16);
  if (height) *height = int(size & 0xffff);
  return answer;
}

QE_API int qe_get_work_area(int a, int b, int* width, int* height) {
  return qe_get_work_area_absolut(a, b, nullptr, nullptr, width, height);
}

QE_API qe_monitor_area* qe_get_monitor_areas(int* count) {
  if (count) *count = 0;
  auto* areas = static_cast<qe_monitor_area*>(qe_calloc(QE_MAX_MONITORS, sizeof(qe_monitor_area)));
  if (!areas) return nullptr;
  qe_monitor_area& first = areas[0];
  const int monitors = qe_get_work_area_absolut(-1, -1, &first.x, &first.y, &first.width, &first.height);
  if (monitors < 1 || failed(monitors)) {
    qe_free(areas);
    return nullptr;
  }
  // Each monitor goes into the next free area; a monitor the server refuses
  // takes none. The caller's array holds ten, and no more are read.
  int next = 0;
  if (monitors > 1) {
    for (int i = 0; i < monitors && next < QE_MAX_MONITORS; ++i) {
      qe_monitor_area& m = areas[next];
      if (qe_get_work_area_absolut(-2, i, &m.x, &m.y, &m.width, &m.height) != -1) ++next;
    }
  }
  if (count) *count = std::min(monitors, QE_MAX_MONITORS);
  return areas;
}

QE_API int qe_set_task_icon(int kind, intptr_t data, int a, int b) {
  qe_queue_alloc(int32_t(kTaskIconBytes));
  auto area = current_area();
  if (!area) return -1;
  intptr_t sent = slot_address(*area, kTaskIconSlot);
  if (kind == 0 || kind == 2) {
    sent = is_pointer(data) ? put_narrow(*area, kTaskIconSlot, reinterpret_cast<const char*>(data), kTaskIconBytes)
                            : data;
  } else if (kind == 1) {
    if (!is_pointer(data)) return -1;
    const std::span icon(reinterpret_cast<const uint8_t*>(data), size_t{QE_ICON_IMAGE_SIZE});
    if (!put_block(*area, kTaskIconSlot, icon)) return -1;
  }
  return send(QE_CMD_set_task_icon, 5, kind, sent, a, b, qe_get_task_table_id());
}

QE_API int qe_set_task_iconnameW(const qe_wchar* name) {
  return _qe_set_fkt(QE_CMD_set_task_iconname, 1, text_to_slot(1, name));
}

QE_API int qe_set_task_iconnameA(const char* name) {
  return _qe_set_fkt(QE_CMD_set_task_iconname, 1, text_to_slot(1, name));
}

QE_API int qe_set_language(int a, int b, int c) {
  forget_cached_language();
  return send(QE_CMD_set_language, 3, a, b, c);
}

QE_API int qe_change_language(int language) { return send(QE_CMD_change_language, 1, language); }

}  // extern "C"
