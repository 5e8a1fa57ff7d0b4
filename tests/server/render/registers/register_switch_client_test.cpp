// A real Sarvint9 on the display in memory: a switch on the register page
// that is showing keeps its look when the client switches it. Switched on it
// shows what a twin of the form opened with the switch on shows, switched off
// again what it showed before. A switch is transparent: its redraw brings back
// the register below it first, which must draw its page's objects again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "form_headers/RegisterSwitch.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int kScreenW = 640, kScreenH = 480;

// A switch and the page it lies on; the twin form's switch in its place.
struct SwitchCase {
  const char* name;
  int page;
  int object, twin;
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class RegisterSwitch : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view_.open(server_.display()));
    setenv("QEDISPLAY", server_.display().c_str(), 1);
    ASSERT_GE(connect_as("regswitch"), 1);
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/RegisterSwitch"), 0);
  }
  void TearDown() override {
    qe_deinit_appl();
    unsetenv("QEDISPLAY");
  }

  // The whole screen through the server's screen copy.
  std::vector<unsigned char> screen(const std::string& name) {
    const std::string path = dir_.file(name + ".bmp");
    EXPECT_EQ(qe_hardcopyA(0, 0, kScreenW, kScreenH, 24, path.c_str()), 0);
    return read_file(path);
  }

  ServerGuard server_{unique_display("rsw"), {"-vga=640x480x32"}};
  AreaView view_;
  TempDir dir_;
};

// The first pixel, from the top left, where two screen copies differ; empty when they agree.
std::string first_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.size() <= 54) return "the copies differ in size";
  const size_t start = size_t(a[10] | a[11] << 8);
  const size_t row = (size_t(kScreenW) * 3 + 3) / 4 * 4;
  for (size_t at = start; at < a.size(); ++at) {
    if (a[at] == b[at]) continue;
    const size_t y = kScreenH - 1 - (at - start) / row, x = (at - start) % row / 3;
    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  }
  return "";
}

TEST_P(RegisterSwitch, KeepsItsLookInBothStates) {
  const SwitchCase& c = GetParam();
  ASSERT_GT(qe_form_draw(SWITCH_FORM), 0);
  if (c.page != 0) ASSERT_EQ(qe_set_pos(SWITCH_FORM, PAGES, c.page), 0);
  const std::vector<unsigned char> off = screen("off");

  ASSERT_EQ(qe_set_switch(SWITCH_FORM, c.object, 1), 0);
  EXPECT_NE(first_difference(off, screen("switched_on")), "") << "the switch did not change its look";
  ASSERT_EQ(qe_set_switch(SWITCH_FORM, c.object, 0), 0);
  EXPECT_EQ(first_difference(off, screen("switched_off")), "") << "switched off again";

  ASSERT_EQ(qe_set_switch(SWITCH_FORM, c.object, 1), 0);
  const std::vector<unsigned char> on = screen("on");
  // The twin, set up before it opens, is drawn whole in that state.
  ASSERT_EQ(qe_set_pos(TWIN_FORM, TWIN_PAGES, c.page), 0);
  ASSERT_EQ(qe_set_switch(TWIN_FORM, c.twin, 1), 0);
  ASSERT_GT(qe_form_draw(TWIN_FORM), 0);
  EXPECT_EQ(first_difference(screen("twin"), on), "") << "switched on";
}

INSTANTIATE_TEST_SUITE_P(Pages, RegisterSwitch,
                         ::testing::Values(SwitchCase{"OpeningPage", 0, FIRST_SWITCH, TWIN_FIRST},
                                           SwitchCase{"TurnedToPage", 1, SECOND_SWITCH, TWIN_SECOND}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

}  // namespace
