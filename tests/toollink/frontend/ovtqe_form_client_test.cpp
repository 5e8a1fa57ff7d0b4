// The front end's main form from the installed OVT_V6 on a real server (memory
// display): what each tool hardware offers, the objects that follow a change,
// and the records written into the form and read back with their checks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/choices.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/toollink/frontend/list_entries.h"
#include "tests/toollink/frontend/ovtqe_server.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/tool_actions.h"
#include "toollink/frontend/winutils.h"

using namespace qe::test;

namespace {

constexpr int kWin = OVT_MAIN_TREE;

using qe::test::Entries;

Entries entries(int object) { return qe::test::list_entries(kWin, object); }

int32_t value_of(int object) {
  int32_t* values = nullptr;
  int count = 0, pos = -1;
  if (qe_get_para_objA(kWin, object, nullptr, &values, &count, &pos) == -1) return -1;
  int32_t v = pos >= 0 && pos < count ? values[pos] : -1;
  qe_free(values);
  return v;
}

bool unusable(int object) { return qe_get_attr(kWin, object) & OVT_ATTR_UNUSABLE; }

std::string text_of(int object) {
  char buffer[512] = "";
  qe_get_textA(kWin, object, buffer, 0);
  return buffer;
}

struct Sheets {
  std::vector<std::string> titles;
  std::vector<int32_t> kinds;
};
Sheets sheets(int object) {
  Sheets s;
  char** texts = nullptr;
  int32_t *values = nullptr, *kinds = nullptr;
  char* chars = nullptr;
  int count = 0, pos = 0;
  qe_get_registerA(kWin, object, &texts, &values, &kinds, &chars, &count, &pos);
  for (int i = 0; i < count; ++i) {
    s.titles.emplace_back(texts ? texts[i] : "");
    s.kinds.push_back(kinds ? kinds[i] : -1);
  }
  if (texts) qe_free_list(texts, count);
  if (values) qe_free(values);
  if (kinds) qe_free(kinds);
  if (chars) qe_free(chars);
  return s;
}

// Queues the answer a message box of this process takes next.
void queue_answer(int32_t code) {
  Qe_event e;
  memset(&e, 0xff, sizeof e);
  e.object = code;
  e.flags = 0;
  e.from = qe_getpid();
  ASSERT_GE(qe_send_task_event_ext(qe_getpid(), &e), 0);
}

class MainForm : public OvtQeServer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("ovtqe", "frontend_form", true));
    ulCfg_m = 0;
    ucForceTransport_m = ucForceNoGarp_m = -1;
    qe::frontend::reset_masks();
    ListeVonBis(kWin, OVT_XBEE_CHANNEL_LIST, 11, 26, nullptr, "%d");
  }
  void TearDown() override {
    ucForceTransport_m = ucForceNoGarp_m = -1;
    OvtQeServer::TearDown();
  }
  // A tool identified with the hardware `options`.
  void identified(uint32_t options) {
    ulCfg_m = options;
    OvtInitWlanMask(options);
  }
};

TEST_F(MainForm, HardwareChoosesSecurityListAndObjects) {
  const struct {
    uint32_t hardware;
    int force_transport;
    size_t classes;  // 0: not checked
    int32_t device;
    const char* sheet;
    std::set<int> usable, unusable;
  } cases[] = {
      {0x202000, -1, 22, 1, "WLAN", {10, 32, 18, 30, 68, 69, 126, 134, 135, 70, 138}, {}},
      {0x202000, 0, 22, 1, "WLAN", {10, 18, 135, 70}, {126, 134}},
      {0x2000, -1, 13, 1, "WLAN", {10, 32, 18, 30, 68, 69, 70, 138}, {126, 134, 135}},
      {0x401000, -1, 13, 1, "WLAN", {10, 18, 68, 70, 138}, {126, 134, 135}},
      {0x402000, -1, 13, 1, "WLAN", {10, 18, 68, 70, 138}, {126, 134, 135}},
      {0x1002000, -1, 0, 5, "LAN", {68, 69}, {10, 32, 18, 30, 70, 126, 134, 135}},
      {0x1000, -1, 7, 1, "WLAN", {10, 32, 18, 30}, {48, 49, 68, 69, 126, 134, 135, 70, 138}},
      {0x4000, -1, 7, 1, "WLAN", {10, 18}, {48, 49, 68, 69, 126, 134, 135, 70, 138}},
      {0x804000, -1, 7, 1, "WLAN", {10, 18}, {48, 49, 68, 69, 126, 134, 135, 70, 138}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hardware << " forced " << c.force_transport);
    qe::frontend::reset_masks();
    ucForceTransport_m = c.force_transport;
    identified(c.hardware);
    if (c.classes) EXPECT_EQ(entries(OVT_SECURITY_LIST).size(), c.classes);
    EXPECT_EQ(value_of(OVT_RF_DEVICE_LIST), c.device);
    const Sheets s = sheets(OVT_RF_REGISTER);
    ASSERT_EQ(s.titles.size(), 3u);
    EXPECT_EQ(s.titles[0], c.sheet);
    EXPECT_EQ(s.kinds[0] & OVT_SHEET_OFF, 0);
    EXPECT_EQ(s.kinds[1] & OVT_SHEET_OFF, OVT_SHEET_OFF);
    for (int object : c.usable) EXPECT_FALSE(unusable(object)) << object;
    for (int object : c.unusable) EXPECT_TRUE(unusable(object)) << object;
    // The radio side follows the hardware, never the user.
    for (int object : {34, 35, 36, 37, 38, 16}) EXPECT_TRUE(unusable(object)) << object;
  }
}

TEST_F(MainForm, SecurityListsCarryTheirCodes) {
  identified(0x202000);
  const Entries full = entries(OVT_SECURITY_LIST);
  ASSERT_EQ(full.size(), 22u);
  EXPECT_EQ(full.front(), Entries::value_type("NONE", 0));
  EXPECT_EQ(full[3], Entries::value_type("WEP-128 HEX", 3));
  EXPECT_EQ(full[9], Entries::value_type("WPA3-TLS", 25));
  EXPECT_EQ(full.back(), Entries::value_type("Cisco LEAP AES", 14));
  identified(0x1000);
  const Entries text = {{"NONE", 0},        {"WPA-PP", 1},       {"WPA-PSK", 2},        {"WEP-64 HEX", 3},
                        {"WEP-64 ASCII", 4}, {"WEP-128 HEX", 5}, {"WEP-128 ASCII", 6}};
  EXPECT_EQ(entries(OVT_SECURITY_LIST), text);
  identified(0x2000);
  const Entries digi = entries(OVT_SECURITY_LIST);
  ASSERT_EQ(digi.size(), 13u);
  EXPECT_EQ(digi[12], Entries::value_type("WPA-802.1x Enterprise", 12));
  for (size_t i = 0; i < digi.size(); ++i) EXPECT_EQ(digi[i].second, int32_t(i));
}

TEST_F(MainForm, ImplausibleHardwareIsReported) {
  queue_answer(QE_OK);
  identified(0x3000);
  EXPECT_EQ(qe_test_event(QE_OK), 0) << "a message box took the answer";
  // The same hardware again is not reported twice.
  queue_answer(QE_OK);
  identified(0x3000);
  EXPECT_EQ(qe_test_event(QE_OK), 1);
  qe_check_event();
}

TEST_F(MainForm, SecurityClassChoosesTheKeyLabels) {
  identified(0x202000);
  const struct {
    int32_t code;
    bool user;
    bool key;
    const char* label;
  } cases[] = {
      {0, false, false, nullptr},         {1, false, true, "Network key"}, {7, false, true, "Network key"},
      {8, true, true, "Password"},        {22, true, true, "Password"},    {23, false, true, "Network key"},
      {25, true, true, "Password"},
  };
  for (const auto& c : cases) {
    ASSERT_GE(qe_set_pos_by_pval(kWin, OVT_SECURITY_LIST, c.code), 0) << c.code;
    OvtQeSetHandling(OVT_SECURITY_LIST);
    EXPECT_EQ(!unusable(OVT_USER_FIELD), c.user) << c.code;
    EXPECT_EQ(!unusable(OVT_KEY_FIELD), c.key) << c.code;
    EXPECT_EQ(!unusable(OVT_CONFIRM_LABEL), c.key) << c.code;
    if (c.label) EXPECT_EQ(text_of(OVT_KEY_LABEL), c.label) << c.code;
  }
}

TEST_F(MainForm, Rf868ChannelLimitsThePower) {
  OvtInitRfMask(0x04);
  EXPECT_EQ(value_of(OVT_RF_DEVICE_LIST), 2);
  EXPECT_EQ(qe_get_pos(kWin, OVT_RF_REGISTER), 1);
  const struct {
    int channel, power;
    std::vector<std::string> powers;
    int expected;
  } cases[] = {
      {1, 3, {"1 mW"}, 0},
      {2, 2, {"1 mW"}, 0},
      {0, 3, {"1 mW", "5 mW", "10 mW", "25 mW"}, 3},
  };
  for (const auto& c : cases) {
    qe_set_pos(kWin, OVT_ISM_CHANNEL_LIST, 0);
    OvtQeSetHandling(OVT_ISM_CHANNEL_LIST);
    ASSERT_GE(qe_set_pos(kWin, OVT_ISM_POWER_LIST, c.power), 0);
    qe_set_pos(kWin, OVT_ISM_CHANNEL_LIST, c.channel);
    OvtQeSetHandling(OVT_ISM_CHANNEL_LIST);
    std::vector<std::string> shown;
    for (const auto& e : entries(OVT_ISM_POWER_LIST)) shown.push_back(e.first);
    EXPECT_EQ(shown, c.powers) << c.channel;
    EXPECT_EQ(qe_get_pos(kWin, OVT_ISM_POWER_LIST), c.expected) << c.channel;
  }
}

TEST_F(MainForm, Rf154HardwareShowsItsSheet) {
  OvtInitXBeeMask(0x8000);
  EXPECT_EQ(value_of(OVT_RF_DEVICE_LIST), 3);
  const Sheets s = sheets(OVT_RF_REGISTER);
  ASSERT_EQ(s.kinds.size(), 3u);
  EXPECT_EQ(s.kinds[2] & OVT_SHEET_OFF, 0);
  EXPECT_EQ(s.kinds[0] & OVT_SHEET_OFF, OVT_SHEET_OFF);
  EXPECT_TRUE(unusable(OVT_CERTIFICATE));
}

// A WLAN or RF 15.4 configuration written into the form, then the fields the
// case sets, then read back.
struct ReadCase {
  const char* name;
  uint32_t hardware;
  uint32_t device;
  uint32_t code;
  const char* key;
  const char* user;
  const char* pan;
  int result;
  const char* error;
};

class FormChecks : public MainForm {
 protected:
  int read_back(const ReadCase& c) {
    qe::frontend::reset_masks();
    identified(c.hardware);
    ST_ACCU_CONNECTION con{};
    con.eRfDev = c.device;
    con.eRfConn = ACCU_RF_CONN_IP;
    strcpy(con.acRfIP, "192.168.245.1");
    ST_WLAN w{};
    strcpy(w.acSsid, "net");
    w.sbDhcp = 1;
    w.eSecurity = c.code;
    ST_XBEE x{0, 0, 4, 0xC007, 21, 0};
    EXPECT_EQ(OvtQeFill(&con, &w, nullptr, &x, OVT_FILL_WRITE), 0) << c.name;
    for (int object : {OVT_KEY_FIELD, OVT_CONFIRM_FIELD}) qe_set_text_unformatedA(kWin, object, c.key, 0);
    qe_set_text_unformatedA(kWin, OVT_USER_FIELD, c.user, 0);
    if (c.pan) qe_set_text_unformatedA(kWin, OVT_XBEE_PAN_FIELD, c.pan, 0);
    acErrBuf[0] = 0;
    ST_ISM ism{};
    return OvtQeFill(&con, &w, &ism, &x, OVT_FILL_READ);
  }
};

TEST_F(FormChecks, KeysUsersAndPanIds) {
  const std::string hex25(25, 'a'), hex26(26, 'B');
  const std::string with_g = std::string(25, '0') + "g";
  const ReadCase cases[] = {
      {"WEP-128 HEX one short", 0x202000, 1, 3, hex25.c_str(), "", nullptr, 1,
       "WEP key should be 26 characters length, but is 25"},
      {"WEP-128 HEX not hex", 0x202000, 1, 3, with_g.c_str(), "", nullptr, 1,
       "WEP hex key must only consist of Hex characters (0-9, A-F, a-f)!"},
      {"WEP-128 HEX right", 0x202000, 1, 3, hex26.c_str(), "", nullptr, 0, ""},
      {"WEP-64 ASCII", 0x202000, 1, 2, "abcd", "", nullptr, 1, "WEP key should be 5 characters length, but is 4"},
      {"text codes: WEP-128 HEX is 5", 0x1000, 1, 5, hex25.c_str(), "", nullptr, 1,
       "WEP key should be 26 characters length, but is 25"},
      {"text codes: WEP-64 HEX is 3", 0x1000, 1, 3, "123456789g", "", nullptr, 1,
       "WEP hex key must only consist of Hex characters (0-9, A-F, a-f)!"},
      // The list of these holds the codes of the settings form as well.
      {"settings codes on 0x401000", 0x401000, 1, 3, hex25.c_str(), "", nullptr, 1,
       "WEP key should be 26 characters length, but is 25"},
      {"WPA/WPA2-PSK WEP is no plain WEP", 0x401000, 1, 5, "passphrase", "", nullptr, 0, ""},
      {"key required", 0x202000, 1, 7, "", "", nullptr, 1, "Could not read WLAN key"},
      {"user required", 0x202000, 1, 16, "secret", "", nullptr, 1, "Could not read WLAN user"},
      {"EAP-TLS WEP-64 optional", 0x202000, 1, 19, "", "", nullptr, 0, ""},
      {"EAP-TLS WEP-128 optional", 0x202000, 1, 20, "", "", nullptr, 0, ""},
      {"EAP-TLS TKIP optional", 0x202000, 1, 21, "", "", nullptr, 0, ""},
      {"EAP-TLS AES optional", 0x202000, 1, 22, "", "", nullptr, 0, ""},
      {"WPA3-TLS optional", 0x202000, 1, 25, "", "", nullptr, 0, ""},
      {"PAN with a letter past F", 0x202000, 3, 0, "", "", "1000G", 1, "Invalid ZBee PAN ID"},
      {"PAN above the range", 0x202000, 3, 0, "", "", "10000", 1, "Invalid ZBee PAN ID"},
      {"PAN empty", 0x202000, 3, 0, "", "", "", 1, "Could not retrieve ZBee PAN ID"},
      {"PAN upper case", 0x202000, 3, 0, "", "", "BEEF", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_back(c), c.result) << c.name;
    EXPECT_STREQ(OvtGetLastErr(), c.error) << c.name;
  }
}

TEST_F(FormChecks, RecordsRoundTrip) {
  identified(0x202000);
  ST_ACCU_CONNECTION con{};
  con.eIrdaConn = ACCU_IRDA_CONN_IP;
  strcpy(con.acIrdaIP, "10.0.0.7");
  con.eRfDev = ACCU_RF_DEV_WLAN;
  con.eRfConn = ACCU_RF_CONN_IP;
  strcpy(con.acRfIP, "192.168.245.1");
  ST_WLAN w{};
  strcpy(w.acSsid, "plant-net");
  w.eSecurity = 7;
  strcpy(w.acKey, "passphrase");
  w.ulIp = 0xC0A8000A;
  w.ulNetmask = 0xFFFFFF00;
  w.ulGateway = 0xC0A80001;
  strcpy(w.acHostname, "tool7");
  w.ucTransport = 1;
  w.ucNoGarp = 1;
  ST_WLAN in = w;
  ASSERT_EQ(OvtQeFill(&con, &w, nullptr, nullptr, OVT_FILL_WRITE), 0);
  EXPECT_EQ(text_of(OVT_IP_FIELD), "192.168.0.10");
  ST_ACCU_CONNECTION con2{};
  ST_WLAN w2{};
  ASSERT_EQ(OvtQeFill(&con2, &w2, nullptr, nullptr, OVT_FILL_READ), 0) << OvtGetLastErr();
  EXPECT_EQ(con2.eIrdaConn, uint32_t(ACCU_IRDA_CONN_IP));
  EXPECT_STREQ(con2.acIrdaIP, "10.0.0.7");
  EXPECT_EQ(con2.eRfDev, uint32_t(ACCU_RF_DEV_WLAN));
  EXPECT_STREQ(w2.acSsid, in.acSsid);
  EXPECT_EQ(w2.eSecurity, 7u);
  EXPECT_STREQ(w2.acKey, "passphrase");
  EXPECT_EQ(w2.sbDhcp, 0);
  EXPECT_EQ(w2.ulIp, in.ulIp);
  EXPECT_EQ(w2.ulNetmask, in.ulNetmask);
  EXPECT_EQ(w2.ulGateway, in.ulGateway);
  EXPECT_STREQ(w2.acHostname, "tool7");
  EXPECT_EQ(w2.ucTransport, 1);
  EXPECT_EQ(w2.ucNoGarp, 1);

  // A forced transport replaces the record's.
  ucForceTransport_m = 0;
  ASSERT_EQ(OvtQeFill(nullptr, &w, nullptr, nullptr, OVT_FILL_WRITE), 0);
  EXPECT_EQ(w.ucTransport, 0);
  EXPECT_EQ(value_of(OVT_TRANSPORT_LIST), 0);
}

TEST_F(FormChecks, EmptiedAddressPassesOnlyWhenAllowed) {
  identified(0x202000);
  ST_ACCU_CONNECTION con{};
  con.eRfDev = ACCU_RF_DEV_LAN;
  ST_WLAN w{};
  w.ulIp = 0xC0A8000A;
  w.ulNetmask = 0xFFFFFF00;
  ASSERT_EQ(OvtQeFill(&con, &w, nullptr, nullptr, OVT_FILL_WRITE), 0);
  qe_set_text_unformatedA(kWin, OVT_IP_FIELD, "", 0);
  EXPECT_EQ(OvtQeFill(&con, &w, nullptr, nullptr, OVT_FILL_READ), 1);
  EXPECT_STREQ(OvtGetLastErr(), "Could not read IP addr and DHCP not selected");
  qe::frontend::allow_empty_addresses(true);
  EXPECT_EQ(OvtQeFill(&con, &w, nullptr, nullptr, OVT_FILL_READ), 0);
  EXPECT_EQ(w.ulIp, 0xC0A8000Au) << "the record keeps its address";
  // A wrong address is still wrong.
  qe_set_text_unformatedA(kWin, OVT_IP_FIELD, "300.1.1.1", 0);
  EXPECT_EQ(OvtQeFill(&con, &w, nullptr, nullptr, OVT_FILL_READ), 1);
  qe::frontend::allow_empty_addresses(false);
}

TEST_F(FormChecks, OldCodeOnTextHardwareBecomesNone) {
  identified(0x1000);
  ST_WLAN w{};
  w.eSecurity = 8;
  EXPECT_EQ(OvtQeFill(nullptr, &w, nullptr, nullptr, OVT_FILL_WRITE), 1);
  EXPECT_EQ(w.eSecurity, 0u);
  EXPECT_EQ(value_of(OVT_SECURITY_LIST), 0);
}

TEST_F(FormChecks, RadioPortIsTheComNumber) {
  // COM2 is busy: the list holds COM1 and COM3 by their values.
  const char* names[] = {"COM1", "COM3"};
  int32_t values[] = {0, 2};
  ASSERT_GE(qe_set_para_objA(kWin, OVT_RF_PORTS, names, values, 2, 0), 0);
  ST_ACCU_CONNECTION con{};
  con.eRfDev = ACCU_RF_DEV_LAN;
  con.eRfConn = ACCU_RF_CONN_SERIAL;
  con.ubRfPort = 3;
  ST_WLAN w{};
  w.sbDhcp = 1;
  OvtQeFill(&con, &w, nullptr, nullptr, OVT_FILL_WRITE);
  EXPECT_EQ(qe_get_pos(kWin, OVT_RF_PORTS), 1);
  ST_ACCU_CONNECTION back{};
  OvtQeFill(&back, nullptr, nullptr, nullptr, OVT_FILL_READ);
  EXPECT_EQ(back.eRfConn, uint32_t(ACCU_RF_CONN_SERIAL));
  EXPECT_EQ(back.ubRfPort, 3);
  // A port that is gone: the first free one.
  con.ubRfPort = 2;
  OvtQeFill(&con, nullptr, nullptr, nullptr, OVT_FILL_WRITE);
  EXPECT_EQ(qe_get_pos(kWin, OVT_RF_PORTS), 0);
}

TEST_F(FormChecks, DamagedRecordsGiveFallBacks) {
  identified(0x202000);
  ST_ACCU_CONNECTION con;
  memset(&con, 'c', sizeof con);
  con.eIrdaConn = 7;
  con.eRfDev = 9;
  con.eRfConn = 0;
  ST_WLAN w;
  memset(&w, 'w', sizeof w);
  w.eSecurity = 99;
  w.sbDhcp = 1;
  ST_XBEE x{0, 0, 7, 0xFFFF, 40, 1};
  EXPECT_EQ(OvtQeFill(&con, &w, nullptr, &x, OVT_FILL_WRITE), 1);
  EXPECT_EQ(value_of(OVT_RF_DEVICE_LIST), 0);
  EXPECT_EQ(con.eRfDev, 0u);
  EXPECT_EQ(w.eSecurity, 0u);
  EXPECT_EQ(value_of(OVT_SECURITY_LIST), 0);
  EXPECT_EQ(qe_get_switch(kWin, OVT_IRDA_NONE), 1);
  EXPECT_EQ(text_of(OVT_SSID_FIELD), std::string(32, 'w'));
  EXPECT_EQ(text_of(OVT_IRDA_IP_FIELD), std::string(64, 'c'));
  EXPECT_EQ(text_of(OVT_HOST_FIELD), std::string(63, 'w'));
  EXPECT_EQ(qe_get_pos(kWin, OVT_XBEE_ENCRYPTION_LIST), 1);
  OvtQeSetHandling(-1);
}

}  // namespace
