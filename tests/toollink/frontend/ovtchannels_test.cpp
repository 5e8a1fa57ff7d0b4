#include "toollink/frontend/ovtchannels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> channels(const OvtChannels& c) {
  std::vector<int> out;
  for (int i = 0; i < c.GetCount(); ++i) out.push_back(c.GetChannelAt(i));
  return out;
}

std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> out;
  for (int n = from; n <= to; n += step) out.push_back(n);
  return out;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<int> kUnii3 = {149, 153, 157, 161, 165};

struct ModeCase {
  const char* name;
  std::vector<uint16_t> modes;  // applied in order
  std::vector<int> expected;
};

TEST(ChannelPlans, ListFollowsTheModeBands) {
  const std::vector<ModeCase> cases = {
      {"europe all bands", {0x7F}, join({range(1, 13), range(36, 64, 4), range(100, 140, 4), kUnii3})},
      {"back to 2.4 GHz", {0x7F, 0x07}, range(1, 13)},
      {"802.11b alone is all of 2.4 GHz", {0x01}, range(1, 13)},
      {"SRD shares the U-NII-3 table", {0x80}, kUnii3},
      {"dropping SRD drops U-NII-3 too", {0xC0, 0x40}, {}},
      {"no mode, no channels", {0x7F, 0x00}, {}},
  };
  for (const auto& c : cases) {
    EuChannels eu;
    for (uint16_t m : c.modes) eu.SetMode(m);
    EXPECT_EQ(channels(eu), c.expected) << c.name;
    for (int i = 0; i < eu.GetCount(); ++i) EXPECT_TRUE(eu.GetEnabledStateAt(i)) << c.name;
  }
}

TEST(ChannelPlans, StayingChannelsKeepTheirFlags) {
  EuChannels eu;
  eu.SetMode(0x7F);
  ASSERT_EQ(eu.GetCount(), 37);
  EXPECT_EQ(eu.Disable(6), 5);
  EXPECT_EQ(eu.Disable(13), 12);
  eu.SetMode(0x07);
  EXPECT_FALSE(eu.IsEnabled(6));
  EXPECT_FALSE(eu.IsEnabled(13));
  EXPECT_TRUE(eu.IsEnabled(1));
  // A band added again comes back enabled.
  eu.SetMode(0x0F);
  EXPECT_TRUE(eu.IsEnabled(36));
  EXPECT_FALSE(eu.IsEnabled(6));
}

TEST(ChannelPlans, RegionsAndSharedInstances) {
  for (int region : {BT_WLAN_COUNTRY_UNKNOWN, BT_WLAN_COUNTRY_WORLD, BT_WLAN_COUNTRY_MAX, 99}) {
    OvtChannels& w = GetOvtChannel(region);
    EXPECT_EQ(&w, &GetOvtChannel(BT_WLAN_COUNTRY_WORLD)) << region;
  }
  OvtChannels& world = GetOvtChannel(BT_WLAN_COUNTRY_WORLD);
  world.SetMode(0xFF);
  EXPECT_FALSE(world.IsAllowed(52));
  EXPECT_TRUE(world.IsAllowed(36));
  EXPECT_EQ(channels(world), join({range(1, 11), range(36, 48, 4)}));

  OvtChannels& eu = GetOvtChannel(BT_WLAN_COUNTRY_EUROPE);
  eu.SetMode(0x07);
  eu.Disable(3);
  EXPECT_FALSE(GetOvtChannel(BT_WLAN_COUNTRY_EUROPE).IsEnabled(3));
  eu.EnableAll();

  JpChannels jp;
  jp.SetMode(0x07);
  EXPECT_EQ(channels(jp), range(1, 14));
  UsChannels us;
  us.SetMode(0x20);
  EXPECT_EQ(channels(us), (std::vector<int>{100, 104, 108, 112, 116, 132, 136, 140}));
  ChinaChannels cn;
  cn.SetMode(0x20);
  EXPECT_EQ(cn.GetCount(), 0);
  EXPECT_FALSE(cn.IsAllowed(100));
}

TEST(ChannelPlans, LookupsOutOfRange) {
  EuChannels eu;
  eu.SetMode(0x07);
  EXPECT_EQ(eu.GetChannelAt(eu.GetCount()), 255);
  EXPECT_EQ(eu.GetChannelAt(-1), 255);
  EXPECT_FALSE(eu.GetEnabledStateAt(eu.GetCount()));
  EXPECT_EQ(eu.Enable(36), -1);
  EXPECT_EQ(eu.Disable(36), -1);
  EXPECT_EQ(channels(eu), range(1, 13));
  EXPECT_EQ(OvtChannels::IndexOf(nullptr, 4, 1), -1);
  const uint8_t a[] = {5, 7, 7};
  EXPECT_EQ(OvtChannels::IndexOf(a, 3, 7), 1);
  EXPECT_EQ(OvtChannels::IndexOf(a, 1, 7), -1);
}

TEST(ChannelPlans, ListHoldsAtMost64Ascending) {
  OvtChannels c;
  for (int n = 200; n > 100; --n) c.AppendChannel(static_cast<uint8_t>(n));
  c.AppendChannel(1);  // full: ignored
  ASSERT_EQ(c.GetCount(), 64);
  for (int i = 1; i < 64; ++i) EXPECT_LT(c.GetChannelAt(i - 1), c.GetChannelAt(i));
  EXPECT_EQ(c.GetChannelAt(0), 137);
  c.RemoveChannel(137);
  EXPECT_EQ(c.GetCount(), 63);
  c.AppendChannel(137);
  c.AppendChannel(137);
  EXPECT_EQ(c.GetCount(), 64);
}

}  // namespace
