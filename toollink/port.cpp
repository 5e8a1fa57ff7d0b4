// The port table: opening and closing ports, and the small calls on a handle.
#include <pthread.h>
#include <sys/ioctl.h>

#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "toollink/hostlog.h"
#include "toollink/port_internal.h"

namespace qe::toollink {

PORT_DATA* port_table() {
  // 32 slots of 256 KB rings: allocated once, the rings never cleared.
  static PORT_DATA* table = new PORT_DATA[MAX_PORTS];
  return table;
}

std::recursive_mutex& table_lock() {
  static std::recursive_mutex m;
  return m;
}

// The slot of a handle: nullptr with `rc` set to `invalid` for a missing or
// invalid handle, -4 for a slot without users.
PORT_DATA* slot_of(const PORT_HANDLE* handle, int invalid, int& rc) {
  if (!handle || *handle >= PORT_HANDLE_LIMIT) {
    rc = invalid;
    return nullptr;
  }
  PORT_DATA* d = &port_table()[*handle >> 24];
  if (d->lock == 0) {
    rc = -4;
    return nullptr;
  }
  return d;
}

PORT_HANDLE make_handle(const PORT_DATA* d, uint32_t position) {
  return (static_cast<uint32_t>(d->dataIndex) << 24) | (position & PORT_HANDLE_MASK);
}

bool is_tcp(const PORT_DATA* d) { return d->ops->connectionType == PORT_CONNECTION_TCP; }

namespace {

void clear_slot(PORT_DATA* d, int index) {
  d->lock = 0;
  d->name[0] = '\0';
  d->dataIndex = index;
  d->fd = -1;
  d->readOfs = d->writeOfs = d->writeLast = 0;
  d->readLastTick = 0;
  d->status = 0;
  d->lastOpenState = 0;
  d->acErrorConnectionStatus[0] = '\0';
  d->nextWrite = 0;
  d->iPreviousConnectionStatus = 0;
  d->userData = 0;
  d->WaitTimerBetweenCloseOpen = timer_reset();
  d->TimerSinceLastConnectTry = timer_reset();
}

// Ends the worker and frees the slot's resources.
void stop_slot(PORT_DATA* d) {
  d->quit = true;
  if (d->thread.joinable()) d->thread.join();
  d->ops->clean(d);
  if (void* dump = d->dump.exchange(nullptr)) d->dumpHooks->close(dump);
  csDelete(&d->cs);
  d->lock = 0;
}

// The worker runs at the highest priority the process may give it; an
// unprivileged process cannot raise it, which is no error.
void raise_priority(std::thread& t) {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_RR);
  (void)pthread_setschedparam(t.native_handle(), SCHED_RR, &param);
}

int start_slot(PORT_DATA* d, const std::string& name, uint32_t type) {
  d->ops = type == PORT_TYPE_SERIAL ? &serial_ops() : &tcp_ops();
  csInit(&d->cs);
  std::memcpy(d->name, name.c_str(), name.size() + 1);
  d->readOfs = d->writeOfs = d->writeLast = 0;
  d->status = 0;
  d->lastOpenState = 0;
  d->nextWrite = 0;
  d->iPreviousConnectionStatus = 0;
  d->userData = 0;
  d->WaitTimerBetweenCloseOpen = timer_reset();
  d->TimerSinceLastConnectTry = timer_reset();
  d->ops->init(d);
  d->quit = false;
  d->threadRunning = false;
  try {
    d->thread = std::thread(port_threadProc, d);
  } catch (const std::system_error&) {
    csDelete(&d->cs);
    return -6;
  }
  raise_priority(d->thread);
  while (!d->threadRunning) CptSleepDeep(2);
  return 1;
}

}  // namespace

}  // namespace qe::toollink

using namespace qe::toollink;

extern "C" {

int port_startup(void) {
  std::lock_guard guard(table_lock());
  PORT_DATA* table = port_table();
  for (int i = 0; i < MAX_PORTS; ++i)
    if (table[i].lock == 0) clear_slot(&table[i], i);
  return 1;
}

int port_cleanup(void) {
  std::lock_guard guard(table_lock());
  PORT_DATA* table = port_table();
  for (int i = 0; i < MAX_PORTS; ++i) {
    if (table[i].lock > 0) stop_slot(&table[i]);
    clear_slot(&table[i], i);
  }
  return 1;
}

int port_open(PORT_HANDLE* handle, const char* name) {
  if (!handle || !name) return -1;
  if (std::strlen(name) >= PORT_NAME_LEN) return -2;
  PORT_SPLIT_URI split{};
  // A name that does not split could never connect; UDP is not offered.
  if (port_splitUri(name, &split) != 1 || split.enType == PORT_TYPE_UDP) return -1;
  const std::string normalised = normalise_port_name(name);
  if (normalised.size() >= PORT_NAME_LEN) return -2;

  std::lock_guard guard(table_lock());
  PORT_DATA* table = port_table();
  PORT_DATA* d = nullptr;
  for (int i = 0; i < MAX_PORTS && !d; ++i)
    if (table[i].lock > 0 && std::strcmp(table[i].name, normalised.c_str()) == 0) d = &table[i];
  if (d && d->lock >= MAX_PORT_CLIENTS) return -4;
  if (!d) {
    for (int i = 0; i < MAX_PORTS && !d; ++i)
      if (table[i].lock == 0) d = &table[i];
    if (!d) return -3;
    d->dataIndex = static_cast<int>(d - table);
    const int rc = start_slot(d, normalised, split.enType);
    if (rc != 1) return rc;
    d->dumpHooks = toollink_profile()->dump;
    if (d->dumpHooks) d->dump = d->dumpHooks->open(name);
  }
  ++d->lock;
  *handle = make_handle(d, d->readOfs);
  return 1;
}

int port_close(PORT_HANDLE* handle) {
  std::lock_guard guard(table_lock());
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  if (d->lock == 1) stop_slot(d);
  else --d->lock;
  *handle = INVALID_PORT_HANDLE;
  return 1;
}

int port_forceSend(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  d->nextWrite = 0;
  return 1;
}

int port_purge(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -1, rc);
  if (!d) return rc;
  if (!is_tcp(d)) *handle = make_handle(d, d->readOfs);
  return 1;
}

int port_wait(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -1, rc);
  if (!d) return rc;
  *handle = make_handle(d, d->readOfs);
  return 1;
}

int port_getAvailBytes(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -1, rc);
  if (!d) return rc;
  if (is_tcp(d)) {
    int avail = 0;
    const int s = d->fd;
    if (s < 0 || ::ioctl(s, FIONREAD, &avail) != 0) return -3;
    return avail;
  }
  return static_cast<int>((d->readOfs - *handle) & PORT_HANDLE_MASK);
}

int port_reset(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  const uint32_t status = d->status;
  if (!(status & PORT_STATUS_CONNECTED) || (status & PORT_STATUS_RESET)) return -1;
  status_set(d, PORT_STATUS_RESET);
  HostLogMessage(LOG_DEBUG, "Port reset requested - port: %s", d->name);
  return 1;
}

int port_getStatus(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  return d ? static_cast<int>(d->status) : rc;
}

int port_getLastOpenState(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  return d ? static_cast<int>(d->lastOpenState) : rc;
}

int port_getPortError(PORT_HANDLE* handle, char* buffer, uint32_t size) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  if (!buffer || size == 0) return -2;
  SlotLock guard(d);
  std::strncpy(buffer, d->acErrorConnectionStatus, size - 1);
  buffer[size - 1] = '\0';
  return 1;
}

int port_getLastReadTick(PORT_HANDLE* handle, uint32_t* tick) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  if (!tick) return -2;
  *tick = d->readLastTick;
  return 1;
}

int port_getUserData(PORT_HANDLE* handle, uint32_t* data) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -1, rc);
  if (!d) return rc;
  if (!data) return -1;
  SlotLock guard(d);
  *data = d->userData;
  return 1;
}

int port_setUserData(PORT_HANDLE* handle, uint32_t data) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  SlotLock guard(d);
  d->userData = data;
  return 1;
}

int port_csEnter(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  csEnter(&d->cs);
  return 1;
}

int port_csLeave(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  csLeave(&d->cs);
  return 1;
}

int port_getConnectionType(PORT_HANDLE* handle) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  return d ? static_cast<int>(d->ops->connectionType) : rc;
}

int port_getPortString(PORT_HANDLE* handle, char* buffer, uint32_t size) {
  std::lock_guard guard(table_lock());
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  if (!buffer) return -2;
  const size_t len = std::strlen(d->name);
  if (len + 1 > size) return -3;
  std::memcpy(buffer, d->name, len + 1);
  return static_cast<int>(len);
}

}  // extern "C"
