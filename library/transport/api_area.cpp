#include "library/transport/api_area.h"

#include <strings.h>

#include <climits>
#include <cstdint>

#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/state_part.h"

namespace qe {

namespace {

// What the library keeps of the attached area. Allocated once and never freed:
// exit handlers may still ask after static destruction.
struct ApiState {
  PseudoMap map;
  api_comm_offsets offsets{};
  long total = 0;
  task_entry* task_table = nullptr;
  int32_t task_index = -1;
  void* event = nullptr;
  // T, D and E as the area was laid out when this process attached: what
  // others write into the header later changes nothing here.
  int32_t tasks = 0, data_size = 0, event_size = 0;
};


ApiState& state() {
  static auto* s = new ApiState;
  return *s;
}

api_area* header() { return reinterpret_cast<api_area*>(state().map.base()); }

void keep_sizes(const api_area* h) {
  state().tasks = h->max_tasks;
  state().data_size = h->data_size;
  state().event_size = h->event_size;
}

char* at(int index) {
  char* base = state().map.base();
  return base ? base + state().offsets.offset[index] : nullptr;
}

}  // namespace

int32_t PseudoMap::to_pseudo(const void* p, size_t len) const {
  if (!base_) return 0;
  uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base_);
  if (a < b || len > size_ || a - b > size_ - len) return 0;
  int64_t v = static_cast<int64_t>(pseudo_base_) + static_cast<int64_t>(a - b);
  return v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

void* PseudoMap::from_pseudo(int64_t addr, size_t len) const {
  if (!base_) return nullptr;
  int64_t off = addr - pseudo_base_;
  if (off < 0 || len > size_ || static_cast<uint64_t>(off) > size_ - len) return nullptr;
  return base_ + off;
}

void* PseudoMap::from_pseudo_in(int64_t addr, size_t len, const void* lo, size_t n) const {
  auto* p = static_cast<char*>(from_pseudo(addr, len));
  if (!p) return nullptr;
  uintptr_t a = reinterpret_cast<uintptr_t>(p), l = reinterpret_cast<uintptr_t>(lo);
  if (a < l || len > n || a - l > n - len) return nullptr;
  return p;
}

bool api_attach(void* base, size_t size) {
  if (!base || size < sizeof(api_area)) return false;
  auto* h = static_cast<api_area*>(base);
  api_comm_offsets o;
  long total = qe_calculate_api_communication_offsets(&o, h->max_tasks, h->records,
                                                      h->event_size, h->data_size);
  if (h->base == 0 || h->max_tasks <= 0 || total <= 0 || static_cast<size_t>(total) > size)
    return false;
  ApiState& s = state();
  s.map = PseudoMap(base, size, h->base);
  s.offsets = o;
  s.total = total;
  s.task_table = reinterpret_cast<task_entry*>(static_cast<char*>(base) + o.offset[QE_OFS_TASK_TABLE]);
  s.task_index = -1;
  keep_sizes(h);
  qe_set_server_semaphore(
      reinterpret_cast<int32_t*>(static_cast<char*>(base) + QE_SERVER_SEMAPHORE_OFFSET));
  return true;
}

void api_detach() {
  sem_finish();
  qe_set_server_semaphore(nullptr);
  ApiState& s = state();
  s.map = PseudoMap();
  s.offsets = api_comm_offsets{};
  s.total = 0;
  s.task_table = nullptr;
  s.task_index = -1;
  s.event = nullptr;
  s.tasks = s.data_size = s.event_size = 0;
}

const PseudoMap& api_map() { return state().map; }
const api_comm_offsets& api_offsets() { return state().offsets; }

task_module* api_task_module(int32_t i) {
  api_area* h = header();
  if (!h || i < 0 || i >= state().tasks) return nullptr;
  const api_comm_offsets& o = state().offsets;
  return reinterpret_cast<task_module*>(state().map.base() + o.offset[QE_OFS_TASK_MODULES] +
                                        static_cast<intptr_t>(i) * o.offset[QE_OFS_MODULE_SIZE]);
}

void api_set_event_ptr(void* event) { state().event = event; }

StatePart api_state_part() { return copied_state_part<ApiState, state>(); }

}  // namespace qe

using qe::state;

extern "C" {

QE_API long qe_calculate_api_communication_offsets(api_comm_offsets* offsets, int32_t max_tasks,
                                                   int32_t records, int32_t event_size,
                                                   int32_t data_size) {
  if (!offsets) return -1;
  *offsets = api_comm_offsets{};
  if (max_tasks < 0 || records < 0 || event_size < 0 || data_size < 0) return -1;
  // 64-bit throughout: with M below 2^31 no step can overflow, and the total
  // is refused when the area's 32-bit words could not address it.
  int64_t t = max_tasks, m = int64_t{data_size} + event_size + QE_TASK_MODULE_EXTRA;
  if (m > INT32_MAX) return -1;
  int64_t v[QE_API_COMM_OFFSETS];
  v[0] = m;
  v[1] = 88;
  v[2] = 120;
  v[3] = m + 120;
  v[4] = m + 124;
  v[5] = m + 128;
  v[6] = m + 132;
  v[7] = v[6] + t;
  v[8] = v[7] + QE_FIFO_HEADER_SIZE + 4 * t;
  v[9] = v[8] + QE_FIFO_HEADER_SIZE + int64_t{sizeof(registration_record)} * t;
  v[10] = v[9] + int64_t{sizeof(task_entry)} * t;
  v[11] = v[10] + m * t;
  v[12] = v[11];
  v[13] = v[11] + 144 * int64_t{records};
  v[14] = v[13] + 4;
  v[15] = v[13] + 8;
  v[16] = v[13] + 12;
  int64_t total = v[16] + 4000;
  if (total > INT32_MAX) return -1;
  for (int i = 0; i < QE_API_COMM_OFFSETS; ++i) offsets->offset[i] = static_cast<int32_t>(v[i]);
  return static_cast<long>(total);
}

namespace {

// Maps "qeapi" of the current display for a process that has not connected;
// the mapping stays with the library.
bool map_area_unconnected() {
  void* addr = qe_shared_memory_open("qeapi");
  if (!addr) return false;
  const size_t size = qe::display_module_size("qeapi");
  if (size && qe::api_attach(addr, size)) return true;
  qe_shared_memory_close("qeapi");
  return false;
}

}  // namespace

QE_API long _qe_get_api_communication_parameters(api_comm_offsets* offsets) {
  if (!qe::header() && !map_area_unconnected()) return 0;
  api_area* h = qe::header();
  // The header is read afresh: the server may have filled it in since the attach.
  api_comm_offsets o;
  long total = qe_calculate_api_communication_offsets(&o, h->max_tasks, h->records, h->event_size,
                                                      h->data_size);
  if (total <= 0 || static_cast<size_t>(total) > state().map.size()) return 0;
  state().offsets = o;
  state().total = total;
  qe::keep_sizes(h);
  if (offsets) *offsets = o;
  return total;
}

QE_API task_entry* qe_get_task_table(void) { return state().task_table; }
QE_API int32_t qe_get_max_tasks(void) { return qe::header() ? state().tasks : 0; }
QE_API int32_t qe_sizeof_data(void) { return qe::header() ? state().data_size : 0; }
QE_API int32_t qe_sizeof_event(void) { return qe::header() ? state().event_size : 0; }
QE_API void* qe_get_new_task_fifo(void) { return qe::at(QE_OFS_NEW_TASK_FIFO); }
QE_API int32_t* qe_event_status(void) {
  return reinterpret_cast<int32_t*>(qe::at(QE_OFS_EVENT_STATUS));
}
QE_API task_module* qe_get_server_modul_addr(void) {
  return reinterpret_cast<task_module*>(qe::at(QE_OFS_SERVER_MODULE));
}
QE_API intptr_t qe_server_modul_offset(void) {
  return state().map.base() ? state().map.offset() : 0;
}
QE_API intptr_t qe_get_server_modul_offset(void) { return qe_server_modul_offset(); }
QE_API void* qe_server_modul_data(void) {
  // The server module's argument area, behind its header and event data.
  char* m = qe::at(QE_OFS_SERVER_MODULE);
  return m ? m + sizeof(task_module) + state().event_size : nullptr;
}
QE_API void* qe_event_ptr(void) { return state().event; }
QE_API int32_t qe_get_task_table_id(void) { return state().task_index; }
QE_API int32_t qe_get_server_version(void) {
  return state().task_table ? state().task_table[0].version : -1;
}

QE_API int qe_set_task_table_id(intptr_t value) {
  int address = _qe_addr_check(value);
  if (!address) {
    state().task_index = static_cast<int32_t>(value);
  } else if (!state().task_table) {
    state().task_table = reinterpret_cast<task_entry*>(value);
    state().task_index = 0;
  }
  return address;
}

}  // extern "C"
