// Smallest bodies for what the image calls need from modules still being written
// (see standin_images.h). Remove once the transport and the object calls land.
#include "standin_images.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "heap.h"

namespace qe {
namespace {

constexpr long kAreaSize = 16000;

struct State {
  standin::Server server;
  std::vector<standin::Request> requests;
  std::vector<int32_t> icons;
  int task = 3;
  bool redirected = false;
  alignas(8) uint8_t area[kAreaSize] = {};
};

State& state() {
  static State s;
  return s;
}

// Bytes that the transport moves in chunks for the commands images use.
std::vector<uint8_t> bulk_of(int command, const std::vector<intptr_t>& a) {
  auto bytes = [](intptr_t p, long n) {
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
  };
  if (command == 128 && a.size() > 4 && a[3] && a[2] != 4 && !(a[2] & 0x10000000)) {
    long n = a[4] < 0 ? -long(a[4]) : long(a[4]);
    if (n >= 1 && _qe_addr_check(a[3])) return bytes(a[3], n);
  }
  if (command == 129 && a.size() > 3 && a[2] && a[3] > 0) return bytes(a[2], long(a[3]) * 766);
  return {};
}

}  // namespace

int own_task_index() { return state().task; }
bool is_redirected_task() { return state().redirected; }
long argument_area_size() { return kAreaSize; }
void add_installed_icon(int32_t key) { state().icons.push_back(key); }
void queue_own_object_event(int, int, int) {}

namespace standin {
void set_server(Server server) { state().server = std::move(server); }
std::vector<Request>& requests() { return state().requests; }
void set_task(int index, bool redirected) {
  state().task = index;
  state().redirected = redirected;
}
std::vector<int32_t>& installed_icons() { return state().icons; }
}  // namespace standin

}  // namespace qe

using qe::state;

QE_API int32_t _qe_set_fkt(int command, uint32_t count, ...) {
  auto& s = state();
  qe::standin::Request r;
  r.command = command;
  r.count = count;
  va_list ap;
  va_start(ap, count);
  for (uint32_t i = 0; i < (count & 0xff); i++) r.args.push_back(va_arg(ap, intptr_t));
  va_end(ap);
  for (size_t i = 0; i < r.args.size(); i++) {
    const int32_t v = int32_t(r.args[i]);
    std::memcpy(s.area + 4 * i, &v, 4);
  }
  r.bulk = qe::bulk_of(command, r.args);
  r.area.assign(s.area, s.area + qe::kAreaSize);
  int32_t result = QE_FAILURE;
  if (s.server) result = s.server(r, std::span<uint8_t>(s.area, qe::kAreaSize));
  s.requests.push_back(std::move(r));
  return result;
}

QE_API int qe_flush(void) { return 0; }
QE_API long qe_queue_alloc(long n) { return n; }
QE_API void* _qe_modul_data_ptr(int slot) {
  return slot >= 0 && slot < qe::kAreaSize / 4 ? state().area + 4 * slot : nullptr;
}
QE_API int32_t _qe_server_data(int slot) { return int32_t(qe::standin::kAreaAddress + 4u * uint32_t(slot)); }

QE_API int qe__rs_change(intptr_t resource) { return _qe_set_fkt(40, 2, resource, intptr_t(qe::own_task_index())); }
QE_API int qe_rs_name(void) { return _qe_set_fkt(58, 0); }
QE_API int qe_change_typ(int tree, int object, int type) {
  return _qe_set_fkt(38, 3, intptr_t(tree), intptr_t(object), intptr_t(type));
}
QE_API int qe_get_work_area(int tree, int object, int* width, int* height) {
  const int32_t r = _qe_set_fkt(125, 4, intptr_t(tree), intptr_t(object), intptr_t(_qe_server_data(2)),
                                intptr_t(_qe_server_data(3)));
  int32_t w = 0, h = 0;
  std::memcpy(&w, state().area + 8, 4);
  std::memcpy(&h, state().area + 12, 4);
  if (width) *width = w;
  if (height) *height = h;
  return r;
}
QE_API int qe_set_attr(int tree, int object, int flags, int on) {
  return _qe_set_fkt(156, 4, intptr_t(tree), intptr_t(object), intptr_t(flags), intptr_t(on));
}
QE_API int qe_set_icon_fromA(int tree, int object, int c, int pool, int d, const char* text) {
  return _qe_set_fkt(92, 6, intptr_t(tree), intptr_t(object), intptr_t(c), intptr_t(pool), intptr_t(d),
                     intptr_t(text));
}
QE_API int qe_set_text_unformatedW(int tree, int object, const qe_wchar* text, int line) {
  return _qe_set_fkt(52, 0x34000004, intptr_t(tree), intptr_t(object), intptr_t(text), intptr_t(line));
}

QE_API long vector_object_size(const void* data, long length) {
  if (!data || (length > 0 && length < 52)) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  const long total = long(uint32_t(p[32] | p[33] << 8 | p[34] << 16 | uint32_t(p[35]) << 24));
  return length > 0 && total > length ? 0 : total;
}
