// The port table's records, shared by the table code and the TCP and serial
// operations. In-process only: the record holds a thread and pointers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "toollink/port.h"
#include "toollink/profile.h"

struct PORT_DATA;

namespace qe::toollink {

// The operations of one connection type.
struct PortOps {
  uint32_t connectionType;  // PORT_CONNECTION_
  void (*init)(PORT_DATA*);
  void (*clean)(PORT_DATA*);
  int (*open)(PORT_DATA*);
  int (*close)(PORT_DATA*);
  int (*reset)(PORT_DATA*);
  int (*read)(PORT_DATA*, void*, uint32_t, uint32_t*);
  int (*write)(PORT_DATA*, const void*, uint32_t, uint32_t*);
};

const PortOps& tcp_ops();
const PortOps& serial_ops();

// "COM3$HS=OFF" -> "serial://COM3;HS=OFF", "10.0.0.5" -> "tcp://10.0.0.5".
std::string normalise_port_name(const char* name);

// Status bits change from several threads; reads need no lock.
inline void status_set(PORT_DATA* d, uint32_t bits);
inline void status_clear(PORT_DATA* d, uint32_t bits);

// Holds the slot's critical section for a scope.
class SlotLock {
 public:
  explicit SlotLock(PORT_DATA* d);
  ~SlotLock();
  SlotLock(const SlotLock&) = delete;
  SlotLock& operator=(const SlotLock&) = delete;

 private:
  PORT_DATA* d_;
};

}  // namespace qe::toollink

struct PORT_DATA {
  std::atomic<int> lock{0};  // users; 0: the slot is free
  char name[PORT_NAME_LEN] = {};
  int dataIndex = 0;
  // The connection: socket or serial line, -1 when closed. Users read it
  // without the slot's lock while the worker reconnects.
  std::atomic<int> fd{-1};
  int lastError = 0;  // errno of the last failed open, for its log line
  std::atomic<uint32_t> readOfs{0};  // bytes ever received
  std::atomic<uint32_t> readLastTick{0};
  std::atomic<uint32_t> writeOfs{0};   // bytes ever queued
  std::atomic<uint32_t> writeLast{0};  // bytes ever handed to the line
  std::atomic<bool> quit{false};
  std::thread thread;
  std::atomic<bool> threadRunning{false};
  CS cs{};
  const qe::toollink::PortOps* ops = nullptr;
  std::atomic<uint32_t> status{0};
  std::atomic<uint32_t> lastOpenState{0};
  char acErrorConnectionStatus[MAX_ERROR_CONNECTION_LEN] = {};
  int32_t slConnectionStatus = 0;
  std::atomic<uint32_t> nextWrite{0};  // 0: no hold-off
  int iPreviousConnectionStatus = 0;
  uint32_t userData = 0;
  TIMER WaitTimerBetweenCloseOpen{};
  TIMER TimerSinceLastConnectTry{};
  std::vector<uint8_t> sendBuf;  // the worker's copy of the queued bytes
  // The traffic dump of the profile that opened the port; one writer: the
  // serial worker, or the TCP port's user.
  const PORT_DUMP_HOOKS* dumpHooks = nullptr;
  std::atomic<void*> dump{nullptr};
  // The rings last: they are large and never need clearing.
  uint8_t readBuf[PORT_READ_BUFFER];
  uint8_t writeBuf[PORT_WRITE_BUFFER];
};

namespace qe::toollink {
inline void status_set(PORT_DATA* d, uint32_t bits) { d->status.fetch_or(bits); }
inline void status_clear(PORT_DATA* d, uint32_t bits) { d->status.fetch_and(~bits); }
inline SlotLock::SlotLock(PORT_DATA* d) : d_(d) { csEnter(&d_->cs); }
inline SlotLock::~SlotLock() { csLeave(&d_->cs); }

inline void dump_bytes(PORT_DATA* d, const char* direction, const void* data, uint32_t count) {
  if (void* dump = d->dump.load(); dump && count > 0) d->dumpHooks->bytes(dump, direction, data, count);
}

// Worker of one slot, and one pass of it.
void port_threadProc(PORT_DATA* d);
void port_proc(PORT_DATA* d);

int port_tcpOpen(PORT_DATA* d);
int port_tcpClose(PORT_DATA* d);
int port_tcpRead(PORT_DATA* d, void* buffer, uint32_t count, uint32_t* read);
int port_tcpWrite(PORT_DATA* d, const void* data, uint32_t count, uint32_t* written);
int port_serialOpen(PORT_DATA* d);
int port_serialClose(PORT_DATA* d);
int port_serialRead(PORT_DATA* d, void* buffer, uint32_t count, uint32_t* read);
int port_serialWrite(PORT_DATA* d, const void* data, uint32_t count, uint32_t* written);
}  // namespace qe::toollink
