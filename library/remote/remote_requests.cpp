// The request path to a link task: the own task block holds the request,
// the link task's request set has the own bit, signal 2 wakes the link task
// and its answer ends the wait.
#include "library/remote/remote_requests.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "library/connection/connect.h"
#include "library/connection/last_error.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/remote/remote.h"
#include "library/trace/trace_internal.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "platform/message_port.h"
#include "platform/process.h"

namespace qe::remote {
namespace {

constexpr int32_t kRlseek = 214;
constexpr int32_t kRconnect = 227;
constexpr int32_t kRshutdown = 228;
constexpr int32_t kRgetLastError = 197;
constexpr int kProtoSent = 39;
constexpr int kProtoAnswered = 40;
constexpr uint32_t kLongWaitMs = 60000;

uint8_t* g_args = nullptr;

// Where the library and the link task meet: the end of the link task's event
// data.
uint8_t* request_set(int32_t index) {
  auto* m = reinterpret_cast<uint8_t*>(api_task_module(index));
  if (!m) return nullptr;
  return m + 108 + qe_sizeof_event() - (qe_get_max_tasks() / 8 + 1);
}

bool usable_state(const task_entry& e) {
  const std::string s = entry_state(e);
  return s == "connected" || s == "Login";
}

long mapped_size(const std::string& name) {
  char full[100];
  if (qe_make_modul_name(name.c_str(), full, nullptr) != 0) return 0;
  int32_t count = 0;
  const qe_module_record* dir = qe_get_modul_dir(&count);
  for (int32_t i = 0; dir && i < count; ++i)
    if (std::strcmp(dir[i].name, full) == 0) return dir[i].size;
  return 0;
}

}  // namespace

int link_index(int id) { return (id >> 24) & 0x7f; }

bool link_alive(int id) {
  const task_entry* table = qe_get_task_table();
  const int index = link_index(id);
  if (!table || index <= 0 || index >= qe_get_max_tasks()) return false;
  const task_entry& e = table[index];
  return e.pid > 0 && e.registration_tick != 0 && entry_named(e, "QeLink", true) &&
         platform::process_alive(e.pid);
}

uint8_t* begin_request(int32_t command) {
  if (command != kRlseek) qe_flush();
  g_args = static_cast<uint8_t*>(_qe_modul_data_ptr(0));
  if (g_args) std::memset(g_args, 0, size_t(area_size()));
  return g_args;
}

long area_size() { return qe_sizeof_data() > 0 ? qe_sizeof_data() : 0; }

void put_slot(int n, int32_t value) {
  if (g_args && n >= 0 && 4 * long(n) + 4 <= area_size()) std::memcpy(g_args + 4 * n, &value, 4);
}

int32_t slot(int n) {
  int32_t v = 0;
  if (g_args && n >= 0 && 4 * long(n) + 4 <= area_size()) std::memcpy(&v, g_args + 4 * n, 4);
  return v;
}

int32_t addr(int n) { return _qe_server_data(n); }

bool put_text(int n, const char16_t* text) {
  const long at = 4L * n;
  if (!g_args || at + 2 > area_size()) return false;
  const long room = (area_size() - at) / 2 - 1;
  long i = 0;
  for (; text && text[i] && i < room; ++i) std::memcpy(g_args + at + 2 * i, &text[i], 2);
  std::memset(g_args + at + 2 * i, 0, 2);
  return !text || !text[i];
}

bool put_text8(int n, const char* text) {
  const long at = 4L * n;
  if (!g_args || at + 1 > area_size()) return false;
  const long room = area_size() - at - 1;
  long i = 0;
  for (; text && text[i] && i < room; ++i) g_args[at + i] = uint8_t(text[i]);
  g_args[at + i] = 0;
  return !text || !text[i];
}

int32_t send_request(int32_t command, int id, int own_count) {
  if (!g_args) return -1;
  // A stale answer would end the first wait before the link task has served.
  platform::drop_messages(QE_MSG_ANSWER);
  _qe_set_cmds_mode(command);
  if (id >= QE_REMOTE_OWN_DISPLAY) {
    if (own_count < 0) return -1;
    return qe_work_modul(own_count);
  }
  const int32_t index = link_index(id);
  if (index >= qe_get_max_tasks() || index <= 0) return -1;
  const task_entry* table = qe_get_task_table();
  if (!table || !link_alive(id) || !usable_state(table[index])) return QE_REMOTE_LINK_LOST;
  uint8_t* set = request_set(index);
  request_header* own = _qe_get_modul_addr();
  const int32_t me = qe_get_task_table_id();
  if (!set || !own || me <= 0) return -1;
  const int32_t sent[2] = {index, command};
  trace_words(kProtoSent, nullptr, sent, 2);
  const int32_t status = own->status;
  // A request the link task takes without a reply (Rconnect) reads as done,
  // not as the result of the one before.
  own->count = 0;
  own->status = 2;
  __atomic_fetch_or(&set[me >> 3], uint8_t(1u << (me & 7)), __ATOMIC_SEQ_CST);
  const auto bit_set = [&] { return __atomic_load_n(&set[me >> 3], __ATOMIC_SEQ_CST) & (1u << (me & 7)); };
  int32_t result;
  // A full message port already holds a wake-up: only a dead link fails.
  if (qe_kill(table[index].pid, QE_SIG_REQUEST) != 1 && !link_alive(id)) {
    result = QE_REMOTE_LINK_LOST;
  } else {
    const uint32_t start = qe_get_ticks();
    tsleep(0x80000100);
    while (bit_set() && link_alive(id) && qe_get_ticks() - start < kLongWaitMs) tsleep(2);
    if (!link_alive(id)) result = QE_REMOTE_LINK_LOST;
    else if (bit_set()) result = -1;
    else result = own->count;
  }
  __atomic_fetch_and(&set[me >> 3], uint8_t(~(1u << (me & 7))), __ATOMIC_SEQ_CST);
  own->status = status;
  const int32_t done[2] = {result, command};
  trace_words(kProtoAnswered, nullptr, done, 2);
  return result;
}

int32_t mapped(int32_t result) {
  if (result == QE_REMOTE_LINK_LOST) {
    errno = ECONNABORTED;
    qe_set_last_error(QE_REMOTE_ERR_ABORTED);
    return -1;
  }
  if (result == -1) {
    const int32_t error = error_of_reply(slot(0));
    errno = error == 112 ? ENOSPC : error == 2 ? ENOENT : error == 29 || error == 30 ? EIO : EACCES;
    qe_set_last_error(error);
  }
  return result;
}

std::string bulk_name() {
  char name[32];
  std::snprintf(name, sizeof name, "QeLink_%ld", long(qe_getpid()));
  return name;
}

uint8_t* bulk_open(long* capacity, bool create) {
  const std::string name = bulk_name();
  auto* view = static_cast<uint8_t*>(qe_shared_memory_open(name.c_str()));
  if (!view && create) {
    view = static_cast<uint8_t*>(qe_shared_memory_create(name.c_str(), kBulkSize, 0));
    if (view) {
      const int32_t words[2] = {int32_t(kBulkSize), 0};
      std::memcpy(view, words, sizeof words);
    }
  }
  if (!view) return nullptr;
  int32_t word = 0;
  std::memcpy(&word, view, 4);
  // The capacity word is never trusted beyond the module's real size.
  const long real = mapped_size(name) - kBulkHeader;
  *capacity = std::max(0L, std::min(long(word), real));
  return view;
}

void bulk_close() { qe_shared_memory_close(bulk_name().c_str()); }

}  // namespace qe::remote
