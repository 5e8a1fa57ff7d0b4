// The RF868 and XBee radio modules: their text command exchanges, their
// configuration and the XBee settings report.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toollink/hostlog.h"
#include "toollink/ovtintcfg.h"
#include "toollink/textparse.h"

extern "C" {
const ISM_CHANNEL_BAND ISM_CHANNEL_BAND_TABLE[ACCU_ISM_CH_MAX] = {{6, 0}, {8, 0}, {8, 1}};
const uint32_t ISM_CHANNELPOWER_RESTRICTIONTABLE[ACCU_ISM_CH_MAX] = {ACCU_ISM_POW_25MW, ACCU_ISM_POW_1MW,
                                                                     ACCU_ISM_POW_1MW};
}

namespace {

constexpr int kCommandMax = 128;  // 127 characters and the terminator
constexpr int kWriteTimeout = 100;
constexpr int kRfTcpPort = 4001;

// The network key of the XBee modules: one per installation. Each word's top
// digit is non-zero, so "%X" per word gives all 32 digits.
constexpr uint32_t kDefaultXBeeKey[4] = {0x5A3C96E1, 0xB4D2780F, 0x9E6A1C53, 0xC7F0248B};
constexpr const char* kXBeeKeySetting = "OVT_XBEE_KEY";

// The 32 digits of the key, or "" when the setting is malformed.
std::string xbee_key_digits() {
  const char* setting = std::getenv(kXBeeKeySetting);
  if (!setting) {
    char digits[33];
    std::snprintf(digits, sizeof digits, "%X%X%X%X", kDefaultXBeeKey[0], kDefaultXBeeKey[1], kDefaultXBeeKey[2],
                  kDefaultXBeeKey[3]);
    return digits;
  }
  std::string digits(setting);
  if (digits.size() != 32) return "";
  for (char& c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return digits;
}

// A text field of a record: up to its terminator or its end.
std::string field(const char* text, size_t size) { return std::string(text, ::strnlen(text, size)); }

int execute(PORT_HANDLE* port, const char* command, const char* log_name, char* reply, int size, int timeout,
            bool double_end) {
  if (!port || !command || !reply || size <= 0) return -1;
  port_purge(port);
  std::memset(reply, 0, static_cast<size_t>(size));
  uint32_t written = 0;
  const uint32_t length = static_cast<uint32_t>(std::strlen(command));
  int rc = port_write(port, command, length, &written, kWriteTimeout);
  if (rc != 1 || written != length) {
    HostLogMessage(LOG_ERR, "PortExecute(%s) write failed: %d", log_name, rc);
    return -2;
  }
  const uint32_t start = clock_getTick();
  int n = 0;
  bool pending_cr = false;
  while (n < size - 1) {
    char c = 0;
    uint32_t got = 0;
    rc = port_read(port, &c, 1, &got, start, static_cast<uint32_t>(timeout));
    if (rc != 1) {
      HostLogMessage(LOG_ERR, "PortExecute(%s) read failed: %d", log_name, rc);
      return -3;
    }
    if (got == 0) break;  // the deadline passed
    if (!double_end) {
      reply[n++] = c;
      if (c == '\r') break;
      continue;
    }
    if (c == '\r') {
      if (pending_cr) break;
      if (n > 0) {
        reply[n++] = c;
        pending_cr = true;
      }
      continue;
    }
    if (pending_cr) reply[n - 1] = '\n';
    pending_cr = false;
    reply[n++] = c;
  }
  if (n == 0) {
    HostLogMessage(LOG_ERR, "PortExecute(%s) no reply", log_name);
    return -4;
  }
  return 1;
}

int send_checked(PORT_HANDLE* port, const char* verb, const char* expected, int timeout, bool double_end,
                 const char* command, const char* log_name) {
  const int size = static_cast<int>(std::strlen(expected)) + 1;
  std::string reply(static_cast<size_t>(size), '\0');
  if (execute(port, command, log_name, reply.data(), size, timeout, double_end) != 1) {
    std::printf("Could not %s\n", verb);
    return 0;
  }
  if (std::strncmp(reply.c_str(), expected, static_cast<size_t>(size - 1)) != 0) {
    std::printf("%s: Wrong reply received\n", verb);
    return 0;
  }
  return 1;
}

// The radio link's port name, or "" when there is none.
std::string radio_port(const ST_ACCU_CONNECTION* c, const char* serial_format) {
  char name[PORT_NAME_LEN];
  if (c->eRfConn == ACCU_RF_CONN_SERIAL)
    std::snprintf(name, sizeof name, serial_format, PORT_COM_PRESET, c->ubRfPort);
  else if (c->eRfConn == ACCU_RF_CONN_IP)
    std::snprintf(name, sizeof name, "%s:%d", field(c->acRfIP, sizeof c->acRfIP).c_str(), kRfTcpPort);
  else
    return "";
  return name;
}

// Opens the module's port and waits for it: false after "port_open() failed".
bool open_module(PORT_HANDLE* port, const std::string& name, uint32_t settle_ms) {
  if (port_open(port, name.c_str()) != 1) {
    std::printf("port_open() failed\n");
    return false;
  }
  CptSleepDeep(settle_ms);
  for (int i = 0; i < 5 && !(port_getStatus(port) & PORT_STATUS_CONNECTED); ++i) CptSleepDeep(501);
  return true;
}

// Strips the answer's carriage return for printing.
std::string answer_text(const char* reply) {
  std::string s(reply);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

unsigned long hex_value(const char* answer) { return std::strtoul(answer, nullptr, 16); }

bool xbee_program(PORT_HANDLE* port, const ST_XBEE* x, const std::string& key) {
  char cmd[kCommandMax];
  auto send = [&](const char* verb, int timeout = PORT_CMD_TIMEOUT) {
    return send_checked(port, verb, "OK\r", timeout, false, cmd, cmd) == 1;
  };
  std::snprintf(cmd, sizeof cmd, "+++");
  if (!send("enter command mode", PORT_CMD_ENTER_TIMEOUT)) return false;
  std::snprintf(cmd, sizeof cmd, "ATCH%X\r", x->ubChannel);
  if (!send("set channel")) return false;
  std::snprintf(cmd, sizeof cmd, "ATID%X\r", x->usPanId);
  if (!send("set PAN ID")) return false;
  std::snprintf(cmd, sizeof cmd, "ATPL%X\r", x->ePower);
  if (!send("set power")) return false;
  std::snprintf(cmd, sizeof cmd, "ATEE%X\r", x->eEncryption);
  if (!send("set encryption mode")) return false;
  std::snprintf(cmd, sizeof cmd, "ATMM%d\r", ACCU_XBEE_MAC_MODE_WITHACKS);
  if (!send("set MAC mode")) return false;
  if (x->eEncryption == ACCU_XBEE_ENCR_ON) {
    std::snprintf(cmd, sizeof cmd, "ATKY%s\r", key.c_str());
    // The log names the command without the key.
    const bool ok = send_checked(port, "set encryption key", "OK\r", PORT_CMD_TIMEOUT, false, cmd, "ATKY") == 1;
    std::memset(cmd, 0, sizeof cmd);
    if (!ok) return false;
  }
  std::snprintf(cmd, sizeof cmd, "ATWR\r");
  if (!send("write to flash")) return false;
  std::snprintf(cmd, sizeof cmd, "ATCN\r");
  return send("leave command mode");
}

bool xbee_report(PORT_HANDLE* port) {
  char a[64], b[64];
  if (PortSendChecked(port, "enter command mode", "OK\r", PORT_CMD_ENTER_TIMEOUT, 0, "+++") != 1) return false;
  if (PortReceiveChecked(port, "read hardwareversion", a, 8, "ATHV\r") != 1) return false;
  std::printf("%s: %s\n", "Hardware version", answer_text(a).c_str());
  if (PortReceiveChecked(port, "read serial high", a, sizeof a, "ATSH\r") != 1) return false;
  if (PortReceiveChecked(port, "read serial low", b, sizeof b, "ATSL\r") != 1) return false;
  std::printf("%s: %s %s\n", "SerialNo", answer_text(a).c_str(), answer_text(b).c_str());
  if (PortReceiveChecked(port, "read channel", a, sizeof a, "ATCH\r") != 1) return false;
  HandleNumRes(a, 11, 26, "Channel", "%s: %d%s\n");
  if (PortReceiveChecked(port, "read PAN ID", a, sizeof a, "ATID\r") != 1) return false;
  HandleNumRes(a, 0, 0xFFFE, "PAN Id", "%s: %04x%s\n");
  if (PortReceiveChecked(port, "read encryption mode", a, sizeof a, "ATEE\r") != 1) return false;
  HandleEnum(a, 2, "off;on", "Encryption");
  if (PortReceiveChecked(port, "read power level", a, sizeof a, "ATPL\r") != 1) return false;
  HandleEnum(a, 5, "lowest;low;medium;high;highest", "Power");
  if (PortReceiveChecked(port, "read MAC mode", a, sizeof a, "ATMM\r") != 1) return false;
  HandleEnum(a, 3, "MaxStream;15.4 without ACKs;15.4 with ACKs", "MAC Mode");
  if (PortReceiveChecked(port, "read firmware version", a, sizeof a, "ATVL\r") != 1) return false;
  std::printf("%s:\n%s\n", "\nDetailed", answer_text(a).c_str());
  return PortSendChecked(port, "leave command mode", "OK\r", PORT_CMD_TIMEOUT, 0, "ATCN\r") == 1;
}

}  // namespace

extern "C" {

int PortExecute(PORT_HANDLE* port, const char* command, char* reply, int size, int timeout, int doubleEnd) {
  return execute(port, command, command ? command : "", reply, size, timeout > 0 ? timeout : PORT_CMD_TIMEOUT,
                 doubleEnd != 0);
}

int PortSendChecked(PORT_HANDLE* port, const char* verb, const char* expected, int timeout, int doubleEnd,
                    const char* format, ...) {
  char cmd[kCommandMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(cmd, sizeof cmd, format, args);
  va_end(args);
  return send_checked(port, verb, expected, timeout > 0 ? timeout : PORT_CMD_TIMEOUT, doubleEnd != 0, cmd, cmd);
}

int PortReceiveChecked(PORT_HANDLE* port, const char* verb, char* reply, int size, const char* format, ...) {
  char cmd[kCommandMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(cmd, sizeof cmd, format, args);
  va_end(args);
  if (execute(port, cmd, cmd, reply, size, PORT_CMD_TIMEOUT, false) != 1) {
    std::printf("Could not %s\n", verb);
    return 0;
  }
  return 1;
}

int IsmExecute(PORT_HANDLE* port, const char* command, char* reply) {
  if (!port || !command || !reply) return -1;
  port_purge(port);
  std::memset(reply, 0, 5);
  uint32_t written = 0;
  const uint32_t length = static_cast<uint32_t>(std::strlen(command));
  int rc = port_write(port, command, length, &written, kWriteTimeout);
  if (rc != 1 || written != length) {
    HostLogMessage(LOG_ERR, "IsmExecute(%s) write failed: %d", command, rc);
    return -2;
  }
  const uint32_t start = clock_getTick();
  uint32_t n = 0;
  while (n < 4) {
    uint32_t got = 0;
    rc = port_read(port, reply + n, 4 - n, &got, start, ISM_CMD_TIMEOUT);
    if (rc != 1) {
      HostLogMessage(LOG_ERR, "IsmExecute(%s) read failed: %d", command, rc);
      return -3;
    }
    if (got == 0) break;
    n += got;
  }
  if (n == 0) {
    HostLogMessage(LOG_ERR, "IsmExecute(%s) no reply", command);
    return -4;
  }
  if (n != 4) {
    HostLogMessage(LOG_ERR, "IsmExecute(%s) unexpected reply len", command);
    return -5;
  }
  return 1;
}

int IsmSendChecked(PORT_HANDLE* port, const char* verb, const char* format, ...) {
  char cmd[kCommandMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(cmd, sizeof cmd, format, args);
  va_end(args);
  char reply[5];
  if (IsmExecute(port, cmd, reply) != 1) {
    std::printf("could not %s\n", verb);
    return 0;
  }
  if (std::memcmp(reply, "OK\r\n", 4) != 0) {
    std::printf("%s: wrong reply received\n", verb);
    return 0;
  }
  return 1;
}

void HandleNumRes(const char* answer, unsigned long min, unsigned long max, const char* name, const char* format) {
  const unsigned long v = hex_value(answer);
  const bool ok = v >= min && v <= max;
  std::printf(format, name, static_cast<int>(v), ok ? "" : "illegal");
  HostLogMessage(ok ? LOG_INFO : LOG_WARNING, format, name, static_cast<int>(v), ok ? "" : "illegal");
}

void HandleEnum(const char* answer, unsigned long count, const char* names, const char* name) {
  const unsigned long v = hex_value(answer);
  char text[64];
  if (v < count && GetToken(names, ";", static_cast<int>(v + 1), text, sizeof text) != FEHLER) {
    std::printf("%s: %s\n", name, text);
    return;
  }
  std::printf("%s: %lu%s\n", name, v, "illegal");
  HostLogMessage(LOG_WARNING, "%s: %ld%s\n", name, static_cast<long>(v), "illegal");
}

int ReconfigureIsm(ST_ACCU_CONNECTION* connection, const ST_ISM* ism) {
  if (!connection || !ism) return -1;
  if (connection->eRfDev != ACCU_RF_DEV_868) {
    std::printf("Device is not RF868\n");
    return -1;
  }
  // Unsigned: a negative channel is out of bounds too.
  const uint32_t channel = ism->eBaseChannel;
  uint32_t power = ism->eBasePower;
  if (channel >= ACCU_ISM_CH_MAX) {
    std::printf("Base channel %d out of bounds [%d, %d)\n", static_cast<int>(channel), 0, ACCU_ISM_CH_MAX);
    return -1;
  }
  if (power >= ACCU_ISM_POW_MAX) {
    std::printf("Power level %d out of bounds [%d, %d)\n", static_cast<int>(power), 0, ACCU_ISM_POW_MAX);
    return -1;
  }
  const std::string name = radio_port(connection, "%s%d:38400;HS=OFF");
  if (name.empty()) {
    std::printf("Invalid connection selected\n");
    return -1;
  }
  PORT_HANDLE port = INVALID_PORT_HANDLE;
  if (!open_module(&port, name, 401)) return -1;
  if (power > ISM_CHANNELPOWER_RESTRICTIONTABLE[channel]) power = ISM_CHANNELPOWER_RESTRICTIONTABLE[channel];
  const ISM_CHANNEL_BAND& cb = ISM_CHANNEL_BAND_TABLE[channel];
  const bool ok = IsmSendChecked(&port, "enter command mode", "+++") &&
                  IsmSendChecked(&port, "disable handshake", "ATS216=2\r\n") &&
                  IsmSendChecked(&port, "set channel", "ATS206=%d\r\n", cb.ucChannel) &&
                  IsmSendChecked(&port, "set band", "ATS200=%d\r\n", cb.ucBand) &&
                  IsmSendChecked(&port, "set power", "ATS202=%d\r\n", static_cast<int>(power)) &&
                  IsmSendChecked(&port, "leave command mode", "ATO\r\n");
  port_close(&port);
  return ok ? 0 : -1;
}

int ReconfigureXBee(ST_ACCU_CONNECTION* connection, const ST_XBEE* xbee) {
  if (!connection || !xbee) return -1;
  if (connection->eRfDev != ACCU_RF_DEV_XBEE) {
    std::printf("Device is not XBee\n");
    return -1;
  }
  if (xbee->ePower >= ACCU_XBEE_POW_MAX) {
    std::printf("Power level %d out of bounds [%d, %d)\n", static_cast<int>(xbee->ePower), 0, ACCU_XBEE_POW_MAX);
    return -1;
  }
  if (xbee->usPanId == 0xFFFF) {
    std::printf("PAN ID %d greater than max %d\n", xbee->usPanId, 0xFFFE);
    return -1;
  }
  if (xbee->ubChannel < 11 || xbee->ubChannel > 26) {
    std::printf("Channel %d out of bounds [%d, %d]\n", xbee->ubChannel, 11, 26);
    return -1;
  }
  if (xbee->eEncryption >= ACCU_XBEE_ENCR_MAX) {
    std::printf("Encryption mode invalid\n");
    return -1;
  }
  std::string key;
  if (xbee->eEncryption == ACCU_XBEE_ENCR_ON && (key = xbee_key_digits()).empty()) {
    std::printf("%s must be 32 hexadecimal digits\n", kXBeeKeySetting);
    return -1;
  }
  const std::string name = radio_port(connection, "%s%d:57600;HS=ON");
  if (name.empty()) {
    std::printf("Invalid RF connection mode\n");
    return -1;
  }
  PORT_HANDLE port = INVALID_PORT_HANDLE;
  if (!open_module(&port, name, 201)) return -1;
  const bool ok = xbee_program(&port, xbee, key);
  key.assign(key.size(), '\0');
  port_close(&port);
  return ok ? 0 : -1;
}

int ReadXBeeModuleInfo(ST_ACCU_CONNECTION* connection) {
  std::printf("Read XBee module information:\n");
  std::printf("\n");
  if (!connection || connection->eRfDev != ACCU_RF_DEV_XBEE) {
    std::printf("RF Device is not XBee\n");
    return -1;
  }
  const std::string name = radio_port(connection, "%s%d:57600;HS=ON");
  if (name.empty()) {
    std::printf("Invalid RF connection type selected\n");
    return -1;
  }
  PORT_HANDLE port = INVALID_PORT_HANDLE;
  if (!open_module(&port, name, 201)) return -1;
  const bool ok = xbee_report(&port);
  port_close(&port);
  return ok ? 0 : -1;
}

}  // extern "C"
