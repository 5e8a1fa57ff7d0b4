// A server on the memory display for one test suite, with the test process
// connected to it as the designer "QeResEd" and a user directory of its own.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace qe::test {

class DesignerClient {
 public:
  // From SetUpTestSuite.
  void start(const char* tag) {
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    display_ = unique_display(tag);
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("QeResEd"), 1);
    // A failing request is an answer here, not a dialog that waits.
    qe_error_action(QE_ERROR_NOTE, nullptr);
  }
  // From TearDownTestSuite.
  void stop() {
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  TempDir& dir() { return dir_; }

 private:
  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
};

}  // namespace qe::test
