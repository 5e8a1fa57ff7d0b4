// QeVisu as a real program against a real server on the memory display: it
// starts a project, opens its main window and ends when that is asked to close.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

// The server's headers before the client's API.
#include "tests/tools/QeClock/property_recorder.h"
#include "library/Sarvint9.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/images/bitmap.h"
#include "library/objects/windows.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/tools/QeVisu/visu_fixture.h"

namespace {

using namespace std::chrono_literals;

class VisuProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = qe::test::unique_display("qevisu");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(qe::test::connect_as("visu_tester"), 1);
    ASSERT_TRUE(qe::test::write_plant(dir_, "visu_program_client_test"));
  }
  void TearDown() override {
    if (visu_ > 0) {
      kill(visu_, SIGKILL);
      qe::test::wait_child(visu_, 10000);
    }
    qe_deinit_appl();
    qe_set_displayname("");
    qe_free_shared_memory("GUI_Variables");
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }

  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeVisu"};
    argv.insert(argv.end(), args.begin(), args.end());
    visu_ = qe::test::start_process(argv,
                                    {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR},
                                     {"USER_PATH", dir_.file("user")}},
                                    dir_.file("log.txt"));
    ASSERT_GT(visu_, 0);
  }
  std::string log() { return qe::test::slurp(dir_.file("log.txt")); }
  static int gui_long(const char* name) {
    if (hmi_init_gui_variables() != 0) return -1;
    hmi_value v{};
    v.s32 = -1;
    hmi_gui_get_value(name, &v);
    return v.s32;
  }
  // The viewer's window of `tree` in the server's window stack: words 0..3
  // its place, 9 its resource.
  bool visu_window(int tree, qe_window_stack_rec* found) {
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    const int task = qe_is_task(visu_);
    for (int i = 0; i < n; ++i)
      if (task >= 0 && recs[i].word[8] == task && recs[i].word[5] == tree && recs[i].word[2] > 0) {
        *found = recs[i];
        return true;
      }
    return false;
  }
  // An object event as the server would send it for a press in the viewer's window.
  int press(const qe_window_stack_rec& window, int tree, int object) {
    Qe_event ev{};
    ev.rsc = window.word[9];
    ev.tree = tree;
    ev.object = object;
    ev.from = getpid();
    return qe_send_task_event_ext(visu_, &ev);
  }
  std::string screen_copy(const std::string& name) {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file(name);
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    const std::vector<unsigned char> bytes = qe::test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t visu_ = -1;
};

TEST_F(VisuProgram, OpensTheMainWindowAndEndsWithIt) {
  visu_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeVisu", dir_.file("Plant")},
                                  {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR},
                                   {"USER_PATH", dir_.file("user")}},
                                  dir_.file("log.txt"));
  ASSERT_GT(visu_, 0);
  // The viewer mirrors its windows in the GUI variables.
  auto count = [] {
    if (hmi_init_gui_variables() != 0) return -1;
    hmi_value n{};
    hmi_gui_get_value("HMI.WindowCount", &n);
    return static_cast<int>(n.s32);
  };
  ASSERT_TRUE(qe::test::poll_for([&] { return count() == 1; }, 30s)) << qe::test::slurp(dir_.file("log.txt"));
  hmi_value window{};
  window.s32 = -1;
  hmi_gui_get_value("HMI.Window0", &window);
  EXPECT_EQ(window.s32, 0);
  ASSERT_GE(qe_send_task_event(visu_, -8), 0);  // the close box
  const int status = qe::test::wait_child(visu_, 30000);
  visu_ = -1;
  EXPECT_EQ(qe::test::exit_code(status), 0);
}

TEST_F(VisuProgram, RunsThePlant) {
  start({dir_.file("Plant")});
  ASSERT_TRUE(qe::test::poll_for([&] { return gui_long("HMI.WindowCount") == 1; }, 30s)) << log();
  qe_window_stack_rec main{};
  ASSERT_TRUE(qe::test::poll_for([&] { return visu_window(qe::test::kPlantMain, &main); }, 30s)) << log();

  // The generator moves its text and slider: a later screen copy differs.
  const std::string first = screen_copy("first.png");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(qe::test::poll_for([&] {
    const std::string later = screen_copy("later.png");
    return !later.empty() && later != first;
  }, 30s));

  // "Details" opens the second window; a second process sees it mirrored.
  ASSERT_GE(press(main, qe::test::kPlantMain, qe::test::kDetailsButton), 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return gui_long("HMI.WindowCount") == 2; }, 30s)) << log();
  EXPECT_EQ(gui_long("HMI.Window1"), qe::test::kPlantDetails);
  qe_window_stack_rec details{};
  ASSERT_TRUE(qe::test::poll_for([&] { return visu_window(qe::test::kPlantDetails, &details); }, 30s));

  // Its "Back" returns to Main.
  ASSERT_GE(press(details, qe::test::kPlantDetails, qe::test::kBackButton), 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return gui_long("HMI.WindowCount") == 1; }, 30s)) << log();

  // The close box of Main ends the viewer.
  ASSERT_GE(press(main, qe::test::kPlantMain, -8), 0);
  const int status = qe::test::wait_child(visu_, 30000);
  visu_ = -1;
  EXPECT_EQ(qe::test::exit_code(status), 0) << log();
}

// A server that records every message box's text (one "dialog <text>" line
// in the test's folder) in place of the installed one.
QE_CHILD(visu_record_server) { qe::test::run_recording_server(false); }

class VisuStartMessage : public VisuProgram, protected qe::test::FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    setenv("QE_RECORD_FILE", dir_.file("record").c_str(), 1);
    ASSERT_TRUE(start_session("visumsg", "visu_record_server", "visu_tester"));
    VisuProgram::display_ = FixtureSession::display_;
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_TRUE(qe::test::write_plant(dir_, "visu_program_client_test"));
  }
  void TearDown() override {
    if (visu_ > 0) {
      kill(visu_, SIGKILL);
      qe::test::wait_child(visu_, 10000);
    }
    stop_session();
    qe_set_displayname("");
    qe_free_shared_memory("GUI_Variables");
    unsetenv("QE_RECORD_FILE");
    unsetenv("USER_PATH");
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const std::string& l : qe::test::read_lines(dir_.file("record")))
      if (l.rfind("dialog ", 0) == 0) out.push_back(l.substr(7));
    return out;
  }
};

TEST_F(VisuStartMessage, StartsThatCannotRunEndWithOne) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int dialog_tree;  // the start dialog to cancel first, -1 none
    const char* text;
    size_t boxes;  // before it, the library's own report of a failed call
  };
  const Case cases[] = {
      {"a resource that cannot be opened", {"Nowhere"}, -1, "Can't open Nowhere", 2},
      {"the start dialog cancelled", {}, 5, "No resource or project specified!", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.file("record").c_str());
    start(c.args);
    qe_window_stack_rec dialog{};
    if (c.dialog_tree != -1) {
      ASSERT_TRUE(qe::test::poll_for([&] { return visu_window(c.dialog_tree, &dialog); }, 30s)) << log();
      ASSERT_GE(press(dialog, c.dialog_tree, -2), 0);
    }
    // The last message box says why; OK ends each box, and the viewer after it.
    int status = -1;
    EXPECT_TRUE(qe::test::poll_for([&] {
      qe_send_task_event(visu_, -3);
      return waitpid(visu_, &status, WNOHANG) == visu_;
    }, 30s)) << log();
    ASSERT_EQ(boxes().size(), c.boxes) << ::testing::PrintToString(boxes());
    EXPECT_EQ(boxes().back(), c.text);
    visu_ = -1;
    EXPECT_EQ(qe::test::exit_code(status), 1) << log();
  }
}

}  // namespace
