/* The front end's tool actions, each one run of the console program
 * WinOvtConfig: identifying the tool and showing what it is, configuring its
 * WLAN, RF868 and RF 15.4 modules, its diagnostic menu, uploading packages,
 * reading and checking the RF 15.4 module, and the serial port lists. */
#ifndef QE_TOOLLINK_FRONTEND_TOOL_ACTIONS_H
#define QE_TOOLLINK_FRONTEND_TOOL_ACTIONS_H

#include "toollink/frontend/tool_commands.h"
#include "toollink/ovtintcfg.h"

/* The main form's objects the actions change. */
#define OVT_TOOL_INFO_LIST 43
#define OVT_XBEE_INFO_LIST 59
#define OVT_IRDA_PORT_LIST 14
#define OVT_RF_PORT_LIST 36

/* Upload file types. */
#define OVT_FILE_SOFTWARE 0
#define OVT_FILE_CERTIFICATE 1

extern "C" {
/* The hardware masks of the main form for a tool-options word. */
void OvtInitRfMask(uint32_t options);
void OvtInitWlanMask(uint32_t options);
void OvtInitXBeeMask(uint32_t options);
}

/* C++ names: the console program's library has an OvtIdentifyTool of its own. */
namespace qe::frontend {

/* 1 when a tool answered (silent). */
int OvtUpdateToolInfo(const ST_ACCU_CONNECTION* connection, ST_WLAN* wlan, COMM_CONNECT_R* tool);
/* -5 when the user takes the identified tool (copied to `tool`), -6 when
 * not, else an error. */
int OvtIdentifyTool(const ST_ACCU_CONNECTION* connection, COMM_CONNECT_R* tool);
void OvtShowToolInfo(int window, int list, const COMM_CONNECT_R* tool);
int OvtConfigureWlan(const ST_ACCU_CONNECTION* connection, const ST_WLAN* wlan);
int OvtConfigure868(const ST_ACCU_CONNECTION* connection, const ST_ISM* ism);
int OvtConfigureXBee(const ST_ACCU_CONNECTION* connection, const ST_XBEE* xbee);
int OvtEnableDiag(const ST_ACCU_CONNECTION* connection);
int OvtSoftwareUpdate(const ST_ACCU_CONNECTION* connection, int window, int list, int type);
int OvtShowXBeeInfo(const ST_ACCU_CONNECTION* connection, int window, int list);
void OvtCheckXBeeInfo(ST_XBEE* xbee, int window, int list);
void ShowPleaseBePatient(int on);
/* 1 when the port's device opens for reading and writing, for this process alone. */
int IsSerialPortFree(const char* name);
void WinPopulateComPorts(int window);
/* Both connection types none. */
void TurnOffCOM(void);

/* The argument vectors of the actions; `dir` holds the exchange files. */
Command identify_command(const std::string& port, const std::string& dir);
Command wlan_command(const std::string& port, const std::string& serial, const std::string& dir);
Command ism_command(const std::string& port, const std::string& dir);
Command xbee_command(const std::string& port, const std::string& dir);
Command diag_command(const std::string& port, int language);
Command upload_command(const std::string& port, const std::string& serial, const std::string& dir);
/* The port of the IRDA side, else the RF side: 0, or -2 with neither. */
int irda_else_rf(const ST_ACCU_CONNECTION* connection, std::string* port);

}  // namespace qe::frontend

#endif
