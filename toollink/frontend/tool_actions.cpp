#include "toollink/frontend/tool_actions.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Sarvint9.h"
#include "objects/choices.h"
#include "objects/dialogs.h"
#include "objects/lists.h"
#include "objects/object_desc.h"
#include "transport/transport.h"
#include "platform/serial.h"
#include "platform/spawn.h"
#include "toollink/frontend/console_run.h"
#include "toollink/frontend/dialog_box.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/winutils.h"
#include "toollink/textparse.h"

namespace {

constexpr int kSymbolAttention = 0x8000, kSymbolStop = 0x8002, kSymbolLight = 0x800C;
constexpr int kNoButton = -1;
constexpr int kPortMax = 128;
constexpr int kMainWindow = 0;

int g_patience_box = -1;

// A message box of the library with a text made here.
int ask(int symbol, int b1, int b2, int b3, const char* format, ...) __attribute__((format(printf, 5, 6)));
int ask(int symbol, int b1, int b2, int b3, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Formatting may be off: then the text goes as it is.
  return qe_text_formatingA("%s") ? qe_dialogboxA("%s", symbol, b1, b2, b3, text)
                                  : qe_dialogboxA(text, symbol, b1, b2, b3);
}

bool yes(int answer) { return answer == QE_YES; }

void set_caption(const char* format, const char* value) {
  char text[300];
  snprintf(text, sizeof text, format, OVT_VERSION_TEXT, value);
  if (qe_text_formatingA("%s")) qe_set_captionA(kMainWindow, -1, "%s", text);
  else qe_set_captionA(kMainWindow, -1, text);
}

int side_port(const ST_ACCU_CONNECTION* c, int side, std::string* port) {
  char text[kPortMax];
  const int r = OvtFreeChannel(c, side, text, sizeof text);
  if (r == 0) *port = text;
  return r;
}

// Runs the console program to its end, as the library's system call would.
int run_and_wait(const qe::frontend::Command& command) {
  const pid_t pid = qe::platform::spawn_program(command);
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return qe::frontend::console_exit_code(status);
}

// Runs the identification: 0 with the record and sub-type, else an error number.
int identify(const std::string& port, COMM_CONNECT_R* tool, uint32_t* subtype) {
  qe::frontend::ExchangeDir dir;
  if (!dir.ok()) return -1;
  run_and_wait(qe::frontend::identify_command(port, dir.path()));
  const int fd = open(dir.file(OVT_ID_FILE).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  uint8_t bytes[OVT_ID_FILE_SIZE + 1];
  size_t got = 0;
  for (ssize_t n; got < sizeof bytes && (n = read(fd, bytes + got, sizeof bytes - got)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got += size_t(n);
  }
  const int error = errno;
  close(fd);
  if (!qe::frontend::decode_ovt_id(bytes, got, tool, subtype)) return error ? error : EIO;
  return 0;
}

// Writes one record into the exchange folder and runs the command on it.
int configure(const std::string& port, const void* record, size_t size,
              qe::frontend::Command (*command)(const std::string&, const std::string&)) {
  qe::frontend::ExchangeDir dir;
  if (!dir.ok()) return -1;
  if (!dir.write(OVT_WLAN_FILE, record, size)) return -1;
  return qe::frontend::ExecuteSystemCommand(command(port, dir.path()));
}

}  // namespace

namespace qe::frontend {

Command identify_command(const std::string& port, const std::string& dir) {
  return ovt_command(port, {"-i", "-w", dir + "/" OVT_ID_FILE});
}
Command wlan_command(const std::string& port, const std::string& serial, const std::string& dir) {
  return ovt_command(port, {"-l", "-s", serial, "-r", dir + "/" OVT_WLAN_FILE});
}
Command ism_command(const std::string& port, const std::string& dir) {
  return ovt_command(port, {"-f", "-r", dir + "/" OVT_WLAN_FILE});
}
Command xbee_command(const std::string& port, const std::string& dir) {
  return ovt_command(port, {"-x", "-r", dir + "/" OVT_WLAN_FILE});
}
Command diag_command(const std::string& port, int language) {
  if (language < 0) return ovt_command(port, {"-d"});
  return ovt_command(port, {"-d", "-g", std::to_string(language)});
}
Command upload_command(const std::string& port, const std::string& serial, const std::string& dir) {
  return ovt_command(port, {"-u", "-s", serial, "-r", dir + "/" OVT_SW_FILE});
}

int irda_else_rf(const ST_ACCU_CONNECTION* c, std::string* port) {
  if (side_port(c, OVT_SIDE_IRDA, port) == 0) return 0;
  return side_port(c, OVT_SIDE_RF, port);
}

void ShowPleaseBePatient(int on) {
  if (on && g_patience_box < 0) {
    const int id = qe_draw_dialogboxA("Please be patient...", kSymbolLight, kNoButton, kNoButton, kNoButton);
    g_patience_box = id > 0 ? id : -1;
  } else if (!on && g_patience_box >= 0) {
    qe_form_redraw(g_patience_box);
    g_patience_box = -1;
  }
}

int OvtUpdateToolInfo(const ST_ACCU_CONNECTION* c, ST_WLAN* wlan, COMM_CONNECT_R* tool) {
  std::string port;
  int result;
  if (irda_else_rf(c, &port) != 0) {
    OvtSetLastErr("No suitable connection type found!");
    result = -2;
  } else {
    ShowPleaseBePatient(1);
    uint32_t subtype = 0;
    result = identify(port, tool, &subtype) == 0 ? 1 : -1;
    if (result == 1) EnSubToolType_m = int(subtype);
    ShowPleaseBePatient(0);
  }
  if (result != 1) {
    set_caption("Virozire DU Zivarurazered v%s: %s", "No tool connected");
    memset(tool, 0, sizeof *tool);
  } else if (wlan) {
    wlan->ucCountry = tool->ucCountry;
    wlan->usSupportedWlanStandards = uint16_t(tool->usSupportedWlanStandards & 0xFFFF);
  }
  OvtRestoreCh();
  return result;
}

int OvtIdentifyTool(const ST_ACCU_CONNECTION* c, COMM_CONNECT_R* tool) {
  std::string port;
  const bool rf_ip = c->eRfConn == ACCU_RF_CONN_IP && (c->eRfDev == ACCU_RF_DEV_WLAN || c->eRfDev == ACCU_RF_DEV_LAN);
  if (side_port(c, OVT_SIDE_IRDA, &port) != 0 && !(rf_ip && side_port(c, OVT_SIDE_RF, &port) == 0)) {
    ask(0, QE_BOX_CANCEL, kNoButton, kNoButton, "No suitable connection type selected (IRDA or WLAN)!");
    return -1;
  }
  ShowPleaseBePatient(1);
  COMM_CONNECT_R found{};
  uint32_t subtype = 0;
  const int error = identify(port, &found, &subtype);
  ShowPleaseBePatient(0);
  if (error != 0) {
    OvtSetLastErr("No Tool online");
    return error;
  }
  char info[200];
  snprintf(info, sizeof info, "Tool serial: %s\nBuild date:  %s",
           field_text(found.toolSerial, sizeof found.toolSerial).c_str(),
           field_text(found.buildDate, sizeof found.buildDate).c_str());
  const int answer = ask(0, QE_BOX_YES, QE_BOX_NO, kNoButton, "%s\nConfigure Tool?", info);
  if (yes(answer) && tool) *tool = found;
  return answer;
}

void OvtShowToolInfo(int window, int list, const COMM_CONNECT_R* t) {
  qe_set_listA(window, list, nullptr, 0, 0, nullptr, 1);
  const int32_t tabs[] = {100, 200};
  qe_set_tabs(window, list, 0, 2, tabs);
  static const char* const kPortTypes[] = {"IRDA", "LAN / WLAN / RF868 / RF15.4", "unkown", "unkown"};
  const auto& v = t->ver.unVer.stVer;
  const std::string serial = field_text(t->toolSerial, sizeof t->toolSerial);
  char text[4][120];
  snprintf(text[0], sizeof text[0], "Master Id\t%lu", static_cast<unsigned long>(t->masterID));
  snprintf(text[1], sizeof text[1], "Port type\t%s", kPortTypes[COMM_CONNECT_R_portType(t)]);
  snprintf(text[2], sizeof text[2], "Build date\t%s", field_text(t->buildDate, sizeof t->buildDate).c_str());
  snprintf(text[3], sizeof text[3], "Version\t%d.%02d.%02d%s", v.majorVersion, v.minorVersion, v.build,
           field_text(t->ver.suffix, sizeof t->ver.suffix).c_str());
  std::vector<std::string> lines{text[0], "Tool serial\t" + serial, text[1], text[2], text[3]};
  set_caption("Virozire DU Zivarurazered v%s: Tool serial: %s", serial.c_str());
  ulCfg_m = OvtGenerateOptions(t);
  OvtInitRfMask(ulCfg_m);
  OvtInitWlanMask(ulCfg_m);
  OvtInitXBeeMask(ulCfg_m);
  for (auto& l : option_lines(ulCfg_m)) lines.push_back(std::move(l));
  std::vector<const char*> p;
  for (const auto& l : lines) p.push_back(l.c_str());
  qe_change_listA(window, list, QE_LIST_APPEND_LINES, p.data(), int(p.size()), -1, -1, -1);
}

int OvtConfigureWlan(const ST_ACCU_CONNECTION* c, const ST_WLAN* wlan) {
  std::string port;
  if (const int r = side_port(c, OVT_SIDE_IRDA, &port); r != 0) {
    OvtSetLastErr("No IRDA connection type selected!");
    return r;
  }
  COMM_CONNECT_R tool{};
  const int answer = OvtIdentifyTool(c, &tool);
  int result;
  if (answer == QE_NO) {
    result = -6;
  } else if (answer != QE_YES) {
    result = answer;
  } else {
    const uint32_t options = OvtGenerateOptions(&tool);
    if (ulCfg_m != 0 && (ulCfg_m & 0x3FFF000) != (options & 0x3FFF000)) {
      ask(kSymbolStop, QE_BOX_CANCEL, kNoButton, kNoButton,
          "Different tool type is detected. Please identify the tool and verify your WLAN configuration.");
      result = -6;
    } else if (!(options & 0x3FF7000)) {
      ask(kSymbolStop, QE_BOX_CANCEL, kNoButton, kNoButton, "The tool is not configured as WLAN Tool!");
      result = -6;
    } else {
      ShowPleaseBePatient(1);
      const std::string serial = field_text(tool.toolSerial, sizeof tool.toolSerial);
      qe::frontend::ExchangeDir dir;
      result = dir.ok() && dir.write(OVT_WLAN_FILE, wlan, sizeof *wlan)
                   ? ExecuteSystemCommand(wlan_command(port, serial, dir.path()))
                   : -1;
      ShowPleaseBePatient(0);
    }
  }
  OvtRestoreCh();
  return result;
}

int OvtConfigure868(const ST_ACCU_CONNECTION* c, const ST_ISM* ism) {
  std::string port;
  if (const int r = side_port(c, OVT_SIDE_RF, &port); r != 0) {
    OvtSetLastErr("No RF connection type selected!");
    return r;
  }
  const int result = configure(port, ism, sizeof *ism, ism_command);
  OvtRestoreCh();
  return result;
}

int OvtConfigureXBee(const ST_ACCU_CONNECTION* c, const ST_XBEE* xbee) {
  std::string port;
  if (const int r = side_port(c, OVT_SIDE_RF, &port); r != 0) {
    OvtSetLastErr("No RF connection type selected!");
    return r;
  }
  const int result = configure(port, xbee, sizeof *xbee, xbee_command);
  OvtRestoreCh();
  return result;
}

int OvtEnableDiag(const ST_ACCU_CONNECTION* c) {
  std::string port;
  if (const int r = irda_else_rf(c, &port); r != 0) {
    ask(0, QE_BOX_CANCEL, kNoButton, kNoButton, "No suitable connection type selected!");
    return r;
  }
  int result = ExecuteSystemCommand(diag_command(port, eLangFromQeLang(qe_get_language(-1))));
  if (result != 0) result = ExecuteSystemCommand(diag_command(port, -1));
  OvtRestoreCh();
  return result;
}

int OvtShowXBeeInfo(const ST_ACCU_CONNECTION* c, int window, int list) {
  std::string port;
  if (const int r = side_port(c, OVT_SIDE_RF, &port); r != 0) return r;
  errno = 0;
  FILE* stream = WinPopenRead(ovt_command(port, {"-x"}));
  if (!stream) return errno ? errno : -1;
  const int32_t tabs[] = {300, 10};
  qe_set_tabs(window, list, 0, 2, tabs);
  QeShowStream(window, list, stream, 45, QE_SHOW_STREAM_EMPTY);
  const int result = WinPclose(stream);
  OvtRestoreCh();
  return result;
}

int IsSerialPortFree(const char* name) {
  const int n = name ? qe::platform::serial_port_number(name) : 0;
  if (n <= 0) return 0;
  const auto device = qe::platform::serial_port_device(n);
  if (!device) return 0;
  const int fd = qe::platform::open_serial(device->c_str());
  if (fd < 0) return 0;
  (void)qe::platform::close_serial(fd);
  return 1;
}

void TurnOffCOM(void) {
  stConnect_m.eIrdaConn = ACCU_IRDA_CONN_NONE;
  stConnect_m.eRfConn = ACCU_RF_CONN_NONE;
}

void WinPopulateComPorts(int window) {
  std::vector<std::string> names;
  std::vector<int32_t> values;
  for (int n = 0; n <= 254; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (!IsSerialPortFree(name.c_str())) continue;
    names.push_back(name);
    values.push_back(n - 1);
  }
  if (names.empty()) {
    names.emplace_back("NONE");
    values.push_back(0);
    TurnOffCOM();
    // The serial choices cannot be used: "none" takes their place.
    const int switches[][2] = {{12, 11}, {35, 34}};
    for (const auto& s : switches)
      if (qe_get_switch(window, s[0]) > 0) qe_set_switch(window, s[1], 1);
    for (int object : {12, 14, 35, 36}) qe_set_handling(window, object, QE_SELECTABLE, 0);
  }
  std::vector<const char*> texts;
  for (const auto& n : names) texts.push_back(n.c_str());
  for (int list : {OVT_IRDA_PORT_LIST, OVT_RF_PORT_LIST}) {
    qe_set_para_objA(window, list, texts.data(), values.data(), int(texts.size()), 0);
    qe_set_pos(window, list, 0);
  }
}

}  // namespace qe::frontend
