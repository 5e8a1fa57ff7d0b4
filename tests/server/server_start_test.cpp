#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "server/core/options.h"
#include "server/core/server.h"
#include "tests/server/server_support.h"
#include "tests/support/poll.h"

using namespace qe::test;

namespace {

TEST(ServerStart, UsageOnQuestionMark) {
  Captured c = run_capture({server_binary(), "-?"}, {});
  EXPECT_EQ(c.exit_code, 1);
  // The usage text follows the banner, exactly; this process has the same environment.
  std::string banner = std::string("Sarvint9 Server\n") + qe::kVersionString + ", " +
                       qe::kBuildDate + ", " + qe::kBuildTime + "\n";
  EXPECT_EQ(c.output, banner + qe::usage_text());
  EXPECT_NE(c.output.find("\n-events=<max. entries>default == 25\n-hardcopy"), std::string::npos);
  EXPECT_NE(c.output.find("default == 32 or setenv TASKS=<max tasks>\n\nenvironment variables:"),
            std::string::npos);
}

TEST(ServerStart, UsageNamesTheEnvironment) {
  Captured c = run_capture({server_binary(), "/?"},
                           {{"SARVINT9", "/opt/qe"}, {"QEDISPLAY", "lab"}, {"USER_PATH", "/u/x"}});
  EXPECT_EQ(c.exit_code, 1);
  EXPECT_NE(c.output.find("\n  SARVINT9=/opt/qe\n"), std::string::npos);
  EXPECT_NE(c.output.find("\n  DISPLAY=lab\n"), std::string::npos);
  EXPECT_NE(c.output.find("\n  USER_PATH=/u/x\n"), std::string::npos);
}

TEST(ServerStart, SecondServerOnTheDisplayExits) {
  std::string display = unique_display("two");
  ServerGuard first(display);
  AreaView area;
  ASSERT_TRUE(area.open(display));
  int32_t pid = area.server_pid();

  Captured c = run_capture({server_binary(), "-noinfo"}, {{"QEDISPLAY", display}});
  EXPECT_EQ(c.exit_code, 1);
  EXPECT_NE(c.output.find("Sarvint9 is already running\n"), std::string::npos);
  EXPECT_TRUE(first.running());
  EXPECT_EQ(area.server_pid(), pid);  // the area is the first server's still
}

// Two servers started at one moment: one gives way, and the area left is the
// survivor's (the later one used to delete the first one's live area).
TEST(ServerStart, ServersStartedTogetherLeaveOneWithItsArea) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::string display = unique_display("pair") + "_" + std::to_string(round);
    pid_t a = start_process({server_binary(), "-noinfo"}, {{"QEDISPLAY", display}});
    pid_t b = start_process({server_binary(), "-noinfo"}, {{"QEDISPLAY", display}});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    pid_t ended = -1;
    int status = 0;
    EXPECT_TRUE(poll_for([&] {
      for (pid_t p : {a, b})
        if (waitpid(p, &status, WNOHANG) == p) ended = p;
      return ended > 0;
    }, std::chrono::seconds(30)));
    const pid_t survivor = ended == a ? b : a;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    AreaView area;
    EXPECT_TRUE(area.open(display, 30000));
    if (area.base()) EXPECT_EQ(area.server_pid(), survivor);
    area.close();
    for (pid_t p : {a, b}) {
      if (p == ended) continue;
      ::kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    qe_set_displayname(display.c_str());
    qe_free_shared_memory("qeapi");
  }
}

TEST(ServerStart, AreaHeaderAndServerEntry) {
  std::string display = unique_display("hdr");
  ServerGuard server(display, {"-tasks=9", "-events=7"});
  AreaView area;
  ASSERT_TRUE(area.open(display));
  api_area* h = area.header();
  EXPECT_EQ(h->base, QE_PSEUDO_BASE);
  EXPECT_EQ(h->max_tasks, 12);
  EXPECT_EQ(h->data_size, 4000);
  EXPECT_EQ(h->event_size, 7 * 48);
  int32_t* sem = reinterpret_cast<int32_t*>(area.base() + QE_SERVER_SEMAPHORE_OFFSET);
  EXPECT_NE(sem[0], 0);
  EXPECT_EQ(sem[1], server.pid());

  task_entry* e = area.entry(0);
  EXPECT_EQ(e->pid, server.pid());
  EXPECT_EQ(e->version, 7406);
  EXPECT_EQ(e->name[0], u'S');
  EXPECT_EQ(e->module, area.pseudo(area.module(0)));
  EXPECT_STREQ(e->display, display.c_str());
  for (int32_t i = 1; i < area.tasks(); ++i) {
    EXPECT_EQ(area.entry(i)->pid, -1);
    EXPECT_EQ(area.entry(i)->module, area.pseudo(area.module(i)));
    auto* m = reinterpret_cast<request_header*>(area.module(i));
    EXPECT_EQ(m->task, -1);
    EXPECT_EQ(m->args, area.pseudo(area.args(i)));
  }
}

}  // namespace

namespace {

// The first program: registers itself as a raw client and stays until killed.
QE_CHILD(first_program) {
  const char* parent = std::getenv("QEPARENT");
  if (!parent || std::strcmp(parent, "-1") != 0) return 2;
  AreaView area;
  if (!area.open(argv[0])) return 3;
  RawClient client(area);
  if (client.register_as("server_start_test") < 1) return 4;
  ::pause();
  return 0;
}

TEST(ServerStart, FirstProgramAfterDashE) {
  std::string display = unique_display("first");
  uint64_t start = qe::platform::ticks_us() / 1000;
  ServerGuard server(display, {"-e", self_exe(), "--qe-child=first_program", display});
  AreaView area;
  ASSERT_TRUE(area.open(display));
  int32_t found = -1;
  for (int waited = 0; waited < 5000 && found < 0; waited += 10) {
    for (int32_t i = 1; i < area.tasks(); ++i)
      if (area.entry(i)->pid > 0 && area.entry(i)->registration_tick) found = i;
    if (found < 0) qe::platform::sleep_ms(10);
  }
  ASSERT_GE(found, 1);
  // Served while the start waits for it, not after the wait has run out.
  EXPECT_LT(qe::platform::ticks_us() / 1000 - start, 2500u);
  EXPECT_EQ(std::u16string(area.entry(found)->name), u"server_start_test");
  pid_t child = area.entry(found)->pid;
  ::kill(child, SIGKILL);
}

}  // namespace

namespace {

// What a server prints from its start to its orderly end on SIGTERM.
std::string start_to_end_output(const std::vector<std::string>& args) {
  ServerGuard server(unique_display("quiet"), args);
  AreaView area;
  EXPECT_TRUE(area.open(server.display(), 20000));
  ::kill(server.pid(), SIGTERM);
  for (int i = 0; i < 400 && server.running(); ++i) usleep(50000);
  return server.output();
}

bool is_banner_line(const std::string& line) {
  for (const char* start : {"Sarvint9 Server", qe::kVersionString, "Linux ", "Color format = "})
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

// Protocol lines (counted objects) stay in the debug channel unless a debug
// option asks for them; a start with the built-in design prints only its banner:
// the installation has every face the design names.
TEST(ServerStart, QuietUnlessDebugOptionsAsk) {
  const struct {
    std::vector<std::string> args;
    bool protocol;
  } kCases[] = {{{}, false}, {{"-dbg"}, true}, {{"-dbg2"}, true}};
  for (const auto& c : kCases) {
    const std::string out = start_to_end_output(c.args);
    SCOPED_TRACE(out);
    EXPECT_EQ(out.find("DeletePen(0x") != std::string::npos, c.protocol);
    EXPECT_EQ(out.find("Can't load font"), std::string::npos);
    if (c.protocol) continue;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(is_banner_line(line)) << line;
  }
}

}  // namespace
