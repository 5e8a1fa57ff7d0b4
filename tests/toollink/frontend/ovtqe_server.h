// A real server of the test's own on the memory display, run from the build's
// installation, with this process connected to it: the base of the front
// end's client tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "toollink/frontend/ovtqe_form.h"

namespace qe::test {

class OvtQeServer : public ::testing::Test {
 protected:
  // The display is named after `tag`, this process connects as `client`;
  // `form` loads the installed OVT_V6 as the program does.
  void start_server(const char* tag, const char* client, bool form, const std::vector<std::string>& args = {}) {
    display_ = unique_display(tag);
    server_ = std::make_unique<ServerGuard>(display_, args,
                                            std::vector<std::pair<std::string, std::string>>{{"SARVINT9", QE_BINARY_DIR}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as(client), 1);
    // A failing call answers the test, it puts up no box.
    qe_error_action(QE_ERROR_NOTE, nullptr);
    if (form) {
      ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/" OVT_RESOURCE), 0);
    }
  }
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
};

}  // namespace qe::test
