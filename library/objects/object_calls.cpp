// Object, tree and pool calls: one request each, or an insert followed by
// the request that fills the new entry.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/compression/gzip.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/object_request.h"
#include "library/transport/api_area.h"
#include "library/transport/bulk.h"
#include "library/transport/client_state.h"

namespace qe::objects {

std::optional<ArgumentArea> current_area() {
  auto* base = static_cast<uint8_t*>(_qe_modul_data_ptr(0));
  uint8_t* end = args_end();
  if (!base || !end || end <= base) return std::nullopt;
  ArgumentArea area;
  area.bytes = std::span<uint8_t>(base, size_t(end - base));
  area.server_address = uint32_t(_qe_server_data(0));
  area.data_size = uint32_t(data_size());
  area.queued = uint32_t(_qe_get_queue_cnt());
  return area;
}

size_t copy_reply(const ArgumentArea& area, uint32_t slot, void* out, size_t n) {
  const size_t from = size_t{4} * slot;
  if (!out || from >= area.bytes.size()) return 0;
  n = std::min(n, area.bytes.size() - from);
  std::memcpy(out, area.bytes.data() + from, n);
  return n;
}

void flush_unless_redirected() {
  if (!qe_is_task_redirected()) qe_flush();
}

int32_t put_narrow(ArgumentArea& area, uint32_t slot, const char* text, size_t request_bytes) {
  const size_t from = size_t{4} * slot;
  if (request_bytes <= from + 1 || from + 1 > area.bytes.size()) return 0;
  const size_t room = std::min(request_bytes - from, area.bytes.size() - from) - 1;
  const size_t n = strnlen(text, room);
  std::memcpy(area.bytes.data() + from, text, n);
  area.bytes[from + n] = 0;
  return int32_t(slot_address(area, slot));
}

void store_reply(int* out, const ArgumentArea& area, uint32_t slot) {
  if (out) *out = get_slot(area, slot).value_or(0);
}

int32_t own_display_state() {
  task_entry* table = qe_get_task_table();
  const int32_t own = qe_get_task_table_id();
  return table && own > 0 && own < qe_get_max_tasks() ? table[own].display_state : 0;
}

namespace {

// Bytes the server takes as the request of a command with an inline 8-bit name.
constexpr size_t kNamedRequestBytes = 200;

bool is_pool(int pool) { return pool == -2 || pool == -3 || pool == -4 || pool == -6; }

// A bitmap gzip-compressed; empty unless that made it smaller.
std::vector<uint8_t> compressed_bitmap(const void* data, long size) {
  std::vector<uint8_t> member(static_cast<size_t>(size));
  gzip_ctrl(GZIP_ALLOC, -1);
  long status = 0;
  long n = gzip_compress(&status, size, data, size, member.data(), size);
  long total = n > 0 ? n : 0;
  while (n > 0 && !(status & GZIP_DONE) && total < size) {
    n = gzip_compress(&status, size, nullptr, 0, member.data() + total, size - total);
    if (n > 0) total += n;
  }
  gzip_ctrl(GZIP_FREE, -1);
  if (n < 0 || !(status & GZIP_DONE) || total <= 0 || total >= size) return {};
  member.resize(size_t(total));
  return member;
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int qe_obj_state(int tree, int object, int state) { return send(QE_CMD_obj_state, 3, tree, object, state); }
QE_API int qe_obj_refresh(int tree, int object, int a, int b) {
  return send(QE_CMD_obj_refresh, 4, tree, object, a, b);
}
QE_API int qe_obj_draw(int tree, int object) { return send(QE_CMD_obj_draw, 2, tree, object); }
QE_API int qe_obj_synchronize(int tree, int object, int tree2, int object2) {
  return send(QE_CMD_obj_synchronize, 4, tree, object, tree2, object2);
}
QE_API int qe_obj_scroll(int tree, int object, int a, int b, int c) {
  return send(QE_CMD_obj_scroll, 5, tree, object, a, b, c);
}
QE_API int qe_change_obj_size(int tree, int object, int a, int b, int c, int d, int e) {
  return send(QE_CMD_change_obj_size, 7, tree, object, a, b, c, d, e);
}

QE_API int qe_obj_copy(int a, int b, int c, int d, int e, int f) {
  flush_unless_redirected();
  return send(QE_CMD_obj_copy, 7, a, b, c, d, e, f, qe_get_task_table_id());
}

QE_API int qe_get_next_obj(int tree, int object, void* desc) {
  qe_queue_alloc(100);
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_next_obj, 3, tree, object, slot_address(*area, 3));
  copy_reply(*area, 3, desc, 80);
  return answer;
}

QE_API int qe_get_obj_desc(int tree, int object, void* desc) {
  qe_queue_alloc(160);
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_obj_desc, 3, tree, object, slot_address(*area, 3));
  if (!failed(answer)) copy_reply(*area, 3, desc, 80);
  return answer;
}

QE_API int qe_set_obj_desc(int tree, int object, const void* desc) {
  if (!desc) return -1;
  qe_queue_alloc(160);
  auto area = current_area();
  if (!area || !put_block(*area, 3, std::span<const uint8_t>(static_cast<const uint8_t*>(desc), 80))) return -1;
  return send(QE_CMD_set_obj_desc, 3, tree, object, slot_address(*area, 3));
}

QE_API int qe_get_memlist(int kind, int tree, int object, int start, void** data) {
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_memlist, 5, kind, tree, object, slot_address(*area, 5), start);
  if (data) *data = area->bytes.size() > 20 ? area->bytes.data() + 20 : nullptr;
  return answer;
}

QE_API int qe_pool_used(int pool, int id, int32_t* buffer) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_pool_used, 3, pool, id, buffer ? slot_address(*area, 3) : 0);
  if (buffer && answer > 0 && !failed(answer)) copy_reply(*area, 3, buffer, size_t(answer) * 4);
  return answer;
}

QE_API int qe_pool_copy(int a, int b, int c, int d) { return send(QE_CMD_pool_copy, 4, a, b, c, d); }

QE_API int qe_set_name(int tree, int object, const char* name) {
  if (!name) return -1;
  qe_queue_alloc(int32_t(kNamedRequestBytes));
  auto area = current_area();
  if (!area) return -1;
  return send(QE_CMD_set_name, 3, tree, object, put_narrow(*area, 3, name, kNamedRequestBytes));
}

QE_API int qe_get_rsc_info(int rsc, void* info) {
  qe_queue_alloc(120);
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_rsc_info, 2, rsc, slot_address(*area, 2));
  if (info && !failed(answer)) copy_reply(*area, 2, info, 100);
  return answer;
}

QE_API int qe_get_rsc_string(int rsc, char* buffer) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(buffer))) return -1;
  qe_flush();
  auto area = current_area();
  if (!area) {
    buffer[0] = 0;
    return -1;
  }
  const int32_t answer = send(QE_CMD_get_rsc_string, 2, rsc, slot_address(*area, 2));
  if (failed(answer)) {
    buffer[0] = 0;
    return -1;
  }
  const auto* name = reinterpret_cast<const char*>(area->bytes.data() + 8);
  const size_t n = strnlen(name, area->bytes.size() - 8);
  std::memcpy(buffer, name, n);
  buffer[n] = 0;
  return answer;
}

QE_API int qe_change_typ(int tree, int object, int type) {
  drop_element_changes(tree, object);
  return send(QE_CMD_change_typ, 3, tree, object, type);
}

QE_API int qe_obj_insert(int tree, int type, int a, int b, intptr_t name, int c, int d) {
  flush_unless_redirected();
  intptr_t name_slot = name == -1 ? 0 : name;
  if (qe::is_pointer(name)) {
    qe_queue_alloc(int32_t(kNamedRequestBytes));
    auto area = current_area();
    if (!area) return -1;
    name_slot = put_narrow(*area, 7, reinterpret_cast<const char*>(name), kNamedRequestBytes);
  }
  return send(QE_CMD_obj_insert, 7, tree, type, a, b, name_slot, c, d);
}

QE_API int qe_obj_delete(int tree, int object) {
  drop_element_changes(tree, object);
  return send(QE_CMD_obj_delete, 3, tree, object, 1);
}

QE_API int qe_obj_redraw(int tree, int object) { return qe_set_attr(tree, object, 256, 1); }

QE_API int qe_pool_del(int pool, int id) {
  if (id < 0 || (pool != -7 && !is_pool(pool))) return -1;
  return qe_obj_delete(pool, id);
}

QE_API int qe_pool_addA(int pool, const void* data, int flags) {
  if (!data || !is_pool(pool)) return -1;
  const int entry = qe_obj_insert(pool, pool, 0, -1, 0, -1, -1);
  if (failed(entry)) return -1;
  switch (pool) {
    case QE_TEXT_POOL:
    case QE_FONT_POOL:
      qe_set_text_unformatedA(pool, entry, static_cast<const char*>(data), -1);
      break;
    case QE_ICON_POOL:
      qe_set_iconA(pool, entry, data, nullptr);
      break;
    default: {
      const long size = qe_calculate_bitmap_size(reinterpret_cast<intptr_t>(data));
      std::vector<uint8_t> packed;
      if ((flags & QE_POOL_COMPRESS_DATA) && size > 0) packed = compressed_bitmap(data, size);
      if (!packed.empty())
        qe_set_bitmap(pool, entry, QE_COMPRESSED_BMP_BITMAP, packed.data(), -long(packed.size()));
      else
        qe_set_bitmap(pool, entry, QE_BMP_BITMAP, data, size);
      break;
    }
  }
  return entry;
}

}  // extern "C"
