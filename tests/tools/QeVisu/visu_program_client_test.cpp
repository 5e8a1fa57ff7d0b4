// QeVisu as a real program against a real server on the memory display: it
// starts a project, opens its main window and ends when that is asked to close.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "library/Sarvint9.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace std::chrono_literals;

// The fixture resource of the window tests as "Plant", with a project that
// names the task and opens its main window.
std::string plant_project() {
  return qe::test::project_xml(
      "<program>\n<main>\n<initial>\n<action cmd=\"SET_TASK_NAME\" name=\"Tank farm\"/>\n"
      "<action cmd=\"OPEN_WINDOW\" name=\"Main\"/>\n<action cmd=\"EXIT\" name=\"Main\"/>\n</initial>\n</main>\n"
      "<window name=\"Main\">\n</window>\n<window name=\"Second\">\n</window>\n</program>\n"
      "<names>\n<window name=\"Main\" id=\"0\">\n</window>\n<window name=\"Second\" id=\"1\">\n</window>\n</names>\n"
      "<model name=\"Variables\" class=\"Local\">\n<data>\n<memory name=\"Plant\">\n"
      "<variable name=\"Level\" type=\"double\" value=\"1\"/>\n</memory>\n</data>\n</model>\n");
}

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
    for (const char* ext : {".rsc", ".txt", ".def", ".hin"})
      ASSERT_TRUE(qe::test::write_file(dir_.file(std::string("Plant") + ext),
                                       qe::test::read_file(std::string(QE_BINARY_DIR "/RSC/tests/HmiWindows") + ext)));
    ASSERT_TRUE(qe::test::write_file(dir_.file("Plant.xml"), plant_project()));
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

}  // namespace
