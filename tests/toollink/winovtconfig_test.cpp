// The console configuration program as a real process against the simulated tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "certificates/package/ovtfile.h"
#include "tests/toollink/toollink_support.h"
#include "toollink/ovtcfg.h"

namespace {

using qe::test::Simulator;
using qe::test::SyslogListener;

using qe::test::Outcome;
using qe::test::run_program;

const char* const kUsage =
    "ovtcfg: usage\n    -c CONNECTION\n    -i INFO structure\n    -l WLAN structure\n    -d Enable diagnostic\n"
    "    -f Configure ISM (RF868)\n    -x Configure XBee\n    -u Update tool software\n    -s: Tool serial\n"
    "    -r: Read from file\n    -w: Write to file\n    -g LANGUAGE of the diagnostic menu (-d)\n    -? This text\n";

std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))).string();
}

std::vector<uint8_t> bytes_of(const std::string& hex) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// The requests in the simulator's log, as bytes.
std::vector<std::vector<uint8_t>> requests(const Simulator& sim) {
  std::vector<std::vector<uint8_t>> out;
  for (auto& l : sim.log())
    if (l.rfind("5B", 0) == 0) out.push_back(bytes_of(l));
  return out;
}

TEST(WinOvtConfig, OptionStatuses) {
  const std::string missing_dir = temp_path("no-such-dir") + "/ovt_id.bin";
  // A package with an empty data part, which passes its check.
  const std::string package = temp_path("empty.ovt");
  OVT_FILE_HDR h = qe::package::new_header();
  h.usCRC16 = OVTFILE_FIRMWARE_CRC;
  uint8_t header[OVT_FILE_HDR_SIZE];
  qe::package::encode_header(h, header);
  std::ofstream(package, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{}, 0, ""},
      {{"-q"}, 255, kUsage},
      {{"-?"}, 0, kUsage},
      {{"-i", "-?"}, 0, kUsage},  // asked for, the text ends the run
      {{"-i", "extra"}, 255, kUsage},
      {{"-q", "-z"}, 255, std::string(kUsage) + kUsage},  // once per bad option
      {{"-c"}, 255, kUsage},                              // a missing value
      {{"-l"}, 255, "No tool serial given.\n"},
      {{"-u"}, 255, "No tool serial given.\n"},
      {{"-i", "-w", missing_dir}, 2, ""},
      {{"-f", "-r", "/dev/null"}, 255, "Reading ism config failed (end of input)!\n"},
      {{"-u", "-s", "1234", "-r", package}, 255, ""},  // no port to open
      {{"-u", "-s", "1234", "-r", "/dev/null"}, 255, "Invalid package /dev/null: the header is incomplete\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = run_program(c.args);
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.status, c.status) << joined;
    EXPECT_EQ(r.out, c.out) << joined;
  }
  std::remove(package.c_str());
}

TEST(WinOvtConfig, StartUpLogsEveryLevel) {
  SyslogListener syslog;
  const Outcome r = run_program({});
  EXPECT_EQ(r.status, 0);
  const auto got = syslog.receive(200);
  const char* const levels[] = {"EMERG", "ALERT", "CRIT", "ERR", "WARNING", "NOTICE", "INFO", "DEBUG"};
  ASSERT_EQ(got.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(got[i].rfind("<" + std::to_string(8 + i) + ">", 0), 0u) << got[i];
    EXPECT_NE(got[i].find(" SyslogTdApi[" + std::to_string(r.pid) + "]: "), std::string::npos) << got[i];
    EXPECT_NE(got[i].find("]: LOG_" + std::string(levels[i]) + " is logged."), std::string::npos) << got[i];
  }
}

TEST(WinOvtConfig, IdentifyOlderTool) {
  Simulator sim(Simulator::Line::Tcp, {"connect-len=7:84", "connect-len=4:52", "connect-len=2:52"});
  ASSERT_TRUE(sim.running());
  const std::string file = temp_path("ovt_id.bin");
  const std::time_t before = std::time(nullptr);
  const Outcome r = run_program({"-c", sim.uri(), "-i", "-w", file});
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(r.status, 0) << r.out;
  const auto sent = requests(sim);
  ASSERT_EQ(sent.size(), 5u);
  uint16_t session = 0;
  for (int k = 0; k < 3; ++k) {
    const auto& f = sent[k];
    ASSERT_EQ(f.size(), 12u + 52);
    EXPECT_EQ(f[3], 160);
    EXPECT_EQ(f[6] | f[7] << 8, 0);  // the header's session
    const uint16_t s = static_cast<uint16_t>(f[12] | f[13] << 8);
    EXPECT_NE(s, 0);
    if (k == 0) session = s;
    EXPECT_EQ(s, session);  // one session number for all three
    EXPECT_EQ(f[12 + 2], (k == 0 ? 7 : k == 1 ? 4 : 2));
    EXPECT_EQ(f[12 + 10], 2);  // options
    for (int i : {46, 47, 48, 49}) EXPECT_EQ(f[12 + i], 0xFF);
  }
  EXPECT_EQ(sent[3][3], 219);
  EXPECT_EQ(sent[3][12], 104);
  EXPECT_EQ(sent[3][13], 1);
  EXPECT_EQ(sent[3][6] | sent[3][7] << 8, session);
  const auto& time = sent[4];
  ASSERT_EQ(time.size(), 12u + 8);
  EXPECT_EQ(time[3], 41);
  EXPECT_EQ(time[6] | time[7] << 8, session);
  // The local time of the run, in BCD.
  bool run_time = false;
  for (std::time_t t = before; t <= after && !run_time; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    const BT_TOOL_TIME expected = qe::toollink::ovt_tool_time(local);
    run_time = std::memcmp(&expected, time.data() + 12, 8) == 0;
  }
  EXPECT_TRUE(run_time) << qe::test::hex(time.data() + 12, 8);

  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> id((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  ASSERT_EQ(id.size(), 136u);
  const uint8_t head[] = {0x11, 0x22, 0x33, 0x44, '1', '2', '3', '4', '5', '6', '7', '8', 0, 5, 0x0D, 0x03,
                          0x0A, 0x02, 0x03, 0x00};  // masterID as received, ver swapped
  EXPECT_EQ(std::vector<uint8_t>(id.begin(), id.begin() + 20), std::vector<uint8_t>(std::begin(head), std::end(head)));
  for (size_t i = 52; i < 132; ++i) EXPECT_EQ(id[i], 0) << i;
  EXPECT_EQ(std::vector<uint8_t>(id.begin() + 132, id.end()), (std::vector<uint8_t>{3, 0, 0, 0}));
}

// The whole identification file of a tool that answers the full reply.
TEST(WinOvtConfig, IdentificationFileBytes) {
  Simulator sim(Simulator::Line::Tcp, {"subtype=4"});
  ASSERT_TRUE(sim.running());
  const std::string file = temp_path("ovt_id_full.bin");
  const Outcome r = run_program({"-c", sim.uri(), "-i", "-w", file});
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> id((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  std::vector<uint8_t> want(136, 0);
  auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), want.begin() + at); };
  auto text = [&](size_t at, const char* t) { std::memcpy(want.data() + at, t, std::strlen(t)); };
  put(0, {0x11, 0x22, 0x33, 0x44});  // masterID: no table converts it
  text(4, "12345678");
  put(13, {5, 0x0D, 0x03});
  put(16, {0x0A, 0x02, 0x03, 0x00});  // version 3.2 build 10
  text(20, "beta");
  put(27, {7});
  text(28, "Dec 12 2026 21:57:43");
  text(52, "SEQ-0042");
  put(84, {0x00, 0x20, 0x00, 0x00});
  put(92, {0x0F, 0x00, 0x00, 0x00});
  put(100, {0x67, 0x12, 0x00, 0x00});  // serial number 4711
  text(104, "C");
  put(112, {0xA1, 0xA2, 0xA3, 0xA4});  // the feature list is not converted either
  put(128, {0x02, 0x01, 0x04, 0x03});
  put(132, {4, 0, 0, 0});  // the sub-type
  EXPECT_EQ(qe::test::hex(id.data(), id.size()), qe::test::hex(want.data(), want.size()));
}

TEST(WinOvtConfig, IdentifyBadReplies) {
  {
    Simulator sim(Simulator::Line::Tcp, {"reply-len=160:133"});
    const Outcome r = run_program({"-c", sim.uri(), "-i", "-w", "/dev/null"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Connect command failed!\n");
  }
  for (const std::string& sub : {std::string("subtype=9"), std::string("subtype-cmd=255")}) {
    Simulator sim(Simulator::Line::Tcp, {sub});
    const std::string file = temp_path("ovt_id_sub.bin");
    const Outcome r = run_program({"-c", sim.uri(), "-i", "-w", file});
    EXPECT_EQ(r.status, 0) << sub;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> id((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    ASSERT_EQ(id.size(), 136u);
    EXPECT_EQ(std::vector<uint8_t>(id.begin() + 132, id.end()), (std::vector<uint8_t>{0, 0, 0, 0})) << sub;
  }
  const Outcome r = run_program({"-c", std::string(300, '1'), "-i"});
  EXPECT_EQ(r.status, 255);
}

// A peer that, once asked, streams noise and never a frame: the exchanges
// time out as with a silent tool, on either kind of line.
TEST(WinOvtConfig, IdentifyEndsAgainstAStreamingPeer) {
  for (const auto line : {Simulator::Line::Tcp, Simulator::Line::Pty}) {
    const char* const kind = line == Simulator::Line::Tcp ? "tcp" : "pty";
    Simulator sim(line, {"stream=1"});
    ASSERT_TRUE(sim.running()) << kind;
    const Outcome r = run_program({"-c", sim.uri(), "-i", "-w", "/dev/null"}, 60);
    EXPECT_EQ(r.status, 255) << kind;
    EXPECT_EQ(r.out, "Connect command failed!\n") << kind;
  }
}

TEST(WinOvtConfig, DiagnosticMenu) {
  Simulator sim(Simulator::Line::Tcp, {});
  ASSERT_TRUE(sim.running());
  const Outcome r = run_program({"-c", sim.uri(), "-g", "3", "-i", "-d"});  // the last action wins
  EXPECT_EQ(r.status, 0) << r.out;
  const auto sent = requests(sim);
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[2].size(), 12u);
  EXPECT_EQ(sent[2][3], 21);
  EXPECT_EQ(sent[3].size(), 12u);
  EXPECT_EQ(sent[3][3], 1);
  ASSERT_EQ(sent[4].size(), 12u + 104);
  EXPECT_EQ(sent[4][3], 10);
  std::vector<uint8_t> settings(104, 0);
  settings[0] = 104;  // structSize: no table converts it
  settings[5] = 3;    // Language
  settings[7] = 2;    // DateFormat
  settings[8] = 0x06;  // BatteryLowLevel 1750, big-endian
  settings[9] = 0xD6;
  settings[19] = 4;  // ulOptions, big-endian
  EXPECT_EQ(std::vector<uint8_t>(sent[4].begin() + 12, sent[4].end()), settings);
}

TEST(WinOvtConfig, DiagnosticMenuRefusals) {
  const struct {
    std::string directive;
    int status;
    const char* message;
  } cases[] = {{"error=21:1", 251, "DISCARD_QUEUE failed\n"},
               {"error=1:1", 251, "INIT_TOOL failed\n"},
               {"error=10:1", 250, "SET_SYS_SETTINGS failed\n"}};
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Tcp, {c.directive});
    const Outcome r = run_program({"-c", sim.uri(), "-d"});
    EXPECT_EQ(r.status, c.status) << c.directive;
    EXPECT_EQ(r.out, c.message) << c.directive;
  }
  const Outcome r = run_program({"-c", "tcp://127.0.0.1:" + std::to_string(qe::test::closed_port()), "-d"});
  EXPECT_EQ(r.status, 252);
  EXPECT_EQ(r.out, "Connect command failed!\n");
}

TEST(WinOvtConfigClock, BcdRecord) {
  const struct {
    unsigned value;
    uint8_t bcd;
  } digits[] = {{0, 0x00}, {7, 0x07}, {10, 0x10}, {59, 0x59}, {99, 0x99}};
  for (const auto& d : digits) EXPECT_EQ(mkbcd(d.value), d.bcd) << d.value;
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 7;
  t.tm_wday = 4;
  const BT_TOOL_TIME r = qe::toollink::ovt_tool_time(t);
  const uint8_t expected[8] = {0x07, 0x59, 0x23, 0x00, 0x31, 0x12, 0x26, 0x00};
  EXPECT_EQ(std::memcmp(&r, expected, 8), 0);
}

TEST(WinOvtConfigOptions, ConnectionRules) {
  const struct {
    const char* value;
    uint32_t irda, rf_dev, rf;
    int port;
    const char* irda_ip;
    const char* rf_ip;
  } cases[] = {
      {"COM3", ACCU_IRDA_CONN_SERIAL, 0, ACCU_RF_CONN_SERIAL, 3, "", ""},
      {"WLAN10.0.0.7:4001", 0, ACCU_RF_DEV_WLAN, ACCU_RF_CONN_IP, 0, "", "10.0.0.7"},
      {"192.168.0.10:4001", ACCU_IRDA_CONN_IP, 0, ACCU_RF_CONN_IP, 0, "192.168.0.10", "192.168.0.10"},
  };
  for (const auto& c : cases) {
    ST_ACCU_CONNECTION conn{};
    qe::toollink::ovt_parse_connection(c.value, &conn);
    EXPECT_EQ(conn.eIrdaConn, c.irda) << c.value;
    EXPECT_EQ(conn.eRfDev, c.rf_dev) << c.value;
    EXPECT_EQ(conn.eRfConn, c.rf) << c.value;
    EXPECT_EQ(conn.ubIrdaPort, c.port) << c.value;
    EXPECT_STREQ(conn.acIrdaIP, c.irda_ip) << c.value;
    EXPECT_STREQ(conn.acRfIP, c.rf_ip) << c.value;
  }
  ST_ACCU_CONNECTION conn{};
  const std::string long_address(100, 'a');
  qe::toollink::ovt_parse_connection(long_address.c_str(), &conn);
  EXPECT_EQ(std::string(conn.acIrdaIP), std::string(64, 'a'));
}

}  // namespace
