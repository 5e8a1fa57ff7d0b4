// The uploader's tool connection.
#include "certificates/uploader/tool_connection.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "certificates/uploader/traffic_dump.h"
#include "toollink/payload_records.h"
#include "toollink/profile.h"

namespace qe::uploader {

namespace {

constexpr uint32_t kTicksPerMs = 10;
constexpr uint32_t kBuiltInIButtonKey = 0x5C3A9E17;  // the key the tools expect
constexpr const char* kIButtonKeySetting = "TANDREL_IBUTTON_KEY";
constexpr size_t kConnectRequestSize = 32;

const TOOLLINK_PROFILE kUploaderProfile = {
    kDefaultTimeoutMs / kTicksPerMs,  // 800 ms
    1000 / kTicksPerMs,               // writing and flushing: 1000 ms each
    0x7F, 0,                          // 0 to 127 ms between attempts
    24,                               // port strings shorter than 24 characters
    32,                               // DataPack packs of 1024 bytes
    &kTrafficDumpHooks,
};

void put_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void put_be32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint16_t NewSessionId() {
  uint16_t id;
  while ((id = static_cast<uint16_t>(clock_getTick())) == 0) CptSleepDeep(1);
  return id;
}

// Takes two packs and gives them back in every case.
class PackPair {
 public:
  PackPair() : out_(DataPackLock(DATAPACK_MODE_SET)), in_(DataPackLock(DATAPACK_MODE_GET)) {}
  ~PackPair() {
    if (out_ >= 0) DataPackUnlock(out_);
    if (in_ >= 0) DataPackUnlock(in_);
  }
  bool ok() const { return out_ >= 0 && in_ >= 0; }
  DATAPACK out() const { return out_; }
  DATAPACK in() const { return in_; }

 private:
  DATAPACK out_, in_;
};

}  // namespace

void uploader_startup() {
  toollink_setProfile(&kUploaderProfile);
  DataPackInit();
  ovtcomm_startup();
}

void uploader_cleanup() {
  ovtcomm_cleanup();
  DataPackClean();
  toollink_setProfile(nullptr);
}

bool ibutton_access_key(uint32_t* key) {
  const char* setting = std::getenv(kIButtonKeySetting);
  if (!setting) {
    *key = kBuiltInIButtonKey;
    return true;
  }
  if (std::strlen(setting) != 8) return false;
  for (const char* c = setting; *c; ++c)
    if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
  *key = static_cast<uint32_t>(std::strtoul(setting, nullptr, 16));
  return true;
}

void ToolConnection::report(const char* title, const char* text) {
  if (report_) report_->message(title, text, Icon::Error);
}

void ToolConnection::SetPortString(const char* text) {
  std::snprintf(port_, sizeof port_, "%s", text ? text : "");
}

ToolConnection::Step ToolConnection::open_port() {
  if (ovtcomm_open(&handle_, port_, port_) != 1) return Step::PortFailed;
  open_ = true;
  const uint32_t start = clock_getTick();
  for (;;) {
    const int status = ovtcomm_portStatus(&handle_);
    if (status < 0) break;  // the wait ends early and goes on
    if (status & PORT_STATUS_CONNECTED) break;
    if (clock_getTick() - start >= 2000) return Step::PortFailed;
    CptSleepDeep(10);
  }
  CptSleepDeep(200);
  return Step::Ok;
}

ToolConnection::Step ToolConnection::connect_session() {
  uint8_t request[kConnectRequestSize] = {};
  const uint16_t session = NewSessionId();
  request[0] = static_cast<uint8_t>(session);  // the machine's own order: little-endian
  request[1] = static_cast<uint8_t>(session >> 8);
  request[2] = CONN_INFO_TYPE_DATE;
  uint32_t len = sizeof reply_;
  if (ovtcomm_send(&handle_, COMM_CMD_CONNECT, request, sizeof request, reply_, &len) != 1) return Step::NoTool;
  ovtcomm_setSessionID(&handle_, session);
  return Step::Ok;
}

bool ToolConnection::Open() {
  const Step port = open_port();
  if (port != Step::Ok) {
    report(kServiceTitle, kOpenFailed);
    Close();
    return false;
  }
  if (use_addresses_)
    ovtcomm_setSrcDst(&handle_, src_, static_cast<uint8_t>(src_ | dst_));
  else
    ovtcomm_setSrcDst(&handle_, 0, 0);
  if (connect_session() != Step::Ok) {
    report(kServiceTitle, kNoTool);
    Close();
    return false;
  }
  return true;
}

void ToolConnection::Close() {
  if (open_) ovtcomm_close(&handle_);
  open_ = false;
}

void ToolConnection::SetTimeout(uint32_t ms) {
  if (open_) ovtcomm_setTimeout(&handle_, ms == 0 ? 0 : (ms + kTicksPerMs - 1) / kTicksPerMs);
}

bool ToolConnection::Command(uint8_t cmd, const void* payload, uint32_t length, void* reply,
                             uint32_t* reply_length) {
  if (!open_) return false;
  return ovtcomm_send(&handle_, cmd, payload, length, reply, reply_length) == 1;
}

bool ToolConnection::DataPackCommand(uint8_t cmd, DATAPACK out, DATAPACK in) {
  if (!open_) return false;
  return ovtcomm_sendDataPack(&handle_, cmd, out, in) == 1;
}

bool ToolConnection::GetToolMemory(uint8_t* reply, uint32_t* reply_length) {
  *reply_length = std::min<uint32_t>(*reply_length, 664);
  return Command(COMM_CMD_GET_TOOL_MEMORY, nullptr, 0, reply, reply_length);
}

bool ToolConnection::ReadEeprom(const uint8_t request[4], uint8_t* reply, uint32_t* reply_length) {
  *reply_length = std::min<uint32_t>(*reply_length, 260);
  return Command(COMM_CMD_READ_EEPROM, request, 4, reply, reply_length);
}

bool ToolConnection::WriteEeprom(const uint8_t block[260], uint8_t* reply, uint32_t* reply_length) {
  *reply_length = std::min<uint32_t>(*reply_length, 4);
  return Command(COMM_CMD_WRITE_EEPROM, block, 260, reply, reply_length);
}

bool ToolConnection::GetRam(uint32_t address, uint16_t count, uint8_t* reply, uint32_t* reply_length) {
  uint8_t payload[8] = {};  // the last two bytes carry nothing
  put_be32(payload, address);
  put_be16(payload + 4, count);
  *reply_length = std::min<uint32_t>(*reply_length, 1024);
  return Command(COMM_CMD_GET_RAM, payload, sizeof payload, reply, reply_length);
}

bool ToolConnection::ibutton_command(uint8_t cmd, const void* record, uint32_t size, uint8_t* out,
                                     uint32_t out_size, uint32_t timeout_ms) {
  if (timeout_ms != kDefaultTimeoutMs) SetTimeout(timeout_ms);
  bool ok = false;
  {
    PackPair packs;
    if (packs.ok() && (!record || DataPack(packs.out(), const_cast<void*>(record), size) >= 0) &&
        DataPackCommand(cmd, packs.out(), packs.in()))
      ok = !out || DataUnpack(packs.in(), out, out_size) >= 0;
  }
  SetTimeout(0);
  return ok;
}

bool ToolConnection::GetIButtonRaw(uint8_t record[516]) {
  return ibutton_command(COMM_CMD_GET_IBUTTON_RAW, nullptr, 0, record, 516, kIButtonTimeoutMs);
}

bool ToolConnection::SetIButtonRaw(const uint8_t record[516]) {
  return ibutton_command(COMM_CMD_SET_IBUTTON_RAW, record, 516, nullptr, 0, kIButtonTimeoutMs);
}

bool ToolConnection::GetIButtonRoData(uint8_t record[24]) {
  uint32_t key = 0;
  if (!ibutton_access_key(&key)) {
    report(kServiceTitle, "TANDREL_IBUTTON_KEY must be 8 hexadecimal digits");
    return false;
  }
  uint8_t request[8] = {};
  put_be16(request, sizeof request);
  put_be32(request + 4, key);
  return ibutton_command(COMM_CMD_GET_IBUTTON_RO_DATA, request, sizeof request, record, 24, kDefaultTimeoutMs);
}

bool ToolConnection::SetIButtonRoData(const uint8_t record[20]) {
  uint32_t key = 0;
  if (!ibutton_access_key(&key)) {
    report(kServiceTitle, "TANDREL_IBUTTON_KEY must be 8 hexadecimal digits");
    return false;
  }
  uint8_t request[20];
  std::memcpy(request, record, sizeof request);
  put_be16(request, sizeof request);
  put_be32(request + 4, key);
  return ibutton_command(COMM_CMD_SET_IBUTTON_RO_DATA, request, sizeof request, nullptr, 0, kDefaultTimeoutMs);
}

std::string GetPortString(ToolConnection& connection, uint32_t port) {
  char text[64];
  if (port < 256) {
    std::snprintf(text, sizeof text, "COM%u:57600", port);
  } else {
    in_addr a{};
    a.s_addr = port;  // network byte order as stored
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    std::snprintf(text, sizeof text, "%s:4001", dotted);
  }
  connection.SetPortString(text);
  return text;
}

int ConnectTool(ToolConnection& connection, uint32_t port, uint8_t* reply) {
  GetPortString(connection, port);
  // ConnectTool's messages carry the title "Error".
  const ToolConnection::Step opened = connection.open_port();
  if (opened != ToolConnection::Step::Ok) {
    connection.report("Error", kOpenFailed);
    connection.Close();
    return -1;
  }
  ovtcomm_setSrcDst(connection.Handle(), 0, 0);
  if (connection.connect_session() != ToolConnection::Step::Ok) {
    connection.report("Error", kNoTool);
    connection.Close();
    return -2;
  }
  if (reply) std::memcpy(reply, connection.ConnectReply(), kConnectReplySize);
  return 0;
}

int DisconnectTool(ToolConnection& connection) {
  connection.Close();
  return 0;
}

}  // namespace qe::uploader
