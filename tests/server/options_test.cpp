#include <gtest/gtest.h>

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
