/* The console configuration program: one action on one tool per run
 * (identify and set its clock, enable its diagnostic menu, configure its
 * radio or WLAN module, upload a package). Its records and operations. */
#ifndef QE_TOOLLINK_OVTCFG_H
#define QE_TOOLLINK_OVTCFG_H

#include <stdint.h>
#include <stdio.h>

#include "toollink/ovtcomm.h"
#include "toollink/payload_records.h"

#define ACCU_IRDA_CONN_NONE 0
#define ACCU_IRDA_CONN_SERIAL 1
#define ACCU_IRDA_CONN_IP 2

#define ACCU_RF_DEV_NONE 0
#define ACCU_RF_DEV_WLAN 1
#define ACCU_RF_DEV_868 2
#define ACCU_RF_DEV_XBEE 3
#define ACCU_RF_DEV_BLUETOOTH 4
#define ACCU_RF_DEV_LAN 5

#define ACCU_RF_CONN_NONE 0
#define ACCU_RF_CONN_SERIAL 1
#define ACCU_RF_CONN_IP 2

/* toolConfig of the connect reply. */
#define TOOL_CFG_IRDA 0x01
#define TOOL_CFG_WLAN 0x02
#define TOOL_CFG_RF 0x04
#define TOOL_CFG_BLUETOOTH 0x08
#define TOOL_CFG_ZIGBEE 0x10
#define TOOL_CFG_PLATFORM 0x20
#define TOOL_CFG_IBUTTON 0x40
#define TOOL_CFG_SCANNER 0x80

/* EN_TOOL_SUB_TYPE, the sub-type the identification file carries. */
#define EN_TOOL_SUB_TYPE_UNKNOWN 0
#define EN_TOOL_SUB_TYPE_NONE 1
#define EN_TOOL_SUB_TYPE_QUVO_DIGITAL 2
#define EN_TOOL_SUB_TYPE_QUVO_ANALOG 3
#define EN_TOOL_SUB_TYPE_NIMBREL 4
#define EN_TOOL_SUB_TYPE_OSTRAK 5
#define COMM_TOOL_SUB_TYPE_UNKNOWN 0
#define COMM_TOOL_SUB_TYPE_NONE 1
#define COMM_TOOL_SUB_TYPE_OSTRAK 5

#define OVT_BATTLOW_MIN 1750
#define OVT_ID_FILE_SIZE 136

/* The connection, built from -c. */
typedef struct ST_ACCU_CONNECTION {
  uint16_t usStructSize;
  uint16_t usDummy;
  uint32_t eIrdaConn; /* ACCU_IRDA_CONN_ */
  uint8_t ubIrdaPort;
  char acIrdaIP[65];
  uint8_t ubNodeId;
  uint8_t ubReserve;
  uint32_t eRfDev;  /* ACCU_RF_DEV_ */
  uint32_t eRfConn; /* ACCU_RF_CONN_ */
  uint8_t ubRfPort;
  char acRfIP[65];
  uint16_t usWrenchId;
} ST_ACCU_CONNECTION;

/* The tool's clock, packed BCD. */
typedef struct BT_TOOL_TIME {
  uint8_t Second;
  uint8_t Minute;
  uint8_t Hour;
  uint8_t WeekDay;
  uint8_t Day;
  uint8_t Month;
  uint8_t Year;
  uint8_t reserved;
} BT_TOOL_TIME;

#ifdef __cplusplus
extern "C" {
#endif

const char* _prgname(void);
void Usage(void);
/* Reads the options: 0; 1 after the usage text that -? asks for, -1 after
 * printing it for a bad command line. */
int OvtReadOpt(int argc, char** argv);
/* Opens the files and runs the action: the program's exit value. */
int OvtHandler(void);
/* Opens the port and connects: 1, 0 when CONNECT failed, -1 when the port
 * could not be opened. `reply` gets the 132-byte connect reply. */
int OvtOpen(OVTCOMM_HANDLE handle, COMM_CONNECT_R* reply, uint32_t* subtype);
int OvtConnect(OVTCOMM_HANDLE handle, uint8_t infoType, COMM_CONNECT_R* reply);
uint32_t OvtGetToolSubtype(OVTCOMM_HANDLE handle);
/* 0, or -1 without a tool. */
int OvtIdentifyTool(COMM_CONNECT_R* reply, uint32_t* subtype);
int OvtSetCurrentTime(OVTCOMM_HANDLE handle);
uint8_t mkbcd(unsigned value);
int OvtEnableDiagnosticMenu(void);

#ifdef __cplusplus
}

#include <cstddef>
#include <ctime>
#include <string>

static_assert(sizeof(ST_ACCU_CONNECTION) == 152, "the connection record keeps its size");
static_assert(offsetof(ST_ACCU_CONNECTION, eIrdaConn) == 4 && offsetof(ST_ACCU_CONNECTION, ubIrdaPort) == 8 &&
                  offsetof(ST_ACCU_CONNECTION, acIrdaIP) == 9 && offsetof(ST_ACCU_CONNECTION, ubNodeId) == 74 &&
                  offsetof(ST_ACCU_CONNECTION, eRfDev) == 76 && offsetof(ST_ACCU_CONNECTION, eRfConn) == 80 &&
                  offsetof(ST_ACCU_CONNECTION, ubRfPort) == 84 && offsetof(ST_ACCU_CONNECTION, acRfIP) == 85 &&
                  offsetof(ST_ACCU_CONNECTION, usWrenchId) == 150,
              "the connection record keeps its layout");
static_assert(sizeof(BT_TOOL_TIME) == 8, "the tool time is 8 bytes");

namespace qe::toollink {
/* The options getopt reads; the usage text has a line for each, and -?. */
inline constexpr char kOvtOptions[] = "+c:g:idulfxr:w:s:";
/* What the options set. */
struct OvtOptions {
  ST_ACCU_CONNECTION connection;
  std::string port;  // the -c value, the port name of -i, -d and -u
  std::string serial;
  std::string read_file, write_file;
  bool has_serial = false, has_read = false, has_write = false;
  int language = 0;
  char action = 0;  // 'i', 'd', 'l', 'f', 'x', 'u' or 0
};
OvtOptions& ovt_options();
/* The -c rules. */
void ovt_parse_connection(const char* value, ST_ACCU_CONNECTION* connection);
/* The tool clock of a local time. */
BT_TOOL_TIME ovt_tool_time(const std::tm& local);
/* The identification file: the connect reply as converted, then the
 * sub-type; every multi-byte field little-endian. */
void encode_ovt_id(const COMM_CONNECT_R& reply, uint32_t subtype, uint8_t out[OVT_ID_FILE_SIZE]);
/* The system settings that enable the diagnostic menu. */
BT_SYSTEM_SETTINGS ovt_diagnostic_settings(uint8_t language);
}  // namespace qe::toollink
#endif

#endif
