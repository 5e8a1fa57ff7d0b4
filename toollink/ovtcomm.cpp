// The tool frame layer: frames, exchanges and answers.
#include "toollink/ovtcomm.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "toollink/hostlog.h"
#include "toollink/profile.h"
#include "toollink/sim_comm.h"

namespace qe::toollink {

namespace {

// One counter for all handles; several threads may build frames at once.
std::atomic<uint16_t> g_message_counter{0};

struct SourceEntry {
  OVTCOMM* handle;
  ByteSource source;
  void* context;
};
std::mutex g_sources_lock;
SourceEntry g_sources[8];

bool is_open(const OVTCOMM* h) { return h && h->inUse; }

// Bytes skipped while hunting for a preamble before the reader gives up: more
// than the largest frame is noise, not a frame that was joined late.
constexpr uint32_t kPreambleSearchLimit = T_MSG_HEADER_LENGTH + T_MAX_MSG_LENGTH_EXTENDED;

uint16_t get_be16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

void put_be16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v >> 8);
  b[1] = static_cast<uint8_t>(v);
}

// The frame check over a frame whose header holds the length big-endian.
uint16_t frame_check(T_MSG* f, uint32_t payload) {
  const uint16_t kept = f->crc16;
  f->crc16 = 0;
  const uint16_t crc = crc_calc(T_MSG_CRC_KEY, f, T_MSG_HEADER_LENGTH + payload);
  f->crc16 = kept;
  return crc;
}

void seal(T_MSG* f, uint16_t length) {
  put_be16(&f->length, length);
  const uint16_t crc = frame_check(f, length);
  put_be16(&f->crc16, crc);
}

bool tcp_port(OVTCOMM* h) { return port_getConnectionType(&h->port) == PORT_CONNECTION_TCP; }

uint32_t send_timeout(const OVTCOMM* h) {
  return (h->ulMode & OVTCOMM_MODE_SPEED_TRANSFER) ? OVTCOMM_SEND_TIMEOUT_SPEED_TRANSFER
                                                   : toollink_profile()->sendTimeout;
}

bool matches(const OVTCOMM* h, const T_MSG* request, const T_MSG* reply) {
  return reply->preamble == T_MSG_PREAMBLE_RPL && reply->src == h->dst && reply->dst == h->src &&
         reply->messageID == request->messageID &&
         (request->sessionID == 0 || reply->sessionID == request->sessionID);
}

// Sends a built frame once: 1, -2 for a failed write, -3 for a failed flush.
int transmit(OVTCOMM* h, T_MSG* frame) {
  const uint32_t size = T_MSG_HEADER_LENGTH + get_be16(&frame->length);
  uint32_t written = 0;
  const int rc = (h->ulMode & OVTCOMM_MODE_ENABLE_XBEE)
                     ? ovtcomm_sendXBee(h, frame, size)
                     : port_write(&h->port, frame, size, &written, send_timeout(h));
  if (rc != 1) return -2;
  if (port_flush(&h->port, send_timeout(h)) != 1) return -3;
  return 1;
}

enum class Wait { Matched, Expired, LockLost };

// Receives frames until the reply arrives or the timer runs out; other
// frames are offered as requests with the port unlocked.
Wait await_reply(OVTCOMM* h, T_MSG* request, T_MSG* reply) {
  const TIMER timer = timer_start(h->timeout);
  while (timer_isRunning(&timer)) {
    const int rc = ovtcomm_recvMsg(h, reply, timer.start, h->timeout);
    if (rc == OVTCOMM_E_NO_MSG) CptSleepDeep(1);  // a port that fails at once is not polled in a spin
    if (rc != 1) continue;
    if (matches(h, request, reply)) {
      port_forceSend(&h->port);
      return Wait::Matched;
    }
    SimOnMsg(reply);
    ovtcomm_unlockPort(h);
    if (ovtcomm_processMsg(h, reply) == 1) port_forceSend(&h->port);
    if (ovtcomm_lockPort(h) != 1) return Wait::LockLost;
  }
  return Wait::Expired;
}

void log_attempt(OVTCOMM* h, const T_MSG* f, const char* format, int number) {
  if (h->ulMode & OVTCOMM_MODE_LOG_SENDMSG)
    HostLogMessage(LOG_INFO, format, f->cmd, f->messageID, f->sessionID, number, h->acLogName);
}

}  // namespace

void ovtcomm_setByteSource(OVTCOMM_HANDLE handle, ByteSource source, void* context) {
  std::lock_guard guard(g_sources_lock);
  for (auto& e : g_sources)
    if (e.handle == handle) e = {nullptr, nullptr, nullptr};
  if (!source) return;
  for (auto& e : g_sources)
    if (!e.handle) {
      e = {handle, source, context};
      return;
    }
}

void ovtcomm_setMessageCounter(uint16_t value) { g_message_counter = value; }

// Bytes from the handle's source: its port unless a test gave another.
int read_source(OVTCOMM* h, void* buffer, uint32_t count, uint32_t* read, uint32_t startTime, uint32_t timeout) {
  {
    std::lock_guard guard(g_sources_lock);
    for (const auto& e : g_sources)
      if (e.handle == h) return e.source(e.context, buffer, count, read, startTime, timeout);
  }
  return port_read(&h->port, buffer, count, read, startTime, timeout);
}

}  // namespace qe::toollink

using namespace qe::toollink;

extern "C" {

uint16_t crc_calc(uint16_t seed, const void* buffer, uint32_t count) {
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      t[i] = c;
    }
    return t;
  }();
  uint16_t crc = seed;
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (uint32_t i = 0; i < count; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
  return crc;
}

const char* ovtcomm_strerror(int code) {
  switch (code) {
    case OVTCOMM_E_NO_MSG: return "No valid message was read";
    case OVTCOMM_E_INVALID_PARAMS: return "Invalid parameters";
    case OVTCOMM_E_CMD_ERR: return "Error packet received";
    case OVTCOMM_E_RPL_BUF_SMALL: return "Reply buffer too small";
    case OVTCOMM_E_MAKE_MSG_FAILED: return "Make message failed";
    case OVTCOMM_E_WRITE_FAILED: return "Write() failed";
    case OVTCOMM_E_READ_TIMEOUT: return "Read timeout";
    case OVTCOMM_E_HANDLE_SIZE: return "Handle size too small";
    case OVTCOMM_E_LOCK_FAILED: return "Port lock failed";
    case OVTCOMM_E_UNLOCK_FAILED: return "Port unlock failed";
    default: return "Unknown error";
  }
}

int ovtcomm_startup(void) {
  g_message_counter = static_cast<uint16_t>(clock_getTick());
  return port_startup() == 1 ? 1 : -1;
}

int ovtcomm_cleanup(void) {
  port_cleanup();
  return 1;
}

int ovtcomm_open(OVTCOMM_HANDLE h, const char* portName, const char* logName) {
  if (!h) return OVTCOMM_E_INVALID_PARAMS;
  std::memset(h, 0, sizeof *h);
  h->timeout = toollink_profile()->replyTimeout;
  h->maxMessageLength = T_MAX_MSG_LENGTH;
  h->port = INVALID_PORT_HANDLE;
  if (logName) std::snprintf(h->acLogName, sizeof h->acLogName, "%s", logName);
  if (!portName || std::strlen(portName) >= toollink_profile()->portStringLimit ||
      port_open(&h->port, portName) != 1) {
    h->port = INVALID_PORT_HANDLE;
    return -1;
  }
  h->inUse = 1;
  return 1;
}

int ovtcomm_close(OVTCOMM_HANDLE h) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  port_close(&h->port);
  ovtcomm_setByteSource(h, nullptr, nullptr);
  h->inUse = 0;
  return 1;
}

int ovtcomm_makeMsg(OVTCOMM_HANDLE h, T_MSG* frame, uint8_t cmd, const void* data, uint32_t dataLen) {
  if (!h || !frame || (dataLen > 0 && !data) || dataLen > h->maxMessageLength ||
      dataLen > T_MAX_MSG_LENGTH_EXTENDED || cmd > 253)
    return -1;
  frame->preamble = T_MSG_PREAMBLE;
  frame->src = h->src;
  frame->dst = h->dst;
  frame->cmd = cmd;
  frame->sessionID = h->sessionID;
  frame->messageID = g_message_counter.fetch_add(1);
  frame->crc16 = 0;
  if (dataLen > 0) std::memcpy(frame->data, data, dataLen);
  frame->length = static_cast<uint16_t>(dataLen);  // the conversion reads it in host order
  SimOnMsg(frame);
  seal(frame, static_cast<uint16_t>(dataLen));
  return static_cast<int>(T_MSG_HEADER_LENGTH + dataLen);
}

int ovtcomm_sendMsg(OVTCOMM_HANDLE h, T_MSG* frame, T_MSG* reply) {
  if (!is_open(h) || !frame) return OVTCOMM_E_INVALID_PARAMS;
  if (ovtcomm_lockPort(h) != 1) return OVTCOMM_E_LOCK_FAILED;
  int result = OVTCOMM_E_READ_TIMEOUT;
  for (int n = 0; n <= h->retries; ++n) {
    const int sent = transmit(h, frame);
    if (sent != 1) {
      result = sent;
      break;
    }
    if (!reply) {
      result = 1;
      break;
    }
    const Wait wait = await_reply(h, frame, reply);
    if (wait == Wait::Matched) {
      result = 1;
      break;
    }
    if (wait == Wait::LockLost) return OVTCOMM_E_LOCK_FAILED;
    log_attempt(h, frame, "ovtcomm_sendMsg: Command: 0x%02X Message ID: 0x%02X Session ID: 0x%02X failed retry %d - %s",
                n + 1);
    if (n < h->retries) {
      ovtcomm_unlockPort(h);
      const TOOLLINK_PROFILE* p = toollink_profile();
      CptSleepDeep((clock_getTick() & p->retryPauseMask) + p->retryPauseExtra);
      if (ovtcomm_lockPort(h) != 1) return OVTCOMM_E_LOCK_FAILED;
    }
  }
  ovtcomm_unlockPort(h);
  if (result == 1 && reply) SimOnRpl(frame, reply);
  if (result != 1)
    log_attempt(h, frame, "ovtcomm_sendMsg: Command: 0x%02X Message ID: 0x%02X Session ID: 0x%02X failed. Error %d - %s",
                result);
  return result;
}

int ovtcomm_recvMsg(OVTCOMM_HANDLE h, T_MSG* frame, uint32_t startTime, uint32_t timeout) {
  if (!is_open(h) || !frame) return OVTCOMM_E_INVALID_PARAMS;
  auto* bytes = reinterpret_cast<uint8_t*>(frame);
  uint32_t n = 0;
  for (uint32_t skipped = 0;; ++skipped) {
    if (skipped == kPreambleSearchLimit) {
      HostLogMessage(LOG_INFO, "ovtcomm_recvMsg: no preamble in %lu bytes - %s",
                     static_cast<unsigned long>(kPreambleSearchLimit), h->acLogName);
      return OVTCOMM_E_NO_MSG;
    }
    if (ovtcomm_portRead(h, bytes, 1, &n, startTime, timeout) != 1 || n != 1) return OVTCOMM_E_NO_MSG;
    if (bytes[0] == T_MSG_PREAMBLE || bytes[0] == T_MSG_PREAMBLE_RPL) break;
  }
  if (ovtcomm_portRead(h, bytes + 1, T_MSG_HEADER_LENGTH - 1, &n, startTime, timeout) != 1) {
    HostLogMessage(LOG_INFO, "ovtcomm_recvMsg: read timeout - %s", h->acLogName);
    return -1;
  }
  if (n < T_MSG_HEADER_LENGTH - 1) {
    HostLogMessage(LOG_INFO, "ovtcomm_recvMsg: Hdr, got only %lu bytes - %s", static_cast<unsigned long>(n),
                   h->acLogName);
    return -1;
  }
  const uint32_t length = get_be16(&frame->length);
  const uint32_t limit = std::min<uint32_t>(h->maxMessageLength, T_MAX_MSG_LENGTH_EXTENDED);
  if (length != 0 && length <= limit) {
    if (ovtcomm_portRead(h, frame->data, length, &n, startTime, timeout) != 1) {
      HostLogMessage(LOG_INFO, "ovtcomm_recvMsg: read timeout - %s", h->acLogName);
      return -1;
    }
    if (n < length) {
      HostLogMessage(LOG_INFO, "ovtcomm_recvMsg: Payload, got %lu instead of %d bytes - %s",
                     static_cast<unsigned long>(n), static_cast<int>(length), h->acLogName);
      return -1;
    }
  }
  // A length above the limit was not read: the frame fails its check.
  if (length > limit || frame_check(frame, length) != get_be16(&frame->crc16)) {
    HostLogMessage(LOG_INFO, "ovtcomm_recvMsg: CRC failed - %s", h->acLogName);
    return -1;
  }
  frame->length = static_cast<uint16_t>(length);
  return 1;
}

int ovtcomm_processMsg(OVTCOMM_HANDLE h, T_MSG* frame) {
  if (!is_open(h) || !frame) return OVTCOMM_E_INVALID_PARAMS;
  if (frame->preamble != T_MSG_PREAMBLE || frame->src != h->dst || frame->dst != h->src) return 1;
  auto answer = std::make_unique<T_MSG>();
  answer->preamble = T_MSG_PREAMBLE_RPL;
  answer->src = h->src;
  answer->dst = h->dst;
  answer->cmd = T_MSG_CMD_ERROR;
  answer->length = 0;
  answer->sessionID = h->sessionID;
  answer->messageID = frame->messageID;
  if (h->onMsgProc) h->onMsgProc(frame, answer.get(), h->onMsgUserData);
  if (frame->cmd < COMM_CMD_NO_REPLY) {
    seal(answer.get(), std::min<uint16_t>(answer->length, T_MAX_MSG_LENGTH_EXTENDED));
    ovtcomm_sendMsg(h, answer.get(), nullptr);
  }
  return 1;
}

int ovtcomm_proc(OVTCOMM_HANDLE h) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  if (port_getAvailBytes(&h->port) <= 0) return 1;
  auto frame = std::make_unique<T_MSG>();
  if (ovtcomm_recvMsg(h, frame.get(), clock_getTick(), 50) == 1) {
    SimOnMsg(frame.get());
    ovtcomm_processMsg(h, frame.get());
  }
  return 1;
}

int ovtcomm_sendOptionalReply(OVTCOMM_HANDLE h, uint8_t cmd, const void* data, uint32_t dataLen, void* reply,
                              uint32_t* replyLen, int option) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  auto frame = std::make_unique<T_MSG>();
  if (ovtcomm_makeMsg(h, frame.get(), cmd, data, dataLen) < 0) return OVTCOMM_E_MAKE_MSG_FAILED;
  const bool want_reply = option != OVTCOMM_NO_REPLY;
  std::unique_ptr<T_MSG> answer(want_reply ? new T_MSG : nullptr);
  const int rc = ovtcomm_sendMsg(h, frame.get(), answer.get());
  if (rc != 1) return rc;
  if (!want_reply) return 1;
  if (reply) {
    if (!replyLen) return OVTCOMM_E_INVALID_PARAMS;
    if (answer->length > *replyLen) return OVTCOMM_E_RPL_BUF_SMALL;
    std::memcpy(reply, answer->data, answer->length);
    *replyLen = answer->length;
  }
  return answer->cmd == T_MSG_CMD_OK ? 1 : OVTCOMM_E_CMD_ERR;
}

int ovtcomm_send(OVTCOMM_HANDLE h, uint8_t cmd, const void* data, uint32_t dataLen, void* reply,
                 uint32_t* replyLen) {
  return ovtcomm_sendOptionalReply(h, cmd, data, dataLen, reply, replyLen, OVTCOMM_REPLY);
}

int ovtcomm_sendDataPack(OVTCOMM_HANDLE h, uint8_t cmd, DATAPACK dpCmd, DATAPACK dpReply) {
  if (!is_open(h) || DataPackIsValid(dpCmd) != 0 || DataPackIsValid(dpReply) != 0) return OVTCOMM_E_INVALID_PARAMS;
  auto frame = std::make_unique<T_MSG>();
  const int len = DataPackGetLen(dpCmd);
  if (len < 0 || ovtcomm_makeMsg(h, frame.get(), cmd, DataPackGetPtr(dpCmd), static_cast<uint32_t>(len)) < 0)
    return OVTCOMM_E_MAKE_MSG_FAILED;
  auto answer = std::make_unique<T_MSG>();
  const int rc = ovtcomm_sendMsg(h, frame.get(), answer.get());
  if (rc != 1) return rc;
  // A reply longer than a DataPack holds is not stored.
  if (DataPackSetData(dpReply, answer->data, answer->length) < 0) return OVTCOMM_E_RPL_BUF_SMALL;
  return answer->cmd == T_MSG_CMD_OK ? 1 : OVTCOMM_E_CMD_ERR;
}

int ovtcomm_lockPort(OVTCOMM_HANDLE h) {
  if (!is_open(h)) return -1;
  if (tcp_port(h)) return 1;
  uint32_t flag = 0;
  if (h->src == 0 && h->dst == 0) {
    port_csEnter(&h->port);
    const bool taken = port_getUserData(&h->port, &flag) == 1 && flag != 0;
    port_csLeave(&h->port);
    if (taken) return -1;
  }
  const TIMER timer = timer_start(OVTCOMM_LOCK_TIMEOUT);
  do {
    port_csEnter(&h->port);
    bool locked = false;
    if (port_getUserData(&h->port, &flag) == 1 && flag == 0) locked = port_setUserData(&h->port, 1) == 1;
    port_csLeave(&h->port);
    if (locked) return 1;
    CptSleepDeep(11);
  } while (timer_isRunning(&timer));
  return -1;
}

int ovtcomm_unlockPort(OVTCOMM_HANDLE h) {
  if (!is_open(h)) return -1;
  if (tcp_port(h)) return 1;
  port_csEnter(&h->port);
  uint32_t flag = 0;
  if (port_getUserData(&h->port, &flag) == 1 && flag != 0) port_setUserData(&h->port, flag - 1);
  port_csLeave(&h->port);
  return 1;
}

int ovtcomm_setSrcDst(OVTCOMM_HANDLE h, uint8_t src, uint8_t dst) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  h->src = src;
  h->dst = dst;
  return 1;
}

int ovtcomm_setSessionID(OVTCOMM_HANDLE h, uint16_t sessionID) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  h->sessionID = sessionID;
  return 1;
}

int ovtcomm_setOnMsgFunc(OVTCOMM_HANDLE h, OVTCOMM_ONMSG_PROC proc, void* userData) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  h->onMsgProc = proc;
  h->onMsgUserData = userData;
  return 1;
}

int ovtcomm_setTimeout(OVTCOMM_HANDLE h, uint32_t timeout) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  h->timeout = timeout == 0 ? toollink_profile()->replyTimeout : timeout;
  return 1;
}

int ovtcomm_getTimeout(OVTCOMM_HANDLE h) {
  return is_open(h) ? static_cast<int>(h->timeout) : OVTCOMM_E_INVALID_PARAMS;
}

int ovtcomm_setRetryCnt(OVTCOMM_HANDLE h, int retries) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  if (retries != h->retries)
    HostLogMessage(LOG_INFO, "%s: ovtcomm_setRetryCnt(): Retries changed from %d to %d", h->acLogName, h->retries,
                   retries);
  h->retries = retries;
  return 1;
}

int ovtcomm_getRetryCnt(OVTCOMM_HANDLE h) { return is_open(h) ? h->retries : OVTCOMM_E_INVALID_PARAMS; }

int ovtcomm_setMode(OVTCOMM_HANDLE h, uint32_t mode) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  h->ulMode = mode;
  return 1;
}

int ovtcomm_getMode(OVTCOMM_HANDLE h, uint32_t* mode) {
  if (!is_open(h) || !mode) return OVTCOMM_E_INVALID_PARAMS;
  *mode = h->ulMode;
  return 1;
}

int ovtcomm_setMsgLength(OVTCOMM_HANDLE h, uint32_t length) {
  if (!is_open(h) || length > T_MAX_MSG_LENGTH_EXTENDED) return OVTCOMM_E_INVALID_PARAMS;
  h->maxMessageLength = length;
  return 1;
}

int ovtcomm_getMsgLength(OVTCOMM_HANDLE h) {
  return is_open(h) ? static_cast<int>(h->maxMessageLength) : OVTCOMM_E_INVALID_PARAMS;
}

int ovtcomm_getMaxMsgLenth(void) { return T_MAX_MSG_LENGTH_EXTENDED; }

int ovtcomm_reset(OVTCOMM_HANDLE h) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  char name[PORT_NAME_LEN] = "";
  port_getPortString(&h->port, name, sizeof name);
  if (h->ulMode & OVTCOMM_MODE_LOG_SENDMSG) HostLogMessage(LOG_DEBUG, "ovtcom: reset requested - port: %s", name);
  return port_reset(&h->port);
}

int ovtcomm_portStatus(OVTCOMM_HANDLE h) {
  return is_open(h) ? port_getStatus(&h->port) : OVTCOMM_E_INVALID_PARAMS;
}

int ovtcomm_portLastOpenState(OVTCOMM_HANDLE h) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  const int state = port_getLastOpenState(&h->port);
  return state < 0 ? -2 : state;
}

int ovtcomm_PortError(OVTCOMM_HANDLE h, char* buffer, uint32_t size) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  if (!buffer) return -2;
  return port_getPortError(&h->port, buffer, size) == 1 ? 1 : -3;
}

int ovtcomm_getPortString(OVTCOMM_HANDLE h, char* buffer, uint32_t size) {
  if (!is_open(h)) return OVTCOMM_E_INVALID_PARAMS;
  return port_getPortString(&h->port, buffer, size);
}

int ovtcomm_register_port(OVTCOMM_HANDLE h) { return h ? -1 : OVTCOMM_E_INVALID_PARAMS; }
int ovtcomm_unregister_port(OVTCOMM_HANDLE h) { return h ? -1 : OVTCOMM_E_INVALID_PARAMS; }

}  // extern "C"
