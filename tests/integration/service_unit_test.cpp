// The installed user service: systemd finds the unit valid, and the server
// started by the unit's own ExecStart and Environment lines for one display
// leaves nothing in the runtime directory once SIGTERM has ended it. One test,
// since an installation takes a while.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;
using namespace qe::test;

namespace {

constexpr int kInstallMs = 180000;
constexpr int kVerifyMs = 60000;
constexpr int kStopMs = 20000;

struct ServiceLines {
  std::vector<std::string> exec;  // ExecStart split at blanks
  std::vector<std::pair<std::string, std::string>> environment;
};

// The unit's lines that start the server, with "%i" standing for `instance`.
ServiceLines read_service(const std::string& unit, const std::string& instance) {
  ServiceLines s;
  for (std::string line : read_lines(unit)) {
    for (size_t at; (at = line.find("%i")) != std::string::npos;) line.replace(at, 2, instance);
    if (line.rfind("ExecStart=", 0) == 0) {
      std::istringstream words(line.substr(10));
      for (std::string w; words >> w;) s.exec.push_back(w);
    } else if (line.rfind("Environment=", 0) == 0) {
      const std::string assignment = line.substr(12);
      const size_t eq = assignment.find('=');
      if (eq != std::string::npos) s.environment.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
    }
  }
  return s;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  return names;
}

TEST(UserService, UnitIsValidAndItsServerLeavesNothingBehind) {
  unsetenv("SARVINT9");
  TempDir dir;
  const std::string root = dir.file("install");
  const Captured install =
      run_capture({"/bin/sh", "-c", "cmake --install '" QE_BINARY_DIR "' --prefix '" + root + "'"}, {}, kInstallMs);
  ASSERT_EQ(install.exit_code, 0) << install.output;
  const std::string unit = root + "/lib/systemd/user/sarvint9@.service";
  ASSERT_TRUE(fs::is_regular_file(unit));

  // systemd checks templates through an instance of them.
  const std::string verify_dir = dir.file("verify");
  fs::create_directories(verify_dir);
  fs::copy_file(unit, verify_dir + "/sarvint9@check.service");
  const Captured which = run_capture({"/bin/sh", "-c", "command -v systemd-analyze"}, {});
  if (which.exit_code == 0) {
    const Captured verify = run_capture(
        {"/bin/sh", "-c", "systemd-analyze verify --man=no '" + verify_dir + "/sarvint9@check.service'"}, {},
        kVerifyMs);
    EXPECT_EQ(verify.exit_code, 0) << verify.output;
  } else {
    std::printf("systemd-analyze is not installed: the unit's syntax is not checked\n");
  }

  const std::string display = unique_display("unit");
  const ServiceLines service = read_service(unit, display);
  ASSERT_FALSE(service.exec.empty());
  EXPECT_EQ(service.exec[0], root + "/BIN32/Sarvint9");
  bool names_display = false;
  for (const auto& [name, value] : service.environment) names_display |= name == "QEDISPLAY" && value == display;
  EXPECT_TRUE(names_display) << "the instance is to name the display";

  // A runtime directory of its own, made as the unit's RuntimeDirectory= makes it.
  const std::string xdg = dir.file("run");
  ASSERT_EQ(mkdir(xdg.c_str(), 0700), 0);
  const std::string runtime = xdg + "/sarvint9";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  std::vector<std::pair<std::string, std::string>> env = service.environment;
  env.emplace_back("XDG_RUNTIME_DIR", xdg);
  const std::string log = dir.file("server.log");
  const pid_t server = start_process(service.exec, env, log);
  ASSERT_GT(server, 0);
  // Ready: the server's message port is there.
  std::vector<std::string> running;
  auto has_port = [&] {
    for (const std::string& f : running)
      if (f.find("port." + std::to_string(server)) != std::string::npos) return true;
    return false;
  };
  for (int polls = 0; polls < 200 && !has_port(); ++polls) {
    qe::platform::sleep_ms(100);
    running = files_in(runtime);
  }
  EXPECT_TRUE(has_port()) << "the server made no message port: " << slurp(log);

  ASSERT_EQ(::kill(server, SIGTERM), 0);
  const int status = wait_child(server, kStopMs);
  EXPECT_TRUE(WIFEXITED(status)) << "the server did not end by itself on SIGTERM: " << slurp(log);
  // Only the user's tables that every display shares stay: the registry of
  // modules with its lock and the list of displays. The display's area, the
  // server's lock and its port are gone.
  std::string listing;
  for (const std::string& f : files_in(runtime)) {
    const std::string name = f.substr(f.find('.') == std::string::npos ? 0 : f.find('.') + 1);
    if (name != "QeModuleInfo" && name != "mtx.QeModuleInfo" && name != "QeDisplays") listing += f + "\n";
  }
  EXPECT_TRUE(listing.empty()) << "left in the runtime directory:\n" << listing << slurp(log);
  EXPECT_GT(running.size(), 3u) << "the running server's objects were not seen";
}

}  // namespace
