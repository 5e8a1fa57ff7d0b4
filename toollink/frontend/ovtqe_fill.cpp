// The working records into the main form and back, with the checks a
// configuration must pass before it goes to the tool.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "Sarvint9.h"
#include "objects/choices.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/winutils.h"

namespace {

using qe::frontend::current_value;

constexpr int kWin = OVT_MAIN_TREE;

// A record's text field, which a damaged file may leave without its end.
template <size_t N>
void write_field(int object, const char (&field)[N]) {
  char text[N];
  memcpy(text, field, N);
  text[N - 1] = 0;
  qe_set_text_unformatedA(kWin, object, text, 0);
}

// The object's text into a field of N bytes; false when empty or too long.
template <size_t N>
bool read_field(int object, char (&field)[N]) {
  // Zeroed: the bytes behind the text go to the settings file as well.
  char text[N] = {};
  if (QeGetTextN(kWin, object, 0, text, int(N)) != 0) return false;
  memcpy(field, text, N);
  return true;
}

int entry_count(int object) {
  int count = 0;
  int32_t* values = nullptr;
  if (qe_get_para_objA(kWin, object, nullptr, &values, &count, nullptr) == -1) count = 0;
  if (values) qe_free(values);
  return count;
}

// The entry of `value`, else the first entry of a list that has any.
void select_port(int object, int value) {
  if (qe_set_pos_by_pval(kWin, object, value) < 0 && entry_count(object) > 0) qe_set_pos(kWin, object, 0);
}

struct Result {
  bool failed = false;
  void fail(const char* text) {
    failed = true;
    OvtSetLastErr("%s", text);
  }
};

void write_connection(ST_ACCU_CONNECTION* c, Result& r) {
  int irda = c->eIrdaConn == ACCU_IRDA_CONN_SERIAL ? OVT_IRDA_SERIAL
             : c->eIrdaConn == ACCU_IRDA_CONN_IP   ? OVT_IRDA_IP
                                                   : OVT_IRDA_NONE;
  if (c->eIrdaConn > ACCU_IRDA_CONN_IP) r.failed = true;
  qe_set_switch(kWin, irda, 1);
  select_port(OVT_IRDA_PORTS, int(c->ubIrdaPort) - 1);
  write_field(OVT_IRDA_IP_FIELD, c->acIrdaIP);
  int rf = c->eRfConn == ACCU_RF_CONN_SERIAL ? OVT_RF_SERIAL : c->eRfConn == ACCU_RF_CONN_IP ? OVT_RF_IP : OVT_RF_NONE;
  qe_set_switch(kWin, rf, 1);
  // By value as the IRDA list: the list holds only the free ports.
  select_port(OVT_RF_PORTS, int(c->ubRfPort) - 1);
  write_field(OVT_RF_IP_FIELD, c->acRfIP);
  if (c->eRfDev > ACCU_RF_DEV_LAN) {
    c->eRfDev = ACCU_RF_DEV_NONE;
    r.failed = true;
  }
  qe_set_pos_by_pval(kWin, OVT_RF_DEVICE_LIST, int32_t(c->eRfDev));
}

void write_wlan(ST_WLAN* w, Result& r) {
  write_field(OVT_SSID_FIELD, w->acSsid);
  qe_set_switch(kWin, w->sbDhcp ? OVT_DHCP_SWITCH : OVT_STATIC_SWITCH, 1);
  for (int object : {OVT_IP_FIELD, OVT_NETMASK_FIELD, OVT_GATEWAY_FIELD})
    qe_set_handling(kWin, object, OVT_HANDLING_SELECTABLE, w->sbDhcp ? 0 : 1);
  if (OvtCheckWlanSecRange(w->eSecurity)) {
    qe_set_pos_by_pval(kWin, OVT_SECURITY_LIST, int32_t(w->eSecurity));
  } else {
    w->eSecurity = 0;
    qe_set_pos_by_pval(kWin, OVT_SECURITY_LIST, 0);
    OvtQeSetHandling(OVT_SECURITY_LIST);
    r.failed = true;
  }
  QeWriteIp(kWin, OVT_IP_FIELD, w->ulIp);
  QeWriteIp(kWin, OVT_NETMASK_FIELD, w->ulNetmask);
  QeWriteIp(kWin, OVT_GATEWAY_FIELD, w->ulGateway);
  write_field(OVT_HOST_FIELD, w->acHostname);
  if (ucForceTransport_m != -1) w->ucTransport = uint8_t(ucForceTransport_m);
  qe_set_pos_by_pval(kWin, OVT_TRANSPORT_LIST, w->ucTransport);
  if (ucForceNoGarp_m != -1) w->ucNoGarp = uint8_t(ucForceNoGarp_m);
  qe_set_switch(kWin, OVT_GARP_SWITCH, w->ucNoGarp ? 0 : 1);
  write_field(OVT_KEY_FIELD, w->acKey);
  write_field(OVT_CONFIRM_FIELD, w->acKey);
  write_field(OVT_USER_FIELD, w->acUser);
}

void write_xbee(const ST_XBEE* x, Result& r) {
  if (x->ePower < ACCU_XBEE_POW_MAX) qe_set_pos(kWin, OVT_XBEE_POWER_LIST, int(x->ePower));
  else r.failed = true;
  if (x->ubChannel >= 11 && x->ubChannel <= 26) qe_set_pos(kWin, OVT_XBEE_CHANNEL_LIST, x->ubChannel - 11);
  else r.failed = true;
  if (x->usPanId <= 0xFFFE) {
    char text[8];
    snprintf(text, sizeof text, "%04lx", static_cast<unsigned long>(x->usPanId));
    qe_set_text_unformatedA(kWin, OVT_XBEE_PAN_FIELD, text, 0);
  } else {
    r.failed = true;
  }
  qe_set_pos(kWin, OVT_XBEE_ENCRYPTION_LIST, x->eEncryption ? 1 : 0);
}

void read_connection(ST_ACCU_CONNECTION* c, Result& r) {
  switch (qe_get_active_switch(kWin, 0)) {
    case OVT_IRDA_SERIAL: c->eIrdaConn = ACCU_IRDA_CONN_SERIAL; break;
    case OVT_IRDA_IP: c->eIrdaConn = ACCU_IRDA_CONN_IP; break;
    case OVT_IRDA_NONE: c->eIrdaConn = ACCU_IRDA_CONN_NONE; break;
    default: c->eIrdaConn = ACCU_IRDA_CONN_NONE; r.fail("No IRDA connection type selected!");
  }
  if (!read_field(OVT_IRDA_IP_FIELD, c->acIrdaIP)) {
    c->acIrdaIP[0] = 0;
    if (c->eIrdaConn == ACCU_IRDA_CONN_IP) r.fail("IRDA IP text could not be retrieved or too long");
  }
  int32_t port = 0;
  if (current_value(OVT_IRDA_PORTS, &port) && port >= 0 && port <= 255) {
    c->ubIrdaPort = uint8_t(port + 1);
  } else if (c->eIrdaConn == ACCU_IRDA_CONN_SERIAL) {
    r.fail("Invalid IRDA serial port selected");
    c->ubIrdaPort = 1;
  }
  switch (qe_get_active_switch(kWin, 2)) {
    case OVT_RF_SERIAL: c->eRfConn = ACCU_RF_CONN_SERIAL; break;
    case OVT_RF_IP: c->eRfConn = ACCU_RF_CONN_IP; break;
    case OVT_RF_NONE: c->eRfConn = ACCU_RF_CONN_NONE; break;
    default: r.fail("Invalid RF option selected");
  }
  if (!read_field(OVT_RF_IP_FIELD, c->acRfIP)) {
    c->acRfIP[0] = 0;
    if (c->eRfConn == ACCU_RF_CONN_IP) r.fail("RF IP text could not be retrieved");
  }
  // The COM number, as files hold it: the list has only the free ports.
  if (current_value(OVT_RF_PORTS, &port) && port >= 0 && port <= 255) {
    c->ubRfPort = uint8_t(port + 1);
  } else if (c->eRfConn == ACCU_RF_CONN_SERIAL) {
    r.fail("Invalid RF serial port selected");
    c->ubRfPort = 1;
  }
  int32_t device = 0;
  if (current_value(OVT_RF_DEVICE_LIST, &device) && device >= 0 && device <= ACCU_RF_DEV_LAN) {
    c->eRfDev = uint32_t(device);
  } else {
    c->eRfDev = ACCU_RF_DEV_NONE;
    r.fail("Invalid RF type selected");
  }
}

bool needs_user(uint32_t code) { return (code >= 8 && code <= 22) || code == 24 || code == 25; }

bool g_empty_address_allowed;

bool empty_field(int object) {
  char text[64] = "";
  return qe_get_textA(kWin, object, text, 0) != -1 && text[0] == 0;
}

// An address field left empty on purpose keeps the record's address.
bool read_address(int object, uint32_t* address) {
  if (QeReadIp(kWin, object, address) == 0) return true;
  return g_empty_address_allowed && empty_field(object);
}

void read_addresses(ST_WLAN* w, Result& r) {
  switch (qe_get_active_switch(kWin, 1)) {
    case OVT_DHCP_SWITCH: w->sbDhcp = 1; break;
    case OVT_STATIC_SWITCH: w->sbDhcp = 0; break;
    default: w->sbDhcp = 0; r.fail("Invalid DHCP option selected");
  }
  if (!w->sbDhcp) {
    if (!read_address(OVT_IP_FIELD, &w->ulIp)) r.fail("Could not read IP addr and DHCP not selected");
    if (!read_address(OVT_NETMASK_FIELD, &w->ulNetmask)) r.fail("Could not read netmask and DHCP not selected");
    if (QeReadIp(kWin, OVT_GATEWAY_FIELD, &w->ulGateway) != 0) w->ulGateway = 0;
  }
  if (!read_field(OVT_HOST_FIELD, w->acHostname)) w->acHostname[0] = 0;
  int32_t transport = 0;
  if (current_value(OVT_TRANSPORT_LIST, &transport)) w->ucTransport = uint8_t(transport);
  int garp = qe_get_switch(kWin, OVT_GARP_SWITCH);
  if (garp >= 0) w->ucNoGarp = garp ? 0 : 1;
}

void read_credentials(ST_WLAN* w, Result& r) {
  const bool optional = OvtQeIsUsernameAndPasswordOptional(w->eSecurity);
  char key[sizeof w->acKey] = {};
  if (read_field(OVT_KEY_FIELD, key)) {
    char confirm[sizeof w->acKey] = {};
    if (!read_field(OVT_CONFIRM_FIELD, confirm)) r.fail("Could not read WLAN key confirmation");
    else if (strcmp(key, confirm) != 0) r.fail("WLAN key unequal to WLAN key confirmation");
    else memcpy(w->acKey, key, sizeof key);
  } else {
    w->acKey[0] = 0;
    if (!optional) r.fail("Could not read WLAN key");
  }
  if (needs_user(w->eSecurity)) {
    if (!read_field(OVT_USER_FIELD, w->acUser)) {
      w->acUser[0] = 0;
      if (!optional) r.fail("Could not read WLAN user");
    }
  } else {
    w->acUser[0] = 0;
  }
}

// The hardware whose security list holds the codes of BT_WLAN_SECURITY.
bool bt_security_codes(uint32_t options) {
  const uint32_t w = options & 0x3FF7000;
  return w == 0x202000 || w == 0x2000 || w == 0x401000 || w == 0x402000;
}

void check_wep(const ST_WLAN* w, Result& r) {
  const uint32_t code = w->eSecurity;
  bool wep, hex, short_key;
  if (bt_security_codes(ulCfg_m)) {
    wep = code >= 1 && code <= 4;
    hex = code == 1 || code == 3;
    short_key = code == 1 || code == 2;
  } else {
    wep = code >= 3 && code <= 6;
    hex = code == 3 || code == 5;
    short_key = code == 3 || code == 4;
  }
  if (!wep) return;
  const int length = (short_key ? 5 : 13) * (hex ? 2 : 1);
  const size_t have = strnlen(w->acKey, sizeof w->acKey);
  if (have != size_t(length)) {
    r.failed = true;
    OvtSetLastErr("WEP key should be %d characters length, but is %lu", length, static_cast<unsigned long>(have));
    return;
  }
  for (size_t i = 0; hex && i < have; ++i)
    if (!isxdigit(static_cast<unsigned char>(w->acKey[i]))) {
      r.fail("WEP hex key must only consist of Hex characters (0-9, A-F, a-f)!");
      return;
    }
}

void read_wlan(ST_WLAN* w, uint32_t device, Result& r) {
  if (device == ACCU_RF_DEV_WLAN) {
    if (!read_field(OVT_SSID_FIELD, w->acSsid)) {
      w->acSsid[0] = 0;
      r.fail("SSID text could not be retrieved");
    }
    int32_t code = 0;
    if (current_value(OVT_SECURITY_LIST, &code) && code >= 0 && OvtCheckWlanSecRange(uint32_t(code))) {
      w->eSecurity = uint32_t(code);
    } else {
      w->eSecurity = 0;
      OvtQeSetHandling(OVT_SECURITY_LIST);
      r.fail("Invalid WLAN security class selected");
    }
  } else {
    w->acSsid[0] = 0;
    w->eSecurity = 0;
  }
  if (device == ACCU_RF_DEV_WLAN || device == ACCU_RF_DEV_LAN) read_addresses(w, r);
  if (device == ACCU_RF_DEV_WLAN && w->eSecurity != 0) {
    read_credentials(w, r);
  } else {
    w->acKey[0] = 0;
    w->acUser[0] = 0;
  }
  if (!r.failed && device == ACCU_RF_DEV_WLAN) check_wep(w, r);
}

void read_ism(ST_ISM* s, Result& r) {
  memset(s, 0, sizeof *s);
  int channel = qe_get_pos(kWin, OVT_ISM_CHANNEL_LIST);
  if (channel >= 0 && channel < ACCU_ISM_CH_MAX) s->eBaseChannel = uint32_t(channel);
  else r.fail("Invalid RF868 channel");
  int power = qe_get_pos(kWin, OVT_ISM_POWER_LIST);
  if (power >= 0 && power < ACCU_ISM_POW_MAX) s->eBasePower = uint32_t(power);
  else r.fail("Invalid RF868 power level");
}

// 0..0xFFFE from hexadecimal digits alone.
int parse_pan(const char* text) {
  if (!*text || strlen(text) > 4) return -1;
  for (const char* p = text; *p; ++p)
    if (!isxdigit(static_cast<unsigned char>(*p))) return -1;
  long value = strtol(text, nullptr, 16);
  return value <= 0xFFFE ? int(value) : -1;
}

void read_xbee(ST_XBEE* x, Result& r) {
  memset(x, 0, sizeof *x);
  int power = qe_get_pos(kWin, OVT_XBEE_POWER_LIST);
  if (power >= 0 && power < ACCU_XBEE_POW_MAX) x->ePower = uint32_t(power);
  else r.fail("Invalid XBee power level");
  int32_t channel = 0;
  if (current_value(OVT_XBEE_CHANNEL_LIST, &channel) && channel >= 11 && channel <= 26) x->ubChannel = uint8_t(channel);
  else r.fail("Invalid XBee channel");
  char pan[64] = "";
  if (qe_get_textA(kWin, OVT_XBEE_PAN_FIELD, pan, 0) == -1 || (pan[sizeof pan - 1] = 0, !*pan)) {
    r.fail("Could not retrieve ZBee PAN ID");
  } else {
    int value = parse_pan(pan);
    if (value < 0) r.fail("Invalid ZBee PAN ID");
    else x->usPanId = uint16_t(value);
  }
  int encryption = qe_get_pos(kWin, OVT_XBEE_ENCRYPTION_LIST);
  if (encryption < 0) r.fail("Could not retrieve ZBee encryption");
  else x->eEncryption = encryption == 1 ? ACCU_XBEE_ENCR_ON : ACCU_XBEE_ENCR_OFF;
}

}  // namespace

namespace qe::frontend {
void allow_empty_addresses(bool on) { g_empty_address_allowed = on; }
}  // namespace qe::frontend

int OvtQeFill(ST_ACCU_CONNECTION* connection, ST_WLAN* wlan, ST_ISM* ism, ST_XBEE* xbee, int mode) {
  Result r;
  if (mode == OVT_FILL_WRITE) {
    if (connection) write_connection(connection, r);
    if (wlan) write_wlan(wlan, r);
    if (xbee) write_xbee(xbee, r);
    return r.failed ? 1 : 0;
  }
  if (mode != OVT_FILL_READ) return 1;
  uint32_t device = ACCU_RF_DEV_NONE;
  if (connection) {
    read_connection(connection, r);
    device = connection->eRfDev;
  } else {
    int32_t value = 0;
    if (current_value(OVT_RF_DEVICE_LIST, &value)) device = uint32_t(value);
  }
  if (wlan) read_wlan(wlan, device, r);
  if (ism && device == ACCU_RF_DEV_868) read_ism(ism, r);
  if (xbee && device == ACCU_RF_DEV_XBEE) read_xbee(xbee, r);
  OvtQeSetHandling(-1);
  return r.failed ? 1 : 0;
}
