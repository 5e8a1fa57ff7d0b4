// The web display's options as the command line gives them.
#include "server/web/web_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WebOptions, Bounds) {
  const qe::WebState d;
  const struct {
    std::vector<std::string> args;
    uint32_t idle_ms;
    int32_t per_address;
    size_t output;
  } cases[] = {
      {{}, d.idle_ms, d.unproven_per_address, d.output_bound},
      {{"-httpd_idle=2", "-httpd_per_address=1", "-httpd_output=64"}, 2000, 1, 64 * 1024},
      {{"/httpd_idle=86400", "-httpd_per_address=32"}, 86400000, 32, d.output_bound},
      // Out of range or no number: the default stays.
      {{"-httpd_idle=0", "-httpd_per_address=33", "-httpd_output=3"}, d.idle_ms, d.unproven_per_address, d.output_bound},
      {{"-httpd_idle=x", "-httpd_output=", "-httpd_idle=86401"}, d.idle_ms, d.unproven_per_address, d.output_bound},
      // What follows "-e" belongs to the program.
      {{"-e", "prog", "-httpd_idle=5"}, d.idle_ms, d.unproven_per_address, d.output_bound},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"Sarvint9"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    qe::web_state() = qe::WebState{};
    qe::read_web_options(static_cast<int>(argv.size()), argv.data());
    const std::string name = c.args.empty() ? "none" : c.args.front();
    EXPECT_EQ(qe::web_state().idle_ms, c.idle_ms) << name;
    EXPECT_EQ(qe::web_state().unproven_per_address, c.per_address) << name;
    EXPECT_EQ(qe::web_state().output_bound, c.output) << name;
  }
  qe::web_state() = qe::WebState{};
}

}  // namespace
