// The language popup under QeVisu on an X server (an Xvfb of the test's own)
// with input through XTEST: a click on the language button opens a row per
// language right below it, and a click on German's row switches the window
// to German and its button to German's flag.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "tests/library/hmi/languages_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/tools/QeVisu/visu_x_fixture.h"

namespace qe::test {
namespace {

using std::chrono::seconds;
constexpr seconds kBound{30};
// The flags' colours (palette entry 1 of each icon).
constexpr uint32_t kEnglishFlag = 0x40CF30, kGermanFlag = 0x403FC0;

class LanguagesOnX : public VisuOnXTest {
 protected:
  LanguagesOnX() : VisuOnXTest("hlx", "languages_x") {}
  // A top-level X window of that size: the popup has no title.
  static XBox x_window_sized(int width, int height) {
    std::istringstream tree(run_output({"xwininfo", "-root", "-children"}));
    const std::string size = " " + std::to_string(width) + "x" + std::to_string(height) + "+";
    XBox b;
    for (std::string line; std::getline(tree, line);) {
      const size_t at = line.find(size);
      if (at == std::string::npos) continue;
      // "  WxH+x+y  +ax+ay": the absolute place is the second.
      const size_t abs = line.find("  +", at + 1);
      if (abs == std::string::npos) continue;
      if (std::sscanf(line.c_str() + abs + 3, "%d+%d", &b.left, &b.top) != 2) continue;
      b.width = width, b.height = height;
      return b;
    }
    return XBox{};
  }
  // The server's copy of a screen area (x, y from the upper left).
  BmpCopy copy(const XBox& b) {
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    const std::string path = dir_.file("copy.bmp");
    std::remove(path.c_str());
    // The server counts y from the bottom.
    if (b.width <= 0 || qe_hardcopyA(b.left, sh - b.top - b.height, b.width, b.height, 24, path.c_str()) != 0)
      return BmpCopy{};
    return BmpCopy::read(path);
  }
  bool shows(const XBox& b, uint32_t rgb) {
    const BmpCopy c = copy(b);
    return c.w > 0 && c.box_of(rgb)[0] >= 0;
  }
  static void click(int x, int y) {
    run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
};

TEST_F(LanguagesOnX, PopupChoosesGerman) {
  for (const char* ext : {".rsc", ".txt", ".def", ".hin"})
    ASSERT_TRUE(write_file(dir_.file(std::string("HmiLanguages") + ext),
                           read_file(std::string(QE_BINARY_DIR "/RSC/tests/hmi_languages_x_client_test/HmiLanguages") +
                                     ext)));
  ASSERT_TRUE(write_language_plant(dir_, QE_BINARY_DIR "/RSC/tests/hmi_languages_x_client_test", true));
  visu_ = start_process({QE_BINARY_DIR "/bin/QeVisu", dir_.file("HmiLanguages")},
                        {{"QEDISPLAY", display_},
                         {"DISPLAY", xvfb_->display()},
                         {"SARVINT9", QE_BINARY_DIR},
                         {"USER_PATH", dir_.file("user")}},
                        dir_.file("log.txt"));
  ASSERT_GT(visu_, 0);
  XBox main;
  ASSERT_TRUE(poll_for([&] { return x_window_named("Languages"); }, kBound)) << log();
  main = x_window("Languages");
  // The task starts in English: the button shows English's flag once it is drawn.
  ASSERT_TRUE(poll_for([&] { return shows(main, kEnglishFlag); }, kBound)) << log();
  EXPECT_FALSE(shows(main, kGermanFlag));

  const int* button = kLanguageButtonBox;
  click(main.left + button[0] + button[2] / 2, main.top + button[1] + button[3] / 2);
  XBox popup;
  ASSERT_TRUE(poll_for([&] { return (popup = x_window_sized(168, 60)).left >= 0; }, kBound))
      << run_output({"xwininfo", "-root", "-children"}) << log();
  EXPECT_EQ(popup.left, main.left + button[0]);
  EXPECT_EQ(popup.top, main.top + button[1] + button[3]);
  // Both rows drawn, English above German.
  ASSERT_TRUE(poll_for([&] { return shows(popup, kEnglishFlag) && shows(popup, kGermanFlag); }, kBound));
  const BmpCopy rows = copy(popup);
  EXPECT_LT(rows.box_of(kEnglishFlag)[3], 30);
  EXPECT_GE(rows.box_of(kGermanFlag)[1], 30);

  click(popup.left + popup.width / 2, popup.top + 45);
  ASSERT_TRUE(poll_for([&] { return shows(main, kGermanFlag); }, kBound)) << log();
  EXPECT_FALSE(shows(main, kEnglishFlag));
  EXPECT_TRUE(poll_for([&] { return x_window_sized(168, 60).left < 0; }, kBound));
}

}  // namespace
}  // namespace qe::test
