// The tool actions against a real server on the memory display: the console
// program's output shown live in a list, the tool information, identifying
// with the real WinOvtConfig and the simulated tool on a pseudo-terminal
// mapped as COM7, and the serial port lists.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "certificates/package/ovtfile.h"
#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "tests/server/server_support.h"
#include "tests/support/file_selector.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/toollink/frontend/list_entries.h"
#include "tests/toollink/toollink_support.h"
#include "platform/serial.h"
#include "toollink/frontend/console_run.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/tool_actions.h"

using namespace qe::test;
using namespace qe::frontend;

namespace {

std::vector<std::string> list_lines(int tree, int list) {
  std::vector<std::string> out;
  int count = 0;
  char** lines = qe_get_textlistA(tree, list, &count);
  for (int i = 0; lines && i < count; ++i) out.emplace_back(lines[i] ? lines[i] : "");
  if (lines) qe_free_list(lines, count);
  return out;
}

std::string caption_of(int tree) {
  char buffer[512] = "";
  qe_get_captionA(tree, -1, buffer);
  return buffer;
}

class ActionsOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("home");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("frontend_actions"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    ASSERT_GE(qe_rs_creatA("actions"), 0);
    // The main window is tree 0: the actions write its caption.
    main_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_EQ(main_, 0);
    list_ = qe_obj_insert(main_, 6, 0, -1, 0, -1, -1);
    ASSERT_GE(list_, 0);
    setenv("TEMP", temp_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TEMP");
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  bool temp_empty() const { return std::filesystem::is_empty(temp_.path()); }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  TempDir temp_;
  int main_ = -1, list_ = -1;
};

// A stream of `bytes` as a program writes them.
FILE* stream_of(const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  if (write(fds[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) return nullptr;
  close(fds[1]);
  return fdopen(fds[0], "r");
}

TEST_F(ActionsOnServer, StreamShownInLinesOfTheWidth) {
  const struct {
    const char* name;
    std::string bytes;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"long line continues",
       std::string(130, 'x') + "\n",
       60,
       {std::string(60, 'x'), "> " + std::string(58, 'x'), "> " + std::string(12, 'x')}},
      {"control bytes dropped, CR LF one break", "ab\x01\x1b" "c\r\n\r\n\tlast", 60, {"abc", "last"}},
      {"width above 255 is 255", std::string(1000, 'y'), 400,
       {std::string(255, 'y'), "> " + std::string(253, 'y'), "> " + std::string(253, 'y'),
        "> " + std::string(239, 'y')}},
  };
  for (const auto& c : cases) {
    FILE* f = stream_of(c.bytes);
    ASSERT_NE(f, nullptr);
    QeShowStream(main_, list_, f, c.width, QE_SHOW_STREAM_EMPTY);
    fclose(f);
    EXPECT_EQ(list_lines(main_, list_), c.lines) << c.name;
  }
  // Without the empty flag the output goes on below.
  FILE* f = stream_of("more\n");
  ASSERT_NE(f, nullptr);
  QeShowStream(main_, list_, f, 60, 0);
  fclose(f);
  EXPECT_EQ(list_lines(main_, list_).back(), "more");
}

TEST_F(ActionsOnServer, ToolInformation) {
  COMM_CONNECT_R t{};
  t.masterID = 4711;
  memcpy(t.toolSerial, "123456789", 9);
  memset(t.buildDate, 'd', sizeof t.buildDate);
  t.toolConfig = 0x03;
  t.ver.unVer.stVer = {7, 1, 2};
  memcpy(t.ver.suffix, "beta", 4);
  OvtShowToolInfo(main_, list_, &t);
  const std::vector<std::string> expected = {"Master Id\t4711",
                                             "Tool serial\t123456789",
                                             "Port type\tIRDA",
                                             "Build date\t" + std::string(24, 'd'),
                                             "Version\t2.01.07beta",
                                             "Configuration\t",
                                             "\tTOOL_CFG_IRDA",
                                             "\tTOOL_CFG_WLAN"};
  EXPECT_EQ(list_lines(main_, list_), expected);
  EXPECT_EQ(caption_of(main_), "Virozire DU Zivarurazered v1.5.0.1888: Tool serial: 123456789");
  EXPECT_EQ(ulCfg_m, 0x03u);
}

void queue_answer(int32_t code);

TEST_F(ActionsOnServer, IdentifyThroughTheConsoleProgram) {
  Simulator sim(Simulator::Line::Pty, {"serial=12345678", "toolconfig=3", "subtype=3"}, 7);
  ASSERT_TRUE(sim.running());
  ST_ACCU_CONNECTION c{};
  c.eIrdaConn = ACCU_IRDA_CONN_SERIAL;
  c.ubIrdaPort = 7;
  ST_WLAN wlan{};
  COMM_CONNECT_R tool{};
  EnSubToolType_m = 0;
  ASSERT_EQ(OvtUpdateToolInfo(&c, &wlan, &tool), 1);
  EXPECT_EQ(EnSubToolType_m, 3);
  EXPECT_EQ(field_text(tool.toolSerial, sizeof tool.toolSerial), "12345678");
  EXPECT_EQ(wlan.usSupportedWlanStandards, 0x0F);
  EXPECT_TRUE(temp_empty());
  // The simulated tool's WLAN hardware is none the main form knows: the mask
  // says so and the user confirms.
  queue_answer(QE_OK);
  OvtShowToolInfo(main_, list_, &tool);
  EXPECT_EQ(qe_test_event(QE_OK), 0);
  const std::vector<std::string> lines = list_lines(main_, list_);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("Master Id\t", 0), 0u);
  EXPECT_EQ(lines[1], "Tool serial\t12345678");
  EXPECT_EQ(lines[5], "Configuration\t");
  EXPECT_EQ(lines[6], "\tTOOL_CFG_IRDA");
  EXPECT_EQ(caption_of(main_), "Virozire DU Zivarurazered v1.5.0.1888: Tool serial: 12345678");
}

TEST_F(ActionsOnServer, SilentToolIsNoTool) {
  Simulator sim(Simulator::Line::Pty, {"mute=1", "silent=1000"}, 7);
  ASSERT_TRUE(sim.running());
  ST_ACCU_CONNECTION c{};
  c.eIrdaConn = ACCU_IRDA_CONN_SERIAL;
  c.ubIrdaPort = 7;
  ST_WLAN wlan{};
  COMM_CONNECT_R tool{};
  memset(&tool, 0x5A, sizeof tool);
  EXPECT_NE(OvtUpdateToolInfo(&c, &wlan, &tool), 1);
  EXPECT_EQ(caption_of(main_), "Virozire DU Zivarurazered v1.5.0.1888: No tool connected");
  const COMM_CONNECT_R zero{};
  EXPECT_EQ(memcmp(&tool, &zero, sizeof tool), 0);
  EXPECT_TRUE(temp_empty());

  ST_ACCU_CONNECTION none{};
  EXPECT_EQ(OvtUpdateToolInfo(&none, &wlan, &tool), -2);
  EXPECT_STREQ(OvtGetLastErr(), "No suitable connection type found!");
}


// Queues the answer a box of this process takes next, as a second process
// would: the user's button.
void queue_answer(int32_t code) {
  Qe_event e;
  memset(&e, 0xff, sizeof e);
  e.object = code;
  e.flags = 0;
  e.from = qe_getpid();
  ASSERT_GE(qe_send_task_event_ext(qe_getpid(), &e), 0);
}

ST_WLAN wlan_record() {
  ST_WLAN w{};
  strcpy(w.acSsid, "net");
  strcpy(w.acKey, "secret");
  strcpy(w.acUser, "user");
  strcpy(w.acHostname, "tool1");
  w.eSecurity = 1;
  w.ulIp = 0xC0A8000A;
  w.ulNetmask = 0xFFFFFF00;
  w.ulGateway = 0xC0A80001;
  return w;
}

TEST_F(ActionsOnServer, ConfigureWlanAfterTheUserTakesTheTool) {
  ST_ACCU_CONNECTION c{};
  c.eIrdaConn = ACCU_IRDA_CONN_SERIAL;
  c.ubIrdaPort = 7;
  const ST_WLAN w = wlan_record();
  {
    Simulator sim(Simulator::Line::Pty, {"serial=12345678", "toolconfig=3", "wlantype=1", "wlantypeex=0"}, 7);
    ASSERT_TRUE(sim.running());
    ulCfg_m = 0;
    queue_answer(QE_YES);
    EXPECT_EQ(OvtConfigureWlan(&c, &w), 0) << OvtGetLastErr();
    size_t frames = 0;
    for (const auto& l : sim.log()) frames += l.rfind("5B", 0) == 0;
    EXPECT_GT(frames, 2u) << "identified, then configured";
    EXPECT_TRUE(temp_empty());
  }
  {
    // No WLAN hardware: the stop message, and nothing is configured.
    Simulator sim(Simulator::Line::Pty, {"serial=12345678", "toolconfig=1", "wlantype=0", "wlantypeex=0"}, 7);
    ASSERT_TRUE(sim.running());
    queue_answer(QE_YES);
    queue_answer(QE_CANCEL);
    EXPECT_EQ(OvtConfigureWlan(&c, &w), -6);
    EXPECT_TRUE(temp_empty());
  }
  {
    // Declined.
    Simulator sim(Simulator::Line::Pty, {"serial=12345678", "toolconfig=3", "wlantype=1", "wlantypeex=0"}, 7);
    ASSERT_TRUE(sim.running());
    queue_answer(QE_NO);
    EXPECT_EQ(OvtConfigureWlan(&c, &w), -6);
  }
  ST_ACCU_CONNECTION rf_only{};
  rf_only.eRfConn = ACCU_RF_CONN_SERIAL;
  rf_only.ubRfPort = 4;
  EXPECT_EQ(OvtConfigureWlan(&rf_only, &w), -2);
  EXPECT_STREQ(OvtGetLastErr(), "No IRDA connection type selected!");
}

TEST_F(ActionsOnServer, DiagnosticsRetriedWithoutTheLanguage) {
  // An address of the loopback of this test's own, port 4001 as the front end appends it.
  const std::string address = "127.0.0." + std::to_string(2 + getpid() % 250);
  Simulator sim(Simulator::Line::Tcp, {"--listen", address + ":4001", "error=1:1"});
  ASSERT_TRUE(sim.running());
  ST_ACCU_CONNECTION c{};
  c.eIrdaConn = ACCU_IRDA_CONN_IP;
  snprintf(c.acIrdaIP, sizeof c.acIrdaIP, "%s", address.c_str());
  EXPECT_EQ(OvtEnableDiag(&c), -5);
  EXPECT_STREQ(OvtGetLastErr(), "INIT_TOOL failed");
}


QE_CHILD(actions_selector) {
  if (connect_as("VarnokMan") < 1) return 40;
  answer_selector(selector_slot(argc, argv), std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

// Answers OK for the test (argv[0] its pid, argv[1] its task) once two of its
// windows are up: the progress box and a message over it.
QE_CHILD(press_ok_on_message) {
  if (argc < 2 || connect_as("answerer") < 1) return 40;
  const int32_t pid = std::atoi(argv[0]), task = std::atoi(argv[1]);
  const auto windows = [&] {
    std::vector<qe_window_stack_rec> stack(256);
    const int n = qe_get_window_stack(stack.data(), 256, 0);
    int mine = 0;
    for (int i = 0; i < n; ++i) mine += stack[size_t(i)].word[8] == task;
    return mine;
  };
  const bool up = poll_for([&] { return windows() >= 2; }, std::chrono::seconds(30));
  Qe_event e;
  memset(&e, 0xff, sizeof e);
  e.object = QE_OK;
  e.flags = 0;
  e.from = qe_getpid();
  const int sent = up ? qe_send_task_event_ext(pid, &e) : -1;
  qe_deinit_appl();
  return up && sent >= 0 ? 0 : 41;
}

// A package as the format lays it out: `length` data bytes in the header,
// `extra` bytes more behind them.
std::vector<uint8_t> package(uint32_t length, size_t extra) {
  std::vector<uint8_t> p(108, 0);
  memcpy(p.data(), "OVT0", 4);
  memcpy(p.data() + 4, "1.2.3", 5);
  memcpy(p.data() + 36, "Dec 14 2026", 11);
  for (int i = 0; i < 4; ++i) p[size_t(100 + i)] = uint8_t(length >> (8 * i));
  std::vector<uint8_t> data(length);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 251);
  const uint16_t crc = qe::package::package_crc16(0x2000, data.data(), data.size());
  p[104] = uint8_t(crc);
  p[105] = uint8_t(crc >> 8);
  p.insert(p.end(), data.begin(), data.end());
  p.insert(p.end(), extra, 0xEE);
  return p;
}

// The selector is a program the server starts from its PATH: the stand-in first.
class UploadOnServer : public ActionsOnServer {
 protected:
  void SetUp() override {
    path_ = std::make_unique<PathFront>(dir_.file("bin"));
    ActionsOnServer::SetUp();
  }
  void TearDown() override {
    ActionsOnServer::TearDown();
    path_.reset();
  }
  void choose(const std::string& file) {
    ASSERT_TRUE(install_selector(dir_.file("bin"), display_, dir_.path(), file, "actions_selector"));
  }
  TempDir dir_;
  std::unique_ptr<PathFront> path_;
};

TEST_F(UploadOnServer, PackageCopiedToItsDataLengthAndSent) {
  const std::string address = "127.0.0." + std::to_string(2 + getpid() % 250);
  ST_ACCU_CONNECTION c{};
  c.eIrdaConn = ACCU_IRDA_CONN_IP;
  snprintf(c.acIrdaIP, sizeof c.acIrdaIP, "%s", address.c_str());
  const std::string file = dir_.file("tool.ovt");
  {
    Simulator sim(Simulator::Line::Tcp, {"--listen", address + ":4001", "serial=12345678"});
    ASSERT_TRUE(sim.running());
    ASSERT_TRUE(write_file(file, package(1023, 50)));
    choose(file);
    queue_answer(QE_YES);
    EXPECT_EQ(OvtSoftwareUpdate(&c, main_, list_, OVT_FILE_SOFTWARE), 0) << OvtGetLastErr();
    std::vector<int> commands;
    for (const auto& l : sim.log())
      if (l.rfind("5B", 0) == 0 && l.size() >= 8) commands.push_back(std::stoi(l.substr(6, 2), nullptr, 16));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 165), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 166), 2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 167), 1);
    EXPECT_FALSE(list_lines(main_, list_).empty()) << "the console's output is shown";
    EXPECT_TRUE(temp_empty());
  }
}

TEST_F(UploadOnServer, PackageWithoutDataIsRefused) {
  const std::string address = "127.0.0." + std::to_string(2 + getpid() % 250);
  ST_ACCU_CONNECTION c{};
  c.eIrdaConn = ACCU_IRDA_CONN_IP;
  snprintf(c.acIrdaIP, sizeof c.acIrdaIP, "%s", address.c_str());
  const std::string file = dir_.file("empty.ovt");
  Simulator sim(Simulator::Line::Tcp, {"--listen", address + ":4001", "serial=12345678"});
  ASSERT_TRUE(sim.running());
  ASSERT_TRUE(write_file(file, package(0, 10)));
  choose(file);
  queue_answer(QE_YES);
  const pid_t answerer =
      spawn_child("press_ok_on_message", {std::to_string(getpid()), std::to_string(qe_get_task_table_id())});
  ASSERT_GT(answerer, 0);
  EXPECT_EQ(OvtSoftwareUpdate(&c, main_, list_, OVT_FILE_SOFTWARE), -1);
  EXPECT_STREQ(OvtGetLastErr(), "Error preparing file.");
  EXPECT_EQ(exit_code(wait_child(answerer, 30000)), 0);
  EXPECT_TRUE(temp_empty());
  for (const auto& l : sim.log())
    if (l.rfind("5B", 0) == 0 && l.size() >= 8) EXPECT_NE(l.substr(6, 2), "A5") << "no upload begins";
}

// The port lists' entries.
std::vector<std::pair<std::string, int32_t>> entries(int tree, int object) { return qe::test::list_entries(tree, object); }

TEST_F(ActionsOnServer, PortListsHoldTheFreePorts) {
  // The main form's switches 11, 12, 34, 35 and port lists 14 and 36.
  for (int number = list_ + 1; number <= 36; ++number) {
    const int type = number == 14 || number == 36 ? 8 : number == 11 || number == 12 || number == 34 || number == 35 ? 5 : 1;
    ASSERT_EQ(qe_obj_insert(main_, type, 0, -1, 0, -1, -1), number);
  }
  ComPort com7(7);
  const std::string missing = temp_.file("none");
  std::string table;
  for (int n = 1; n <= 4; ++n) table += "COM" + std::to_string(n) + "=" + missing + std::to_string(n) + ",";
  const char* with_com7 = getenv("QE_SERIAL_PORTS");
  ASSERT_NE(with_com7, nullptr);
  setenv("QE_SERIAL_PORTS", (table + with_com7).c_str(), 1);
  stConnect_m.eIrdaConn = ACCU_IRDA_CONN_SERIAL;
  WinPopulateComPorts(main_);
  for (int list : {OVT_IRDA_PORT_LIST, OVT_RF_PORT_LIST}) {
    const auto e = entries(main_, list);
    ASSERT_FALSE(e.empty()) << list;
    EXPECT_EQ(std::count(e.begin(), e.end(), std::make_pair(std::string("COM7"), int32_t(6))), 1) << list;
    for (const auto& [name, value] : e) EXPECT_NE(name, "COM1") << list;
  }
  EXPECT_EQ(stConnect_m.eIrdaConn, uint32_t(ACCU_IRDA_CONN_SERIAL));

  // No port at all: "NONE", the serial switches give way and cannot be chosen.
  setenv("QE_SERIAL_PORTS", (table + "COM7=" + missing + "7").c_str(), 1);
  for (const auto& port : qe::platform::serial_port_table())
    if (port.number != 7 && (port.number < 1 || port.number > 4))
      GTEST_SKIP() << "this machine has serial ports of its own";
  qe_set_switch(main_, 12, 1);
  WinPopulateComPorts(main_);
  for (int list : {OVT_IRDA_PORT_LIST, OVT_RF_PORT_LIST})
    EXPECT_EQ(entries(main_, list), (std::vector<std::pair<std::string, int32_t>>{{"NONE", 0}})) << list;
  EXPECT_EQ(stConnect_m.eIrdaConn, uint32_t(ACCU_IRDA_CONN_NONE));
  EXPECT_GT(qe_get_switch(main_, 11), 0);
  for (int object : {12, 14, 35, 36}) EXPECT_EQ(qe_get_handling(main_, object) & QE_SELECTABLE, 0) << object;
}


TEST_F(ActionsOnServer, RadioModuleReadAndChecked) {
  Simulator sim(Simulator::Line::Pty,
                {"--module", "xbee", "answer=ATHV:1944\\r", "answer=ATSH:13A200\\r", "answer=ATSL:4092D6E1\\r",
                 "answer=ATCH:A\\r", "answer=ATID:1234\\r", "answer=ATEE:1\\r", "answer=ATPL:7\\r",
                 "answer=ATMM:2\\r", "answer=ATVL:10E6\\r"},
                4);
  ASSERT_TRUE(sim.running());
  ST_ACCU_CONNECTION c{};
  c.eRfConn = ACCU_RF_CONN_SERIAL;
  c.ubRfPort = 4;
  EXPECT_EQ(OvtShowXBeeInfo(&c, main_, list_), 0);
  const std::vector<std::string> shown = {"Read XBee module information:",
                                          "Hardware version: 1944",
                                          "SerialNo: 13A200 4092D6E1",
                                          "Channel: 10illegal",
                                          "PAN Id: 1234",
                                          "Encryption: on",
                                          "Power: 7illegal",
                                          "MAC Mode: 15.4 with ACKs",
                                          "Detailed:",
                                          "10E6"};
  EXPECT_EQ(list_lines(main_, list_), shown);

  // From the last line up: the illegal power (OK, then keep it: NO), the
  // encryption that differs (take it: YES); channel and PAN id are the same.
  ST_XBEE x{0, 0, 4, 0x1234, 10, 0};
  for (int32_t answer : {QE_OK, QE_NO, QE_YES}) queue_answer(answer);
  OvtCheckXBeeInfo(&x, main_, list_);
  EXPECT_EQ(x.eEncryption, 1u);
  EXPECT_EQ(x.ePower, 4u);
  EXPECT_EQ(x.ubChannel, 10);
  EXPECT_EQ(x.usPanId, 0x1234);
}

TEST_F(ActionsOnServer, RadioModuleChecksAskBeforeChanging) {
  const struct {
    const char* name;
    const char* lines;
    std::vector<int32_t> answers;
    ST_XBEE expected;
  } cases[] = {
      {"illegal channel to the default", "Channel: 27", {QE_OK, QE_YES}, {0, 0, 4, 0x1234, 21, 0}},
      {"illegal channel kept", "Channel: 27", {QE_OK, QE_NO}, {0, 0, 4, 0x1234, 15, 0}},
      {"channel 10 is legal here", "Channel: 10", {QE_YES}, {0, 0, 4, 0x1234, 10, 0}},
      {"power by its name", "Power: high", {QE_YES}, {0, 0, 3, 0x1234, 15, 0}},
      {"PAN id past the range", "PAN id: FFFF", {QE_OK, QE_YES}, {0, 0, 4, 0xC007, 15, 0}},
      // The console program writes "PAN Id: ".
      {"PAN id as the console writes it", "PAN Id: 00AB", {QE_YES}, {0, 0, 4, 0x00AB, 15, 0}},
      {"bottom line first", "Channel: 12\nPower: low", {QE_NO, QE_YES}, {0, 0, 4, 0x1234, 12, 0}},
      {"other lines skipped", "MAC Mode: 15.4\nChannel: 15\nPower: highest", {}, {0, 0, 4, 0x1234, 15, 0}},
  };
  for (const auto& c : cases) {
    qe_set_listA(main_, list_, c.lines, -1, 0, nullptr, 1);
    ST_XBEE x{0, 0, 4, 0x1234, 15, 0};
    for (int32_t answer : c.answers) queue_answer(answer);
    OvtCheckXBeeInfo(&x, main_, list_);
    EXPECT_EQ(x.ubChannel, c.expected.ubChannel) << c.name;
    EXPECT_EQ(x.ePower, c.expected.ePower) << c.name;
    EXPECT_EQ(x.usPanId, c.expected.usPanId) << c.name;
    EXPECT_EQ(x.eEncryption, c.expected.eEncryption) << c.name;
  }
}

}  // namespace
