// What the main form offers for a tool's hardware, and the objects that
// follow a change of the device type, the security class or the RF868 channel.
#include <string.h>

#include "Sarvint9.h"
#include "objects/choices.h"
#include "objects/plain_text.h"
#include "transport/transport.h"
#include "toollink/frontend/dialog_box.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/tool_actions.h"
#include "toollink/frontend/winutils.h"

namespace {

using qe::frontend::current_value;

constexpr int kWin = OVT_MAIN_TREE;
constexpr uint32_t kWlanBits = 0x3FF7000;
constexpr int kSymbolAttention = 0x8000;
constexpr int kNoButton = -1;

const char kSecurityFull[] =
    "NONE|0|;WEP-64 HEX|1|;WEP-64 ASCII|2|;WEP-128 HEX|3|;WEP-128 ASCII|4|;WPA/WPA2-PSK TKIP|6|;"
    "WPA/WPA2-PSK AES|7|;WPA3-SAE|23|;WPA3-PEAP|24|;WPA3-TLS|25|;802.1x EAP-PEAP WEP-64|17|;"
    "802.1x EAP-PEAP WEP-128|9|;802.1x EAP-PEAP TKIP|15|;802.1x EAP-PEAP AES|16|;802.1x EAP-TLS WEP-64|19|;"
    "802.1x EAP-TLS WEP-128|20|;802.1x EAP-TLS TKIP|21|;802.1x EAP-TLS AES|22|;Cisco LEAP WEP-64|18|;"
    "Cisco LEAP WEP-128|8|;Cisco LEAP TKIP|13|;Cisco LEAP AES|14|";
const char kSecurityDigi[] =
    "NONE|0|;WEP-64 HEX|1|;WEP-64 ASCII|2|;WEP-128 HEX|3|;WEP-128 ASCII|4|;WPA/WPA2-PSK WEP|5|;"
    "WPA/WPA2-PSK TKIP|6|;WPA/WPA2-PSK AES|7|;Cisco-LEAP|8|;WPA-802.1x WEP|9|;WPA-802.1x TKIP|10|;"
    "WPA-802.1x AES|11|;WPA-802.1x Enterprise|12|";
const char kSecurityText[] =
    "NONE|0|;WPA-PP|1|;WPA-PSK|2|;WEP-64 HEX|3|;WEP-64 ASCII|4|;WEP-128 HEX|5|;WEP-128 ASCII|6|";

// U usable, X unusable, '-' left as it is, F usable unless the command line
// forced the value.
struct HardwareStates {
  uint32_t hardware[3];
  const char* list;
  char states[8];
};
constexpr int kStateObjects[8][2] = {{OVT_SECURITY_LIST, OVT_SECURITY_LABEL}, {OVT_SSID_FIELD, OVT_SSID_LABEL},
                                     {OVT_USER_LABEL, OVT_USER_FIELD},       {OVT_HOST_LABEL, OVT_HOST_FIELD},
                                     {OVT_TRANSPORT_LABEL, OVT_TRANSPORT_LIST}, {OVT_GARP_SWITCH, 0},
                                     {OVT_ADVANCED, 0},                      {OVT_CERTIFICATE, 0}};
const HardwareStates kStates[] = {
    {{0x202000, 0x202000, 0x202000}, kSecurityFull, {'U', 'U', '-', 'U', 'T', 'G', 'U', 'U'}},
    {{0x2000, 0x401000, 0x402000}, kSecurityDigi, {'U', 'U', '-', 'U', 'X', 'X', 'U', 'U'}},
    {{0x1002000, 0x1002000, 0x1002000}, nullptr, {'X', 'X', '-', 'U', 'X', 'X', 'X', 'U'}},
    {{0x1000, 0x4000, 0x804000}, kSecurityText, {'U', 'U', 'X', 'X', 'X', 'X', 'X', 'X'}},
};

const HardwareStates* states_of(uint32_t w) {
  if (w == 0) return &kStates[3];
  for (const auto& s : kStates)
    for (uint32_t h : s.hardware)
      if (h == w) return &s;
  return nullptr;
}

uint32_t g_applied_hardware;
int g_device = -1;
bool g_register_off;

void usable(int object, bool on) { qe_set_attr(kWin, object, OVT_ATTR_UNUSABLE, on ? 0 : 1); }

void apply_states(const HardwareStates& s) {
  for (int i = 0; i < 8; ++i) {
    char c = s.states[i];
    if (c == '-') continue;
    bool on = c == 'U' || (c == 'T' && ucForceTransport_m == -1) || (c == 'G' && ucForceNoGarp_m == -1);
    for (int object : kStateObjects[i])
      if (object) usable(object, on);
  }
}

void refill_ism_power() {
  static const char* const kPower[] = {"1 mW", "5 mW", "10 mW", "25 mW"};
  // Channel one allows up to 25 mW, the others 1 mW.
  static const int kLimit[ACCU_ISM_CH_MAX] = {ACCU_ISM_POW_25MW, ACCU_ISM_POW_1MW, ACCU_ISM_POW_1MW};
  int channel = qe_get_pos(kWin, OVT_ISM_CHANNEL_LIST);
  int power = qe_get_pos(kWin, OVT_ISM_POWER_LIST);
  if (channel < 0 || channel >= ACCU_ISM_CH_MAX) return;
  int limit = kLimit[channel];
  if (power < 0) power = 0;
  if (power > limit) power = limit;
  int32_t values[ACCU_ISM_POW_MAX] = {0, 1, 2, 3};
  qe_set_attr(kWin, OVT_ISM_POWER_LIST, OVT_ATTR_REBUILD, 1);
  qe_set_para_objA(kWin, OVT_ISM_POWER_LIST, kPower, values, limit + 1, power);
  qe_set_pos(kWin, OVT_ISM_POWER_LIST, power);
  qe_obj_draw(kWin, OVT_ISM_POWER_LIST);
  qe_set_attr(kWin, OVT_ISM_POWER_LIST, OVT_ATTR_REBUILD, 0);
}

void show_device_sheet(int device) {
  qe_set_attr(kWin, OVT_RF_REGISTER, OVT_ATTR_REBUILD, 1);
  usable(OVT_RF_REGISTER, true);
  g_register_off = false;
  char** texts = nullptr;
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  char* chars = nullptr;
  int count = 0, pos = 0;
  qe_get_registerA(kWin, OVT_RF_REGISTER, &texts, &values, &kinds, &chars, &count, &pos);
  if (texts && values && kinds && count > 2) {
    for (int i = 0; i < 3; ++i) kinds[i] |= OVT_SHEET_OFF;
    char wlan[] = "WLAN", lan[] = "LAN";
    char* title = nullptr;
    int sheet = device == ACCU_RF_DEV_868 ? 1 : device == ACCU_RF_DEV_XBEE ? 2 : 0;
    if (device == ACCU_RF_DEV_WLAN || device == ACCU_RF_DEV_LAN || sheet) kinds[sheet] &= ~OVT_SHEET_OFF;
    if (device == ACCU_RF_DEV_WLAN) title = wlan;
    if (device == ACCU_RF_DEV_LAN) title = lan;
    char* old = texts[0];
    if (title) texts[0] = title;
    if (device == ACCU_RF_DEV_WLAN) OvtInitWlanMask(0x1000);
    if (device == ACCU_RF_DEV_LAN) OvtInitWlanMask(0x1002000);
    if (device != ACCU_RF_DEV_WLAN) usable(OVT_CERTIFICATE, false);
    // The register shows the sheet that stays on.
    qe_set_registerA(kWin, OVT_RF_REGISTER, texts, values, kinds, chars, count, sheet);
    texts[0] = old;
  }
  if (texts) qe_free_list(texts, count);
  if (values) qe_free(values);
  if (kinds) qe_free(kinds);
  if (chars) qe_free(chars);
  qe_set_attr(kWin, OVT_RF_REGISTER, OVT_ATTR_REBUILD, 0);
  qe_obj_draw(kWin, OVT_RF_REGISTER);
}

void follow_device() {
  int32_t device = 0;
  if (!current_value(OVT_RF_DEVICE_LIST, &device)) device = 0;
  if (device == ACCU_RF_DEV_NONE) {
    if (!g_register_off) usable(OVT_RF_REGISTER, false);
    g_register_off = true;
    g_device = -1;
    return;
  }
  if (device == g_device) return;
  g_device = device;
  show_device_sheet(device);
}

bool needs_user(uint32_t code) { return (code >= 8 && code <= 22) || code == 24 || code == 25; }

void follow_security() {
  int32_t code = 0;
  if (!current_value(OVT_SECURITY_LIST, &code) || !OvtCheckWlanSecRange(uint32_t(code))) return;
  static const int kKeyObjects[] = {OVT_KEY_LABEL, OVT_KEY_FIELD, OVT_CONFIRM_LABEL, OVT_CONFIRM_FIELD};
  if (code == 0) {
    usable(OVT_USER_LABEL, false);
    usable(OVT_USER_FIELD, false);
    for (int object : kKeyObjects) usable(object, false);
    return;
  }
  const char *key = "Network key", *confirm = "Confirm network key";
  if (needs_user(uint32_t(code))) {
    usable(OVT_USER_LABEL, true);
    usable(OVT_USER_FIELD, true);
    qe_set_attr(kWin, OVT_USER_FIELD, 0x400, 0);
    qe_set_text_unformatedA(kWin, OVT_USER_LABEL, "Username", 0);
    key = "Password";
    confirm = "Confirm password";
  } else {
    usable(OVT_USER_LABEL, false);
    usable(OVT_USER_FIELD, false);
  }
  for (int object : kKeyObjects) usable(object, true);
  qe_set_text_unformatedA(kWin, OVT_KEY_LABEL, key, 0);
  qe_set_text_unformatedA(kWin, OVT_CONFIRM_LABEL, confirm, 0);
}

}  // namespace

namespace qe::frontend {

const char* security_list_text(uint32_t hardware) {
  const HardwareStates* s = states_of(hardware & kWlanBits);
  return s ? s->list : nullptr;
}

bool current_value(int object, int32_t* value) {
  int32_t* values = nullptr;
  int count = 0, pos = -1;
  if (qe_get_para_objA(kWin, object, nullptr, &values, &count, &pos) == -1) return false;
  bool ok = values && pos >= 0 && pos < count;
  if (ok) *value = values[pos];
  if (values) qe_free(values);
  return ok;
}

void reset_masks() {
  g_applied_hardware = 0;
  g_device = -1;
  g_register_off = false;
}

}  // namespace qe::frontend

int OvtCheckWlanSecRange(uint32_t code) {
  if ((ulCfg_m & 0x202000) == 0x202000) return code <= BT_WLAN_SEC_WPA3_TLS;
  if (ulCfg_m & 0x2000) return code <= BT_WLAN_SEC_WPA_802_1X_ANY;
  return code <= ACCU_WLAN_SEC_WEP_128_ASCII;
}

int OvtQeIsUsernameAndPasswordOptional(uint32_t code) { return (code >= 19 && code <= 22) || code == 25; }

void OvtInitRfMask(uint32_t options) {
  qe_set_handling(kWin, OVT_ISM_CHANNEL_LIST, 0x800, 1);
  if (!(options & 0x04)) return;
  qe_set_pos(kWin, OVT_RF_REGISTER, 1);
  qe_set_pos_by_pval(kWin, OVT_RF_DEVICE_LIST, ACCU_RF_DEV_868);
  OvtQeSetHandling(OVT_RF_DEVICE_LIST);
}

void OvtInitXBeeMask(uint32_t options) {
  if (!(options & 0x8000)) return;
  qe_set_pos(kWin, OVT_RF_REGISTER, 2);
  qe_set_pos_by_pval(kWin, OVT_RF_DEVICE_LIST, ACCU_RF_DEV_XBEE);
  OvtQeSetHandling(OVT_RF_DEVICE_LIST);
}

void OvtInitWlanMask(uint32_t options) {
  const uint32_t w = options & kWlanBits;
  if (w) {
    qe_set_pos(kWin, OVT_RF_REGISTER, 0);
    qe_set_pos_by_pval(kWin, OVT_RF_DEVICE_LIST, w == 0x1002000 ? ACCU_RF_DEV_LAN : ACCU_RF_DEV_WLAN);
    OvtQeSetHandling(OVT_RF_DEVICE_LIST);
  }
  if ((g_applied_hardware & kWlanBits) == w) return;
  g_applied_hardware = (g_applied_hardware & ~kWlanBits) | w;
  const HardwareStates* s = states_of(w);
  if (!s) {
    char text[96];
    snprintf(text, sizeof text, "WLAN HW-Configuration is implausible! %x, %x", w, options);
    qe::dialogbox_as_is(text, kSymbolAttention, QE_OK, kNoButton, kNoButton);
  } else {
    if (s->list) {
      ListObjFuellen(kWin, OVT_SECURITY_LIST, s->list);
      qe_set_handling(kWin, OVT_SECURITY_LIST, OVT_HANDLING_REPORTS, 1);
    } else {
      qe_set_pos(kWin, OVT_SECURITY_LIST, 0);
    }
    apply_states(*s);
  }
  OvtQeSetHandling(OVT_SECURITY_LIST);
}

int OvtQeSetHandling(int event) {
  // The identified hardware chooses the radio side, not the user.
  static const int kRadioSide[] = {OVT_RF_NONE, OVT_RF_SERIAL, OVT_RF_IP, OVT_RF_PORTS, OVT_RF_IP_FIELD, 66, OVT_RF_DEVICE_LIST, 62, 63};
  for (int object : kRadioSide)
    usable(object, false);
  if (event == -1) {
    qe_set_handling(kWin, OVT_DHCP_SWITCH, OVT_HANDLING_SELECTABLE | OVT_HANDLING_REPORTS, 1);
    qe_set_handling(kWin, OVT_STATIC_SWITCH, OVT_HANDLING_SELECTABLE | OVT_HANDLING_REPORTS, 1);
  }
  if (event == -1 || event == OVT_ISM_CHANNEL_LIST) refill_ism_power();
  if (event == -1 || event == OVT_RF_DEVICE_LIST) follow_device();
  if (event == -1 || event == OVT_SECURITY_LIST) follow_security();
  qe_flush();
  return 0;
}
