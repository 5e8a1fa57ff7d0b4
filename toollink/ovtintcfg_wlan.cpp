// The tool's WLAN module: settings sent through the tool's direct link, as
// text commands (SET_WLAN) or as a settings record (SET_WLAN_EX), chosen by
// the tool's WLAN hardware.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "toollink/hostlog.h"
#include "toollink/ovtintcfg.h"

namespace {

constexpr size_t kTextFormSize = 1024;
constexpr int kWlanTcpPort = 4001;

std::string field(const char* text, size_t size) { return std::string(text, ::strnlen(text, size)); }

// Copies at most `max` characters of a record field and terminates.
void copy_text(char* out, const char* text, size_t text_size, size_t max) {
  const size_t n = std::min(::strnlen(text, text_size), max);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

std::string dotted(uint32_t a) {
  char s[16];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return s;
}

// The direct link's port name, or "".
std::string direct_port(const ST_ACCU_CONNECTION* c) {
  char name[PORT_NAME_LEN];
  if (c->eIrdaConn == ACCU_IRDA_CONN_SERIAL)
    std::snprintf(name, sizeof name, "%s%d:57600", PORT_COM_PRESET, c->ubIrdaPort);
  else if (c->eIrdaConn == ACCU_IRDA_CONN_IP)
    std::snprintf(name, sizeof name, "%s:%d", field(c->acIrdaIP, sizeof c->acIrdaIP).c_str(), kWlanTcpPort);
  else
    return "";
  return name;
}

// The text form's commands, each terminated, ended by an empty one; "" for
// an unknown security mode.
std::string text_commands(const ST_WLAN* w) {
  std::string b;
  auto add = [&](const std::string& command) { b.append(command).push_back('\0'); };
  const std::string key = field(w->acKey, sizeof w->acKey);
  add("SPSSID " + field(w->acSsid, sizeof w->acSsid));
  switch (w->eSecurity) {
    case ACCU_WLAN_SEC_NONE: add("SPCRYPT 0"); break;
    case ACCU_WLAN_SEC_WPA_PP:
      add("SPKEY 5 " + key);
      add("SPCRYPT 2");
      add("SPSELKEY 5");
      add("XCALCPSK");
      break;
    case ACCU_WLAN_SEC_WPA_PSK:
      add("SPKEY 6 " + key);
      add("SPCRYPT 2");
      add("SPSELKEY 6");
      break;
    case ACCU_WLAN_SEC_WEP_64_HEX:
    case ACCU_WLAN_SEC_WEP_64_ASCII:
    case ACCU_WLAN_SEC_WEP_128_HEX:
    case ACCU_WLAN_SEC_WEP_128_ASCII:
      add("SPKEY 1 " + key);
      add("SPCRYPT 1");
      add("SPSELKEY 1");
      break;
    default: return "";
  }
  add(std::string("SPDHCP ") + (w->sbDhcp ? "ON" : "OFF"));
  if (!w->sbDhcp) {
    add("SPIPAD " + dotted(w->ulIp));
    add("SPIPNM " + dotted(w->ulNetmask));
    add("SPIPGW " + dotted(w->ulGateway));
  }
  add("");
  return b;
}

void fill_keys(BT_WLAN_SETTINGS& s, const ST_WLAN* w, uint32_t security) {
  switch (security) {
    case 1: case 2: case 3: case 4:
      s.unKeys.stWEP.ucKey = 1;
      copy_text(s.unKeys.stWEP.acKey1, w->acKey, sizeof w->acKey, 26);
      break;
    case 5: case 6: case 7: case 23:
      copy_text(s.unKeys.stWPA_PP.acPhrase, w->acKey, sizeof w->acKey, 64);
      break;
    case 0: break;
    default:  // the 802.1X modes
      copy_text(s.unKeys.stLEAP.acUsername, w->acUser, sizeof w->acUser, 32);
      copy_text(s.unKeys.stLEAP.acPassword, w->acKey, sizeof w->acKey, 32);
      break;
  }
}

// Flag n moves to n + 1; the last one drops off.
void shift_channel_flags(BT_WLAN_SETTINGS& s, const ST_WLAN* w) {
  uint8_t flags[64];
  std::memcpy(flags, w->aubEnabledChannels, 32);
  std::memcpy(flags + 32, w->aubEnabledChannels2, 32);
  uint8_t moved[64] = {};
  std::memcpy(moved + 1, flags, 63);
  std::memcpy(s.aucEnabledChannels, moved, 32);
  std::memcpy(s.aucEnabledChannels2, moved + 32, 32);
}

BT_WLAN_SETTINGS digi_settings(const ST_WLAN* w, uint32_t hardware, uint32_t version) {
  BT_WLAN_SETTINGS s{};
  copy_text(s.acSSID, w->acSsid, sizeof w->acSsid, 32);
  s.ucAP = BT_WLAN_AP_ANY;
  if (hardware == TOOL_CFG_WLAN_DIGI)
    s.ucChannel = w->ucChannel <= 11 ? w->ucChannel : 0;
  else
    s.ucChannel = version > 0x02010029u ? w->ucChannel : 0;
  s.ucSecurity = static_cast<uint8_t>(w->eSecurity);
  fill_keys(s, w, w->eSecurity);
  s.ucTXRate = BT_WLAN_TXRATE_11MBPS;
  s.ucDHCP = static_cast<uint8_t>(w->sbDhcp);
  s.ucTransport = w->ucTransport;
  s.ucNoGarp = w->ucNoGarp;
  if (!w->sbDhcp) {
    // Reversed here so that the payload conversion puts the low byte first.
    MotToIntel(&s.ulIP, &w->ulIp, 4);
    MotToIntel(&s.ulSubnet, &w->ulNetmask, 4);
    MotToIntel(&s.ulGateway, &w->ulGateway, 4);
  }
  s.ucCountryCode = WLAN_DEFAULT_COUNTRY;
  std::memcpy(s.acHostname, w->acHostname, sizeof s.acHostname);
  if (w->ucChannel != 0) shift_channel_flags(s, w);
  s.usABGNMode = w->usWlanMode;
  s.ucRoamingAggress = static_cast<uint8_t>(w->eRoamingAggressiveness);
  return s;
}

int send_wlan(OVTCOMM_HANDLE h, const ST_WLAN* wlan, const COMM_CONNECT_R& reply) {
  HostLogMessage(LOG_INFO, "Executing WLAN settings");
  const uint32_t hardware = (static_cast<uint32_t>(reply.ucWlanType) << 12 |
                             static_cast<uint32_t>(COMM_CONNECT_R_wlanTypeEx(&reply)) << 20 |
                             static_cast<uint8_t>(reply.toolConfig)) &
                            TOOL_CFG_WLAN_MASK;
  if (!CheckWlanHwConfig(hardware)) return -7;
  if (hardware == TOOL_CFG_WLAN_HW || hardware == TOOL_CFG_WLAN_HW_2 || hardware == TOOL_CFG_WLAN_HW_54G)
    return OvtSendWlanCfg(h, wlan);
  return OvtSendWlanCfgDigi(h, wlan, hardware, reply.ver.unVer.ver);
}

int connect_and_send(OVTCOMM_HANDLE h, const ST_WLAN* wlan, const char* serial) {
  ovtcomm_setRetryCnt(h, 2);
  ovtcomm_setTimeout(h, OVTCOMM_DEFAULT_TIMEOUT);
  ovtcomm_setOnMsgFunc(h, nullptr, nullptr);
  for (int i = 0; i < 5 && !(ovtcomm_portStatus(h) & PORT_STATUS_CONNECTED); ++i) CptSleepDeep(501);
  COMM_CONNECT request{};
  while ((request.sessionID = static_cast<uint16_t>(clock_getTick())) == 0) CptSleepDeep(1);
  request.infoType = COMM_INFO_TYPE_HWTYPE;
  request.usHwType = 0xFFFF;
  request.usHwRevision = 0xFFFF;
  ovtcomm_setSessionID(h, 0);
  COMM_CONNECT_R reply{};
  uint32_t len = sizeof reply;
  if (ovtcomm_send(h, COMM_CMD_CONNECT, &request, sizeof request, &reply, &len) != 1) {
    std::printf("COMM_CMD_CONNECT failed\n");
    return -4;
  }
  if (field(reply.toolSerial, sizeof reply.toolSerial) != serial) {
    std::printf("Serial number mismatch\n");
    return -5;
  }
  if (!(reply.toolConfig & TOOL_CFG_WLAN)) {
    std::printf("Tool has no WLAN\n");
    return -7;
  }
  ovtcomm_setTimeout(h, 3000);
  return send_wlan(h, wlan, reply);
}

}  // namespace

extern "C" {

int CheckWlanHwConfig(uint32_t c) {
  switch (c) {
    case 0:
    case TOOL_CFG_WLAN_HW:
    case TOOL_CFG_WLAN_DIGI:
    case TOOL_CFG_WLAN_HW_2:
    case TOOL_CFG_CONNECTBLUE_A:
    case TOOL_CFG_CONNECTBLUE_B:
    case TOOL_CFG_CONNECTBLUE:
    case TOOL_CFG_WLAN_HW_54G:
    case TOOL_CFG_DIGI_LAN: return 1;
    default: return 0;
  }
}

void MotToIntel(void* destination, const void* source, int count) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  for (int i = 0; i < count; ++i) d[i] = s[count - 1 - i];
}

int ConvertDigiTransmitPower(BT_WLAN_SETTINGS* settings, uint32_t hardware, uint32_t power) {
  if (!settings) return -1;
  if (hardware != TOOL_CFG_WLAN_DIGI && hardware != TOOL_CFG_DIGI_LAN) {
    settings->ucTransPwr = static_cast<uint8_t>(power);
    return 0;
  }
  uint8_t out;
  switch (power) {
    case 0: case 1: case 2: case 3: case 4: case 5: out = static_cast<uint8_t>(power); break;
    case BT_WLAN_TRANS_PWR_LOWEST: out = 0; break;
    case BT_WLAN_TRANS_PWR_LOW: out = 1; break;
    case BT_WLAN_TRANS_PWR_MEDIUM: out = 3; break;
    case BT_WLAN_TRANS_PWR_HIGH: out = 4; break;
    default: out = 5; break;
  }
  settings->ucTransPwr = out;
  return 0;
}

void DebugOutputBtWlanSettingsStruct(const BT_WLAN_SETTINGS* s) {
  if (!s) return;
  HostLogMessage(LOG_INFO, "DebugOutputBtWlanSettingsStruct");
  HostLogMessage(LOG_INFO, "ucChannel = %d", s->ucChannel);
  auto flags = [](const char* name, const uint8_t* f) {
    std::string line = name;
    char v[8];
    for (int i = 0; i < 32; ++i) {
      std::snprintf(v, sizeof v, "%d,", f[i]);
      line += v;
    }
    HostLogMessage(LOG_INFO, "%s", line.c_str());
  };
  flags("aucEnabledChannels[i] = ", s->aucEnabledChannels);
  flags("aucEnabledChannels2[i] = ", s->aucEnabledChannels2);
}

int OvtSendWlanCfg(OVTCOMM_HANDLE handle, const ST_WLAN* wlan) {
  const std::string commands = text_commands(wlan);
  if (commands.empty()) {
    std::printf("Invalid WLAN security mode\n");
    return -7;
  }
  char buffer[kTextFormSize] = {};
  std::memcpy(buffer, commands.data(), std::min(commands.size(), sizeof buffer));
  char reply[kTextFormSize];
  uint32_t len = sizeof reply;
  const uint32_t used = static_cast<uint32_t>(std::min(commands.size(), sizeof buffer));
  if (ovtcomm_send(handle, COMM_CMD_SET_WLAN, buffer, used, reply, &len) != 1) {
    std::printf("COMM_CMD_SET_WLAN failed\n");
    return -8;
  }
  return 0;
}

int OvtSendWlanCfgDigi(OVTCOMM_HANDLE handle, const ST_WLAN* wlan, uint32_t hardware, uint32_t toolVersion) {
  if (wlan->eSecurity > BT_WLAN_SEC_WPA3_TLS) {
    std::printf("Invalid security mode selected\n");
    return -7;
  }
  BT_WLAN_SETTINGS s = digi_settings(wlan, hardware, toolVersion);
  int result = 0;
  if (const int error = ConvertDigiTransmitPower(&s, hardware, wlan->eTransmitPower); error != 0) {
    std::printf("\nError while converting DigiTransmit power (error %d) ", error);
    result = -10;
  }
  DebugOutputBtWlanSettingsStruct(&s);
  uint8_t accepted = 0;  // no answer byte counts as refused
  uint32_t len = sizeof accepted;
  const int rc = ovtcomm_send(handle, COMM_CMD_SET_WLAN_EX, &s, sizeof s, &accepted, &len);
  if (rc != 1) {
    std::printf("Send returned: %s\n", ovtcomm_strerror(rc));
    return -8;
  }
  if (accepted == 0) {
    std::printf("Tool did not accept parameters\n");
    return -9;
  }
  return result;
}

int ReconfigureWlan(ST_ACCU_CONNECTION* connection, const ST_WLAN* wlan, const char* serial) {
  if (!connection || !wlan || !serial) return -1;
  const std::string name = direct_port(connection);
  if (name.empty()) return -2;
  OVTCOMM h{};
  if (ovtcomm_open(&h, name.c_str(), name.c_str()) != 1) {
    std::printf("ovtcomm_open() failed\n");
    return -3;
  }
  const int result = connect_and_send(&h, wlan, serial);
  if (result == 0)
    HostLogMessage(LOG_INFO, "Executing WLAN settings. done.");
  else
    HostLogMessage(LOG_ERR, "Error %d: executing WLAN settings. ", result);
  ovtcomm_close(&h);
  return result;
}

}  // extern "C"
