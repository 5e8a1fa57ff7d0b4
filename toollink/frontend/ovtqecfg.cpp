// The front end program: start, command line, the single instance, the main
// form's event loop, and sending a configuration through the console program.
#include "toollink/frontend/ovtqecfg.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "Sarvint9.h"
#include "objects/choices.h"
#include "objects/plain_text.h"
#include "transport/transport.h"
#include "toollink/datapack.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/ovtqe_wlan.h"
#include "toollink/frontend/settings_file.h"
#include "toollink/frontend/tool_actions.h"
#include "toollink/frontend/winutils.h"

using namespace qe::frontend;

namespace {

constexpr int kWin = OVT_MAIN_TREE;
constexpr int kSymbolAttention = 0x8000;
constexpr int kNoButton = -1;
constexpr int kCloseEvent = -8;
constexpr int kTaskNameMax = 63;
constexpr int kToolEventValue = 12;
constexpr char kClearMemory[] = "This function will clear the tool memory!\n";

// A message box with a text made here; the text goes as it is.
int box(int b1, int b2, const char* format, ...) __attribute__((format(printf, 3, 4)));
int box(int b1, int b2, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return qe::dialogbox_as_is(text, kSymbolAttention, b1, b2, kNoButton);
}
bool asked_yes(const char* text) { return box(QE_YES, QE_NO, "%s", text) == QE_YES; }
void tell(const char* text) { box(QE_OK, kNoButton, "%s", text); }

int main_sheet() { return qe_get_pos(kWin, OVT_MAIN_REGISTER); }
bool on_access_point_sheet() {
  int sheet = main_sheet();
  return sheet == 2 || sheet == 3;
}

bool read_connection() { return OvtQeFill(&stConnect_m, nullptr, nullptr, nullptr, OVT_FILL_READ) == 0; }
int read_all() { return OvtQeFill(&stConnect_m, &stWlan_m, &stIsm_m, &stXBee_m, OVT_FILL_READ); }
void write_all() { OvtQeFill(&stConnect_m, &stWlan_m, &stIsm_m, &stXBee_m, OVT_FILL_WRITE); }

int identify(COMM_CONNECT_R* tool) {
  *tool = COMM_CONNECT_R{};
  return OvtUpdateToolInfo(&stConnect_m, &stWlan_m, tool);
}

void identify_and_show() {
  COMM_CONNECT_R tool;
  if (identify(&tool) == 1) OvtShowToolInfo(kWin, OVT_TOOL_LIST, &tool);
}

void on_main_sheet() {
  if (main_sheet() == 0) {
    qe_set_attr(kWin, OVT_SEND, OVT_ATTR_UNUSABLE, 0);
    return;
  }
  if (main_sheet() != 1) return;
  qe_set_attr(kWin, OVT_SEND, OVT_ATTR_UNUSABLE, 1);
  if (!read_connection()) {
    tell("Invalid parameters!");
    qe_set_pos(kWin, OVT_MAIN_REGISTER, 0);
    return;
  }
  identify_and_show();
}

void on_identify() {
  if (on_access_point_sheet()) return;
  if (!read_connection()) {
    tell("Invalid parameters!");
    return;
  }
  COMM_CONNECT_R tool;
  if (identify(&tool) == 1) OvtShowToolInfo(kWin, OVT_TOOL_LIST, &tool);
  else tell("No Tool online!");
}

void on_read_module() {
  read_all();
  int r;
  while ((r = OvtShowXBeeInfo(&stConnect_m, kWin, OVT_XBEE_INFO)) != 0) {
    char text[96];
    snprintf(text, sizeof text, "Reading RF 15.4 module info failed (%d)! Retry?", r);
    if (!asked_yes(text)) break;
  }
  if (r == 0) OvtCheckXBeeInfo(&stXBee_m, kWin, OVT_XBEE_INFO);
  write_all();
}

// True when the user asked to end. The address the clear-IP option empties
// may stay empty; any other fault keeps the form up and nothing is saved.
bool on_ok() {
  allow_empty_addresses(IsClearIpOptionActive());
  const int failed = OvtQeValidate();
  allow_empty_addresses(false);
  if (failed) {
    tell(OvtGetLastErr());
    return false;
  }
  SaveLastSettings();
  return true;
}

// One event of the main form; true when the user asked to end.
bool on_event(int event) {
  const std::string memory(kClearMemory);
  switch (event) {
    case OVT_IRDA_NONE:
    case OVT_IRDA_SERIAL:
    case OVT_IRDA_PORTS:
      if (read_connection()) identify_and_show();
      break;
    case OVT_MAIN_REGISTER: on_main_sheet(); break;
    case OVT_DHCP_SWITCH:
    case OVT_STATIC_SWITCH:
      for (int object : {OVT_IP_FIELD, OVT_NETMASK_FIELD, OVT_GATEWAY_FIELD})
        qe_set_handling(kWin, object, OVT_HANDLING_SELECTABLE, event == OVT_STATIC_SWITCH ? 1 : 0);
      break;
    case OVT_IDENTIFY:
    case OVT_TOOL_IDENTIFY: on_identify(); break;
    case OVT_UPDATE:
      if (asked_yes((memory + "Do you really want to update the tool software?").c_str())) cfgLoop(cfgSUp);
      break;
    case OVT_DIAGNOSTIC:
      if (asked_yes((memory + "Do you really want to enable the diagnostic menu?").c_str()) && cfgLoop(cfgDiag) == 0)
        tell("Configuration done!");
      break;
    case OVT_SEND:
      if (!on_access_point_sheet()) OvtQeSend();
      break;
    case OVT_XBEE_READ: on_read_module(); break;
    case OVT_ADVANCED: OvtQeWLanAdvHandler(&stConnect_m, &stWlan_m); break;
    case OVT_CERTIFICATE:
      if (asked_yes("This function will clear the tool memory !\nDo you really want to update the tool software?"))
        cfgLoop(cfgSUpCert);
      break;
    case QE_OK: return on_ok();
    case QE_CANCEL:
    case kCloseEvent: return true;
    default: break;
  }
  return false;
}

// The resource from the installation the server runs from; -1 without it.
int load_resource() {
  char dir[2000] = "";
  if (qe_get_rscpath(dir) < 0) return -1;
  const std::string path = std::string(dir) + "/RSC/" OVT_RESOURCE;
  if (access((path + ".rsc").c_str(), R_OK) != 0) return -1;
  const int expert = qe_set_expert_mode(0);
  const int rsc = qe_rs_loadA(path.c_str());
  qe_set_expert_mode(expert);
  return rsc;
}

bool another_instance() {
  char name[kTaskNameMax + 1] = "";
  qe_get_task_nameA(qe_getpid(), name, kTaskNameMax);
  return name[0] && qe_get_task_countA(name) > 0;
}

void load_records(ST_ACCU_CONNECTION* c, ST_WLAN* w, ST_ISM* i, ST_XBEE* x) {
  *c = ST_ACCU_CONNECTION{};
  *w = ST_WLAN{};
  *i = ST_ISM{};
  *x = ST_XBEE{};
  if (LoadLastSettings()) {
    *c = stParaSave_m.stConnect;
    *w = stParaSave_m.stWlan;
    *i = stParaSave_m.stIsm;
    *x = stParaSave_m.stXBee;
    ulCfg_m = stParaSave_m.stCfg.ulCfg;
    return;
  }
  x->ePower = ACCU_XBEE_POW_HIGHEST;
  x->usPanId = 0xC007;
  x->ubChannel = 21;
  x->eEncryption = ACCU_XBEE_ENCR_OFF;
  defaultConfiguration();
  *c = stParaSave_m.stConnect;
}

}  // namespace

int qew_main(int argc, char** argv) {
  OvtQeConfig(argc, argv);
  return 0;
}

void SetClearIpOption(int flag) { boClearIpOption_m = flag == 1 ? 1 : 0; }
int IsClearIpOptionActive(void) { return boClearIpOption_m; }

void QeClearIpAdress(void) {
  if (IsClearIpOptionActive()) qe_set_text_unformatedA(kWin, OVT_IP_FIELD, "", 0);
}

void HandleArguments(int argc, char** argv) {
  SetClearIpOption(1);
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const char* a = argv[i];
    auto starts = [a](const char* option) { return strncmp(a, option, strlen(option)) == 0; };
    if (starts("-tcp")) ucForceTransport_m = 0;
    else if (starts("-udp")) ucForceTransport_m = 1;
    else if (starts("-nogarp")) ucForceNoGarp_m = 1;
    else if (starts("-garp")) ucForceNoGarp_m = 0;
    else if (starts("-clearip")) SetClearIpOption(0);
  }
}

void defaultConfiguration(void) {
  ST_ACCU_CONNECTION& c = stParaSave_m.stConnect;
  c = ST_ACCU_CONNECTION{};
  c.eIrdaConn = ACCU_IRDA_CONN_NONE;
  c.eRfDev = ACCU_RF_DEV_LAN;
  c.eRfConn = ACCU_RF_CONN_IP;
  snprintf(c.acRfIP, sizeof c.acRfIP, "%s", "192.168.245.1");
}

void ValidateWlanParameter(ST_WLAN* wlan) {
  if (wlan->ucTransport >= 2) wlan->ucTransport = 0;
  if (wlan->eRoamingAggressiveness < WLAN_ROAMING_AGGRESS_LOWEST ||
      wlan->eRoamingAggressiveness > WLAN_ROAMING_AGGRESS_HIGHEST)
    wlan->eRoamingAggressiveness = WLAN_ROAMING_AGGRESS_MEDIUM;
  if (wlan->eTransmitPower < BT_WLAN_TRANS_PWR_LOWEST || wlan->eTransmitPower > BT_WLAN_TRANS_PWR_HIGHEST)
    wlan->eTransmitPower = BT_WLAN_TRANS_PWR_HIGHEST;
}

void InitWirelessAPConfigurationTab(void) {
  qe_set_handling(kWin, OVT_AP_HINT, OVT_HANDLING_SELECTABLE | OVT_HANDLING_REPORTS, 0);
  char** texts = nullptr;
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  char* chars = nullptr;
  int count = 0, pos = 0;
  qe_get_registerA(kWin, OVT_MAIN_REGISTER, &texts, &values, &kinds, &chars, &count, &pos);
  if (texts && values && kinds && count > 3 && !(kinds[2] & OVT_SHEET_OFF) && !(kinds[3] & OVT_SHEET_OFF)) {
    kinds[2] |= OVT_SHEET_OFF;
    kinds[3] |= OVT_SHEET_OFF;
    if (qe_set_registerA(kWin, OVT_MAIN_REGISTER, texts, values, kinds, chars, count, 0) == -1)
      box(QE_OK, kNoButton, "DEBUG error in %s:l%d", "ovtqecfg", 3511);
    else if (kinds[2] == OVT_SHEET_OFF)
      qe_obj_draw(kWin, OVT_MAIN_REGISTER);
  }
  qe_flush();
  if (texts) qe_free_list(texts, count);
  if (values) qe_free(values);
  if (kinds) qe_free(kinds);
  if (chars) qe_free(chars);
}

int OvtQeValidate(void) {
  int r = read_all();
  return r ? r : OvtQeWLanAdvValidate();
}

int cfgWlan(void) { return OvtConfigureWlan(&stConnect_m, &stWlan_m); }
int cfg868(void) { return OvtConfigure868(&stConnect_m, &stIsm_m); }
int cfgXBee(void) { return OvtConfigureXBee(&stConnect_m, &stXBee_m); }
int cfgDiag(void) { return OvtEnableDiag(&stConnect_m); }
int cfgSUp(void) { return OvtSoftwareUpdate(&stConnect_m, kWin, OVT_TOOL_LIST, OVT_FILE_SOFTWARE); }
int cfgSUpCert(void) { return OvtSoftwareUpdate(&stConnect_m, kWin, OVT_TOOL_LIST, OVT_FILE_CERTIFICATE); }

int cfgLoop(int (*action)(void)) {
  int r;
  do {
    r = action();
    if (r != 0 && r != -6) r = box(QE_YES, QE_NO, "Configuration failed (%s)! Retry?", OvtGetLastErr());
  } while (r == QE_YES);
  return r;
}

int OvtQeSend(void) {
  int r = OvtQeValidate();
  if (r != 0) {
    box(QE_OK, kNoButton, "Invalid parameters (%s)!", OvtGetLastErr());
    return r;
  }
  switch (stConnect_m.eRfDev) {
    case ACCU_RF_DEV_WLAN:
    case ACCU_RF_DEV_LAN: r = cfgLoop(cfgWlan); break;
    case ACCU_RF_DEV_868: r = asked_yes("Configure ISM (RF868)?") ? cfgLoop(cfg868) : -6; break;
    case ACCU_RF_DEV_XBEE: r = asked_yes("Configure RF 15.4 module?") ? cfgLoop(cfgXBee) : -6; break;
    default:
      tell("No RF Type selected for configuration!");
      r = -5;
  }
  if (r == 0) {
    QeClearIpAdress();
    tell("Configuration done!");
  } else if (r != -5 && r != -6) {
    box(QE_OK, kNoButton, "Configuration failed (%s)!", OvtGetLastErr());
  }
  return r;
}

int OvtQeHandler(ST_ACCU_CONNECTION* connection, ST_WLAN* wlan, ST_ISM* ism, ST_XBEE* xbee, int* window) {
  ListeVonBis(kWin, OVT_XBEE_CHANNEL_LIST, 11, 26, nullptr, "%d");
  OvtInitRfMask(0x04);
  OvtInitWlanMask(0x1000);
  OvtInitXBeeMask(0x8000);
  if (ulCfg_m) {
    OvtInitRfMask(ulCfg_m);
    OvtInitWlanMask(ulCfg_m);
    OvtInitXBeeMask(ulCfg_m);
  }
  stConnect_m = connection ? *connection : ST_ACCU_CONNECTION{};
  stWlan_m = wlan ? *wlan : ST_WLAN{};
  stIsm_m = ism ? *ism : ST_ISM{};
  stXBee_m = xbee ? *xbee : ST_XBEE{};
  // Formatted here: without text formatting the library sends the caption
  // as it is, and the window's title read "v%s".
  char caption[128];
  snprintf(caption, sizeof caption, OVT_CAPTION, OVT_VERSION_TEXT);
  if (qe_text_formatingA("%s")) qe_set_captionA(kWin, -1, "%s", caption);
  else qe_set_captionA(kWin, -1, caption);
  WinPopulateComPorts(kWin);
  qe_set_attr(kWin, -1, 2, 1);
  qe_set_elements(kWin, -1, 0x2002, 1);
  qe_set_handling(kWin, -1, 0x40000, 0);
  write_all();
  QeClearIpAdress();
  OvtQeSetHandling(-1);
  const int id = qe_form_draw(kWin);
  if (window) *window = id;
  WinSetIcon(id);
  InitWirelessAPConfigurationTab();
  int r = 0;
  for (bool end = false; !end;) {
    acErrBuf[0] = 0;
    const int event = qe_event();
    // A lost server ends the loop as a close would, without the question.
    if (event == -1) break;
    end = on_event(event);
    OvtQeSetHandling(event);
    if (end && !asked_yes("Do you really want to leave the configuration?")) end = false;
  }
  r = read_all();
  if ((connection && memcmp(connection, &stConnect_m, sizeof stConnect_m) != 0) ||
      (wlan && memcmp(wlan, &stWlan_m, sizeof stWlan_m) != 0) || (ism && memcmp(ism, &stIsm_m, sizeof stIsm_m) != 0))
    return 1;
  return r;
}

int OvtQeConfig(int argc, char** argv) {
  static char task_name[] = OVT_TASK_NAME;
  if (argc > 0 && argv) argv[0] = task_name;
  DataPackInit();
  WinSetEnvironmentVariables();
  if (qe_init_appl(argc, argv) >= 1) {
    HandleArguments(argc, argv);
    int rsc = another_instance() ? -1 : load_resource();
    if (rsc >= 0) {
      qe_set_attr(kWin, 50, OVT_ATTR_UNUSABLE, 1);
      qe_set_attr(kWin, 71, OVT_ATTR_UNUSABLE, 1);
      QeTemplate(0);
      qe_set_etextA(kWin, OVT_XBEE_PAN_FIELD, "", "____", "4444");
      ST_ACCU_CONNECTION c;
      ST_WLAN w;
      ST_ISM i;
      ST_XBEE x;
      load_records(&c, &w, &i, &x);
      ValidateWlanParameter(&w);
      qe_send_event(0, kToolEventValue);
      int window = -1;
      OvtQeHandler(&c, &w, &i, &x, &window);
      qe_form_redraw(window);
      qe_rs_free(rsc);
    }
  }
  qe_deinit_appl();
  DataPackClean();
  return 0;
}
