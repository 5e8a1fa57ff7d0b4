#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "toollink/frontend/winutils.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> split(const char* text) {
  std::string copy = text;
  std::vector<char*> argv(static_cast<size_t>(WinGetNumArgs(copy.c_str())) + 1);
  WinSplitArgs(argv.data(), copy.data());
  std::vector<std::string> out;
  for (char** a = argv.data(); *a; ++a) out.emplace_back(*a);
  return out;
}

TEST(FrontendArgs, SplitAtBlankRuns) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"a  b", {"a", "b"}},
      {"", {""}},
      {"one", {"one"}},
      {"-x 3   file", {"-x", "3", "file"}},
      {"a ", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.text), c.words) << '"' << c.text << '"';
}

TEST(FrontendMatch, Wildcards) {
  struct Case {
    const char* pattern;
    const char* text;
    int match;
  } cases[] = {
      {"*.eap", "a.eap", 1}, {"*.eap", "a.EAP", 0}, {"*.eap", ".eap", 1},  {"*", "", 1},
      {"?", "", 0},          {"a?c", "abc", 1},     {"a*b*c", "aXbYbc", 1}, {"a*b", "ab/c", 0},
      {"", "", 1},           {"", "x", 0},          {"**x", "yyx", 1},     {"*.pem", "cert.pem.bak", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ovt_fnmatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
  int result = 99;
  EXPECT_EQ(qe::frontend::_os_cmpnam("*.eap", "x.eap", 3, &result), 0);
  EXPECT_EQ(result, 99);
  EXPECT_EQ(qe::frontend::_os_cmpnam("ABC", "abd", 2, &result), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(qe::frontend::_os_cmpnam("ABC", "abd", 3, nullptr), 1);
}

TEST(FrontendFiles, AutoFileExtension) {
  struct Case {
    const char* path;
    int size;
    const char* filter;
    int result;
    const char* after;
  } cases[] = {
      {"cert", 64, "*.pem", 8, "cert.pem"},
      {"cert.PEM", 64, "*.pem", 8, "cert.PEM"},
      {"cert", 64, "*.", 0, "cert"},  // two characters: no extension
      {"cert", 64, ".pem", 0, "cert"},
      {"cert", 9, "*.pem", 0, "cert"},  // 4 is not below 9 - 4 - 1
      {"cert", 10, "*.pem", 8, "cert.pem"},
  };
  for (const auto& c : cases) {
    char path[64];
    strcpy(path, c.path);
    EXPECT_EQ(AutoFileExtension(path, c.size, c.filter), c.result) << c.path << " " << c.filter << " " << c.size;
    EXPECT_STREQ(path, c.after);
  }
}

TEST(FrontendIp, DottedForms) {
  struct Case {
    const char* text;
    int result;
    uint32_t address;
  } cases[] = {
      {"192.168.0.10", 0, 0xC0A8000A}, {"0.0.0.1", 0, 1},      {"255.255.255.255", -1, 0}, {"1.2.3", -1, 0},
      {"1.2.3.256", -1, 0},           {"1.2.3.4.5", -1, 0},   {"", -1, 0},                {"1..2.3", -1, 0},
      {"1.2.3.4 ", -1, 0},            {"0001.2.3.4", -1, 0},
  };
  for (const auto& c : cases) {
    uint32_t address = 0;
    EXPECT_EQ(qe::frontend::parse_ipv4(c.text, &address), c.result) << c.text;
    EXPECT_EQ(address, c.address) << c.text;
  }
}

// Runs as a copy of this program inside a made-up installation: sets the
// environment up and lets a shell report what a started program sees.
QE_CHILD(environment) {
  WinSetEnvironmentVariables();
  std::string out = argv[0];
  std::string cmd = "printf '%s\\n%s\\n%s\\n' \"$PATH\" \"$SARVINT9\" \"$(pwd -P)\" > '" + out + "'";
  return system(cmd.c_str()) == 0 ? 0 : 2;
}

TEST(FrontendEnvironment, StartedProgramsSeeTheInstallation) {
  qe::test::TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  struct Case {
    const char* name;
    std::string program_dir;
    std::string install;
  } cases[] = {
      {"installed below BIN32", root + "/inst/BIN32", root + "/inst"},
      {"a SARVINT9 folder beside the program", root + "/dev", root + "/dev/SARVINT9"},
  };
  fs::create_directories(root + "/dev/SARVINT9");
  for (const auto& c : cases) {
    fs::create_directories(c.program_dir);
    const std::string program = c.program_dir + "/frontend";
    fs::copy_file(qe::test::self_exe(), program, fs::copy_options::overwrite_existing);
    const std::string out = root + "/env.txt";
    auto r = qe::test::run_capture({program, "--qe-child=environment", out}, {{"PATH", "/usr/bin:/bin"}}, 30000);
    ASSERT_EQ(r.exit_code, 0) << c.name << r.output;
    auto lines = qe::test::read_lines(out);
    ASSERT_EQ(lines.size(), 3u) << c.name;
    EXPECT_EQ(lines[0], c.install + "/BIN32:/usr/bin:/bin") << c.name;
    EXPECT_EQ(lines[1], c.install) << c.name;
    EXPECT_EQ(lines[2], c.program_dir) << c.name;
  }
}

}  // namespace
