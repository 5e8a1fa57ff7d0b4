// Commands 79, 54 and 57 through a real client: the answers and the error
// word come back over the request protocol.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "server/core/window_stack.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

using namespace qe::test;

namespace {

constexpr int kWindow = 0x7001;

void build_window() {
  static qe::obj_rec tree[2] = {};
  tree[0].typ = qe::QE_FIRSTOBJECT;
  tree[0].attr = 0x40;  // maximised
  tree[1].typ = qe::QE_END_OF_TREE;
  qe::window_rec w;
  w.tree = tree;
  w.window = kWindow;
  w.task = 0;
  qe::window_stack().push_back(w);
}

QE_CHILD(window_command_server) { run_fixture_server(build_window); }

class WindowCommandsClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_session("wcc", "window_command_server", "wmclient"));
    errors().clear();
  }
  void TearDown() override { stop_session(); }
};

TEST_F(WindowCommandsClient, ManageWindowAnswersTheHandleOrAnError) {
  // The fixture window comes with the server's first pass: ask until it is there.
  int answer = -1;
  for (int k = 0; k < 200 && (answer = qe_manage_window(kWindow, -9)) != kWindow; ++k) usleep(10000);
  EXPECT_EQ(answer, kWindow);
  errors().clear();
  EXPECT_EQ(qe_manage_window(kWindow, -29), kWindow);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(qe_manage_window(0x7999, -9), -1);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors().back().error, 0x1300bb03);
}

TEST_F(WindowCommandsClient, OnlyTheGrabbingTaskUngrabs) {
  EXPECT_EQ(qe_ungrab_buttons(), -1);  // nothing grabbed
  EXPECT_EQ(qe_grab_buttons(), -1);    // the grab answers -1 by design
  EXPECT_EQ(qe_ungrab_buttons(), 0);
  EXPECT_EQ(qe_ungrab_buttons(), -1);  // already ended
  EXPECT_TRUE(errors().empty());
}

}  // namespace
