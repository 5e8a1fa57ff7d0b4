// The station's command line, its log lines and failure reports, and its
// cache directory for the object-server host's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/signals.h"
#include "library/files/dirs.h"
#include "library/objects/texts.h"
#include "link/station/links_connect.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "tests/support/fixtures.h"

namespace qe::link {
namespace {

uint64_t g_now_us = 0;
uint64_t fixed_clock() { return g_now_us; }

// The clock stands still where the test puts it.
struct Clock {
  Clock() { _qe_set_tick_source(fixed_clock); }
  ~Clock() { _qe_set_tick_source(nullptr); }
  void at_ms(uint64_t ms) { g_now_us = ms * 1000; }
};

void fresh_station() {
  links_station() = LinksStation{};
  links_options() = LinksOptions{};
}

std::string last_line() { return links_station().messages.empty() ? "" : links_station().messages.back(); }

TEST(LinksLog, LinesCarryTheTimeSinceTheStart) {
  Clock clock;
  fresh_station();
  clock.at_ms(5000);
  links_station().start_ms = qe_get_ticks();
  const struct {
    uint64_t after_ms;
    const char* stamp;
  } cases[] = {
      {3723450, "1:02:03.45: "}, {123450, "2:03.45: "}, {0, "0:00.00: "}, {59999, "0:59.99: "}, {36000000, "10:00:00.00: "},
  };
  for (const auto& c : cases) {
    clock.at_ms(5000 + c.after_ms);
    links_log_line("line");
    EXPECT_EQ(last_line(), std::string(c.stamp) + "line");
  }
  const size_t kept = links_station().messages.size();
  links_station().kill_pending = true;
  links_log_line("late");
  EXPECT_EQ(links_station().messages.size(), kept);
}

TEST(LinksLog, FirstLetterAfterTheMarkerIsUpperCase) {
  fresh_station();
  for (const std::string text : {"\x9dtry again", "\fconnect", "plain"}) {
    links_log("%s", text.c_str());
    std::string expected = text;
    expected[expected[0] == 'p' ? 0 : 1] = char(std::toupper(expected[expected[0] == 'p' ? 0 : 1]));
    EXPECT_EQ(last_line().substr(last_line().find(": ") + 2), expected);
  }
}

TEST(LinksLog, FailedCallsReportTheirErrorNumberAndText) {
  char prefix[8] = {};
  qe_make_text_ctrlA(prefix, 1, 0, 0, 0);
  const struct {
    const char* call;
    int error;
    std::string line;
    int end_text;
  } cases[] = {
      {"connect", ECONNREFUSED, "connect() failed, errno = 111, Connection refused", kTextRefused},
      {"getsockopt(SO_ERROR)", EBADF, "getsockopt(SO_ERROR) failed, errno = 9, Bad file descriptor", kTextFailed},
      {"socket", 99999, "socket() failed, errno = 99999", kTextFailed},
  };
  for (const auto& c : cases) {
    fresh_station();
    links_report_error(c.call, c.error);
    const std::string line = last_line();
    EXPECT_EQ(line.substr(line.find(": ") + 2), prefix + c.line);
    EXPECT_EQ(links_station().end_text, c.end_text) << c.call;
  }
}

TEST(LinksRemoteDir, OneLevelPerConnection) {
  test::TempDir user;
  setenv("USER_PATH", user.path().c_str(), 1);
  char base[QE_USER_PATH_BUFFER];
  ASSERT_GT(qe_get_sarvint9_user_pathA(base), 0);
  const struct {
    const char* name;
    const char* dir;
  } cases[] = {
      {"panel", "/REMOTE/panel"}, {"COM1", "/REMOTE/COM_1"},     {"com3", "/REMOTE/COM_3"},
      {"COMX1", "/REMOTE/COMX1"}, {"/dev/ttyS0", "/REMOTE/_dev_ttyS0"}, {"..", "/REMOTE/_.."},
      {"", "/REMOTE"},
  };
  for (const auto& c : cases) {
    links_connect().connection_name = c.name;
    char dir[2000];
    ASSERT_GT(links_remote_dir(dir, sizeof dir), 0) << c.name;
    EXPECT_EQ(std::string(dir), std::string(base) + c.dir);
    struct stat st{};
    EXPECT_TRUE(::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) << dir;
  }
  links_connect().connection_name.clear();
  unsetenv("USER_PATH");
}

struct Line {
  std::vector<std::string> words;
  std::vector<char*> argv;
  explicit Line(std::vector<std::string> w) : words(std::move(w)) {
    words.insert(words.begin(), "QeLinkS");
    for (std::string& s : words) argv.push_back(s.data());
  }
  int argc() const { return int(argv.size()); }
};

TEST(LinksOptions, ScanDefaultsAndTheWholeLineOptions) {
  fresh_station();
  Line bare({"-host=panel"});
  links_scan_options(bare.argc(), bare.argv.data());
  const LinksOptions& o = links_options();
  EXPECT_EQ(o.limit_ms, 20000);
  EXPECT_EQ(o.idle_ms, 1000);  // not the usage's five seconds
  EXPECT_EQ(o.port, -1);
  EXPECT_FALSE(o.restart);

  fresh_station();
  Line line({"-t=5", "-st=3", "-msg_time=2", "-md=\"AT D 0-12 34x\"", "-p", "-e", "prog", "-t=9", "-restart"});
  EXPECT_EQ(links_msg_time(line.argc(), line.argv.data()), 2000);
  links_scan_options(line.argc(), line.argv.data());
  EXPECT_EQ(o.idle_ms, 3000);
  EXPECT_TRUE(o.no_shutdown);
  EXPECT_TRUE(o.restart);  // searched in the whole line
  EXPECT_EQ(o.limit_ms, 0);  // "-restart" makes it endless; "-t=9" is the command's
  EXPECT_EQ(o.remote_command, "prog -t=9 -restart");
  EXPECT_EQ(o.modem_dial, "AT D 0-12 34x");  // the quotes go
  EXPECT_EQ(o.phone, "01234");
  EXPECT_EQ(o.modem_init, "ATM1X4E0&T0");
  EXPECT_EQ(o.modem_hangup, "~~~+++~~~ATH0");
}

TEST(LinksOptions, PasswordLeavesTheCommandLine) {
  struct Case {
    std::vector<std::string> words;
    const char* variable;
    std::string password;
    std::vector<std::string> kept;
  } cases[] = {
      {{"-user=u", "-password=secret", "-t=0"}, nullptr, "secret", {"-user=u", "-t=0"}},
      {{"-new_connection", "-t=0"}, "handed", "handed", {"-new_connection", "-t=0"}},
      {{"-e", "prog", "-password=x"}, nullptr, "", {"-e", "prog", "-password=x"}},
  };
  for (const Case& c : cases) {
    fresh_station();
    if (c.variable) setenv(kPasswordVariable, c.variable, 1);
    Line line(c.words);
    links_scan_options(line.argc(), line.argv.data());
    EXPECT_EQ(links_options().password, c.password);
    EXPECT_EQ(links_options().kept, c.kept);
    EXPECT_EQ(std::getenv(kPasswordVariable), nullptr);
    for (int i = 1; i < line.argc(); ++i) {
      EXPECT_EQ(std::string(line.argv[i]).find("secret"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace qe::link
