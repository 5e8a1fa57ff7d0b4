// The advanced WLAN form (tree 2) and the scan-channel form (tree 3) of the
// installed OVT_V6 on a real server (memory display). The user's clicks come
// as events queued to this process, in the order a user gives them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/choices.h"
#include "tests/server/server_support.h"
#include "tests/toollink/frontend/list_entries.h"
#include "tests/toollink/frontend/ovtqe_server.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/ovtqe_wlan.h"

using namespace qe::test;

namespace {

constexpr int kAdv = OVT_ADVANCED_TREE;
constexpr int kScan = OVT_CHANNELS_TREE;

using qe::test::Entries;

Entries entries(int tree, int object) { return qe::test::list_entries(tree, object); }

int32_t value_of(int tree, int object) {
  int32_t* values = nullptr;
  int count = 0, pos = -1;
  if (qe_get_para_objA(tree, object, nullptr, &values, &count, &pos) == -1) return -1;
  int32_t v = pos >= 0 && pos < count ? values[pos] : -1;
  qe_free(values);
  return v;
}

bool ticked(int tree, int object) { return qe_get_state(tree, object) & OVT_STATE_TICKED; }
bool selectable(int tree, int object) { return qe_get_handling(tree, object) & OVT_HANDLING_SELECTABLE; }

void queue(int32_t code) {
  Qe_event e;
  memset(&e, 0xff, sizeof e);
  e.object = code;
  e.flags = 0;
  e.from = qe_getpid();
  ASSERT_GE(qe_send_task_event_ext(qe_getpid(), &e), 0);
}

size_t filled(const uint8_t (&slots)[32]) {
  size_t n = 0;
  for (uint8_t c : slots) n += c != 0;
  return n;
}

ST_WLAN record(uint8_t country, uint16_t mode, uint8_t channel) {
  ST_WLAN w{};
  w.ucCountry = country;
  w.usWlanMode = mode;
  w.ucChannel = channel;
  w.eTransmitPower = BT_WLAN_TRANS_PWR_HIGHEST;
  w.eRoamingAggressiveness = WLAN_ROAMING_AGGRESS_MEDIUM;
  return w;
}

class WlanForms : public OvtQeServer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("ovtqewlan", "frontend_wlan", true));
    EnSubToolType_m = 3;
  }
  void TearDown() override {
    EnSubToolType_m = 0;
    OvtQeServer::TearDown();
  }
};

TEST_F(WlanForms, AllChannelsOfJapanConfirmed) {
  ST_ACCU_CONNECTION con{};
  ST_WLAN w = record(BT_WLAN_COUNTRY_JAPAN, 0x7F, 255);
  ulCfg_m = 0x202000;
  // The channel button, OK on the scan form, OK on the advanced form.
  queue(OVT_ADV_CHANNELS_BUTTON);
  queue(QE_OK);
  queue(QE_OK);
  EXPECT_EQ(OvtQeWLanAdvHandler(&con, &w), 0);
  EXPECT_EQ(filled(w.aubEnabledChannels), 32u);
  EXPECT_EQ(filled(w.aubEnabledChannels2), 1u);
  EXPECT_EQ(w.ucChannel, 255);
  ulCfg_m = 0;
}

TEST_F(WlanForms, CancelDropsTheCopy) {
  ST_ACCU_CONNECTION con{};
  ST_WLAN w = record(BT_WLAN_COUNTRY_USA, 0x07, 0);
  w.eRoamingAggressiveness = 0;
  const ST_WLAN before = w;
  ulCfg_m = 0x202000;
  queue(QE_CANCEL);
  OvtQeWLanAdvHandler(&con, &w);
  EXPECT_EQ(memcmp(&w, &before, sizeof w), 0);
  // Confirmed, the repaired roaming value comes back.
  queue(QE_OK);
  OvtQeWLanAdvHandler(&con, &w);
  EXPECT_EQ(w.eRoamingAggressiveness, uint32_t(WLAN_ROAMING_AGGRESS_DEFAULT));
  ulCfg_m = 0;
}

TEST_F(WlanForms, HardwareChoosesModesAndChannels) {
  ST_ACCU_CONNECTION con{};
  {
    ST_WLAN w = record(BT_WLAN_COUNTRY_USA, 0x7F, 0);
    w.usSupportedWlanStandards = 0x80;
    OvtQeWLanAdv form(0x202000, &con, w);
    form.Fill();
    const Entries modes = {{"802.11a/b/g/n", 127}, {"802.11a", 120}, {"802.11b/g/n", 7}, {"SRD", 128}};
    EXPECT_EQ(entries(kAdv, OVT_ADV_MODE_LIST), modes);
    const Entries channels = entries(kAdv, OVT_ADV_CHANNEL_LIST);
    ASSERT_GE(channels.size(), 2u);
    EXPECT_EQ(channels[0], Entries::value_type("Auto", 0));
    EXPECT_EQ(channels[1], Entries::value_type("Customized", 255));
    EXPECT_FALSE(selectable(kAdv, OVT_ADV_CHANNELS_BUTTON)) << "automatic channel";
  }
  {
    // Europe has no U-NII-3: the 5 GHz entries carry the bands left.
    ST_WLAN w = record(BT_WLAN_COUNTRY_EUROPE, 0x7F, 0);
    OvtQeWLanAdv form(0x202000, &con, w);
    form.Fill();
    const Entries modes = {{"802.11a/b/g/n", 0x3F}, {"802.11a", 0x38}, {"802.11b/g/n", 7}};
    EXPECT_EQ(entries(kAdv, OVT_ADV_MODE_LIST), modes);
    EXPECT_EQ(value_of(kAdv, OVT_ADV_MODE_LIST), 0x3F);
  }
  {
    ST_WLAN w = record(BT_WLAN_COUNTRY_USA, 0x07, 255);
    OvtQeWLanAdv form(0x2000, &con, w);
    form.Fill();
    EXPECT_EQ(entries(kAdv, OVT_ADV_MODE_LIST), (Entries{{"802.11b", 1}}));
    const Entries channels = entries(kAdv, OVT_ADV_CHANNEL_LIST);
    ASSERT_FALSE(channels.empty());
    EXPECT_EQ(channels[0], Entries::value_type("Auto", 0));
    for (size_t i = 1; i < channels.size(); ++i) EXPECT_NE(channels[i].second, 255);
    EXPECT_EQ(value_of(kAdv, OVT_ADV_CHANNEL_LIST), 0) << "no customised list: automatic";
    EXPECT_FALSE(selectable(kAdv, OVT_ADV_CHANNELS_BUTTON));
  }
  {
    ST_WLAN w = record(BT_WLAN_COUNTRY_USA, 0x03, 0);
    OvtQeWLanAdv form(0x804000, &con, w);
    form.Fill();
    EXPECT_EQ(entries(kAdv, OVT_ADV_MODE_LIST), (Entries{{"802.11b/g", 3}}));
  }
}

TEST_F(WlanForms, TransmitPowerBySubTypeAndMode) {
  ST_ACCU_CONNECTION con{};
  const struct {
    const char* name;
    int subtype;
    uint8_t country;
    uint16_t mode;
    uint32_t stored;
    size_t entries;
    uint32_t expected;
    bool selectable;
  } cases[] = {
      {"automatic power on another tool", 3, BT_WLAN_COUNTRY_USA, 0x07, 255, 5, 244, true},
      {"SRD tops at High", 3, BT_WLAN_COUNTRY_EUROPE, 0x87, 255, 4, 243, true},
      {"SRD clamps Highest", 3, BT_WLAN_COUNTRY_EUROPE, 0x87, 244, 4, 243, true},
      {"a value of the list stays", 3, BT_WLAN_COUNTRY_USA, 0x07, 241, 5, 241, true},
      {"sub-type 4 sets it itself", 4, BT_WLAN_COUNTRY_USA, 0x07, 244, 1, 255, false},
      {"sub-type 5 as well", 5, BT_WLAN_COUNTRY_USA, 0x07, 255, 1, 255, false},
  };
  for (const auto& c : cases) {
    EnSubToolType_m = c.subtype;
    ST_WLAN w = record(c.country, c.mode, 0);
    w.usSupportedWlanStandards = 0x80;
    w.eTransmitPower = c.stored;
    OvtQeWLanAdv form(0x202000, &con, w);
    form.Fill();
    EXPECT_EQ(entries(kAdv, OVT_ADV_POWER_LIST).size(), c.entries) << c.name;
    EXPECT_EQ(value_of(kAdv, OVT_ADV_POWER_LIST), int32_t(c.expected)) << c.name;
    EXPECT_EQ(form.GetWlan().eTransmitPower, c.expected) << c.name;
    EXPECT_EQ(selectable(kAdv, OVT_ADV_POWER_LIST), c.selectable) << c.name;
  }
}

TEST_F(WlanForms, LastUniiBandStaysTicked) {
  ST_ACCU_CONNECTION con{};
  OvtQeWLanAdv form(0x202000, &con, record(BT_WLAN_COUNTRY_USA, 0x1F, 0));
  form.Fill();
  EXPECT_TRUE(ticked(kAdv, OVT_ADV_UNII1));
  EXPECT_TRUE(ticked(kAdv, OVT_ADV_UNII2));
  EXPECT_FALSE(ticked(kAdv, OVT_ADV_UNII3));
  // U-NII-2 off: one band is left.
  qe_set_state(kAdv, OVT_ADV_UNII2, OVT_STATE_TICKED, 0);
  EXPECT_EQ(form.OnUniiClick(OVT_ADV_UNII2), 1);
  EXPECT_EQ(form.GetWlan().usWlanMode, 0x0F);
  // The last one: ticked again, with the message.
  qe_set_state(kAdv, OVT_ADV_UNII1, OVT_STATE_TICKED, 0);
  queue(QE_OK);
  EXPECT_EQ(form.OnUniiClick(OVT_ADV_UNII1), 0);
  EXPECT_EQ(qe_test_event(QE_OK), 0) << "the message took the answer";
  EXPECT_TRUE(ticked(kAdv, OVT_ADV_UNII1));
  EXPECT_EQ(form.GetWlan().usWlanMode, 0x0F);
}

TEST_F(WlanForms, RegionZeroKeepsTwoPointFourAndUnii1) {
  ST_ACCU_CONNECTION con{};
  OvtQeWLanAdv form(0x202000, &con, record(BT_WLAN_COUNTRY_UNKNOWN, 0x7F, 0));
  form.Fill();
  EXPECT_EQ(form.GetWlan().usWlanMode, 0x0F);
  EXPECT_TRUE(selectable(kAdv, OVT_ADV_UNII1));
  EXPECT_FALSE(selectable(kAdv, OVT_ADV_UNII2));
  EXPECT_FALSE(selectable(kAdv, OVT_ADV_UNII3));
}

TEST_F(WlanForms, LastChannelOfABandStaysTicked) {
  OvtQeWlanCfg model(record(BT_WLAN_COUNTRY_USA, 0x0F, 0), 0x202000);
  OvtQeWlanScanChannels scan(model);
  scan.Fill();
  // U-NII-1 is 36, 40, 44, 48 (objects 93 to 96); 2.4 GHz is allowed, U-NII-3 not.
  EXPECT_TRUE(ticked(kScan, 93));
  EXPECT_TRUE(selectable(kScan, 76));
  EXPECT_FALSE(selectable(kScan, 128));
  for (int object : {93, 94, 95}) {
    qe_set_state(kScan, object, OVT_STATE_TICKED, 0);
    scan.ValidateChannels(object);
    EXPECT_FALSE(ticked(kScan, object)) << object;
  }
  EXPECT_EQ(qe_test_event(-1), 0) << "no message so far";
  qe_set_state(kScan, 96, OVT_STATE_TICKED, 0);
  queue(QE_OK);
  scan.ValidateChannels(96);
  EXPECT_EQ(qe_test_event(QE_OK), 0) << "the message took the answer";
  EXPECT_TRUE(ticked(kScan, 96));
  scan.Save();
  EXPECT_FALSE(model.Channels().IsEnabled(36));
  EXPECT_TRUE(model.Channels().IsEnabled(48));
  EXPECT_TRUE(model.Channels().IsEnabled(1));
}

}  // namespace
