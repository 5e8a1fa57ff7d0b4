// The tool's WLAN module configured by the console program (-l) against the
// simulated tool: the text form and the settings form by WLAN hardware.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/ovtintcfg.h"

namespace {

using qe::test::Outcome;
using qe::test::run_program;
using qe::test::Simulator;
using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// The payloads of the requests with this command.
std::vector<Bytes> payloads(const Simulator& sim, uint8_t cmd) {
  std::vector<Bytes> out;
  for (auto& l : sim.log()) {
    if (l.rfind("5B", 0) != 0) continue;
    const Bytes f = bytes_of(l);
    if (f.size() >= 12 && f[3] == cmd) out.emplace_back(f.begin() + 12, f.end());
  }
  return out;
}

ST_WLAN base_record() {
  ST_WLAN w{};
  w.usStructSize = sizeof w;
  std::strcpy(w.acSsid, "net");
  std::strcpy(w.acKey, "secret");
  std::strcpy(w.acUser, "user");
  std::strcpy(w.acHostname, "tool1");
  w.eSecurity = 1;
  w.ulIp = 0xC0A8000A;       // 192.168.0.10
  w.ulNetmask = 0xFFFFFF00;  // 255.255.255.0
  w.ulGateway = 0xC0A80001;  // 192.168.0.1
  return w;
}

Bytes commands_of(std::initializer_list<const char*> list) {
  Bytes b;
  for (const char* c : list) b.insert(b.end(), c, c + std::strlen(c) + 1);
  return b;
}

class WlanTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  Outcome configure(const ST_WLAN& w, const std::string& serial = "12345678") {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(&w), sizeof w);
    return run_program({"-l", "-c", "COM7", "-s", serial, "-r", path_});
  }
  std::string path_ = (std::filesystem::temp_directory_path() / ("wlan" + std::to_string(::getpid()))).string();
};

const std::vector<std::string> kTextForm = {"wlantype=1", "wlantypeex=0"};   // 0x1000
const std::vector<std::string> kDigi = {"wlantype=2", "wlantypeex=0"};       // 0x2000
const std::vector<std::string> kConnectBlue = {"wlantype=2", "wlantypeex=2"};  // 0x202000

TEST_F(WlanTest, TextForm) {
  ST_WLAN dhcp = base_record();
  dhcp.sbDhcp = 1;
  ST_WLAN wep = base_record();
  wep.eSecurity = 5;
  wep.sbDhcp = 1;
  const struct {
    ST_WLAN record;
    Bytes payload;
  } cases[] = {
      {base_record(), commands_of({"SPSSID net", "SPKEY 5 secret", "SPCRYPT 2", "SPSELKEY 5", "XCALCPSK", "SPDHCP OFF",
                                   "SPIPAD 192.168.0.10", "SPIPNM 255.255.255.0", "SPIPGW 192.168.0.1", ""})},
      {dhcp, commands_of({"SPSSID net", "SPKEY 5 secret", "SPCRYPT 2", "SPSELKEY 5", "XCALCPSK", "SPDHCP ON", ""})},
      {wep, commands_of({"SPSSID net", "SPKEY 1 secret", "SPCRYPT 1", "SPSELKEY 1", "SPDHCP ON", ""})},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Pty, kTextForm);
    ASSERT_TRUE(sim.running());
    const Outcome r = configure(c.record);
    EXPECT_EQ(r.status, 0) << r.out;
    const auto sent = payloads(sim, 170);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.payload);
  }
}

TEST_F(WlanTest, TextFormRefusesUnknownSecurity) {
  for (uint32_t security : {7u, 0xFFFFFFFFu}) {
    Simulator sim(Simulator::Line::Pty, kTextForm);
    ST_WLAN w = base_record();
    w.eSecurity = security;
    const Outcome r = configure(w);
    EXPECT_EQ(r.status, 249);
    EXPECT_EQ(r.out, "Invalid WLAN security mode\n");
    EXPECT_TRUE(payloads(sim, 170).empty());
  }
}

TEST_F(WlanTest, UnterminatedTextsStayInTheirArrays) {
  ST_WLAN w = base_record();
  std::memset(w.acSsid, 'S', sizeof w.acSsid);
  w.sbDhcp = 1;
  w.eSecurity = 0;
  {
    Simulator sim(Simulator::Line::Pty, kTextForm);
    ASSERT_EQ(configure(w).status, 0);
    const auto sent = payloads(sim, 170);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], commands_of({("SPSSID " + std::string(33, 'S')).c_str(), "SPCRYPT 0", "SPDHCP ON", ""}));
  }
  {
    std::memset(w.acHostname, 'H', sizeof w.acHostname);
    Simulator sim(Simulator::Line::Pty, kDigi);
    ASSERT_EQ(configure(w).status, 0);
    const auto sent = payloads(sim, 171);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(sent[0].begin(), sent[0].begin() + 33), std::string(32, 'S') + '\0');
    EXPECT_EQ(std::string(sent[0].begin() + 128, sent[0].begin() + 192), std::string(64, 'H'));
  }
}

// The settings form by hand: field offsets of the 260-byte record.
Bytes settings_fixture(uint8_t channel, uint8_t power) {
  Bytes s(260, 0);
  std::memcpy(s.data(), "net", 3);
  s[34] = channel;
  s[36] = 7;  // WPA PSK AES
  s[37] = power;
  std::memcpy(s.data() + 38, "secret", 6);  // the passphrase
  s[108] = 4;
  const uint8_t addresses[] = {0x0A, 0x00, 0xA8, 0xC0, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0xA8, 0xC0};
  std::memcpy(s.data() + 112, addresses, sizeof addresses);
  s[124] = 2;
  std::memcpy(s.data() + 128, "tool1", 5);
  s[192 + 1] = 1;   // flag 0 moved up by one
  s[192 + 13] = 1;  // flag 12
  s[228 + 0] = 1;   // flag 31 crosses into the second array
  s[224] = 0x00;    // usWlanMode, big-endian on the wire
  s[225] = 0x03;
  s[226] = 4;
  return s;
}

ST_WLAN digi_record(uint8_t channel, uint32_t power) {
  ST_WLAN w = base_record();
  w.eSecurity = 7;
  w.ucChannel = channel;
  w.eTransmitPower = power;
  w.aubEnabledChannels[0] = 1;
  w.aubEnabledChannels[12] = 1;
  w.aubEnabledChannels[31] = 1;
  w.aubEnabledChannels2[31] = 1;  // dropped
  w.usWlanMode = 0x03;
  w.eRoamingAggressiveness = 4;
  return w;
}

TEST_F(WlanTest, SettingsForm) {
  const struct {
    std::vector<std::string> tool;
    uint8_t channel;
    uint32_t power;
    Bytes payload;
  } cases[] = {
      {kDigi, 13, 241, settings_fixture(0, 1)},
      {kDigi, 11, 244, settings_fixture(11, 5)},
      {kDigi, 5, 3, settings_fixture(5, 3)},
      {kConnectBlue, 13, 241, settings_fixture(0, 241)},  // tool version 0x0003020A: no channel
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Pty, c.tool);
    ASSERT_TRUE(sim.running());
    const Outcome r = configure(digi_record(c.channel, c.power));
    EXPECT_EQ(r.status, 0) << r.out;
    const auto sent = payloads(sim, 171);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(qe::test::hex(sent[0].data(), 260), qe::test::hex(c.payload.data(), 260)) << int(c.channel);
  }
  // A newer tool keeps its channel on other hardware; channel 0 clears the flags.
  std::vector<std::string> newer = kConnectBlue;
  newer.push_back("version=0x0201002A");
  Simulator sim(Simulator::Line::Pty, newer);
  ASSERT_EQ(configure(digi_record(13, 241)).status, 0);
  EXPECT_EQ(payloads(sim, 171).at(0)[34], 13);
  Simulator zero(Simulator::Line::Pty, kDigi);
  ASSERT_EQ(configure(digi_record(0, 241)).status, 0);
  const Bytes p = payloads(zero, 171).at(0);
  EXPECT_EQ(Bytes(p.begin() + 192, p.begin() + 224), Bytes(32, 0));
  EXPECT_EQ(Bytes(p.begin() + 228, p.end()), Bytes(32, 0));
}

TEST_F(WlanTest, Refusals) {
  ST_WLAN bad_security = digi_record(1, 0);
  bad_security.eSecurity = 26;
  std::vector<std::string> refuses = kDigi;
  refuses.push_back("reply=171:00");
  std::vector<std::string> no_wlan = kDigi;
  no_wlan.push_back("toolconfig=1");
  std::vector<std::string> unknown_hw = {"wlantype=3", "wlantypeex=0"};
  const struct {
    std::vector<std::string> tool;
    ST_WLAN record;
    std::string serial;
    int status;
    std::string out;
  } cases[] = {
      {refuses, digi_record(1, 0), "12345678", 247, "Tool did not accept parameters\n"},
      {kDigi, digi_record(1, 0), "87654321", 251, "Serial number mismatch\n"},
      {no_wlan, digi_record(1, 0), "12345678", 249, "Tool has no WLAN\n"},
      {kDigi, bad_security, "12345678", 249, "Invalid security mode selected\n"},
      {unknown_hw, digi_record(1, 0), "12345678", 249, ""},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Pty, c.tool);
    ASSERT_TRUE(sim.running());
    const Outcome r = configure(c.record, c.serial);
    EXPECT_EQ(r.status, c.status) << c.out;
    EXPECT_EQ(r.out, c.out);
    if (c.status != 247) {
      EXPECT_TRUE(payloads(sim, 171).empty()) << c.out;
    }
  }
}

TEST(WlanHelpers, TransmitPowerAndHardware) {
  const struct {
    uint32_t hardware, power;
    uint8_t out;
  } cases[] = {{0x2000, 241, 1}, {0x2000, 244, 5}, {0x2000, 240, 0}, {0x2000, 242, 3}, {0x2000, 243, 4},
               {0x2000, 4, 4},   {0x2000, 6, 5},   {0x2000, 255, 5}, {0x1002000, 241, 1}, {0x202000, 241, 241}};
  for (const auto& c : cases) {
    BT_WLAN_SETTINGS s{};
    EXPECT_EQ(ConvertDigiTransmitPower(&s, c.hardware, c.power), 0);
    EXPECT_EQ(s.ucTransPwr, c.out) << std::hex << c.hardware << " " << std::dec << c.power;
  }
  EXPECT_NE(ConvertDigiTransmitPower(nullptr, 0x2000, 1), 0);
  for (uint32_t ok : {0u, 0x1000u, 0x2000u, 0x4000u, 0x202000u, 0x401000u, 0x402000u, 0x804000u, 0x1002000u})
    EXPECT_EQ(CheckWlanHwConfig(ok), 1) << std::hex << ok;
  for (uint32_t bad : {0x3000u, 0x800000u, 0x2000000u}) EXPECT_EQ(CheckWlanHwConfig(bad), 0) << std::hex << bad;
}

}  // namespace
