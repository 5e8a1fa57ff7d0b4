// The program WinOvtQeConfig against a real server (memory display): its
// answers come as the user's buttons would, through its event queue; what it
// keeps is read back from the settings file it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "tests/server/protocol_lines.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/toollink/frontend/ovtqe_server.h"
#include "tests/toollink/toollink_support.h"
#include "toollink/datapack.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/settings_file.h"

using namespace qe::test;

namespace {

constexpr auto kBound = std::chrono::seconds(30);

class Program : public OvtQeServer {
 protected:
  void SetUp() override {
    DataPackInit();
    ASSERT_NO_FATAL_FAILURE(start_server("ovtqeprog", "frontend_driver", false, server_args()));
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    WinUpdateFilePath();
  }
  void TearDown() override {
    for (pid_t p : started_)
      if (waitpid(p, nullptr, WNOHANG) == 0) {
        ::kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
    OvtQeServer::TearDown();
    unsetenv("XDG_CONFIG_HOME");
  }
  virtual std::vector<std::string> server_args() const { return {}; }
  // QE_OVTQE_PROGRAM runs another build of the program, such as one with
  // AddressSanitizer, against this build's server.
  virtual std::string program() const {
    const char* other = getenv("QE_OVTQE_PROGRAM");
    return other && *other ? other : QE_BINARY_DIR "/bin/WinOvtQeConfig";
  }

  pid_t start(const std::vector<std::string>& options = {}, std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> argv{program()};
    argv.insert(argv.end(), options.begin(), options.end());
    env.insert(env.end(), {{"QEDISPLAY", display_}, {"XDG_CONFIG_HOME", home_.path()}, {"TEMP", home_.path()}});
    pid_t pid = start_process(argv, env);
    if (pid > 0) started_.push_back(pid);
    return pid;
  }

  // The windows of the task of `pid`.
  static int windows_of(pid_t pid) {
    const task_entry* table = qe_get_task_table();
    int task = -1;
    for (int i = 1; table && i < qe_get_max_tasks(); ++i)
      if (table[i].pid == pid) task = i;
    if (task < 0) return 0;
    std::vector<qe_window_stack_rec> stack(256);
    const int n = qe_get_window_stack(stack.data(), 256, 0);
    int mine = 0;
    for (int i = 0; i < n; ++i) mine += stack[size_t(i)].word[8] == task;
    return mine;
  }

  // The user's button in the program's top window, once it has `windows`.
  static bool press(pid_t pid, int32_t code, int windows) {
    if (!poll_for([&] { return windows_of(pid) >= windows; }, kBound)) return false;
    Qe_event e;
    memset(&e, 0xff, sizeof e);
    e.object = code;
    e.flags = 0;
    e.from = qe_getpid();
    return qe_send_task_event_ext(pid, &e) >= 0;
  }

  static int ended(pid_t pid) { return exit_code(wait_child(pid, 30000)); }

  std::string settings() const { return WinGetFilePath(); }

  bool saved(ST_PARA_SAVE* out) const {
    const std::vector<unsigned char> bytes = read_file(settings());
    return !bytes.empty() && qe::frontend::parse_settings(bytes.data(), bytes.size(), out);
  }

  TempDir home_;
  std::vector<pid_t> started_;
};

TEST_F(Program, OkWithoutSettingsSavesTheDefaults) {
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(press(pid, QE_OK, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2)) << "the question whether to leave";
  EXPECT_EQ(ended(pid), 0);
  ST_PARA_SAVE s{};
  ASSERT_TRUE(saved(&s));
  EXPECT_EQ(s.stConnect.eRfDev, uint32_t(ACCU_RF_DEV_LAN));
  EXPECT_EQ(s.stConnect.eRfConn, uint32_t(ACCU_RF_CONN_IP));
  EXPECT_STREQ(s.stConnect.acRfIP, "192.168.245.1");
  EXPECT_EQ(s.stXBee.ePower, uint32_t(ACCU_XBEE_POW_HIGHEST));
  EXPECT_EQ(s.stXBee.usPanId, 0xC007);
  EXPECT_EQ(s.stXBee.ubChannel, 21);
  EXPECT_EQ(s.stXBee.eEncryption, uint32_t(ACCU_XBEE_ENCR_OFF));
  EXPECT_EQ(s.stWlan.eRoamingAggressiveness, uint32_t(WLAN_ROAMING_AGGRESS_MEDIUM));
  EXPECT_EQ(s.stWlan.eTransmitPower, uint32_t(BT_WLAN_TRANS_PWR_HIGHEST));
  EXPECT_EQ(s.stWlan.ucTransport, 0);

  // Unchanged records: the file stays as it is.
  struct stat before {};
  ASSERT_EQ(stat(settings().c_str(), &before), 0);
  const std::vector<unsigned char> bytes = read_file(settings());
  const pid_t again = start();
  ASSERT_TRUE(press(again, QE_OK, 1));
  ASSERT_TRUE(press(again, QE_YES, 2));
  EXPECT_EQ(ended(again), 0);
  struct stat after {};
  ASSERT_EQ(stat(settings().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not written again";
  EXPECT_EQ(read_file(settings()), bytes);
}

// The program takes its resources from the installation it lies in: here a
// copy of it in the build's installation without OVT_V6 (the folders and the
// other resources linked into a folder of the test's own).
class ProgramWithoutForm : public Program {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path install = install_.path();
    fs::create_directories(install / "RSC");
    fs::create_directories(install / "BIN32");
    for (const fs::directory_entry& e : fs::directory_iterator(QE_BINARY_DIR))
      if (e.path().filename() != "RSC") fs::create_symlink(e.path(), install / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(QE_BINARY_DIR "/RSC"))
      if (e.path().stem() != OVT_RESOURCE) fs::create_symlink(e.path(), install / "RSC" / e.path().filename());
    fs::copy_file(Program::program(), program());
    // The client library it finds beside itself.
    for (const fs::directory_entry& e : fs::directory_iterator(QE_BINARY_DIR "/bin"))
      if (e.path().filename().string().rfind("libqe_zer6.so", 0) == 0)
        fs::create_symlink(e.path(), install / "BIN32" / e.path().filename());
    Program::SetUp();
  }
  std::string program() const override { return install_.file("BIN32/WinOvtQeConfig"); }
  TempDir install_;
};

// Without OVT_V6 the program shows nothing, saves nothing and ends with 0.
TEST_F(ProgramWithoutForm, EndsQuietly) {
  std::vector<qe_window_stack_rec> stack(256);
  const int shown = qe_get_window_stack(stack.data(), 256, 0);
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ended(pid), 0);
  EXPECT_EQ(qe_get_window_stack(stack.data(), 256, 0), shown);
  EXPECT_FALSE(file_exists(settings()));
}

// The server keeps the API protocol of every task of the display.
class TracedProgram : public Program {
 protected:
  std::vector<std::string> server_args() const override { return {"-proto"}; }
  // The text lines of the protocol since the last call.
  static std::vector<std::string> protocol_texts() {
    std::vector<std::string> texts;
    for (const ProtoRecord& r : saved_profile())
      if (r.kind == qe::kTraceLine) texts.emplace_back(r.text.begin(), r.text.end());
    return texts;
  }
  // The text the static address field was given last in a run with
  // `options`, from the protocol (saving it ends it: once a test).
  std::string address_field_text(const std::vector<std::string>& options) {
    stParaSave_m = ST_PARA_SAVE{};
    stConnect_m = ST_ACCU_CONNECTION{};
    stConnect_m.eRfDev = ACCU_RF_DEV_LAN;
    stConnect_m.eRfConn = ACCU_RF_CONN_IP;
    strcpy(stConnect_m.acRfIP, "192.168.245.1");
    stWlan_m = ST_WLAN{};
    stWlan_m.ulIp = 0xC0A8000A;
    stWlan_m.ulNetmask = 0xFFFFFF00;
    stIsm_m = ST_ISM{};
    stXBee_m = ST_XBEE{0, 0, 4, 0xC007, 21, 0};
    EXPECT_EQ(SaveLastSettings(), 0) << OvtGetLastErr();
    const pid_t pid = start(options);
    EXPECT_TRUE(press(pid, QE_CANCEL, 1));
    EXPECT_TRUE(press(pid, QE_YES, 2));
    EXPECT_EQ(ended(pid), 0);
    const std::string call = "qe_set_text(" + std::to_string(OVT_MAIN_TREE) + "," + std::to_string(OVT_IP_FIELD) + ",\"";
    std::string last = "(none)";
    for (const std::string& t : protocol_texts()) {
      if (t.rfind(call, 0) == 0) last = t.substr(call.size(), t.find('"', call.size()) - call.size());
    }
    return last;
  }
};

// The clear-IP option empties the static address once the settings are in
// the form; "-clearip" turns it off and the field keeps the address.
TEST_F(TracedProgram, ClearIpOptionEmptiesTheStaticAddress) { EXPECT_EQ(address_field_text({}), ""); }
TEST_F(TracedProgram, ClearIpArgumentKeepsTheStaticAddress) {
  EXPECT_EQ(address_field_text({"-clearip"}), "192.168.0.10");
}

// The program's calls as its protocol shows them: the default PAN id goes
// into object 58 as "c007".
TEST_F(TracedProgram, PanIdIsWrittenIntoItsField) {
  const pid_t pid = start();
  ASSERT_TRUE(press(pid, QE_OK, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2));
  EXPECT_EQ(ended(pid), 0);
  const std::vector<std::string> texts = protocol_texts();
  const std::string call = "qe_set_text(" + std::to_string(OVT_MAIN_TREE) + "," + std::to_string(OVT_XBEE_PAN_FIELD) +
                           ",\"c007\"";
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(call, 0) == 0; }))
      << texts.size() << " lines, none begins " << call;
}

// Settings out of every range, texts without their terminators: the form
// comes up with its fall-backs and the program ends as always.
TEST_F(Program, DamagedSettingsStillGiveTheForm) {
  stParaSave_m = ST_PARA_SAVE{};
  stConnect_m = ST_ACCU_CONNECTION{};
  stConnect_m.eRfDev = 9;
  memset(stConnect_m.acRfIP, 'A', sizeof stConnect_m.acRfIP);
  stWlan_m = ST_WLAN{};
  stWlan_m.eSecurity = 99;
  memset(stWlan_m.acSsid, 'B', sizeof stWlan_m.acSsid);
  memset(stWlan_m.acKey, 'C', sizeof stWlan_m.acKey);
  memset(stWlan_m.acUser, 'D', sizeof stWlan_m.acUser);
  memset(stWlan_m.acHostname, 'E', sizeof stWlan_m.acHostname);
  stIsm_m = ST_ISM{};
  stXBee_m = ST_XBEE{0, 0, 7, 0xFFFF, 40, 0};
  ASSERT_EQ(SaveLastSettings(), 0) << OvtGetLastErr();
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(press(pid, QE_CANCEL, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2));
  EXPECT_EQ(ended(pid), 0);
}

TEST_F(Program, ForcedTransportIsSaved) {
  const pid_t pid = start({"-tcp", "-udp"});
  ASSERT_TRUE(press(pid, QE_OK, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2));
  EXPECT_EQ(ended(pid), 0);
  ST_PARA_SAVE s{};
  ASSERT_TRUE(saved(&s));
  EXPECT_EQ(s.stWlan.ucTransport, 1);
}

TEST_F(Program, NoKeepsItRunningAndCancelKeepsTheFile) {
  const pid_t pid = start();
  ASSERT_TRUE(press(pid, QE_CANCEL, 1));
  ASSERT_TRUE(press(pid, QE_NO, 2));
  // Back in the form: the question is gone, the program is still there.
  ASSERT_TRUE(poll_for([&] { return windows_of(pid) == 1; }, kBound));
  ASSERT_TRUE(press(pid, QE_CANCEL, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2));
  EXPECT_EQ(ended(pid), 0);
  EXPECT_FALSE(file_exists(settings())) << "CANCEL saves nothing";
}

TEST_F(Program, SecondInstanceEndsWithoutAWindow) {
  const pid_t first = start();
  ASSERT_TRUE(poll_for([&] { return windows_of(first) >= 1; }, kBound));
  const pid_t second = start();
  EXPECT_EQ(ended(second), 0);
  EXPECT_EQ(windows_of(first), 1);
  ASSERT_TRUE(press(first, QE_CANCEL, 1));
  ASSERT_TRUE(press(first, QE_YES, 2));
  EXPECT_EQ(ended(first), 0);
}

TEST_F(Program, OkWithAFaultStaysAndSavesNothing) {
  // WLAN without an SSID: the emptied address may pass, this fault may not.
  stParaSave_m = ST_PARA_SAVE{};
  stConnect_m = ST_ACCU_CONNECTION{};
  stConnect_m.eRfDev = ACCU_RF_DEV_WLAN;
  stConnect_m.eRfConn = ACCU_RF_CONN_IP;
  strcpy(stConnect_m.acRfIP, "192.168.245.1");
  stWlan_m = ST_WLAN{};
  stWlan_m.ulIp = 0xC0A8000A;
  stWlan_m.ulNetmask = 0xFFFFFF00;
  stIsm_m = ST_ISM{};
  stXBee_m = ST_XBEE{0, 0, 4, 0xC007, 21, 0};
  ASSERT_EQ(SaveLastSettings(), 0) << OvtGetLastErr();
  const std::vector<unsigned char> bytes = read_file(settings());
  const pid_t pid = start();
  ASSERT_TRUE(press(pid, QE_OK, 1));
  // The fault's message, then the form again.
  ASSERT_TRUE(press(pid, QE_OK, 2));
  ASSERT_TRUE(poll_for([&] { return windows_of(pid) == 1; }, kBound));
  ASSERT_TRUE(press(pid, QE_CANCEL, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2));
  EXPECT_EQ(ended(pid), 0);
  EXPECT_EQ(read_file(settings()), bytes);
}

// Settings whose IRDA side is the serial COM7.
void save_serial_settings() {
  stParaSave_m = ST_PARA_SAVE{};
  stConnect_m = ST_ACCU_CONNECTION{};
  stConnect_m.eIrdaConn = ACCU_IRDA_CONN_SERIAL;
  stConnect_m.ubIrdaPort = 7;
  stConnect_m.eRfDev = ACCU_RF_DEV_LAN;
  stConnect_m.eRfConn = ACCU_RF_CONN_IP;
  strcpy(stConnect_m.acRfIP, "192.168.245.1");
  stWlan_m = ST_WLAN{};
  stWlan_m.sbDhcp = 1;
  stIsm_m = ST_ISM{};
  stXBee_m = ST_XBEE{0, 0, 4, 0xC007, 21, 0};
  ASSERT_EQ(SaveLastSettings(), 0) << OvtGetLastErr();
}

// The processes `pid` started and waits for.
std::string children_of(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  const std::vector<unsigned char> bytes = read_file(path);
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

size_t frames(const Simulator& sim) {
  size_t n = 0;
  for (const auto& l : sim.log()) n += l.rfind("5B", 0) == 0;
  return n;
}

TEST_F(Program, IdentifyButtonReachesTheTool) {
  Simulator sim(Simulator::Line::Pty, {"serial=12345678", "toolconfig=3", "subtype=3"}, 7);
  ASSERT_TRUE(sim.running());
  save_serial_settings();
  const pid_t pid = start();
  ASSERT_TRUE(press(pid, OVT_IDENTIFY, 1));
  EXPECT_TRUE(poll_for([&] { return frames(sim) > 0; }, kBound)) << "the tool got CONNECT";
  // Identified: the simulated tool's WLAN hardware is none the form knows,
  // which it reports once the console program has ended.
  ASSERT_TRUE(poll_for([&] { return children_of(pid).empty() && windows_of(pid) == 2; }, kBound));
  ASSERT_TRUE(press(pid, QE_OK, 2));
  ASSERT_TRUE(poll_for([&] { return windows_of(pid) == 1; }, kBound));
  ASSERT_TRUE(press(pid, QE_CANCEL, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2));
  EXPECT_EQ(ended(pid), 0);
}

TEST_F(Program, SilentToolIsReported) {
  Simulator sim(Simulator::Line::Pty, {"mute=1", "silent=1000"}, 7);
  ASSERT_TRUE(sim.running());
  save_serial_settings();
  const pid_t pid = start();
  ASSERT_TRUE(press(pid, OVT_IDENTIFY, 1));
  // "No Tool online!" over the form, once the console program has ended.
  ASSERT_TRUE(poll_for([&] { return children_of(pid).empty() && windows_of(pid) == 2; }, kBound));
  ASSERT_TRUE(press(pid, QE_OK, 2));
  ASSERT_TRUE(poll_for([&] { return windows_of(pid) == 1; }, kBound));
  ASSERT_TRUE(press(pid, QE_CANCEL, 1));
  ASSERT_TRUE(press(pid, QE_YES, 2));
  EXPECT_EQ(ended(pid), 0);
}

}  // namespace
