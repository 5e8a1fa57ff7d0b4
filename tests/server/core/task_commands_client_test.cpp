// Command 7 from a real client with two windows: its last window comes back
// to the top over another task's window, and the answer names it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "server/core/command_table.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
constexpr int32_t kForeignWindow = 0x7001;
enum ProbeQuestion : int32_t {
  kTopWindow = 0,  // the window of the top record, 0 without records
  kCoverWindows,   // a record of the server task goes on top
};

int32_t probe(qe::Call& call) {
  auto& stack = qe::window_stack();
  switch (call.arg[0]) {
    case kTopWindow:
      return stack.empty() ? 0 : stack.back().window;
    case kCoverWindows: {
      static qe::obj_rec tree[2] = {};
      tree[0].typ = qe::QE_FIRSTOBJECT;
      tree[1].typ = qe::QE_END_OF_TREE;
      qe::window_rec w;
      w.tree = tree;
      w.window = kForeignWindow;
      w.task = 0;
      stack.push_back(w);
      return 0;
    }
  }
  return -1;
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(raise_task_server) {
  run_fixture_server(build_fixture);
  return 0;
}

class RaiseTaskClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    ASSERT_TRUE(start_session("rtc", "raise_task_server", "raiseclient"));
    for (int k = 0; k < 200 && ask(kTopWindow) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("raisetest"), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  static int32_t ask(int32_t question) { return _qe_set_fkt(kProbe, 1, intptr_t(question)); }
  static int open_window() {
    const int32_t tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GE(tree, 0);
    return qe_form_draw(tree);
  }
};

TEST_F(RaiseTaskClient, TheOwnLastWindowComesBackToTheTop) {
  const int first = open_window(), second = open_window();
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(ask(kTopWindow), second);
  ASSERT_EQ(ask(kCoverWindows), 0);
  EXPECT_EQ(ask(kTopWindow), kForeignWindow);

  EXPECT_EQ(qe_raise_task(-1), second);
  EXPECT_EQ(ask(kTopWindow), second);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
