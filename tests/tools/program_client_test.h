// Tests that run a tool program against a server of their own on a display
// in memory, this test process connected to it as a client too.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "library/connection/connect.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"

namespace qe::test {

class ProgramClientTest : public ::testing::Test {
 protected:
  // The server on a display named after `prefix`, ready, and QEDISPLAY naming it.
  void start_server(const char* prefix) {
    display_ = unique_display(prefix);
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
  }
  // A program still running is stopped; its exit no longer matters.
  void end_program() {
    if (editor_ > 0) {
      kill(editor_, SIGTERM);
      wait_child(editor_, 10000);
    }
    editor_ = -1;
  }
  void TearDown() override {
    end_program();
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t editor_ = -1;
};

}  // namespace qe::test
