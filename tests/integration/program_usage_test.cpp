// Every program answers -? with its usage text on standard output, exit 0,
// and starts nothing (no server, no window); the text has a line for every
// option the program reads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "toollink/ovtcfg.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program without a display of either kind; its two outputs apart.
Outcome run(const std::vector<std::string>& argv) {
  qe::test::TempDir dir;
  const std::string out = dir.path() + "/out", err = dir.path() + "/err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QEDISPLAY"}) unsetenv(v);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Outcome r;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = read_all(out);
  r.err = read_all(err);
  return r;
}

// A line of the text that starts (after blanks) with the option.
bool has_option_line(const std::string& text, const std::string& option) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at == 0 || at == std::string::npos || line.compare(at, option.size(), option) != 0) continue;
    const size_t end = at + option.size();
    if (end == line.size() || line[end] == ' ' || line[end] == ':' || line[end] == '<' || line[end] == '=')
      return true;
  }
  return false;
}

// The letters getopt takes, as options.
std::vector<std::string> getopt_options(const char* letters) {
  std::vector<std::string> out;
  for (const char* p = letters; *p; ++p)
    if (*p != '+' && *p != ':') out.push_back(std::string("-") + *p);
  return out;
}

std::string bin(const char* name) { return std::string(QE_BINARY_DIR) + "/bin/" + name; }

TEST(ProgramUsage, QuestionMarkShowsEveryOptionAndStartsNothing) {
  std::vector<std::string> ovtcfg = getopt_options(qe::toollink::kOvtOptions);
  ovtcfg.push_back("-?");
  const struct {
    std::string program;
    std::vector<std::string> options;
  } cases[] = {
      {bin("qe_formc"), {"-h", "-d", "-f", "-?"}},
      {bin("qe_demo"), {"-once", "-hold", "-picture", "-?"}},
      {bin("WinOvtConfig"), ovtcfg},
      {bin("TandrelCert"), {"-exportDER", "-exportEAP", "-?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    if (access(c.program.c_str(), X_OK) != 0) {
      ADD_FAILURE() << "not built";
      continue;
    }
    const Outcome r = run({c.program, "-?"});
    EXPECT_EQ(r.status, 0);
    // A server started, or Qt without a display, would say so here.
    EXPECT_EQ(r.err, "");
    for (const std::string& o : c.options) EXPECT_TRUE(has_option_line(r.out, o)) << o << " in\n" << r.out;
  }
}

TEST(ProgramUsage, FormCompilerShowsTheWholeTextForABadCommandLine) {
  const Outcome help = run({bin("qe_formc"), "-?"});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"only.form"}, {"a.form", "dir", "extra"}, {"-d"}}) {
    std::vector<std::string> argv{bin("qe_formc")};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome r = run(argv);
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, help.out);
  }
}

}  // namespace
