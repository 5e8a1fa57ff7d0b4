// The uploader's connection to a tool: opening a port and a session, and the
// tool commands for memory, EEPROM, RAM and the iButton.
#pragma once

#include <cstdint>
#include <string>

#include "certificates/uploader/uploader_report.h"
#include "toollink/datapack.h"
#include "toollink/ovtcomm.h"

namespace qe::uploader {

constexpr const char* kServiceTitle = "Tandrel Service";
constexpr const char* kOpenFailed = "Unable to open serial port / connect to IP address";
constexpr const char* kNoTool = "No Tandrel tool detected";
constexpr uint32_t kDefaultTimeoutMs = 800;
constexpr uint32_t kIButtonTimeoutMs = 5000;
constexpr size_t kConnectReplySize = 128;
constexpr size_t kPortStringSize = 260;

// Starts and ends the layers as the uploader runs them: its profile, the
// DataPack pool, the frame layer.
void uploader_startup();
void uploader_cleanup();

// The iButton access key: TANDREL_IBUTTON_KEY (8 hexadecimal digits), else
// the built-in one. False for a malformed setting.
[[nodiscard]] bool ibutton_access_key(uint32_t* key);

class ToolConnection {
 public:
  explicit ToolConnection(UploaderReport* report = nullptr) : report_(report) {}
  ~ToolConnection() { Close(); }
  ToolConnection(const ToolConnection&) = delete;
  ToolConnection& operator=(const ToolConnection&) = delete;

  void SetSourceAddress(uint8_t a) { if (a < 16) src_ = a; }
  void SetDestinationAddress(uint8_t a) { if (a < 16) dst_ = a; }
  void SetUseAddresses(int use) { use_addresses_ = use; }
  void SetPortString(const char* text);
  const char* PortString() const { return port_; }
  bool Open();
  void Close();
  void SetTimeout(uint32_t ms);
  bool Command(uint8_t cmd, const void* payload, uint32_t length, void* reply, uint32_t* reply_length);
  bool DataPackCommand(uint8_t cmd, DATAPACK out, DATAPACK in);

  bool GetToolMemory(uint8_t* reply, uint32_t* reply_length);
  bool ReadEeprom(const uint8_t request[4], uint8_t* reply, uint32_t* reply_length);
  bool WriteEeprom(const uint8_t block[260], uint8_t* reply, uint32_t* reply_length);
  bool GetRam(uint32_t address, uint16_t count, uint8_t* reply, uint32_t* reply_length);
  bool GetIButtonRaw(uint8_t record[516]);
  bool SetIButtonRaw(const uint8_t record[516]);
  bool GetIButtonRoData(uint8_t record[24]);
  bool SetIButtonRoData(const uint8_t record[20]);

  bool IsOpen() const { return open_; }
  OVTCOMM* Handle() { return &handle_; }
  const uint8_t* ConnectReply() const { return reply_; }
  uint8_t SourceAddress() const { return src_; }
  uint8_t DestinationAddress() const { return dst_; }

  // The steps ConnectTool shares with Open: wait for the line, then CONNECT.
  enum class Step { Ok, PortFailed, NoTool };
  Step open_port();
  Step connect_session();
  void report(const char* title, const char* text);

 private:
  bool ibutton_command(uint8_t cmd, const void* record, uint32_t size, uint8_t* out, uint32_t out_size,
                       uint32_t timeout_ms);

  UploaderReport* report_;
  OVTCOMM handle_{};
  uint8_t src_ = 0, dst_ = 0;
  int use_addresses_ = 0;
  bool open_ = false;
  char port_[kPortStringSize] = {};
  uint8_t reply_[kConnectReplySize] = {};
};

// "COM%d:57600" below 256, else the number as an IPv4 address in network
// byte order, dotted, with ":4001"; stored in the connection too.
std::string GetPortString(ToolConnection& connection, uint32_t port);
// 0, -1 when the port does not open or connect, -2 without a tool.
int ConnectTool(ToolConnection& connection, uint32_t port, uint8_t* reply);
int DisconnectTool(ToolConnection& connection);

}  // namespace qe::uploader
