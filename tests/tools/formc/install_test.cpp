// The installation tree: `cmake --install` lays out BIN32 beside RSC, FONTS,
// ICON, CONFIG, WebVisu and Codetables, and programs run from BIN32 find their
// forms there without SARVINT9: qe_demo its panel, and qe_version_dialog the
// installed RSC/version. One test, since an installation takes a while.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "library/images/bitmap.h"
#include "library/objects/windows.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;
using namespace qe::test;

namespace {

constexpr int kInstallMs = 180000;
constexpr int kWaitMs = 20000;
constexpr int kPollMs = 100;

// Run from <install>/BIN32: shows the version window until it is closed.
QE_CHILD(version_window) {
  if (connect_as("version_window") < 1) return 2;
  const int r = qe_version_dialog("Form compiler", u"Version 1.0", "installed", -1, 0, 0);
  qe_deinit_appl();
  return r == 0 ? 0 : 3;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels of a screen copy that are not the black of the empty screen.
long lit_pixels(const std::string& png) {
  const std::string bytes = read_all(png);
  image_buffer image{};
  if (bytes.empty() || qe_read_png(bytes.data(), long(bytes.size()), &image) != 1 || image.bit_count < 24) return -1;
  long lit = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.rows[y] + size_t(x) * size_t(image.bit_count / 8);
      if (p[0] || p[1] || p[2]) ++lit;
    }
  qe_read_png(nullptr, 0, &image);
  return lit;
}

// A program of PATH by its full name (the process starter does not search).
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin";
  for (size_t at = 0; at <= rest.size();) {
    const size_t colon = std::min(rest.find(':', at), rest.size());
    const std::string candidate = rest.substr(at, colon - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return name;
}

TEST(Installation, ProgramsInBin32FindTheirForms) {
  unsetenv("SARVINT9");
  unsetenv("DISPLAY");
  TempDir dir;
  const std::string root = dir.file("install");
  const Captured install = run_capture({on_path("cmake"), "--install", QE_BINARY_DIR, "--prefix", root}, {}, kInstallMs);
  ASSERT_EQ(install.exit_code, 0) << install.output;
  for (const char* path : {"BIN32/Sarvint9", "BIN32/qe_demo", "BIN32/qe_formc", "BIN32/libqe_zer6.so",
                           "RSC/version.rsc", "RSC/version.txt", "RSC/version.def", "RSC/version.hin",
                           "RSC/de/version.txt", "RSC/qe_demo/demo_panel.rsc", "FONTS/Sarvint9.fon",
                           "CONFIG/fonts.conf"})
    EXPECT_TRUE(fs::is_regular_file(root + "/" + path)) << path;
  for (const char* path : {"ICON", "WebVisu", "Codetables"}) EXPECT_TRUE(fs::is_directory(root + "/" + path)) << path;

  // The demonstration from BIN32 finds its panel in the installed RSC.
  const std::string panel = dir.file("panel.png");
  const Captured demo = run_capture({root + "/BIN32/qe_demo", "-once", "-picture=" + panel}, {}, kWaitMs * 3);
  EXPECT_EQ(demo.exit_code, 0) << demo.output;
  EXPECT_EQ(read_all(panel), read_all(fixture("tools/formc/expected/demo_panel.png")));

  // The version window of a program in BIN32 comes from the installed form.
  ServerGuard server(unique_display("inst"));
  AreaView view;
  ASSERT_TRUE(view.open(server.display()));
  setenv("QEDISPLAY", server.display().c_str(), 1);
  ASSERT_GE(connect_as("install_test"), 1);
  const std::string program = root + "/BIN32/version_window";
  fs::copy_file(self_exe(), program);
  const std::string log = dir.file("version.log");
  const pid_t child = start_process({program, "--qe-child=version_window"}, {{"QEDISPLAY", server.display()}}, log);
  ASSERT_GT(child, 0);
  const std::string copy = dir.file("screen.png");
  long lit = 0;
  bool running = true;
  for (int waited = 0; waited < kWaitMs && running && lit < 360 * 170 / 2; waited += kPollMs) {
    qe::platform::sleep_ms(kPollMs);
    running = waitpid(child, nullptr, WNOHANG) == 0;
    if (qe_hardcopyA(0, 0, 640, 480, 24, copy.c_str()) == 0) lit = lit_pixels(copy);
  }
  EXPECT_TRUE(running) << "the version window ended by itself: " << read_all(log);
  EXPECT_GE(lit, 360 * 170 / 2) << "no version window on the screen";
  ::kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  qe_deinit_appl();
}

}  // namespace
