// The blocking dialog box on a real screen: an Xvfb of the test's own, the
// server on it, and a child of the test that presses YES with the pointer
// (xdotool, XTEST) while the box waits.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/object_desc.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "toollink/frontend/dialog_box.h"

using namespace qe::test;

namespace {

const char kCaption[] = "Confirm the tool";

bool box_shown() {
  return !run_output({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + kCaption + "$"}).empty();
}

// The box's X window: its client area. Its left and top edge, -1 without it.
std::pair<int, int> box_corner() {
  const std::string id = run_output({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + kCaption + "$"});
  if (id.empty()) return {-1, -1};
  const std::string shell =
      run_output({"xdotool", "getwindowgeometry", "--shell", id.substr(0, id.find('\n'))});
  const auto value = [&](const char* key) {
    const size_t at = shell.find(key);
    return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + std::strlen(key));
  };
  return {value("X="), value("Y=")};
}

// Clicks at (argv[0], argv[1]) inside the box once it is up, again while it stays.
QE_CHILD(press_yes) {
  if (argc < 2) return 2;
  std::pair<int, int> corner;
  if (!poll_for([&] { return (corner = box_corner()).first >= 0; }, std::chrono::seconds(30))) return 3;
  const std::string x = std::to_string(corner.first + std::atoi(argv[0]));
  const std::string y = std::to_string(corner.second + std::atoi(argv[1]));
  for (int attempt = 0; attempt < 6; ++attempt) {
    run_output({"xdotool", "mousemove", x, y, "click", "1"});
    if (poll_for([] { return !box_shown(); }, std::chrono::seconds(5))) return 0;
  }
  return 4;
}

class BoxOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);  // for xdotool
    display_ = unique_display("boxx");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("frontend_x"), 1);
    ASSERT_GE(qe_rs_creatA("frontend"), 0);
    qe_error_action(QE_ERROR_NOTE, nullptr);
  }
  void TearDown() override {
    if (clicker_ > 0) wait_child(clicker_, 30000);
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  std::unique_ptr<Xvfb> xvfb_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t clicker_ = -1;
};

TEST_F(BoxOnX, ClickOnYesAnswersYesWithTheCheckBoxState) {
  // The same box drawn once to learn where YES lies on the screen.
  const int probe = RpbQeDialogBoxDraw(kCaption, "Remember", 0, "Configure the tool?", EN_DBOX_SYMBOL_QUESTION,
                                       EN_DBOX_BTN_YES, EN_DBOX_BTN_NO, EN_DBOX_BTN_NONE);
  ASSERT_GE(probe, 0);
  const ST_RPBQEDIALOGBOX_HANDLE* h = qe::frontend::dialog_box_entry(probe);
  ASSERT_NE(h, nullptr);
  // Objects lie upwards from the work area's top edge: y is minus the bottom.
  qe::Object yes{};
  ASSERT_EQ(qe_get_obj_desc(h->slWinObj, h->aslButtonObj[0], &yes), 1);
  const int x = yes.x + yes.width / 2, y = -yes.y - yes.height / 2;
  ASSERT_EQ(RpbQeDialogBoxRedraw(probe), probe);
  ASSERT_TRUE(poll_for([] { return !box_shown(); }, std::chrono::seconds(30)));

  clicker_ = spawn_child("press_yes", {std::to_string(x), std::to_string(y)});
  ASSERT_GT(clicker_, 0);
  const int answer = RpbQeDialogBox(kCaption, "Remember", 0, "Configure the tool?", EN_DBOX_SYMBOL_QUESTION,
                                    EN_DBOX_BTN_YES, EN_DBOX_BTN_NO, EN_DBOX_BTN_NONE);
  EXPECT_EQ(answer, RPB_DBOX_YES | RPB_DBOX_UNCHECKED);
  EXPECT_EQ(exit_code(wait_child(clicker_, 30000)), 0);
  clicker_ = -1;
}

}  // namespace
