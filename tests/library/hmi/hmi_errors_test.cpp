// The runtime's error reporter: silent codes, the printed texts of an
// unconnected task (real child processes), middleware ranges, and a connected
// task reporting an unclosed element with its line in the error window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

std::string slurp(const std::string& path) {
  std::vector<unsigned char> b = qe::test::read_file(path);
  return std::string(b.begin(), b.end());
}

// argv: output file, code, name (absent: no name).
QE_CHILD(check_error) {
  if (argc < 2 || !std::freopen(argv[0], "w", stderr)) return 100;
  int32_t code = static_cast<int32_t>(std::strtoll(argv[1], nullptr, 0));
  int r = HMI_CheckError(code, argc > 2 ? argv[2] : nullptr);
  std::fflush(stderr);
  return r;
}

TEST(HmiErrors, SilentCodes) {
  for (int32_t code : {0, HMI_GAMMA_ERROR_BASE, HMI_LOGICAD_ERROR_BASE, HMI_ERR_RANGE, HMI_ERR_DATA_TYPE, 65547,
                       0x30000005, 0x40000000 - 3, 12345}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(HMI_CheckError(code, "x"), 0) << code;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << code;
  }
}

TEST(HmiErrors, UnconnectedTaskPrints) {
  qe::test::TempDir dir;
  const struct {
    std::vector<std::string> args;  // code, then the name when given
    int result;
    std::string printed;
  } cases[] = {
      {{"65545", "Tank.Level"}, 1, "HMI_Error: Tank.Level, Function not available\n"},
      {{"65545"}, 1, "HMI_Error: Function not available\n"},
      {{"65545", ""}, 1, "HMI_Error: Function not available\n"},
      {{"65537", "v"}, 1, "HMI_Error: v, Variable doesn't exist\n"},
      {{"65540", "<pool>"}, 1, "HMI_Error: <pool>, Tag closed before opened\n"},
      {{"0x10000005", "G"}, 1, "HMI_Error: G, failed\n"},  // no Gamma runtime loaded
      {{"0x0FF0BDC1"}, 1, "HMI_Error: failed\n"},          // 0x10000000 - 999,999
      {{"0x1FF0BDC0"}, 0, ""},                             // just outside the range
      {{"0x20000003"}, 1, "HMI_Error: failed\n"},          // no LogiCAD runtime loaded
      {{"65546", "x"}, 0, ""},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string out = dir.file("out" + std::to_string(i++));
    std::vector<std::string> args{out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    pid_t pid = spawn_child("check_error", args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_code(wait_child(pid)), c.result) << c.args[0];
    EXPECT_EQ(slurp(out), c.printed) << c.args[0];
  }
}

TEST(HmiErrors, NoNestedReports) {
  qe::hmi::runtime().error_guard = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(HMI_CheckError(HMI_ERR_NOT_AVAILABLE, "x"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  qe::hmi::runtime().error_guard = 0;
  EXPECT_EQ(hmi_error_window_open(), 0);
}

// argv: output file, project file. Connects, reads (its OK waiting for the
// error window), writes the window's object and text as the report's line and
// exits with the window count.
QE_CHILD(read_connected) {
  if (argc < 2 || !std::freopen(argv[0], "w", stderr)) return 100;
  char name[] = "hmierr";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 101;
  if (!qe::test::queue_error_window_ok()) return 103;
  hmi_project* p = XML_ReadFileA(argv[1]);
  int r = p ? p->window_count * 10 + (p->name_count > 0 ? 1 : 0) : 102;
  const std::string shown = qe::test::error_window_report();
  if (shown.empty()) return 104;
  std::fputs(shown.c_str(), stderr);
  XML_FreeStruct(p);
  std::fflush(stderr);
  qe_deinit_appl();
  return r;
}

TEST(HmiErrors, ConnectedTaskReportsTheLine) {
  std::string display = qe::test::unique_display("hmie");
  qe::test::ServerGuard server(display);
  qe::test::AreaView ready;
  ASSERT_TRUE(ready.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  qe::test::TempDir dir;
  // The unclosed window B follows `blank` empty lines; every line end, also
  // each of a run, ends one line.
  const char* head[] = {"<?xml version=\"1.0\"?>", "<Sarvint9:HMI name=\"P\">", "<program>", "<window name=\"A\">",
                        "</window>"};
  const char* tail[] = {"<!-- the next window is not closed -->", "<window name=\"B\">", "<object name=\"x\"/>",
                        "</program>", "<names><window name=\"A\" id=\"1\"></window></names>", "</Sarvint9:HMI>"};
  const struct {
    const char* label;
    const char* eol;
    int blank;
    int line;
  } cases[] = {{"LF", "\n", 0, 7},  {"CR LF", "\r\n", 0, 7},  {"CR", "\r", 0, 7},
               {"LF", "\n", 1, 8},  {"CR LF", "\r\n", 1, 8},  {"CR", "\r", 1, 8},
               {"LF", "\n", 3, 10}, {"CR LF", "\r\n", 3, 10}, {"CR", "\r", 3, 10},
               {"LF CR", "\n\r", 0, 13}};  // an LF before a CR is two line ends
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " after " + std::to_string(c.blank) + " empty lines");
    std::string text;
    for (const char* l : head) text += std::string(l) + c.eol;
    for (int i = 0; i < c.blank; ++i) text += c.eol;
    for (const char* l : tail) text += std::string(l) + c.eol;
    std::string file = dir.file("p.xml"), out = dir.file("out");
    ASSERT_TRUE(qe::test::write_file(file, text));
    pid_t pid = spawn_child("read_connected", {out, file});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_code(wait_child(pid)), 11);  // window A only; the names were read
    // The server's own lines share the debug output: take the report's line.
    std::string printed = slurp(out);
    size_t at = printed.find("HMI_Error:");
    ASSERT_NE(at, std::string::npos) << printed;
    size_t end = printed.find('\n', at);
    EXPECT_EQ(printed.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at),
              "HMI_Error: </window>, File: \"" + file + "\"\\nLine " + std::to_string(c.line) +
                  ":  Tag not closed\n");
  }
  unsetenv("QEDISPLAY");
}

}  // namespace
