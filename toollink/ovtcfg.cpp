// The console program's options, tool operations and action dispatch.
#include "toollink/ovtcfg.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "toollink/ovtintcfg.h"
#include "toollink/ovtswupdate.h"

namespace qe::toollink {

OvtOptions& ovt_options() {
  static OvtOptions options{};
  return options;
}

namespace {

// Addresses end at the first ':' and keep 64 characters.
void copy_address(char (&out)[65], const char* value) {
  size_t n = std::strcspn(value, ":");
  if (n > 64) n = 64;
  std::memcpy(out, value, n);
  out[n] = '\0';
}

// Reads exactly one record; the error number, or -1 when there is none.
int read_record(FILE* in, void* record, size_t size) {
  errno = 0;
  if (std::fread(record, size, 1, in) == 1) return 0;
  return errno ? errno : -1;
}

void put_le16(uint8_t*& p, uint16_t v) {
  *p++ = static_cast<uint8_t>(v);
  *p++ = static_cast<uint8_t>(v >> 8);
}
void put_le32(uint8_t*& p, uint32_t v) {
  put_le16(p, static_cast<uint16_t>(v));
  put_le16(p, static_cast<uint16_t>(v >> 16));
}
template <size_t N>
void put_bytes(uint8_t*& p, const char (&field)[N]) {
  std::memcpy(p, field, N);
  p += N;
}

const char* error_text(int error) { return error > 0 ? std::strerror(error) : "end of input"; }

int run_action(FILE* in, FILE* out) {
  OvtOptions& o = ovt_options();
  switch (o.action) {
    case 'd': return OvtEnableDiagnosticMenu();
    case 'i': {
      COMM_CONNECT_R reply{};
      uint32_t subtype = 0;
      if (OvtIdentifyTool(&reply, &subtype) != 0) return -1;
      uint8_t id[OVT_ID_FILE_SIZE];
      encode_ovt_id(reply, subtype, id);
      errno = 0;
      if (std::fwrite(id, sizeof id, 1, out) != 1 || std::fflush(out) != 0) {
        const int error = errno ? errno : -1;
        std::printf("Writing ident failed (%s)!\n", error_text(error));
        return error;
      }
      return 0;
    }
    case 'f': {
      ST_ISM ism{};
      if (const int error = read_record(in, &ism, sizeof ism)) {
        std::printf("Reading ism config failed (%s)!\n", error_text(error));
        return error;
      }
      o.connection.eRfDev = ACCU_RF_DEV_868;
      return ReconfigureIsm(&o.connection, &ism);
    }
    case 'x': {
      o.connection.eRfDev = ACCU_RF_DEV_XBEE;
      if (!o.has_read) return ReadXBeeModuleInfo(&o.connection);
      ST_XBEE xbee{};
      if (const int error = read_record(in, &xbee, sizeof xbee)) {
        std::printf("Reading XBee config failed (%s)!\n", error_text(error));
        return error;
      }
      return ReconfigureXBee(&o.connection, &xbee);
    }
    case 'l':
    case 'u': {
      // Both need the tool's serial: without it the action cannot be done.
      if (!o.has_serial) {
        std::printf("No tool serial given.\n");
        return -1;
      }
      if (o.action == 'u') {
        const char* name = o.has_read ? o.read_file.c_str() : kStandardInput;
        const int rc = ovt_update_tool(o.serial.c_str(), in, name);
        if (rc == 0) std::printf("SW update done!\n");
        return rc;
      }
      ST_WLAN wlan{};
      if (const int error = read_record(in, &wlan, sizeof wlan)) {
        std::printf("Reading wlan config failed (%s)!\n", error_text(error));
        return error;
      }
      return ReconfigureWlan(&o.connection, &wlan, o.serial.c_str());
    }
    default: return 0;
  }
}

}  // namespace

void ovt_parse_connection(const char* value, ST_ACCU_CONNECTION* c) {
  if (std::strncmp(value, "COM", 3) == 0) {
    c->eIrdaConn = ACCU_IRDA_CONN_SERIAL;
    c->eRfConn = ACCU_RF_CONN_SERIAL;
    c->ubIrdaPort = c->ubRfPort = static_cast<uint8_t>(std::atoi(value + 3));
  } else if (std::strncmp(value, "WLAN", 4) == 0) {
    c->eRfDev = ACCU_RF_DEV_WLAN;
    c->eRfConn = ACCU_RF_CONN_IP;
    copy_address(c->acRfIP, value + 4);
  } else {
    c->eIrdaConn = ACCU_IRDA_CONN_IP;
    c->eRfConn = ACCU_RF_CONN_IP;
    copy_address(c->acIrdaIP, value);
    copy_address(c->acRfIP, value);
  }
}

BT_TOOL_TIME ovt_tool_time(const std::tm& t) {
  BT_TOOL_TIME r{};
  r.Second = mkbcd(static_cast<unsigned>(t.tm_sec));
  r.Minute = mkbcd(static_cast<unsigned>(t.tm_min));
  r.Hour = mkbcd(static_cast<unsigned>(t.tm_hour));
  r.Day = mkbcd(static_cast<unsigned>(t.tm_mday));
  r.Month = mkbcd(static_cast<unsigned>(t.tm_mon + 1));
  r.Year = mkbcd(static_cast<unsigned>((t.tm_year + 1900) % 100));
  return r;
}

// Field by field, so that the file keeps its byte order whatever the host's.
void encode_ovt_id(const COMM_CONNECT_R& r, uint32_t subtype, uint8_t out[OVT_ID_FILE_SIZE]) {
  uint8_t* p = out;
  put_le32(p, r.masterID);
  put_bytes(p, r.toolSerial);
  *p++ = r.ucWlanType;
  *p++ = r.ucPortWlanTypeEx;
  *p++ = static_cast<uint8_t>(r.toolConfig);
  put_le32(p, r.ver.unVer.ver);
  put_bytes(p, r.ver.suffix);
  *p++ = r.ver.ucProtocolLayer;
  put_bytes(p, r.buildDate);
  put_bytes(p, r.acSeq);
  put_le32(p, r.ulToolCfgEx);
  for (const uint8_t b : {r.ucCountry, r.ucToolConnectionState, r.ucToolType, r.ucDummy}) *p++ = b;
  put_le32(p, r.usSupportedWlanStandards);
  put_le32(p, r.ulDummy2);
  put_le32(p, r.ulSNumber);
  put_bytes(p, r.ucRevision);
  for (const uint32_t f : r.aulFeatureList) put_le32(p, f);
  put_le16(p, r.usHwType);
  put_le16(p, r.usHwRevision);
  put_le32(p, subtype);
}

BT_SYSTEM_SETTINGS ovt_diagnostic_settings(uint8_t language) {
  BT_SYSTEM_SETTINGS s{};
  s.structSize = sizeof s;
  s.DateFormat = 2;
  s.BatteryLowLevel = OVT_BATTLOW_MIN;
  s.ulOptions = 4;
  s.Language = language;
  return s;
}

}  // namespace qe::toollink

using namespace qe::toollink;

extern "C" {

const char* _prgname(void) { return "ovtcfg"; }

void Usage(void) {
  std::printf("%s: usage\n", _prgname());
  std::printf("    -c CONNECTION\n");
  std::printf("    -i INFO structure\n");
  std::printf("    -l WLAN structure\n");
  std::printf("    -d Enable diagnostic\n");
  std::printf("    -f Configure ISM (RF868)\n");
  std::printf("    -x Configure XBee\n");
  std::printf("    -u Update tool software\n");
  std::printf("    -s: Tool serial\n");
  std::printf("    -r: Read from file\n");
  std::printf("    -w: Write to file\n");
  std::printf("    -g LANGUAGE of the diagnostic menu (-d)\n");
  std::printf("    -? This text\n");
}

int OvtReadOpt(int argc, char** argv) {
  OvtOptions& o = ovt_options();
  // '+': stop at the first argument that is no option, as POSIX getopt does,
  // so that what is left over is seen; getopt's own messages stay off.
  opterr = 0;
  optind = 1;
  int result = 0;
  for (int c; (c = getopt(argc, argv, kOvtOptions)) != -1;) {
    if (c == '?' && optopt == '?') {
      Usage();
      return 1;
    }
    switch (c) {
      case 'c':
        o.port = optarg;
        ovt_parse_connection(optarg, &o.connection);
        break;
      case 'g': o.language = std::atoi(optarg); break;
      case 's':
        o.serial = optarg;
        o.has_serial = true;
        break;
      case 'r':
        o.read_file = optarg;
        o.has_read = true;
        break;
      case 'w':
        o.write_file = optarg;
        o.has_write = true;
        break;
      case 'i':
      case 'd':
      case 'u':
      case 'l':
      case 'f':
      case 'x': o.action = static_cast<char>(c); break;
      default:
        Usage();
        result = -1;
        break;
    }
  }
  if (optind < argc) {
    Usage();
    result = -1;
  }
  return result;
}

int OvtHandler(void) {
  OvtOptions& o = ovt_options();
  FILE* in = stdin;
  FILE* out = stdout;
  if (o.has_read && !(in = std::fopen(o.read_file.c_str(), "rb"))) return errno ? errno : -1;
  if (o.has_write && !(out = std::fopen(o.write_file.c_str(), "wb"))) {
    const int error = errno ? errno : -1;
    if (in != stdin) std::fclose(in);
    return error;
  }
  const int rc = run_action(in, out);
  if (in != stdin) std::fclose(in);
  if (out != stdout) std::fclose(out);
  std::fflush(stdout);
  return rc;
}

uint8_t mkbcd(unsigned value) { return static_cast<uint8_t>((value / 10) * 16 + value % 10); }

int OvtConnect(OVTCOMM_HANDLE h, uint8_t infoType, COMM_CONNECT_R* reply) {
  uint16_t session = 0;
  while ((session = static_cast<uint16_t>(clock_getTick())) == 0) CptSleepDeep(1);
  COMM_CONNECT request{};
  request.sessionID = session;
  request.ucOptions = COMM_FORCE_OVT_UPDATE;
  request.usHwType = 0xFFFF;
  request.usHwRevision = 0xFFFF;
  ovtcomm_setSessionID(h, 0);
  COMM_CONNECT_R answer{};
  uint32_t len = 0;
  // Older tools know fewer info types: ask again with smaller ones.
  auto exchange = [&](uint8_t type) {
    request.infoType = type;
    std::memset(&answer, 0, sizeof answer);
    len = sizeof answer;
    return ovtcomm_send(h, COMM_CMD_CONNECT, &request, sizeof request, &answer, &len);
  };
  int rc = exchange(COMM_INFO_TYPE_HWTYPE);
  if (rc == 1 && len < COMM_CONNECT_R_LEN_7) {
    rc = exchange(CONN_INFO_TYPE_DEVICE);
    if (rc == 1 && len < COMM_CONNECT_R_LEN_3) rc = exchange(infoType);
  }
  if (rc != 1) {
    std::printf("Connect command failed!\n");
    return 0;
  }
  ovtcomm_setSessionID(h, session);
  if (reply) *reply = answer;
  return 1;
}

uint32_t OvtGetToolSubtype(OVTCOMM_HANDLE h) {
  const uint8_t ext[T_EXT_HEADER_LENGTH] = {COMM_CMD_EXT_TOOL_TYPE, GET_TOOL_SUB_TYPE, 0, 0};
  COMM_TOOL_TYPE type{};
  uint32_t len = sizeof type;
  if (ovtcomm_send(h, COMM_CMD_EXTENDED_PACKET, ext, sizeof ext, &type, &len) != 1 || len < sizeof type) return 0;
  return type.type >= 1 && type.type <= 5 ? type.type : 0;
}

int OvtOpen(OVTCOMM_HANDLE h, COMM_CONNECT_R* reply, uint32_t* subtype) {
  const std::string& port = ovt_options().port;
  if (ovtcomm_open(h, port.c_str(), port.c_str()) != 1) return -1;
  ovtcomm_setRetryCnt(h, 2);
  ovtcomm_setTimeout(h, OVTCOMM_DEFAULT_TIMEOUT);
  ovtcomm_setOnMsgFunc(h, nullptr, nullptr);
  for (int waits = 0; !(ovtcomm_portStatus(h) & PORT_STATUS_CONNECTED) && waits < 4; ++waits) CptSleepDeep(501);
  const int rc = OvtConnect(h, CONN_INFO_TYPE_DATE, reply);
  const uint32_t sub = OvtGetToolSubtype(h);
  if (subtype) *subtype = sub;
  return rc;
}

int OvtSetCurrentTime(OVTCOMM_HANDLE h) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const BT_TOOL_TIME t = ovt_tool_time(local);
  uint8_t reply[64];
  uint32_t len = sizeof reply;
  (void)ovtcomm_send(h, COMM_CMD_SET_TIME, &t, sizeof t, reply, &len);  // its result is not checked
  return 1;
}

int OvtIdentifyTool(COMM_CONNECT_R* reply, uint32_t* subtype) {
  OVTCOMM h{};
  const int rc = OvtOpen(&h, reply, subtype);
  if (rc == 1) OvtSetCurrentTime(&h);
  ovtcomm_close(&h);
  return rc == 1 ? 0 : -1;
}

int OvtEnableDiagnosticMenu(void) {
  OVTCOMM h{};
  COMM_CONNECT_R reply{};
  uint32_t subtype = 0;
  int result = 0;
  if (OvtOpen(&h, &reply, &subtype) != 1) {
    result = -4;
  } else if (ovtcomm_send(&h, COMM_CMD_DISCARD_QUEUE, nullptr, 0, nullptr, nullptr) != 1) {
    std::printf("DISCARD_QUEUE failed\n");
    result = -5;
  } else if (ovtcomm_send(&h, COMM_CMD_INIT_TOOL, nullptr, 0, nullptr, nullptr) != 1) {
    std::printf("INIT_TOOL failed\n");
    result = -5;
  } else {
    const BT_SYSTEM_SETTINGS s = ovt_diagnostic_settings(static_cast<uint8_t>(ovt_options().language));
    if (ovtcomm_send(&h, COMM_CMD_SET_SYS_SETTINGS, &s, sizeof s, nullptr, nullptr) != 1) {
      std::printf("SET_SYS_SETTINGS failed\n");
      result = -6;
    }
  }
  ovtcomm_close(&h);
  return result;
}

}  // extern "C"
