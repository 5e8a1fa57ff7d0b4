// QeVisu on an X server (an Xvfb of the test's own) with input through XTEST:
// the plant's main window appears with the task name as its caption, its
// generator's text changes between two screen copies, a click on "Details"
// shows the second window (after the password, when it asks for one), and a
// value typed into the input dialog is written when it lies within its limits.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/tools/QeVisu/visu_fixture.h"
#include "tests/tools/QeVisu/visu_x_fixture.h"

namespace qe::test {
namespace {

using std::chrono::seconds;
constexpr seconds kBound{30};

class VisuOnX : public VisuOnXTest {
 protected:
  VisuOnX() : VisuOnXTest("qvx", "visu_x") {}
  std::vector<unsigned char> screen() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("screen.png");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return read_file(path);
  }
  // Starts the viewer on the plant and waits until its main window is drawn
  // and refreshing (two screen copies differ).
  void start(bool guarded) {
    ASSERT_TRUE(write_plant(dir_, "visu_x_client_test", guarded));
    visu_ = start_process({QE_BINARY_DIR "/bin/QeVisu", dir_.file("Plant")},
                          {{"QEDISPLAY", display_},
                           {"DISPLAY", xvfb_->display()},
                           {"SARVINT9", QE_BINARY_DIR},
                           {"USER_PATH", dir_.file("user")}},
                          dir_.file("log.txt"));
    ASSERT_GT(visu_, 0);
    // The task name is the caption of the first window.
    ASSERT_TRUE(poll_for([] { return x_window_named("Tank farm"); }, kBound)) << log();
    const std::vector<unsigned char> first = screen();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(poll_for([&] {
      const std::vector<unsigned char> later = screen();
      return !later.empty() && later != first;
    }, kBound));
  }
  // Clicks the middle of an object: its box in the form from the upper left
  // of the main window's X client area.
  void click(const int (&box)[4]) {
    const XBox w = x_window("Tank farm");
    ASSERT_TRUE(w.found());
    run_output({"xdotool", "mousemove", std::to_string(w.left + box[0] + box[2] / 2),
                std::to_string(w.top + box[1] + box[3] / 2), "click", "1"});
  }
  void click_details() { click(kDetailsBox); }
  // The server's copy of an X window's area.
  std::vector<unsigned char> copy_of(const std::string& title) {
    const XBox b = x_window(title);
    if (!b.found()) return {};
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    const std::string path = dir_.file("window.png");
    std::remove(path.c_str());
    // The server counts y from the bottom.
    if (qe_hardcopyA(b.left, sh - b.top - b.height, b.width, b.height, 24, path.c_str()) != 0) return {};
    return read_file(path);
  }
};

TEST_F(VisuOnX, MainWindowLivesAndDetailsOpens) {
  start(false);
  EXPECT_FALSE(x_window_named("Details"));
  click_details();
  EXPECT_TRUE(poll_for([] { return x_window_named("Details"); }, kBound)) << log();
}

TEST_F(VisuOnX, PasswordBeforeDetails) {
  start(true);
  click_details();
  ASSERT_TRUE(poll_for([] { return x_window_named("Password"); }, kBound)) << log();
  // A wrong one: once its keys are drawn, Return empties the field and the
  // mark complains; the dialog stays.
  std::vector<unsigned char> empty;
  ASSERT_TRUE(poll_for([&] {
    empty = copy_of("Password");
    return !empty.empty();
  }, kBound));
  run_output({"xdotool", "type", "--delay", "60", "99"});
  std::vector<unsigned char> typed;
  ASSERT_TRUE(poll_for([&] {
    typed = copy_of("Password");
    return !typed.empty() && typed != empty;
  }, kBound));
  run_output({"xdotool", "key", "Return"});
  ASSERT_TRUE(poll_for([&] {
    const std::vector<unsigned char> now = copy_of("Password");
    return !now.empty() && now != typed;
  }, kBound));
  EXPECT_TRUE(x_window_named("Password"));
  EXPECT_FALSE(x_window_named("Details"));
  // The right one opens the window.
  run_output({"xdotool", "type", "--delay", "60", "1234"});
  run_output({"xdotool", "key", "Return"});
  EXPECT_TRUE(poll_for([] { return x_window_named("Details"); }, kBound)) << log();
  EXPECT_FALSE(x_window_named("Password"));
}

// The setpoint's input dialog with limits 0..100 (value 50), open and drawn,
// with the viewer's local and GUI variables as this process sees them.
class VisuInput : public VisuOnX {
 protected:
  void TearDown() override {
    // The tables outlive the processes (machine-wide, as the runtime names
    // them): the next test's viewer starts afresh.
    if (project_) {
      char name[128] = {}, display[128] = {};
      hmi_local_table_name(project_.get(), name, sizeof name);
      qe_get_displayname(display, sizeof display);
      qe_set_displayname("");
      qe_free_shared_memory(name);
      qe_free_shared_memory((std::string(name) + ".G").c_str());
      qe_set_displayname(display);
    }
    VisuOnX::TearDown();
  }
  void open_input() {
    start(false);
    project_.reset(XML_ReadFileA(dir_.file("Plant.xml").c_str()));
    ASSERT_NE(project_, nullptr);
    HMI_InitLocalVariables(project_.get(), 0);
    ASSERT_EQ(hmi_init_gui_variables(), 0);
    ASSERT_EQ(setpoint(), 50);
    click(kSetpointBox);
    ASSERT_TRUE(poll_for([] { return x_window_named("Input"); }, kBound)) << log();
    ASSERT_TRUE(poll_for([&] { return seen() == "50"; }, kBound)) << seen();
    // The field takes keys once the dialog is drawn.
    ASSERT_TRUE(poll_for([&] { return !copy_of("Input").empty(); }, kBound));
  }
  static int32_t setpoint() {
    int32_t v = -1;
    if (hmi_table_entry* e = hmi_local_find("Plant.Setpoint")) std::memcpy(&v, e->value, 4);
    return v;
  }
  // The field's text as the viewer read it at the field's last event it took.
  static std::string seen() {
    char text[100] = {};
    hmi_gui_get_text("HMI.String", text, sizeof text);
    return text;
  }
  static void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"xdotool", "key", "--delay", "60"});
    run_output(names);
  }
  static void type(const std::string& text) { run_output({"xdotool", "type", "--delay", "60", text}); }
  static void erase() { keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace"}); }

  Project project_;
};

TEST_F(VisuInput, InputWithinTheLimits) {
  open_input();
  erase();
  ASSERT_TRUE(poll_for([&] { return seen().empty(); }, kBound)) << seen();
  // Out of the limits Return does nothing.
  type("500");
  ASSERT_TRUE(poll_for([&] { return seen() == "500"; }, kBound)) << seen();
  keys({"Return"});
  // Typed ahead of the viewer: whenever it gets to that Return, "500" is not taken.
  erase();
  type("75");
  ASSERT_TRUE(poll_for([&] { return seen() == "75"; }, kBound)) << seen();
  EXPECT_TRUE(x_window_named("Input"));
  EXPECT_EQ(setpoint(), 50);
  // Within them it writes the value and closes the dialog.
  keys({"Return"});
  EXPECT_TRUE(poll_for([&] { return setpoint() == 75; }, kBound)) << log();
  EXPECT_TRUE(poll_for([] { return !x_window_named("Input"); }, kBound));
}

// Keys typed while the viewer is behind reach the field before it reads the
// text: a Return is judged on the text it was given on, so one the field
// changed after is passed over and never confirms what followed it.
TEST_F(VisuInput, ReturnFollowedByTypedKeysIsPassedOver) {
  open_input();
  // How the dialog looks with "67", the caret behind it (it may blink:
  // every look seen).
  erase();
  ASSERT_TRUE(poll_for([&] { return seen().empty(); }, kBound)) << seen();
  type("67");
  ASSERT_TRUE(poll_for([&] { return seen() == "67"; }, kBound)) << seen();
  std::vector<std::vector<unsigned char>> looks;
  for (int i = 0; i < 10; ++i) looks.push_back(copy_of("Input"));
  auto shows_67 = [&] {
    const std::vector<unsigned char> now = copy_of("Input");
    return std::find(looks.begin(), looks.end(), now) != looks.end();
  };
  keys({"BackSpace"});
  type("0");
  ASSERT_TRUE(poll_for([&] { return seen() == "60"; }, kBound)) << seen();
  // Behind: the viewer reads nothing while Return is given on "600" (out of
  // the limits) and the field then becomes "67" (within them).
  ASSERT_EQ(kill(visu_, SIGSTOP), 0);
  type("0");
  keys({"Return", "BackSpace", "BackSpace"});
  type("7");
  // "67" is the last of the field's texts: the server has taken every key.
  ASSERT_TRUE(poll_for(shows_67, kBound));
  ASSERT_EQ(kill(visu_, SIGCONT), 0);
  // That Return does not confirm "67": the dialog stays for what follows.
  erase();
  type("75");
  ASSERT_TRUE(poll_for([&] { return seen() == "75"; }, kBound)) << seen() << log();
  EXPECT_TRUE(x_window_named("Input"));
  EXPECT_EQ(setpoint(), 50);
  keys({"Return"});
  EXPECT_TRUE(poll_for([&] { return setpoint() == 75; }, kBound)) << log();
  EXPECT_TRUE(poll_for([] { return !x_window_named("Input"); }, kBound));
}

}  // namespace
}  // namespace qe::test
