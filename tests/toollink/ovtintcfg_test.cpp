// Radio modules and the tool's WLAN module configured by the console program,
// a real process, against the simulated module or tool on a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/ovtintcfg.h"

namespace {

using qe::test::Outcome;
using qe::test::run_program;
using qe::test::Simulator;
using qe::test::SyslogListener;
using Bytes = std::vector<uint8_t>;

const char* const kKey = "00112233445566778899AABBCCDDEEFF";

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("OVT_XBEE_KEY", kKey, 1); }
  void TearDown() override {
    ::unsetenv("OVT_XBEE_KEY");
    std::remove(path_.c_str());
  }
  template <typename T>
  void write_record(const T& record, size_t size = sizeof(T)) {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(&record), static_cast<long>(size));
  }
  // The commands the module received.
  static std::vector<std::string> commands(const Simulator& sim) {
    std::vector<std::string> out;
    for (auto& l : sim.log())
      if (l.rfind("CMD ", 0) == 0) out.push_back(l.substr(4));
    return out;
  }
  std::string path_ = (std::filesystem::temp_directory_path() / ("rec" + std::to_string(::getpid()))).string();
};

ST_ISM ism(uint32_t channel, uint32_t power) { return {12, 0, channel, power}; }

TEST_F(ModuleTest, Rf868Sequences) {
  const struct {
    uint32_t channel, power;
    std::vector<std::string> sent;
  } cases[] = {
      {1, 3, {"+++", "ATS216=2\\r\\n", "ATS206=8\\r\\n", "ATS200=0\\r\\n", "ATS202=0\\r\\n", "ATO\\r\\n"}},
      {0, 3, {"+++", "ATS216=2\\r\\n", "ATS206=6\\r\\n", "ATS200=0\\r\\n", "ATS202=3\\r\\n", "ATO\\r\\n"}},
      {2, 2, {"+++", "ATS216=2\\r\\n", "ATS206=8\\r\\n", "ATS200=1\\r\\n", "ATS202=0\\r\\n", "ATO\\r\\n"}},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Pty, {"--module", "rf868"});
    ASSERT_TRUE(sim.running());
    write_record(ism(c.channel, c.power));
    const Outcome r = run_program({"-f", "-c", "COM7", "-r", path_});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(commands(sim), c.sent);
  }
}

TEST_F(ModuleTest, Rf868RefusalsOpenNoPort) {
  const struct {
    ST_ISM record;
    std::string out;
  } cases[] = {
      {ism(3, 0), "Base channel 3 out of bounds [0, 3)\n"},
      {ism(static_cast<uint32_t>(-1), 0), "Base channel -1 out of bounds [0, 3)\n"},
      {ism(0, 4), "Power level 4 out of bounds [0, 4)\n"},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Pty, {"--module", "rf868"});
    ASSERT_TRUE(sim.running());
    write_record(c.record);
    const Outcome r = run_program({"-f", "-c", "COM7", "-r", path_});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(commands(sim).empty());
  }
  // A module that answers wrongly, or too short, stops the sequence.
  const struct {
    const char* answer;
    std::string out;
  } replies[] = {{"answer=ATS206:ERR\\r", "set channel: wrong reply received\n"},
                 {"answer=ATS206:E\\r", "could not set channel\n"}};
  for (const auto& c : replies) {
    Simulator sim(Simulator::Line::Pty, {"--module", "rf868", c.answer});
    write_record(ism(0, 0));
    const Outcome r = run_program({"-f", "-c", "COM7", "-r", path_});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(commands(sim).size(), 3u);
  }
}

ST_XBEE xbee(uint8_t channel, uint16_t pan, uint32_t power, uint32_t encryption) {
  ST_XBEE x{};
  x.usStructSize = 16;
  x.ubChannel = channel;
  x.usPanId = pan;
  x.ePower = power;
  x.eEncryption = encryption;
  return x;
}

TEST_F(ModuleTest, XBeeSequences) {
  const std::string key = std::string("ATKY") + kKey + "\\r";
  const struct {
    ST_XBEE record;
    std::vector<std::string> sent;
  } cases[] = {
      {xbee(26, 0x1234, 4, 1),
       {"+++", "ATCH1A\\r", "ATID1234\\r", "ATPL4\\r", "ATEE1\\r", "ATMM2\\r", key, "ATWR\\r", "ATCN\\r"}},
      {xbee(11, 0xFFFE, 0, 0), {"+++", "ATCHB\\r", "ATIDFFFE\\r", "ATPL0\\r", "ATEE0\\r", "ATMM2\\r", "ATWR\\r", "ATCN\\r"}},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Pty, {"--module", "xbee"});
    ASSERT_TRUE(sim.running());
    write_record(c.record);
    const Outcome r = run_program({"-x", "-c", "COM7", "-r", path_});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(commands(sim), c.sent);
  }
}

TEST_F(ModuleTest, XBeeDefaultKeyHasAllItsDigits) {
  ::unsetenv("OVT_XBEE_KEY");
  Simulator sim(Simulator::Line::Pty, {"--module", "xbee"});
  write_record(xbee(12, 1, 1, 1));
  ASSERT_EQ(run_program({"-x", "-c", "COM7", "-r", path_}).status, 0);
  const auto sent = commands(sim);
  ASSERT_EQ(sent.size(), 9u);
  EXPECT_EQ(sent[6].size(), 4 + 32 + 2) << sent[6];
}

TEST_F(ModuleTest, XBeeRefusals) {
  const struct {
    ST_XBEE record;
    const char* key;
    std::string out;
  } cases[] = {
      {xbee(10, 1, 0, 0), kKey, "Channel 10 out of bounds [11, 26]\n"},
      {xbee(27, 1, 0, 0), kKey, "Channel 27 out of bounds [11, 26]\n"},
      {xbee(11, 0xFFFF, 0, 0), kKey, "PAN ID 65535 greater than max 65534\n"},
      {xbee(11, 1, 5, 0), kKey, "Power level 5 out of bounds [0, 5)\n"},
      {xbee(11, 1, 0, 2), kKey, "Encryption mode invalid\n"},
      {xbee(11, 1, 0, 1), "0011", "OVT_XBEE_KEY must be 32 hexadecimal digits\n"},
      {xbee(11, 1, 0, 1), "0011223344556677889900AABBCCDDEG", "OVT_XBEE_KEY must be 32 hexadecimal digits\n"},
  };
  for (const auto& c : cases) {
    ::setenv("OVT_XBEE_KEY", c.key, 1);
    Simulator sim(Simulator::Line::Pty, {"--module", "xbee"});
    write_record(c.record);
    const Outcome r = run_program({"-x", "-c", "COM7", "-r", path_});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(commands(sim).empty());
  }
}

TEST_F(ModuleTest, XBeeWrongReplyStopsTheSequence) {
  Simulator sim(Simulator::Line::Pty, {"--module", "xbee", "answer=ATPL:ERROR\\r"});
  write_record(xbee(26, 0x1234, 4, 1));
  const Outcome r = run_program({"-x", "-c", "COM7", "-r", path_});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "set power: Wrong reply received\n");
  EXPECT_EQ(commands(sim), (std::vector<std::string>{"+++", "ATCH1A\\r", "ATID1234\\r", "ATPL4\\r"}));
}

TEST_F(ModuleTest, XBeeSilentModule) {
  Simulator sim(Simulator::Line::Pty, {"--module", "xbee", "mute=1"});
  write_record(xbee(26, 0x1234, 4, 0));
  const Outcome r = run_program({"-x", "-c", "COM7", "-r", path_});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Could not enter command mode\n");
}

TEST_F(ModuleTest, FailedKeyCommandLogsNoDigit) {
  SyslogListener syslog;
  Simulator sim(Simulator::Line::Pty, {"--module", "xbee", "answer=ATKY:"});
  write_record(xbee(26, 0x1234, 4, 1));
  const Outcome r = run_program({"-x", "-c", "COM7", "-r", path_});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Could not set encryption key\n");
  bool named = false;
  for (auto& m : syslog.receive(200)) {
    EXPECT_EQ(m.find("00112233"), std::string::npos) << m;
    named = named || m.find("PortExecute(ATKY) no reply") != std::string::npos;
  }
  EXPECT_TRUE(named);
}

TEST_F(ModuleTest, XBeeReport) {
  Simulator sim(Simulator::Line::Pty,
                {"--module", "xbee", "answer=ATHV:1944\\r", "answer=ATSH:13A200\\r", "answer=ATSL:4092D6E1\\r",
                 "answer=ATCH:A\\r", "answer=ATID:1234\\r", "answer=ATEE:1\\r", "answer=ATPL:7\\r",
                 "answer=ATMM:2\\r", "answer=ATVL:10E6\\r"});
  const Outcome r = run_program({"-x", "-c", "COM7"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Read XBee module information:\n\nHardware version: 1944\nSerialNo: 13A200 4092D6E1\n"
            "Channel: 10illegal\nPAN Id: 1234\nEncryption: on\nPower: 7illegal\nMAC Mode: 15.4 with ACKs\n"
            "\nDetailed:\n10E6\n");
  EXPECT_EQ(commands(sim), (std::vector<std::string>{"+++", "ATHV\\r", "ATSH\\r", "ATSL\\r", "ATCH\\r", "ATID\\r",
                                                     "ATEE\\r", "ATPL\\r", "ATMM\\r", "ATVL\\r", "ATCN\\r"}));
}

TEST_F(ModuleTest, ShortRecordsAreRefused) {
  const struct {
    const char* action;
    size_t size;
    std::string out;
  } cases[] = {
      {"-f", 0, "Reading ism config failed (end of input)!\n"},
      {"-f", 11, "Reading ism config failed (end of input)!\n"},
      {"-x", 15, "Reading XBee config failed (end of input)!\n"},
      {"-l", 343, "Reading wlan config failed (end of input)!\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(path_, std::ios::binary).write(std::string(c.size, '\0').data(), static_cast<long>(c.size));
    const Outcome r = run_program({c.action, "-c", "COM7", "-s", "12345678", "-r", path_});
    EXPECT_NE(r.status, 0) << c.size;
    EXPECT_EQ(r.out, c.out);
  }
}

// PortExecute in-process on a pseudo-terminal: how answers end.
TEST(PortExecute, AnswerEnds) {
  const struct {
    std::string answer;
    int size;
    int double_end;
    int result;
    std::string reply;
  } cases[] = {
      {"OK\r", 16, 0, 1, "OK\r"},
      {"OK\rrest", 16, 0, 1, "OK\r"},
      {"ab\rc\r\r", 16, 1, 1, "ab\nc\r"},
      {"\rab\r\r", 16, 1, 1, "ab\r"},
      {"abcdef", 4, 0, 1, "abc"},
      {"", 16, 0, -4, ""},
  };
  qe::test::ComPort com(8);
  for (const auto& c : cases) {
    PORT_HANDLE port = INVALID_PORT_HANDLE;
    ASSERT_EQ(port_open(&port, "COM8"), 1);
    ASSERT_TRUE(qe::test::eventually([&] { return port_getStatus(&port) & PORT_STATUS_CONNECTED; }, 2000));
    std::thread far([&] {
      if (com.receive(5, 2000) == "ATX\r\n") com.send(c.answer);
    });
    char reply[16];
    EXPECT_EQ(PortExecute(&port, "ATX\r\n", reply, c.size, 30, c.double_end), c.result) << c.answer;
    far.join();
    EXPECT_EQ(std::string(reply), c.reply);
    port_close(&port);
  }
}

}  // namespace
