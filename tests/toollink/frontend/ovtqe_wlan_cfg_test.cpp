// The WLAN record's radio model on its region's channel plan, and the front
// end's command line and record repairs: no server needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_wlan.h"
#include "toollink/frontend/ovtqecfg.h"

namespace {

ST_WLAN record(uint8_t country, uint16_t mode, uint8_t channel) {
  ST_WLAN w{};
  w.ucCountry = country;
  w.usWlanMode = mode;
  w.ucChannel = channel;
  return w;
}

std::vector<int> stored(const ST_WLAN& w) {
  std::vector<int> out;
  for (uint8_t c : w.aubEnabledChannels)
    if (c) out.push_back(c);
  for (uint8_t c : w.aubEnabledChannels2)
    if (c) out.push_back(c);
  return out;
}

size_t filled(const uint8_t (&slots)[32]) {
  size_t n = 0;
  for (uint8_t c : slots) n += c != 0;
  return n;
}

TEST(WlanModel, CustomisedChannelsSpillIntoTheSecondArray) {
  // Europe with every band: 13 + 4 + 4 + 11 + 5 channels, none stored yet.
  OvtQeWlanCfg cfg(record(BT_WLAN_COUNTRY_EUROPE, 0x7F, 255), 0x202000);
  cfg.StoreCustomChannels();
  EXPECT_EQ(filled(cfg.Wlan().aubEnabledChannels), 32u);
  EXPECT_EQ(filled(cfg.Wlan().aubEnabledChannels2), 5u);
  // In the plan's order, without gaps: the 33rd channel starts the second array.
  EXPECT_EQ(cfg.Wlan().aubEnabledChannels[0], 1);
  EXPECT_EQ(cfg.Wlan().aubEnabledChannels2[0], cfg.Channels().GetChannelAt(32));
  EXPECT_EQ(cfg.Wlan().aubEnabledChannels2[4], 165);
}

TEST(WlanModel, ChannelChoiceEnablesThePlan) {
  const struct {
    const char* name;
    uint8_t channel;
    std::vector<uint8_t> first, second;
    std::vector<int> expected;
  } cases[] = {
      {"one fixed channel", 6, {1, 2, 3}, {}, {6}},
      {"customised from both arrays", 255, {1, 36}, {140}, {1, 36, 140}},
      {"customised without a list takes all", 255, {}, {}, {}},
      {"automatic takes all", 0, {1}, {}, {}},
  };
  for (const auto& c : cases) {
    ST_WLAN w = record(BT_WLAN_COUNTRY_USA, 0x7F, c.channel);
    for (size_t i = 0; i < c.first.size(); ++i) w.aubEnabledChannels[i] = c.first[i];
    for (size_t i = 0; i < c.second.size(); ++i) w.aubEnabledChannels2[i] = c.second[i];
    OvtQeWlanCfg cfg(w, 0x202000);
    cfg.StoreCustomChannels();
    std::vector<int> expected = c.expected;
    if (expected.empty())
      for (int i = 0; i < cfg.Channels().GetCount(); ++i) expected.push_back(cfg.Channels().GetChannelAt(i));
    if (expected.size() > 64) expected.resize(64);
    EXPECT_EQ(stored(cfg.Wlan()), expected) << c.name;
    EXPECT_EQ(cfg.Channel(), c.channel) << c.name;
  }
}

TEST(WlanModel, RegionFiltersModeAndMask) {
  const struct {
    uint8_t country;
    uint16_t mode, expected_mode, expected_mask;
  } cases[] = {
      {BT_WLAN_COUNTRY_USA, 0xFF, 0x7F, 0x7F},    {BT_WLAN_COUNTRY_JAPAN, 0xFF, 0x7F, 0x7F},
      {BT_WLAN_COUNTRY_EUROPE, 0xFF, 0xBF, 0xBF}, {BT_WLAN_COUNTRY_CHINA, 0xFF, 0xDF, 0xDF},
      {BT_WLAN_COUNTRY_UNKNOWN, 0xFF, 0x0F, 0x0F}, {BT_WLAN_COUNTRY_WORLD, 0x7F, 0x0F, 0x0F},
      // Other regions keep the upper byte.
      {BT_WLAN_COUNTRY_UNKNOWN, 0x1F3, 0x103, 0x07},
      {BT_WLAN_COUNTRY_USA, 0x03, 0x03, 0x07},
  };
  for (const auto& c : cases) {
    OvtQeWlanCfg cfg(record(c.country, 0x07, 0), 0x202000);
    cfg.SetMode(c.mode);
    EXPECT_EQ(cfg.Mode(), c.expected_mode) << int(c.country) << " " << c.mode;
    EXPECT_EQ(cfg.ModeMask(), c.expected_mask) << int(c.country) << " " << c.mode;
  }
}

TEST(WlanModel, ModeZeroIsTwoPointFourGigahertz) {
  OvtQeWlanCfg cfg(record(BT_WLAN_COUNTRY_USA, 0, 0), 0x2000);
  EXPECT_EQ(cfg.Mode(), 0x07);
  EXPECT_EQ(cfg.ModeMask(), 0x07);
  for (int i = 0; i < cfg.Channels().GetCount(); ++i) EXPECT_LE(cfg.Channels().GetChannelAt(i), 14);
}

TEST(WlanModel, SrdMapsToUnii3ForTheBoxes) {
  OvtQeWlanCfg cfg(record(BT_WLAN_COUNTRY_EUROPE, 0x8F, 0), 0x202000);
  EXPECT_EQ(cfg.MappedModeForCheckboxes(0x4F), 0x4F);
  EXPECT_EQ(cfg.MappedModeForCheckboxes(0x0F), 0x8F);
}

TEST(FrontEndOptions, LaterOptionWinsAndPrefixesMatch) {
  const struct {
    std::vector<std::string> args;
    int transport, no_garp, clear_ip;
  } cases[] = {
      {{}, -1, -1, 1},
      {{"-tcp", "-udp"}, 1, -1, 1},
      {{"-udp", "-tcp"}, 0, -1, 1},
      {{"-tcpip"}, 0, -1, 1},
      {{"-nogarp"}, -1, 1, 1},
      {{"-nogarp", "-garp"}, -1, 0, 1},
      {{"-clearip", "other"}, -1, -1, 0},
      {{"tcp", "-x-tcp"}, -1, -1, 1},
  };
  for (const auto& c : cases) {
    ucForceTransport_m = -1;
    ucForceNoGarp_m = -1;
    std::vector<char*> argv{const_cast<char*>("WinOvtQeConfig")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    HandleArguments(int(argv.size() - 1), argv.data());
    EXPECT_EQ(ucForceTransport_m, c.transport) << testing::PrintToString(c.args);
    EXPECT_EQ(ucForceNoGarp_m, c.no_garp) << testing::PrintToString(c.args);
    EXPECT_EQ(IsClearIpOptionActive(), c.clear_ip) << testing::PrintToString(c.args);
  }
  ucForceTransport_m = ucForceNoGarp_m = -1;
}

TEST(FrontEndOptions, WlanRecordRepairs) {
  const struct {
    uint8_t transport;
    uint32_t roaming, power;
    uint8_t expected_transport;
    uint32_t expected_roaming, expected_power;
  } cases[] = {
      {1, 5, 240, 1, 5, 240}, {2, 0, 255, 0, 3, 244}, {0, 6, 239, 0, 3, 244}, {255, 1, 244, 0, 1, 244},
  };
  for (const auto& c : cases) {
    ST_WLAN w{};
    w.ucTransport = c.transport;
    w.eRoamingAggressiveness = c.roaming;
    w.eTransmitPower = c.power;
    ValidateWlanParameter(&w);
    EXPECT_EQ(w.ucTransport, c.expected_transport);
    EXPECT_EQ(w.eRoamingAggressiveness, c.expected_roaming);
    EXPECT_EQ(w.eTransmitPower, c.expected_power);
  }
}

TEST(FrontEndOptions, DefaultConnection) {
  memset(&stParaSave_m, 0x5A, sizeof stParaSave_m);
  defaultConfiguration();
  const ST_ACCU_CONNECTION& c = stParaSave_m.stConnect;
  EXPECT_EQ(c.eIrdaConn, uint32_t(ACCU_IRDA_CONN_NONE));
  EXPECT_EQ(c.ubIrdaPort, 0);
  EXPECT_STREQ(c.acIrdaIP, "");
  EXPECT_EQ(c.eRfDev, uint32_t(ACCU_RF_DEV_LAN));
  EXPECT_EQ(c.eRfConn, uint32_t(ACCU_RF_CONN_IP));
  EXPECT_EQ(c.ubRfPort, 0);
  EXPECT_STREQ(c.acRfIP, "192.168.245.1");
  EXPECT_EQ(c.usWrenchId, 0);
}

}  // namespace
