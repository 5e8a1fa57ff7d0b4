// Client tests of graphic boxes: a server child builds a resource holding the
// box and saves it where the test's variable says; the client loads that
// file and draws the form on the server's display in memory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/objects/resources.h"
#include "server/objects/rsc_format.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::test {

// In the server child: the built resource saved to the file `variable` names,
// then marked done for the client.
inline void save_built_resource(const char* variable) {
  qe::save_rsc_globals();
  const char* file = std::getenv(variable);
  if (!file || qe::rs_save(file) != 0) return;
  if (std::FILE* done = std::fopen((std::string(file) + ".done").c_str(), "w")) std::fclose(done);
}

class GboxClientTest : public FixtureClientTest {
 protected:
  // Starts the server child `child` saving into `name` through `variable`.
  void start(const char* variable, const char* name, const char* tag, const char* child, const char* program) {
    unsetenv("DISPLAY");  // the display in memory
    variable_ = variable;
    file_ = dir_.file(name);
    setenv(variable, file_.c_str(), 1);
    ASSERT_TRUE(start_session(tag, child, program));
    ASSERT_TRUE(poll_for([&] { return access((file_ + ".done").c_str(), F_OK) == 0; }));
    errors().clear();
  }
  void TearDown() override {
    stop_session();
    if (!variable_.empty()) unsetenv(variable_.c_str());
  }
  // Loads the file and draws the form; the window.
  int load_and_draw() {
    const int32_t resource = qe_rs_loadA(file_.c_str());
    if (resource < 0 || qe__rs_change(resource) < 0) return -1;
    return qe_form_draw(0);
  }

  TempDir dir_;
  std::string file_;
  std::string variable_;
};

}  // namespace qe::test
