#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "qe_types.h"
#include "server/core/options.h"

using qe::StartOptions;

namespace {

struct Args {
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "Sarvint9");
    for (auto& w : words_) ptrs_.push_back(w.data());
  }
  int argc() const { return static_cast<int>(ptrs_.size()); }
  char** argv() { return ptrs_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

struct OptionCase {
  std::vector<std::string> args;
  const char* tasks_env;
  int32_t slots, events, scale;
};

TEST(ServerOptions, TaskSlotsEventsAndScale) {
  const OptionCase cases[] = {
      {{}, nullptr, 32, 100, 0},
      {{"-tasks=32"}, nullptr, 36, 100, 0},
      {{"-tasks=31"}, nullptr, 32, 100, 0},
      {{"/tasks=6"}, nullptr, 8, 100, 0},
      {{}, "40", 44, 100, 0},
      {{"-tasks=7"}, "40", 8, 100, 0},             // the option beats TASKS
      {{"-tasks=abc"}, nullptr, 32, 100, 0},       // not a number: ignored
      {{"-tasks=-5"}, nullptr, 32, 100, 0},        // a sign is not a number either
      {{}, "abc", 32, 100, 0},
      {{"-events=2"}, nullptr, 32, 5, 0},
      {{"-events=40"}, nullptr, 32, 40, 0},
      {{"-scale"}, nullptr, 32, 100, 150},
      {{"-scale=120"}, nullptr, 32, 100, 150},
      {{"-scale=0"}, nullptr, 32, 100, 150},
      {{"-scale 120"}, nullptr, 32, 100, 120},
      {{"-scale 80"}, nullptr, 32, 100, 0},
      {{"-e", "prog", "-tasks=32", "-events=2", "-scale"}, nullptr, 32, 100, 0},
  };
  for (const OptionCase& c : cases) {
    Args a(c.args);
    StartOptions o = qe::read_start_options(a.argc(), a.argv(), c.tasks_env);
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.task_slots, c.slots) << what;
    EXPECT_EQ(o.event_entries, c.events) << what;
    EXPECT_EQ(o.scale, c.scale) << what;
  }
}

// Only "scale" without a value raises the scale state flag.
TEST(ServerOptions, ScaleAloneSetsTheScaleFlag) {
  const struct {
    const char* arg;
    bool flag;
  } cases[] = {{"-scale", true}, {"-scale=120", true}, {"-scale 120", false}, {"-scale 80", false}, {"-x", false}};
  for (const auto& c : cases) {
    Args a({c.arg});
    EXPECT_EQ(qe::read_start_options(a.argc(), a.argv(), nullptr).scale_flag, c.flag) << c.arg;
  }
}

TEST(ServerOptions, LookupForms) {
  Args a({"-debug", "/dt=300", "-ks=off", "-x=on", "-alloc=+3", "-e", "-dbg"});
  EXPECT_EQ(qe::has_option(a.argc(), a.argv(), "debug"), 1);
  EXPECT_EQ(qe::has_option(a.argc(), a.argv(), "deb"), 0);
  EXPECT_EQ(qe::has_option(a.argc(), a.argv(), "dt"), 2);
  EXPECT_EQ(qe::has_option(a.argc(), a.argv(), "dbg"), 0);  // after "-e"
  int32_t v = -7;
  EXPECT_EQ(qe::get_option(a.argc(), a.argv(), "dt", &v), 300);
  EXPECT_EQ(v, 300);
  EXPECT_EQ(qe::get_option(a.argc(), a.argv(), "ks", nullptr), 0);
  EXPECT_EQ(qe::get_option(a.argc(), a.argv(), "x", nullptr), 1);
  v = -7;
  EXPECT_EQ(qe::get_option(a.argc(), a.argv(), "alloc", &v), QE_FAILURE);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(qe::get_option(a.argc(), a.argv(), "debug", nullptr), QE_FAILURE);
}

TEST(ServerOptions, FirstProgramLine) {
  struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"-e", "DeZuvu", "-debug"}, "DeZuvu -m -debug"},
      {{"-e", "demo", "a", "b"}, "DeDovu a b"},
      {{"-e", "cmd"}, "DeZuvu -m"},
      {{"-e", "prog", "two words"}, "prog \"two words\""},
      {{"-e", "prog", "quo\"te"}, ""},  // cannot be carried through the split
      {{"-e"}, ""},
      {{"-debug"}, ""},
  };
  for (auto& c : cases) {
    Args a(c.args);
    EXPECT_EQ(qe::first_program_line(a.argc(), a.argv()), c.line);
  }
}

}  // namespace

namespace {

// Option names the server's sources look up, as has_option / get_option /
// option_value / read_bound calls or "-name=" prefixes compared by hand.
std::set<std::string> options_read_by_sources() {
  const std::regex lookup(R"re((?:has_option|get_option|option_value|read_bound)\(argc, argv, "-?([^"=]+)=?")re");
  const std::regex prefix(R"re(argv\[i\][^;]*"-([a-z_]+)=?")re");
  std::set<std::string> names;
  const std::filesystem::path root = std::filesystem::path(QE_TEST_SOURCE_DIR).parent_path();
  for (const char* dir : {"server", "platform/display"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / dir)) {
      if (e.path().extension() != ".cpp") continue;
      std::ifstream in(e.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const std::regex& r : {lookup, prefix})
        for (std::sregex_iterator m(text.begin(), text.end(), r), end; m != end; ++m) names.insert((*m)[1]);
    }
  return names;
}

TEST(UsageText, NamesEveryOptionTheServerReads) {
  std::set<std::string> table;
  for (int i = 0; i < qe::kServerOptionCount; ++i) table.insert(qe::kServerOptions[i].name);
  const std::set<std::string> read = options_read_by_sources();
  EXPECT_GT(read.size(), 20u);
  for (const std::string& name : read) EXPECT_TRUE(table.count(name)) << "-" << name << " is missing from the table";

  const std::string usage = qe::usage_text();
  for (int i = 0; i < qe::kServerOptionCount; ++i) {
    const qe::ServerOption& o = qe::kServerOptions[i];
    const std::string line_start = std::string("\n-") + o.name;
    EXPECT_NE(usage.find(line_start), std::string::npos) << line_start;
    if (!o.usage) continue;
    // Our own lines follow the original column layout: the explanation in column 23.
    const std::string line = o.usage;
    EXPECT_NE(usage.find("\n" + line + "\n"), std::string::npos) << line;
    EXPECT_EQ(line.rfind(line_start.substr(1), 0), 0u) << line;
    ASSERT_GT(line.size(), 23u) << line;
    EXPECT_TRUE(line[22] == ' ' && line[23] != ' ') << line;
  }
  EXPECT_NE(usage.find("\n-tasks=<max tasks>     default == 32 or setenv TASKS=<max tasks>\n\nenvironment variables:"),
            std::string::npos);
}

}  // namespace
