// The demonstration client, unchanged, works its panel on another display:
// Sarvint9 for display B on an Xvfb of the test's own, QeLinkC starting
// qe_demo for each session, QeLinkS for B. What B shows is read through B's
// own screen copy by a test client of B, pointer and keys go in at B through
// XTEST, and the same panel run straight on B is the picture to match.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/server/server_support.h"
#include "tests/support/xvfb.h"
#include "tools/demo/demo_panel.h"
namespace qe::link::test {
namespace {

using namespace qe::demo;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;  // the Xvfb's screen
constexpr int kLeft = (kScreenWidth - kPanelWidth) / 2, kTop = (kScreenHeight - kPanelHeight) / 2;
constexpr int kSafetyMs = 30000;  // a safety net only; steps go by sequence

std::string demo_binary() { return QE_BINARY_DIR "/bin/qe_demo"; }

// A client of display argv[1]: B's screen copy of the box argv[2..5] into
// the file argv[0]. Ends with 0 when the copy was written.
QE_CHILD(station_copy) {
  ::setenv("QEDISPLAY", argv[1], 1);
  std::vector<char*> words{const_cast<char*>("stationcopy"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  const int r = qe_hardcopyA(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), 24,
                             argv[0]);
  qe_deinit_appl();
  return r == 0 ? 0 : 3;
}

class DemoOverStation : public QeLinkCProgram {
 protected:
  DemoOverStation() : station_display_(qe::test::unique_display("lkd")) {}

  void SetUp() override {
    QeLinkCProgram::SetUp();
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb";
    // qe_demo takes the X server from QeLinkC's environment, xdotool from ours.
    ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
    server_ = std::make_unique<qe::test::ServerGuard>(
        station_display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_.display()}});
    ASSERT_TRUE(station_.open(station_display_));
  }
  void TearDown() override {
    for (pid_t p : {links_, direct_})
      if (p > 0 && ::kill(p, 0) == 0) {
        ::kill(p, SIGKILL);
        qe::test::wait_child(p, 5000);
      }
    QeLinkCProgram::TearDown();
    server_.reset();
    ::unsetenv("DISPLAY");
  }

  // QeLinkC with "-e qe_demo", then QeLinkS for B.
  void start_link() {
    port_ = free_port();
    linkc_ = start({"-port=" + std::to_string(port_), "-display=" + display_, "-e", demo_binary()});
    ASSERT_TRUE(eventually([&] {
      const int fd = connect_to(port_);
      if (fd < 0) return false;
      ::close(fd);
      return true;
    }));
    links_log_ = dir_.file("qelinks.log");
    links_ = qe::test::start_process(
        {QE_BINARY_DIR "/bin/QeLinkS", "-host=127.0.0.1", "-port=" + std::to_string(port_), "-nomsg", "-debug", "-user=u",
         "-password=right"},
        {{"QEDISPLAY", station_display_}, {"SARVINT9", install_.path()}, {"USER_PATH", dir_.path()},
         {"DISPLAY", xvfb_.display()}},
        links_log_);
    ASSERT_GT(links_, 0);
  }

  // B's copy of a box of the panel, empty when none could be taken. The
  // server counts y from the screen's bottom.
  std::vector<uint8_t> copy(const PanelBox& box) {
    const std::string file = dir_.file("copy" + std::to_string(++copies_) + ".bmp");
    const pid_t c = qe::test::spawn_child(
        "station_copy", {file, station_display_, std::to_string(kLeft + box.x),
                         std::to_string(kScreenHeight - (kTop + box.top + box.height)), std::to_string(box.width),
                         std::to_string(box.height)});
    if (qe::test::exit_code(qe::test::wait_child(c, kSafetyMs)) != 0) return {};
    return qe::test::read_file(file);
  }
  // The box once it shows something other than `before` and two copies in a
  // row agree (a program reports a change before B has drawn it).
  std::vector<uint8_t> changed_copy(const PanelBox& box, const std::vector<uint8_t>& before) {
    std::vector<uint8_t> last;
    eventually([&] {
      const std::vector<uint8_t> now = copy(box);
      const bool settled = !now.empty() && now != before && now == last;
      last = now;
      return settled;
    });
    return last;
  }

  static void click(const PanelBox& box, int x) {
    qe::test::run_output({"xdotool", "mousemove", "--sync", std::to_string(kLeft + box.x + x),
                          std::to_string(kTop + box.top + box.height / 2)});
    qe::test::run_output({"xdotool", "click", "1"});
  }
  // The panel's X window, 0 while there is none.
  unsigned long panel_window() {
    const std::string tree = qe::test::run_output({"xwininfo", "-display", xvfb_.display(), "-root", "-tree"});
    std::smatch m;
    if (!std::regex_search(tree, m, std::regex(std::string("(0x[0-9a-f]+) \"") + kCaption + "\""))) return 0;
    return std::stoul(m[1], nullptr, 16);
  }
  bool said(const std::string& file, const std::string& text) {
    return eventually([&] { return slurp(file).find(text) != std::string::npos; });
  }
  static std::string status_line(const std::string& text) { return "qe_demo: status \"" + text + "\""; }

  qe::test::Xvfb xvfb_;
  std::string station_display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  qe::test::AreaView station_;
  qe::test::TempDir install_;
  long port_ = 0;
  pid_t linkc_ = -1, links_ = -1, direct_ = -1;
  std::string links_log_;
  int copies_ = 0;
};

TEST_F(DemoOverStation, ThePanelAppearsAsOnItsOwnDisplayAndTheStationsInputReachesTheClient) {
  const PanelBox whole{0, 0, kPanelWidth, kPanelHeight};
  ASSERT_NO_FATAL_FAILURE(start_link());
  ASSERT_TRUE(said(log(), "waiting for the panel's events")) << slurp(log()) << slurp(links_log_);
  EXPECT_NE(slurp(log()).find("a window on X11"), std::string::npos) << slurp(log());

  // Its resource files came into the station's cache.
  const std::string cache = dir_.path() + "/USER/" + station_display_ + "/REMOTE/127.0.0.1/";
  EXPECT_FALSE(qe::test::read_file(cache + kPanelName + ".rsc").empty()) << slurp(links_log_);
  const std::vector<uint8_t> linked = changed_copy(whole, {});
  ASSERT_FALSE(linked.empty());

  // The button pressed and "42" typed into the field at B reach qe_demo.
  click(kButtonBox, kButtonBox.width / 2);
  EXPECT_TRUE(said(log(), status_line("Pump started: button pressed 1 time."))) << slurp(log());
  click(kFieldBox, kFieldBox.width - 6);
  qe::test::run_output({"xdotool", "key", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
  qe::test::run_output({"xdotool", "type", "42"});
  qe::test::run_output({"xdotool", "key", "Return"});
  EXPECT_TRUE(said(log(), status_line("Set point entered: 42"))) << slurp(log());

  // Closed at B, the panel ends qe_demo.
  unsigned long window = 0;
  ASSERT_TRUE(eventually([&] { return (window = panel_window()) != 0; }));
  ASSERT_TRUE(qe::test::send_wm_close(xvfb_.display(), window));
  EXPECT_TRUE(said(log(), "qe_demo: window closed (event -8)")) << slurp(log());
  EXPECT_TRUE(eventually([&] { return panel_window() == 0; }));
  for (pid_t* p : {&links_, &linkc_}) {
    ::kill(*p, SIGKILL);
    qe::test::wait_child(*p, kSafetyMs);
    *p = -1;
  }

  // The same program straight on B draws the same pixels over its window.
  const std::string direct_log = dir_.file("direct.log");
  direct_ = qe::test::start_process({demo_binary()}, {{"QEDISPLAY", station_display_}, {"DISPLAY", xvfb_.display()}},
                                    direct_log);
  ASSERT_TRUE(said(direct_log, "waiting for the panel's events")) << slurp(direct_log) << server_->output();
  std::vector<uint8_t> direct;
  EXPECT_TRUE(eventually([&] { return (direct = copy(whole)) == linked; }))
      << "the panel over the link and on B differ (" << linked.size() << " and " << direct.size() << " bytes)";
  ASSERT_TRUE(eventually([&] { return (window = panel_window()) != 0; }));
  ASSERT_TRUE(qe::test::send_wm_close(xvfb_.display(), window));
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(direct_, kSafetyMs)), 0) << slurp(direct_log);
  direct_ = -1;
}

// The text qe_demo sets in answer to a press shows in B's next copy. The
// panel's close ends qe_demo, which leaves with deinit_appl: QeLinkC ends a
// session only for a client that died (its supervision) and QeLinkS only on
// QeLinkC's kill or its idle timer, which a station program's Rshutdown
// starts; neither follows from a proxy's departure, so both stay.
TEST_F(DemoOverStation, TheAnswerShowsAtTheStation) {
  ASSERT_NO_FATAL_FAILURE(start_link());
  ASSERT_TRUE(said(log(), "waiting for the panel's events")) << slurp(log()) << slurp(links_log_);
  const std::vector<uint8_t> ready = changed_copy(kStatusBox, {});
  ASSERT_FALSE(ready.empty());
  click(kButtonBox, kButtonBox.width / 2);
  ASSERT_TRUE(said(log(), status_line("Pump started: button pressed 1 time."))) << slurp(log());
  EXPECT_NE(changed_copy(kStatusBox, ready), ready) << slurp(links_log_);
}

}  // namespace
}  // namespace qe::link::test
