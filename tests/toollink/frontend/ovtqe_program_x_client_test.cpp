// WinOvtQeConfig on an Xvfb of the test's own with a real server: Identify is
// clicked through XTEST (xdotool), the boxes are answered through the
// program's event queue, what it shows is read from X (the window's WM_NAME
// through xprop, the windows through xwininfo) and from the server's screen
// copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/object_desc.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/toollink/toollink_support.h"
#include "toollink/datapack.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtchannels.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/ovtqe_wlan.h"
#include "toollink/frontend/settings_file.h"

using namespace qe::test;

namespace {

constexpr auto kBound = std::chrono::seconds(30);
const std::string kCaption = "Virozire DU Zivarurazered v1.5.0.1888";

// The X window named `name` at its start; empty while there is none.
std::string window_named(const std::string& name) {
  const std::string ids = run_output({"xdotool", "search", "--name", "^" + name});
  return ids.substr(0, ids.find('\n'));
}

// WM_NAME of the window, as xprop prints it between its quotes.
std::string title_of(const std::string& id) {
  const std::string out = run_output({"xprop", "-id", id, "WM_NAME"});
  const size_t open = out.find('"'), close = out.rfind('"');
  return open == std::string::npos || close <= open ? std::string() : out.substr(open + 1, close - open - 1);
}

// The windows X shows that carry a name (xwininfo's tree lines with a quoted name).
int named_windows() {
  std::istringstream tree(run_output({"xwininfo", "-root", "-tree"}));
  int n = 0;
  for (std::string line; std::getline(tree, line);)
    n += line.find("0x") != std::string::npos && line.find(" \"") != std::string::npos;
  return n;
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

// Settings of a tool with the full WLAN hardware and the given WLAN record.
void save_wlan_settings(const ST_WLAN& wlan) {
  stParaSave_m = ST_PARA_SAVE{};
  stConnect_m = ST_ACCU_CONNECTION{};
  stConnect_m.eRfDev = ACCU_RF_DEV_WLAN;
  stConnect_m.eRfConn = ACCU_RF_CONN_IP;
  strcpy(stConnect_m.acRfIP, "192.168.245.1");
  stWlan_m = wlan;
  stIsm_m = ST_ISM{};
  stXBee_m = ST_XBEE{0, 0, 4, 0xC007, 21, 0};
  ulCfg_m = 0x202000;
  const int saved = SaveLastSettings();
  ulCfg_m = 0;
  ASSERT_EQ(saved, 0) << OvtGetLastErr();
}

ST_WLAN wlan_record(uint8_t country, uint16_t mode, uint8_t channel) {
  ST_WLAN w{};
  strcpy(w.acSsid, "plant");
  w.sbDhcp = 1;
  w.ucCountry = country;
  w.usWlanMode = mode;
  w.ucChannel = channel;
  w.eTransmitPower = BT_WLAN_TRANS_PWR_HIGHEST;
  w.eRoamingAggressiveness = WLAN_ROAMING_AGGRESS_MEDIUM;
  return w;
}

size_t filled(const uint8_t (&slots)[32]) {
  return size_t(std::count_if(std::begin(slots), std::end(slots), [](uint8_t c) { return c != 0; }));
}

bool enabled(const ST_WLAN& w, uint8_t channel) {
  return std::count(std::begin(w.aubEnabledChannels), std::end(w.aubEnabledChannels), channel) +
             std::count(std::begin(w.aubEnabledChannels2), std::end(w.aubEnabledChannels2), channel) >
         0;
}

// Where X shows the window: its left and top edge on the screen.
bool corner_of(const std::string& id, int& x, int& y) {
  const std::string g = run_output({"xdotool", "getwindowgeometry", "--shell", id});
  const size_t at_x = g.find("\nX="), at_y = g.find("\nY=");
  if (at_x == std::string::npos || at_y == std::string::npos) return false;
  x = std::atoi(g.c_str() + at_x + 3);
  y = std::atoi(g.c_str() + at_y + 3);
  return true;
}

// A spot in the upper part of a form object on the screen: the box as the
// installed form holds it (y upwards from the client area's top edge), placed
// at X's corner of the window, whose top is the client area's. High in the
// box, so that a press path off by a caption's height misses it.
bool spot_of(const std::string& window, int tree, int object, int& x, int& y) {
  qe::Object o{};
  if (qe_get_obj_desc(tree, object, &o) < 0 || !corner_of(window, x, y)) return false;
  x += o.x + o.width / 2;
  y += -(o.y + o.height) + o.height / 4;
  return true;
}

// The program's object of `tree` under the pointer, as the server reports it; -1 none.
int touched_object(pid_t pid, int tree) {
  // The third value is the resource's index, the fourth the tree's number.
  int owner = -1, rsc = -1, shown = -1, object = -1;
  if (qe_get_touched_obj(&owner, nullptr, &rsc, &shown, nullptr, &object, nullptr) == 0) return -1;
  return owner == pid && shown == tree ? object : -1;
}

size_t frames(const Simulator& sim) {
  size_t n = 0;
  for (const auto& l : sim.log()) n += l.rfind("5B", 0) == 0;
  return n;
}

// The window-stack record of the program's window.
bool stack_record(pid_t pid, qe_window_stack_rec* out) {
  const task_entry* table = qe_get_task_table();
  int task = -1;
  for (int i = 1; table && i < qe_get_max_tasks(); ++i)
    if (table[i].pid == pid) task = i;
  std::vector<qe_window_stack_rec> stack(256);
  const int n = qe_get_window_stack(stack.data(), 256, 0);
  for (int i = 0; i < n; ++i)
    if (stack[size_t(i)].word[8] == task) {
      *out = stack[size_t(i)];
      return true;
    }
  return false;
}

class ProgramX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    DataPackInit();
    display_ = unique_display("ovtqex");
    server_ = std::make_unique<ServerGuard>(
        display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}, {"SARVINT9", QE_BINARY_DIR}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_, 20000));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ASSERT_GE(connect_as("frontend_x"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    // The installed form, for the places of its objects.
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/" OVT_RESOURCE), 0);
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    WinUpdateFilePath();
  }
  void TearDown() override {
    for (pid_t p : started_)
      if (waitpid(p, nullptr, WNOHANG) == 0) {
        ::kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("DISPLAY");
    unsetenv("XDG_CONFIG_HOME");
  }
  pid_t start() {
    pid_t pid = start_process({QE_BINARY_DIR "/bin/WinOvtQeConfig"}, {{"QEDISPLAY", display_},
                                                                       {"DISPLAY", xvfb_->display()},
                                                                       {"XDG_CONFIG_HOME", home_.path()},
                                                                       {"TEMP", home_.path()}});
    if (pid > 0) started_.push_back(pid);
    return pid;
  }
  // The program's window once X shows it with its caption.
  std::string program_window() {
    std::string id;
    poll_for([&] { return !(id = window_named(kCaption)).empty(); }, kBound);
    return id;
  }
  // The answer to the box standing over the form, as the user's button.
  static bool answer(pid_t pid, int32_t code) {
    Qe_event e;
    memset(&e, 0xff, sizeof e);
    e.object = code;
    e.flags = 0;
    e.from = qe_getpid();
    return qe_send_task_event_ext(pid, &e) >= 0;
  }
  // The windows of the task of `pid` in the server's stack.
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
  // The user's button once the program shows `windows` windows.
  static bool press(pid_t pid, int32_t code, int windows) {
    return poll_for([&] { return windows_of(pid) == windows; }, kBound) && answer(pid, code);
  }
  // A click (XTEST) on an object of `tree` shown in the X window `window`,
  // once the program shows `windows` windows (the tree's on top). The server
  // names the object at its spot first (it named the window before it placed
  // the pointer by the window's own areas); the spot is taken again while X
  // may still be placing the window.
  static void click(pid_t pid, const std::string& window, int object, int tree = OVT_MAIN_TREE, int windows = 1) {
    int x = 0, y = 0;
    ASSERT_TRUE(poll_for([&] { return windows_of(pid) == windows; }, kBound));
    ASSERT_TRUE(poll_for(
        [&] {
          if (!spot_of(window, tree, object, x, y)) return false;
          run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
          return touched_object(pid, tree) == object;
        },
        kBound))
        << "object " << touched_object(pid, tree) << " at " << x << "," << y;
    run_output({"xdotool", "click", "1"});
  }
  // The X window of a dialog the program opened, by its title.
  static std::string dialog_window(const std::string& title) {
    std::string id;
    poll_for([&] { return !(id = window_named(title)).empty(); }, kBound);
    return id;
  }
  // Ends the program: OK to the box standing over the form when there is
  // one, then CANCEL and Yes to the question.
  void leave(pid_t pid, bool box) {
    if (box) {
      ASSERT_TRUE(press(pid, QE_OK, 2));
    }
    ASSERT_TRUE(press(pid, QE_CANCEL, 1));
    ASSERT_TRUE(press(pid, QE_YES, 2));
    EXPECT_EQ(exit_code(wait_child(pid, 30000)), 0);
  }

  std::unique_ptr<Xvfb> xvfb_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  TempDir home_;
  std::vector<pid_t> started_;
};

// The window's title as X shows it: the caption with the version, then after
// Identify the tool's serial number, or "No tool connected" for a silent tool.
TEST_F(ProgramX, IdentifyNamesTheToolInTheTitle) {
  const struct {
    std::vector<std::string> tool;
    std::string title;
  } cases[] = {
      {{"serial=12345678", "toolconfig=3", "subtype=3"}, kCaption + ": Tool serial: 12345678"},
      {{"mute=1", "silent=1000"}, kCaption + ": No tool connected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Simulator sim(Simulator::Line::Pty, c.tool, 7);
    ASSERT_TRUE(sim.running());
    ASSERT_NO_FATAL_FAILURE(save_serial_settings());
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    const std::string window = program_window();
    ASSERT_FALSE(window.empty()) << "no window of the program";
    EXPECT_EQ(title_of(window), kCaption);
    ASSERT_NO_FATAL_FAILURE(click(pid, window, OVT_IDENTIFY));
    EXPECT_TRUE(poll_for([&] { return frames(sim) > 0; }, kBound)) << "the tool got CONNECT";
    std::string title;
    EXPECT_TRUE(poll_for([&] { return (title = title_of(window)) == c.title; }, kBound)) << title;
    ASSERT_NO_FATAL_FAILURE(leave(pid, true));
  }
}

// Started without settings, OK clicked: the saved file holds the defaults.
TEST_F(ProgramX, OkClickedSavesTheDefaults) {
  const pid_t pid = start();
  const std::string window = program_window();
  ASSERT_FALSE(window.empty());
  ASSERT_NO_FATAL_FAILURE(click(pid, window, QE_OK));
  ASSERT_TRUE(press(pid, QE_YES, 2)) << "the question whether to leave";
  EXPECT_EQ(exit_code(wait_child(pid, 30000)), 0);
  const std::vector<unsigned char> bytes = read_file(WinGetFilePath());
  ST_PARA_SAVE s{};
  ASSERT_TRUE(!bytes.empty() && qe::frontend::parse_settings(bytes.data(), bytes.size(), &s));
  EXPECT_EQ(s.stConnect.eRfDev, uint32_t(ACCU_RF_DEV_LAN));
  EXPECT_EQ(s.stConnect.eRfConn, uint32_t(ACCU_RF_CONN_IP));
  EXPECT_STREQ(s.stConnect.acRfIP, "192.168.245.1");
  EXPECT_EQ(s.stXBee.ePower, uint32_t(ACCU_XBEE_POW_HIGHEST));
  EXPECT_EQ(s.stXBee.usPanId, 0xC007);
  EXPECT_EQ(s.stXBee.ubChannel, 21);
  EXPECT_EQ(s.stXBee.eEncryption, uint32_t(ACCU_XBEE_ENCR_OFF));
  EXPECT_EQ(s.stWlan.eRoamingAggressiveness, uint32_t(WLAN_ROAMING_AGGRESS_MEDIUM));
  EXPECT_EQ(s.stWlan.eTransmitPower, uint32_t(BT_WLAN_TRANS_PWR_HIGHEST));
}

// The server's screen copy of the program's window holds the form: the size
// of the window, the Identify button's face apart from the window's ground.
TEST_F(ProgramX, ScreenCopyShowsTheForm) {
  const pid_t pid = start();
  ASSERT_FALSE(program_window().empty());
  ASSERT_TRUE(poll_for([&] { return windows_of(pid) == 1; }, kBound));
  qe_window_stack_rec shown{};
  ASSERT_TRUE(stack_record(pid, &shown));
  const int32_t* r = shown.word;
  const std::string picture = home_.file("program.bmp");
  ASSERT_EQ(qe_hardcopyA(r[0], r[1], r[2], r[3], 24, picture.c_str()), 0);
  const BmpCopy copy = BmpCopy::read(picture);
  ASSERT_EQ(copy.w, r[2]);
  ASSERT_EQ(copy.h, r[3]);
  // The copy's top is the client area's, as on X.
  qe::Object button{};
  ASSERT_GE(qe_get_obj_desc(OVT_MAIN_TREE, OVT_IDENTIFY, &button), 0);
  const int left = button.x, top = -(button.y + button.height);
  const uint32_t face = copy.at(left + 3, top + 3), ground = copy.at(3, 3);
  EXPECT_NE(face, ground);
  // The face fills the button but for its caption.
  int on_face = 0;
  for (int y = top; y < top + button.height; ++y)
    for (int x = left; x < left + button.width; ++x) on_face += copy.at(x, y) == face;
  EXPECT_GT(on_face, button.width * button.height / 2);
  EXPECT_LT(on_face, button.width * button.height);
  // OK and CANCEL have no text of their own: they show the language's.
  for (int32_t standard : {QE_OK, QE_CANCEL}) {
    SCOPED_TRACE(standard);
    qe::Object b{};
    ASSERT_GE(qe_get_obj_desc(OVT_MAIN_TREE, standard, &b), 0);
    const int bl = b.x, bt = -(b.y + b.height);
    const uint32_t inside = copy.at(bl + b.width - 4, bt + b.height / 2);
    int lettering = 0;
    for (int y = bt + 3; y < bt + b.height - 3; ++y)
      for (int x = bl + 3; x < bl + b.width - 3; ++x) lettering += copy.at(x, y) != inside;
    EXPECT_GT(lettering, 10);
  }
  ASSERT_NO_FATAL_FAILURE(leave(pid, false));
}

// The program hides two of the main register's pages once its window is up
// and redraws the register alone: where their tabs were, and the rest of the
// tab row, show the window again, not the black of a shadow bitmap that
// nothing painted there.
TEST_F(ProgramX, HiddenPagesLeaveTheWindowInTheTabRow) {
  const pid_t pid = start();
  ASSERT_FALSE(program_window().empty());
  ASSERT_TRUE(poll_for([&] { return windows_of(pid) == 1; }, kBound));
  qe_window_stack_rec shown{};
  ASSERT_TRUE(stack_record(pid, &shown));
  const int32_t* r = shown.word;
  qe::Object reg{};
  ASSERT_GE(qe_get_obj_desc(OVT_MAIN_TREE, OVT_MAIN_REGISTER, &reg), 0);
  const int left = reg.x, top = -(reg.y + reg.height);
  // The third tab ("Access point") starts well inside the first 150 pixels.
  const int third = left + 160;
  const std::string picture = home_.file("program.bmp");
  BmpCopy copy;
  // Until the third tab is gone: black (nothing painted) or the window's ground.
  ASSERT_TRUE(poll_for(
      [&] {
        if (qe_hardcopyA(r[0], r[1], r[2], r[3], 24, picture.c_str()) != 0) return false;
        copy = BmpCopy::read(picture);
        if (copy.w != r[2]) return false;
        const uint32_t p = copy.at(third, top + 8);
        return p == 0 || p == copy.at(3, 3);
      },
      kBound));
  int black = 0;
  for (int y = top; y < top + 16; ++y)
    for (int x = third; x < left + reg.width - 4; ++x) black += copy.at(x, y) == 0;
  EXPECT_EQ(black, 0);
  ASSERT_NO_FATAL_FAILURE(leave(pid, false));
}

// A second program on the display ends and leaves X no window of its own.
TEST_F(ProgramX, SecondInstanceShowsNoWindow) {
  const pid_t first = start();
  ASSERT_FALSE(program_window().empty());
  const int shown = named_windows();
  const pid_t second = start();
  EXPECT_EQ(exit_code(wait_child(second, 30000)), 0);
  EXPECT_EQ(named_windows(), shown);
  ASSERT_NO_FATAL_FAILURE(leave(first, false));
}

// The advanced WLAN form and the scan-channel form worked with clicks: each
// opened from its button, each box ticked or unticked by the server, the
// result read from the settings saved after OK on all three forms.
class WlanFormsX : public ProgramX {
 protected:
  // Opens the advanced form from the main form of the started program.
  std::string open_advanced(pid_t pid) {
    const std::string main = program_window();
    EXPECT_FALSE(main.empty());
    if (main.empty()) return main;
    click(pid, main, OVT_ADVANCED);
    return dialog_window("Advanced WLAN settings");
  }
  // OK on the advanced form, on the main form and Yes to leaving: the
  // settings the program saved.
  ST_WLAN confirm_all(pid_t pid, const std::string& advanced) {
    click(pid, advanced, QE_OK, OVT_ADVANCED_TREE, 2);
    click(pid, program_window(), QE_OK);
    EXPECT_TRUE(press(pid, QE_YES, 2)) << "the question whether to leave";
    EXPECT_EQ(exit_code(wait_child(pid, 30000)), 0);
    const std::vector<unsigned char> bytes = read_file(WinGetFilePath());
    ST_PARA_SAVE s{};
    EXPECT_TRUE(!bytes.empty() && qe::frontend::parse_settings(bytes.data(), bytes.size(), &s));
    return s.stWlan;
  }
};

// Japan, all modes, customised channels without a stored list: the scan form
// offers all 33 channels ticked, and OK stores them in both arrays.
TEST_F(WlanFormsX, CustomizedChannelsOfJapanConfirmed) {
  ASSERT_NO_FATAL_FAILURE(save_wlan_settings(wlan_record(BT_WLAN_COUNTRY_JAPAN, 0x7F, 255)));
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  const std::string advanced = open_advanced(pid);
  ASSERT_FALSE(advanced.empty()) << "no advanced form";
  ASSERT_NO_FATAL_FAILURE(click(pid, advanced, OVT_ADV_CHANNELS_BUTTON, OVT_ADVANCED_TREE, 2));
  const std::string scan = dialog_window("Scanned channels");
  ASSERT_FALSE(scan.empty()) << "no scan-channel form";
  ASSERT_NO_FATAL_FAILURE(click(pid, scan, QE_OK, OVT_CHANNELS_TREE, 3));
  const ST_WLAN w = confirm_all(pid, advanced);
  EXPECT_EQ(w.ucChannel, 255);
  EXPECT_EQ(filled(w.aubEnabledChannels), 32u);
  EXPECT_EQ(filled(w.aubEnabledChannels2), 1u);
}

// The last ticked U-NII box unticked by a click is ticked again, with the
// stop message standing over the form until it is answered.
TEST_F(WlanFormsX, LastUniiBoxClickedStaysTicked) {
  ASSERT_NO_FATAL_FAILURE(save_wlan_settings(wlan_record(BT_WLAN_COUNTRY_USA, 0x0F, 0)));
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  const std::string advanced = open_advanced(pid);
  ASSERT_FALSE(advanced.empty()) << "no advanced form";
  ASSERT_NO_FATAL_FAILURE(click(pid, advanced, OVT_ADV_UNII1, OVT_ADVANCED_TREE, 2));
  ASSERT_TRUE(press(pid, QE_OK, 3)) << "the message";
  const ST_WLAN w = confirm_all(pid, advanced);
  EXPECT_EQ(w.usWlanMode, 0x0F) << "U-NII-1 kept";
}

// The last ticked channel of a band, unticked by a click on the scan-channel
// form, is ticked again with its message.
TEST_F(WlanFormsX, LastChannelOfABandClickedStaysTicked) {
  ST_WLAN record = wlan_record(BT_WLAN_COUNTRY_USA, 0x0F, 255);
  const uint8_t channels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 48};  // U-NII-1 holds 48 alone
  std::copy(std::begin(channels), std::end(channels), record.aubEnabledChannels);
  ASSERT_NO_FATAL_FAILURE(save_wlan_settings(record));
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  const std::string advanced = open_advanced(pid);
  ASSERT_FALSE(advanced.empty()) << "no advanced form";
  ASSERT_NO_FATAL_FAILURE(click(pid, advanced, OVT_ADV_CHANNELS_BUTTON, OVT_ADVANCED_TREE, 2));
  const std::string scan = dialog_window("Scanned channels");
  ASSERT_FALSE(scan.empty()) << "no scan-channel form";
  ASSERT_NO_FATAL_FAILURE(click(pid, scan, 96, OVT_CHANNELS_TREE, 3));  // channel 48
  ASSERT_TRUE(press(pid, QE_OK, 4)) << "the message";
  ASSERT_NO_FATAL_FAILURE(click(pid, scan, QE_OK, OVT_CHANNELS_TREE, 3));
  const ST_WLAN w = confirm_all(pid, advanced);
  EXPECT_TRUE(enabled(w, 48));
  EXPECT_FALSE(enabled(w, 36));
  EXPECT_TRUE(enabled(w, 1));
}

}  // namespace
