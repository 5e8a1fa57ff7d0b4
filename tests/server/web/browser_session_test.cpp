// Browser sessions: a WebSocket that names a program gets a server instance of
// its own, started by a real listening server.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/server/web/web_support.h"

namespace {

using qe::test::AreaView;
using qe::test::Browser;
using qe::test::RawClient;
using qe::test::ServerGuard;
using qe::test::WebInstallation;

std::vector<std::string> cmdline(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string a;
  while (std::getline(f, a, '\0')) args.push_back(a);
  return args;
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("PPid:", 0) == 0 && std::stol(line.substr(5)) == parent) out.push_back(std::stoi(name));
  }
  return out;
}

std::set<std::string> sockets_of(pid_t pid) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target.rfind("socket:", 0) == 0) out.insert(target);
  }
  return out;
}

std::string socket_of(pid_t pid, int fd) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string();
}

bool alive(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(f, s);
  size_t close = s.rfind(')');
  return !s.empty() && close != std::string::npos && s[close + 2] != 'Z';
}

template <typename Done>
bool wait_until(Done done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    qe::platform::sleep_ms(20);
  }
  return done();
}

// The probe program: registers on the display it was started for and stays.
QE_CHILD(web_probe) {
  AreaView area;
  const char* display = std::getenv("QEDISPLAY");
  if (!display || !area.open(display)) return 3;
  RawClient client(area);
  if (client.register_as("web_probe") < 1) return 4;
  for (;;) ::pause();
}

class WebSession : public testing::Test {
 protected:
  void start(const std::string& white_list, std::vector<std::pair<std::string, std::string>> env = {}) {
    install_.white_list(white_list);
    env.emplace_back("SARVINT9", install_.path(""));
    server_ = std::make_unique<ServerGuard>(qe::test::unique_display("wses"),
                                            std::vector<std::string>{"-httpd=127.0.0.1:0"}, env);
    ASSERT_TRUE(area_.open(server_->display()));
    port_ = qe::test::listening_port([&] { return server_->output(); });
    ASSERT_NE(port_, 0) << server_->output();
  }
  // The session instances the listening server runs.
  std::vector<pid_t> sessions() {
    std::vector<pid_t> out;
    for (pid_t p : children_of(server_->pid())) {
      const std::vector<std::string> a = cmdline(p);  // once: it may end between two reads
      if (alive(p) && a.size() > 1 && a[1] == "-httpdcmd") out.push_back(p);
    }
    return out;
  }
  void TearDown() override {
    for (pid_t p : sessions()) ::kill(p, SIGKILL);
  }
  WebInstallation install_;
  int port_ = 0;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::vector<pid_t> seen_;  // sessions in the order they started
};

TEST_F(WebSession, ABrowserGetsAnInstanceOfItsOwn) {
  const std::string probe = qe::test::self_exe();
  start("Asynchronous display: yes\nProgram: " + probe + "\n");
  auto other = std::make_unique<Browser>(port_);  // another browser's connection
  Browser b(port_);
  ASSERT_TRUE(b.upgrade("/x?" + probe + "%20--qe-child=web_probe"));
  ASSERT_TRUE(wait_until([&] { return sessions().size() == 1; }));
  pid_t session = sessions().front();
  EXPECT_EQ(cmdline(session), (std::vector<std::string>{"Sarvint9", "-httpdcmd", "-vga=1024x768", "-ram",
                                                        "-host=127.0.0.1:0", "-e", probe, "--qe-child=web_probe"}));
  EXPECT_EQ(b.next_command(), "V\"/>");

  // The probe registers on the session's display.
  AreaView session_area;
  ASSERT_TRUE(session_area.open("127.0.0.1:0"));
  pid_t probe_pid = -1;
  ASSERT_TRUE(wait_until([&] {
    for (int32_t i = 1; i < session_area.tasks(); ++i)
      if (std::u16string(session_area.entry(i)->name) == u"web_probe") probe_pid = session_area.entry(i)->pid;
    return probe_pid > 0;
  }));

  // The connection is the session's descriptor 0 and no longer the listener's;
  // the session holds none of the listener's sockets.
  std::set<std::string> listening = sockets_of(server_->pid());
  EXPECT_EQ(listening.count(socket_of(session, 0)), 0u);
  for (const std::string& s : sockets_of(session)) EXPECT_EQ(listening.count(s), 0u) << s;

  // Closing the browser ends the session and its program; the listener goes on.
  b.send_bytes(Browser::frame(0x88, ""));
  EXPECT_TRUE(wait_until([&] { return !alive(session); }));
  EXPECT_TRUE(wait_until([&] { return !alive(probe_pid); }));
  EXPECT_TRUE(server_->running());
  session_area.close();
}

TEST_F(WebSession, NumbersPerAddress) {
  start("Asynchronous display: yes\nProgram: sleep\n");
  std::vector<std::unique_ptr<Browser>> browsers;
  auto open_session = [&]() -> std::string {
    size_t before = sessions().size();
    browsers.push_back(std::make_unique<Browser>(port_));
    if (!browsers.back()->upgrade("/x?sleep%2030")) return "no upgrade";
    if (!wait_until([&] { return sessions().size() == before + 1; })) return "no session";
    for (pid_t p : sessions()) {
      std::vector<std::string> a = cmdline(p);
      if (a.size() > 4 && std::count(seen_.begin(), seen_.end(), p) == 0) {
        seen_.push_back(p);
        return a[4];
      }
    }
    return "none";
  };
  EXPECT_EQ(open_session(), "-host=127.0.0.1:0");
  EXPECT_EQ(open_session(), "-host=127.0.0.1:1");
  EXPECT_EQ(open_session(), "-host=127.0.0.1:2");
  ::kill(seen_[1], SIGKILL);
  ASSERT_TRUE(wait_until([&] { return !alive(seen_[1]); }));
  EXPECT_EQ(open_session(), "-host=127.0.0.1:1");
  // Another address counts from 0.
  browsers.push_back(std::make_unique<Browser>(port_, "127.0.0.2"));
  ASSERT_TRUE(browsers.back()->upgrade("/x?sleep%2030"));
  EXPECT_TRUE(wait_until([&] {
    for (pid_t p : sessions()) {
      // Read once: a session ending between two reads leaves the second empty.
      const std::vector<std::string> a = cmdline(p);
      if (a.size() > 4 && a[4] == "-host=127.0.0.2:0") return true;
    }
    return false;
  }));
}

// A desktop asked for by name runs the desktop program: here a script of that
// name in the PATH that starts the probe.
TEST_F(WebSession, DesktopStartsTheDesktopProgram) {
  qe::test::TempDir bin;
  qe::test::write_file(bin.file("ZuDiveriz"),
                       "#!/bin/sh\nexec " + qe::test::self_exe() + " --qe-child=web_probe\n");
  std::filesystem::permissions(bin.file("ZuDiveriz"), std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  start("Asynchronous display: yes\nProgram: Desktop\nProgram: desktop\n",
        {{"PATH", bin.path() + ":" + (path ? path : "/usr/bin:/bin")}});
  Browser upper(port_), lower(port_);
  ASSERT_TRUE(upper.upgrade("/x?Desktop"));
  ASSERT_TRUE(wait_until([&] { return sessions().size() == 1; }));
  ASSERT_TRUE(lower.upgrade("/x?desktop"));
  ASSERT_TRUE(wait_until([&] { return sessions().size() == 2; }));
  for (pid_t p : sessions()) {
    std::vector<std::string> a = cmdline(p);
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(a.begin() + 5, a.end()), (std::vector<std::string>{"-e", "ZuDiveriz"}));
  }
  for (const char* display : {"127.0.0.1:0", "127.0.0.1:1"}) {
    AreaView area;
    ASSERT_TRUE(area.open(display)) << display;
    EXPECT_TRUE(wait_until([&] {
      for (int32_t i = 1; i < area.tasks(); ++i)
        if (std::u16string(area.entry(i)->name) == u"web_probe") return true;
      return false;
    })) << display;
  }
}

TEST_F(WebSession, RefusedPrograms) {
  start("Asynchronous display: yes\nProgram: sleep\nProgram: locked\nUser: operator\n");
  for (const char* path : {"/x?cat", "/x?locked"}) {
    Browser b(port_);
    ASSERT_TRUE(b.upgrade(path)) << path;
    EXPECT_EQ(b.next_command(), "E2\"/>") << path;
  }
  EXPECT_TRUE(sessions().empty());
}

TEST_F(WebSession, TerminatedSessionSaysGoodbye) {
  start("Asynchronous display: yes\nProgram: sleep\n");
  Browser b(port_);
  ASSERT_TRUE(b.upgrade("/x?sleep%2030"));
  EXPECT_EQ(b.next_command(), "V\"/>");
  ASSERT_EQ(sessions().size(), 1u);
  ::kill(sessions().front(), SIGTERM);
  EXPECT_EQ(b.next_non_drawing_command(), "E0\"/>");
  EXPECT_EQ(b.next_frame().first, -2);
  EXPECT_TRUE(server_->running());
}

}  // namespace
