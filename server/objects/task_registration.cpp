#include "task_registration.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/core/heap.h"
#include "library/core/programs.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/server.h"
#include "server/core/task_identity.h"
#include "library/core/signals.h"
#include "library/text/text.h"

namespace qe {
namespace {

constexpr int32_t kChunkStart = 176;       // slot 44: the chunk buffer
constexpr int32_t kChunkControl = 160;     // slots 40..42
constexpr int32_t kReDidurItems = 1500;
constexpr long kLargestBulk = 64L << 20;   // a size beyond this is garbage, not data
constexpr uint32_t kChunkWaitMs = 5000;
// One bulk request holds the server for at most this long, whatever its count.
constexpr uint32_t kBulkLimitMs = 30000;
constexpr int32_t kRemotePidBits = 0x7f000000;

std::vector<std::vector<uint8_t>>& icons() {
  static std::vector<std::vector<uint8_t>> table;
  return table;
}

int32_t g_server_task = -1;
int32_t g_icon_count = 0;

uint8_t* entry_bytes(task_entry* e) { return reinterpret_cast<uint8_t*>(e); }

}  // namespace

int32_t server_task_index() { return g_server_task; }

const uint8_t* task_icon(int32_t i, size_t* size) {
  auto& t = icons();
  if (i < 0 || static_cast<size_t>(i) >= t.size() || t[i].empty()) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = t[i].size();
  return t[i].data();
}

void free_task_icon(int32_t i) {
  if (i >= 0 && static_cast<size_t>(i) < icons().size()) icons()[i].clear();
}

void renew_icon_key(int32_t i) {
  task_entry* e = server_area().entry(i);
  if (!e) return;
  // Wraps past the largest value but never gives 0, the key of "never set".
  g_icon_count = g_icon_count == INT32_MAX ? 1 : g_icon_count + 1;
  e->icon_key = g_icon_count;
}

bool store_task_icon(int32_t i, const uint8_t* data, size_t size) {
  auto& t = icons();
  if (i < 0 || i >= server_area().tasks() || (!data && size)) return false;
  if (static_cast<size_t>(i) >= t.size()) t.resize(static_cast<size_t>(i) + 1);
  t[i].assign(data, data + size);
  return true;
}

int32_t register_task(const char* name, int32_t pid, int32_t parent_pid) {
  ServerArea& a = server_area();
  if (!a.attached()) return -1;
  char fallback[32];
  if (!name) {
    std::snprintf(fallback, sizeof fallback, "Task%ld", static_cast<long>(pid));
    name = fallback;
  }
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;

  int32_t tasks = a.tasks(), index = -1;
  for (int32_t i = 0; i < tasks && index < 0; ++i)
    if (a.entry(i)->pid == -1) index = i;
  if (index < 0) {
    qe_dll_printf("Sarvint9: more than  %ld tasks\n", static_cast<long>(tasks));
    return -1;
  }

  task_entry* e = a.entry(index);
  uint8_t language_high = entry_bytes(e)[350], language_low = entry_bytes(e)[351];
  std::memset(e, 0, sizeof *e);
  e->pid = -1;
  char short_name[128] = {};
  std::strncpy(short_name, name, sizeof short_name - 1);
  ansi_to_unicode(short_name, e->name);
  std::strncpy(e->display, server_state().display.c_str(), sizeof e->display - 1);
  std::memset(e->resources, 0xff, sizeof e->resources);
  entry_bytes(e)[350] = index == 0 ? language_high : 0;
  entry_bytes(e)[351] = index == 0 ? language_low : 0xff;
  e->current_resource = -1;
  task_module* m = init_task_api_rec(index);
  m->header.task = index;
  m->header.pid = pid;
  e->module = a.pseudo(m);
  e->link_owner = -1;
  e->parent = parent_pid == 0 ? -1 : parent_pid;
  a.header()->task_count += 1;
  e->display_state = 0;
  e->registration_tick = static_cast<int32_t>(std::max<uint32_t>(qe_get_ticks(), 1));

  // Inheritance from the parent: language and icon.
  int32_t icon_source = -1;
  if (e->parent != -1) {
    for (int32_t i = 0; i < tasks; ++i) {
      task_entry* p = a.entry(i);
      if (i == index || p->pid != e->parent) continue;
      entry_bytes(e)[350] = entry_bytes(p)[350];
      entry_bytes(e)[351] = entry_bytes(p)[351];
      icon_source = i;
      break;
    }
  }
  record_task_identity(index, pid);
  // The copy in the table is for others; a remote task's number has none.
  set_entry_start_time(*e, pid > 0 && pid <= 0xffffff ? task_identity(index).process.start : 0);
  auto& table = icons();
  if (table.size() < static_cast<size_t>(tasks)) table.resize(static_cast<size_t>(tasks));
  size_t size = 0;
  const uint8_t* icon = icon_source >= 0 ? task_icon(icon_source, &size) : nullptr;
  if (!icon && index != 0) icon = task_icon(0, &size);
  if (icon)
    table[index].assign(icon, icon + size);
  else
    table[index].assign(kIconImageSize, 0);
  renew_icon_key(index);

  // The pid comes last: a client takes the entry as its own once it sees it.
  std::atomic_thread_fence(std::memory_order_release);
  e->pid = pid;
  e->version = 0;

  if (pid & kRemotePidBits) {
    int32_t link = static_cast<int32_t>(static_cast<uint32_t>(pid) >> 24);
    if (link < tasks) std::memcpy(e->display, a.entry(link)->display, sizeof e->display);
  }
  if (pid == getpid()) g_server_task = index;
  return e->module;
}

bool wait_for_client() {
  Call& call = current_call();
  ServerArea& a = server_area();
  task_entry* e = a.entry(call.task);
  task_module* m = a.module(call.task);
  if (!e || !m) return false;
  // The process that registered: the pid in the table is a word any client can write.
  int32_t target = task_identity(call.task).process.pid;
  qe_dll_post_message(target, 10000 + static_cast<uint32_t>(call.task), 0, 0);
  // Bounded, and the client's life is checked: a client that dies between two
  // chunks must not hold the server.
  uint32_t start = qe_get_ticks();
  for (;;) {
    if (__atomic_load_n(&m->header.status, __ATOMIC_ACQUIRE) == 2) return true;
    if (qe_kill(target, 0) == -1 || qe_get_ticks() - start > kChunkWaitMs) return false;
    tsleep(2);
  }
}

void* receive_bulk_data(void* destination, int32_t count, int32_t item_size) {
  Call& call = current_call();
  ServerArea& a = server_area();
  task_entry* e = a.entry(call.task);
  task_module* m = a.module(call.task);
  if (!e || !m || !call.args || (item_size != 1 && item_size != 2 && item_size != 4))
    return nullptr;
  // The chunk buffer must lie inside the task's own argument area.
  if (call.room <= static_cast<size_t>(kChunkStart)) return nullptr;
  const size_t room = call.room - kChunkStart;
  const uint8_t* chunk = reinterpret_cast<uint8_t*>(call.args) + kChunkStart;
  auto* control = reinterpret_cast<int32_t*>(call.args + kChunkControl);

  bool allocated = false;
  if (!destination) {
    int32_t bytes;
    std::memcpy(&bytes, chunk, sizeof bytes);
    if (bytes <= 0 || bytes > kLargestBulk) return nullptr;
    destination = qe_alloc(-static_cast<long>(bytes));
    if (!destination) {
      qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>(bytes));
      return nullptr;
    }
    count = bytes;
    item_size = 1;
    allocated = true;
  }

  // The chunk size is the server's own: the word the client writes beside it is not a bound.
  int64_t items = entry_name_is(*e, "ReDidur") ? kReDidurItems : (int64_t{a.chunk_size()} - 1) / item_size;
  // Both sides size the chunks alike; a chunk beyond the buffer is refused (the
  // "ReDidur" size is also bounded by the buffer).
  items = std::min<int64_t>(items, static_cast<int64_t>(room) / item_size);
  if (items <= 0) {
    if (allocated) qe_free(destination);
    return nullptr;
  }
  if (count <= 0) return destination;
  // More than the largest block is garbage, not data: refused before any chunk.
  if (int64_t{count} * item_size > kLargestBulk) {
    if (allocated) qe_free(destination);
    return nullptr;
  }

  int64_t chunks = (count - 1) / items + 1, done = 0;
  const uint32_t start = qe_get_ticks();
  for (int64_t k = 0; k < chunks; ++k) {
    if (k > 0 && qe_get_ticks() - start > kBulkLimitMs) {
      if (allocated) qe_free(destination);
      return nullptr;
    }
    m->header.status = 8;
    int64_t take = std::min<int64_t>(count - done, items);
    std::memcpy(static_cast<uint8_t*>(destination) + done * item_size, chunk,
                static_cast<size_t>(take * item_size));
    done += take;
    control[2] = -1;
    a.busy()[call.task] = 3;
    std::atomic_thread_fence(std::memory_order_release);
    m->header.status = 6;
    if (k + 1 < chunks && !wait_for_client()) {
      if (allocated) qe_free(destination);
      return nullptr;
    }
  }
  return destination;
}

bool receive_chunked_phase(bool first_phase,
                           const std::function<bool(const uint8_t*, int32_t, size_t)>& take) {
  Call& call = current_call();
  ServerArea& a = server_area();
  task_module* m = a.module(call.task);
  if (!m || !call.args || call.room <= static_cast<size_t>(kChunkStart)) return false;
  if (!first_phase && !wait_for_client()) return false;
  const uint8_t* chunk = reinterpret_cast<uint8_t*>(call.args) + kChunkStart;
  auto* control = reinterpret_cast<int32_t*>(call.args + kChunkControl);
  for (;;) {
    m->header.status = 8;
    const int32_t items = __atomic_load_n(&control[2], __ATOMIC_ACQUIRE);
    const bool more = __atomic_load_n(&control[1], __ATOMIC_ACQUIRE) == 1;
    if (!take(chunk, items, call.room - kChunkStart)) return false;
    control[2] = -1;
    a.busy()[call.task] = 3;
    std::atomic_thread_fence(std::memory_order_release);
    m->header.status = 6;
    if (!more) return true;
    if (!wait_for_client()) return false;
  }
}

}  // namespace qe
