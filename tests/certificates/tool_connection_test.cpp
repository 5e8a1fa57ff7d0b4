// The uploader's tool connection against the simulated tool.
#include "certificates/uploader/tool_connection.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/toollink/toollink_support.h"

namespace {

using namespace qe::uploader;
using qe::test::Simulator;
using Bytes = std::vector<uint8_t>;

struct Collect : UploaderReport {
  struct Message {
    std::string title, text;
    Icon icon;
  };
  std::vector<Message> messages;
  std::vector<std::pair<int, int>> steps;
  void message(const char* title, const char* text, Icon icon) override { messages.push_back({title, text, icon}); }
  void progress(int position, int range) override { steps.emplace_back(position, range); }
};

Bytes bytes_of(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// The requests the simulator received.
std::vector<Bytes> requests(const Simulator& sim) {
  std::vector<Bytes> out;
  for (auto& l : sim.log())
    if (l.rfind("5B", 0) == 0) out.push_back(bytes_of(l));
  return out;
}

class Uploader : public ::testing::Test {
 protected:
  void SetUp() override { uploader_startup(); }
  void TearDown() override {
    uploader_cleanup();
    ::unsetenv("TANDREL_IBUTTON_KEY");
  }
  Collect report_;
};

TEST_F(Uploader, PortStrings) {
  ToolConnection c;
  EXPECT_EQ(GetPortString(c, 3), "COM3:57600");
  EXPECT_EQ(GetPortString(c, 255), "COM255:57600");
  uint32_t address;
  const uint8_t in_memory[4] = {0xC0, 0xA8, 0x00, 0x0A};
  std::memcpy(&address, in_memory, 4);
  EXPECT_EQ(GetPortString(c, address), "192.168.0.10:4001");
  EXPECT_STREQ(c.PortString(), "192.168.0.10:4001");
  // Shorter than 24 characters.
  OVTCOMM h{};
  EXPECT_EQ(ovtcomm_open(&h, "tcp://127.00.0.001:4001", "t"), 1);  // 23
  ovtcomm_close(&h);
  EXPECT_NE(ovtcomm_open(&h, "tcp://127.000.0.001:4001", "t"), 1);  // 24
}

TEST_F(Uploader, OpenEstablishesASession) {
  for (auto line : {Simulator::Line::Pty, Simulator::Line::Tcp}) {
    Simulator sim(line, {"reply-len=180:10"}, 3);
    ASSERT_TRUE(sim.running());
    ToolConnection c(&report_);
    c.SetPortString(sim.uri().c_str());
    ASSERT_TRUE(c.Open());
    uint8_t memory[664];
    uint32_t len = sizeof memory;
    ASSERT_TRUE(c.GetToolMemory(memory, &len));
    EXPECT_EQ(len, 10u);
    c.Close();
    ASSERT_TRUE(c.Open());
    c.Close();
    const auto r = requests(sim);
    ASSERT_EQ(r.size(), 3u);
    for (size_t i : {0u, 2u}) {
      EXPECT_EQ(r[i][3], 160);
      ASSERT_EQ(r[i].size(), 12u + 32u);
      EXPECT_EQ(r[i][12 + 2], 2);  // info type
      const uint16_t session = static_cast<uint16_t>(r[i][12] | r[i][13] << 8);
      EXPECT_NE(session, 0);
      EXPECT_EQ(Bytes(r[i].begin() + 15, r[i].end()), Bytes(29, 0));
      if (i == 0) {  // the next request carries it
        EXPECT_EQ(static_cast<uint16_t>(r[1][6] | r[1][7] << 8), session);
      }
    }
    EXPECT_TRUE(report_.messages.empty());
  }
}

TEST_F(Uploader, OpenFailures) {
  {
    ToolConnection c(&report_);
    c.SetPortString(("tcp://127.0.0.1:" + std::to_string(qe::test::closed_port())).c_str());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.Open());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_GE(ms.count(), 1900);
    EXPECT_LT(ms.count(), 4000);
    EXPECT_FALSE(c.IsOpen());
    ASSERT_EQ(report_.messages.size(), 1u);
    EXPECT_EQ(report_.messages[0].title, "Tandrel Service");
    EXPECT_EQ(report_.messages[0].text, "Unable to open serial port / connect to IP address");
    EXPECT_EQ(report_.messages[0].icon, Icon::Error);
  }
  report_.messages.clear();
  Simulator sim(Simulator::Line::Pty, {"connect-len=2:132"}, 3);
  ToolConnection c(&report_);
  c.SetPortString(sim.uri().c_str());
  EXPECT_FALSE(c.Open());
  EXPECT_FALSE(c.IsOpen());
  ASSERT_EQ(report_.messages.size(), 1u);
  EXPECT_EQ(report_.messages[0].text, "No Tandrel tool detected");
  report_.messages.clear();
  ToolConnection d(&report_);
  EXPECT_EQ(ConnectTool(d, 3, nullptr), -2);
  ASSERT_EQ(report_.messages.size(), 1u);
  EXPECT_EQ(report_.messages[0].title, "Error");
  EXPECT_EQ(report_.messages[0].text, "No Tandrel tool detected");
}

TEST_F(Uploader, ConnectToolOnAnAddressWithoutListener) {
  if (qe::test::TcpListener(4001).port() != 4001) GTEST_SKIP() << "something listens on 4001";
  ToolConnection c(&report_);
  uint32_t address;
  inet_pton(AF_INET, "127.0.0.1", &address);
  EXPECT_EQ(ConnectTool(c, address, nullptr), -1);
  ASSERT_EQ(report_.messages.size(), 1u);
  EXPECT_EQ(report_.messages[0].title, "Error");
  EXPECT_EQ(report_.messages[0].text, "Unable to open serial port / connect to IP address");
}

TEST_F(Uploader, ConnectToolCopiesTheReply) {
  Simulator sim(Simulator::Line::Pty, {}, 3);
  ToolConnection c(&report_);
  uint8_t reply[128] = {};
  ASSERT_EQ(ConnectTool(c, 3, reply), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 4), 8), "12345678");
  EXPECT_EQ(DisconnectTool(c), 0);
  EXPECT_FALSE(c.IsOpen());
}

TEST_F(Uploader, Commands) {
  Simulator sim(Simulator::Line::Pty,
                {"reply-len=180:664", "reply-len=184:260", "reply-len=185:4", "reply-len=193:16",
                 "reply=197:0018" + std::string(44, 'A'), "reply=195:0204" + std::string(1028, '5')},
                3);
  ToolConnection c(&report_);
  c.SetPortString(sim.uri().c_str());
  ASSERT_TRUE(c.Open());
  uint8_t buf[1024];
  uint32_t len = sizeof buf;
  EXPECT_TRUE(c.GetToolMemory(buf, &len));
  EXPECT_EQ(len, 664u);
  const uint8_t eeprom_request[4] = {1, 2, 3, 4};
  len = sizeof buf;
  EXPECT_TRUE(c.ReadEeprom(eeprom_request, buf, &len));
  EXPECT_EQ(len, 260u);
  uint8_t block[260];
  std::memset(block, 0x77, sizeof block);
  len = sizeof buf;
  EXPECT_TRUE(c.WriteEeprom(block, buf, &len));
  EXPECT_EQ(len, 4u);
  len = sizeof buf;
  EXPECT_TRUE(c.GetRam(0x00012345, 16, buf, &len));
  EXPECT_EQ(len, 16u);
  uint8_t ro[24] = {};
  EXPECT_TRUE(c.GetIButtonRoData(ro));
  EXPECT_EQ(ro[2], 0xAA);
  uint8_t ro_set[20];
  std::memset(ro_set, 0x11, sizeof ro_set);
  EXPECT_TRUE(c.SetIButtonRoData(ro_set));
  uint8_t raw[516] = {};
  EXPECT_TRUE(c.GetIButtonRaw(raw));
  EXPECT_EQ(raw[2], 0x55);
  EXPECT_EQ(ovtcomm_getTimeout(c.Handle()), 80);
  ::setenv("TANDREL_IBUTTON_KEY", "0A0B0C0D", 1);
  EXPECT_TRUE(c.GetIButtonRoData(ro));
  ::setenv("TANDREL_IBUTTON_KEY", "0A0B0C0", 1);
  EXPECT_FALSE(c.GetIButtonRoData(ro));
  EXPECT_EQ(report_.messages.size(), 1u);
  c.Close();

  const auto r = requests(sim);
  ASSERT_EQ(r.size(), 9u);  // the malformed key sent nothing
  const struct {
    uint8_t cmd;
    Bytes payload;
  } expected[] = {
      {180, {}},
      {184, {1, 2, 3, 4}},
      {185, Bytes(260, 0x77)},
      {193, {0x00, 0x01, 0x23, 0x45, 0x00, 0x10, 0x00, 0x00}},
      // Length and key as the 197 and 198 tables turn them on the way out.
      {197, {0x08, 0x00, 0x00, 0x00, 0x17, 0x9E, 0x3A, 0x5C}},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(r[1 + i][3], expected[i].cmd);
    EXPECT_EQ(Bytes(r[1 + i].begin() + 12, r[1 + i].end()), expected[i].payload) << int(expected[i].cmd);
  }
  const Bytes set = Bytes(r[6].begin() + 12, r[6].end());
  ASSERT_EQ(set.size(), 20u);
  EXPECT_EQ(Bytes(set.begin(), set.begin() + 8), (Bytes{0x14, 0x00, 0x11, 0x11, 0x17, 0x9E, 0x3A, 0x5C}));
  EXPECT_EQ(r[7][3], 195);
  EXPECT_EQ(Bytes(r[8].begin() + 16, r[8].begin() + 20), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST_F(Uploader, IButtonRawWaitsLongerThanTheDefault) {
  // Answers come after 1.5 s: beyond the default 800 ms, within the 5 s of the raw commands.
  Simulator sim(Simulator::Line::Pty, {"delay-cmd=195:1500", "reply=195:0006AABBCCDD"}, 3);
  ToolConnection c(&report_);
  c.SetPortString(sim.uri().c_str());
  ASSERT_TRUE(c.Open());
  ovtcomm_setRetryCnt(c.Handle(), 0);
  uint8_t raw[516] = {};
  EXPECT_TRUE(c.GetIButtonRaw(raw));
  EXPECT_EQ(raw[2], 0xAA);
  EXPECT_EQ(ovtcomm_getTimeout(c.Handle()), 80);
}

TEST_F(Uploader, ClosedConnectionsAndRefusals) {
  ToolConnection c(&report_);
  uint8_t buf[664];
  uint32_t len = sizeof buf;
  EXPECT_FALSE(c.GetToolMemory(buf, &len));
  EXPECT_FALSE(c.Command(1, nullptr, 0, nullptr, nullptr));
  c.SetSourceAddress(5);
  c.SetSourceAddress(16);
  EXPECT_EQ(c.SourceAddress(), 5);
  c.SetDestinationAddress(20);
  EXPECT_EQ(c.DestinationAddress(), 0);

  // A reply longer than the buffer fails and leaves it untouched.
  Simulator sim(Simulator::Line::Pty, {"reply-len=184:261"}, 3);
  c.SetPortString(sim.uri().c_str());
  ASSERT_TRUE(c.Open());
  std::memset(buf, 0xEE, sizeof buf);
  const uint8_t req[4] = {};
  len = sizeof buf;
  EXPECT_FALSE(c.ReadEeprom(req, buf, &len));
  EXPECT_EQ(buf[0], 0xEE);
  // All packs taken: the raw command fails at once and the time-out is back.
  std::vector<DATAPACK> taken;
  for (DATAPACK p; (p = DataPackLock(DATAPACK_MODE_SET)) >= 0;) taken.push_back(p);
  EXPECT_EQ(taken.size(), 32u);
  uint8_t raw[516];
  EXPECT_FALSE(c.GetIButtonRaw(raw));
  EXPECT_EQ(ovtcomm_getTimeout(c.Handle()), 80);
  for (DATAPACK p : taken) DataPackUnlock(p);
  c.Close();
  EXPECT_EQ(requests(sim).size(), 2u);  // connect and the EEPROM read
}

}  // namespace
